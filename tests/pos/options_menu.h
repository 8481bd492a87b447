#pragma once

// One menu with every kind of product the options sheet handles:
// - Margherita and Pepperoni (pizzas of category 1), sold by two axes, Size (Small, Large) and
//   Crust (Thin, Pan); a large pizza splits into halves, so the two pair on the same size and
//   crust. Margherita opens on Large Thin (its default variant) with a required single-choice
//   Sauce (Tomato by default), optional per-half Extra toppings of up to 3 (Olives cost 120 on a
//   large pizza instead of 80), Dips of any number offered on Large only (Garlic dip by default)
//   and a required per-half Cheese of up to 2 (Mozzarella by default). Pepperoni has the same
//   Sauce and Cheese and its own per-half Pepperoni extras; no Dips.
// - Twin: one axis whose Large value two variants share. Veggie and Hawaiian (category 6): one large
//   variant each and nothing else, so each is the other's only possible half.
// - Cola: two variants without axes, listed. Water: one variant, nothing to choose. Burger: one
//   variant with an optional group. Mystery: no variant at all. Sauce pot: two unpriced variants.
// - Meal deal (1950): 2 cans of Cola included; a Pizza item (Large only, the Crust an axis,
//   Margherita Large Thin by default, halves between Margherita and Pepperoni); a nameless item of
//   3 drinks; a Dessert item whose "quantity" is 0. Lunch box: a deal of fixed items only.

#include "domain/menu.h"
#include "support/json_of.h"

#include <memory>

namespace options_menu {

// The bundle's "data" object.
inline const nlohmann::ordered_json &bundleData() {
    static const auto data = jsonOf(R"({
  "products": [
    {"id": 10, "name": "Margherita", "type": "variant", "category_id": 1,
     "option_types": [
       {"id": 1, "name": "Size", "sort_order": 1, "values": [
         {"id": 11, "name": "Small", "half_and_half": false},
         {"id": 12, "name": "Large", "half_and_half": true}]},
       {"id": 2, "name": "Crust", "sort_order": 2, "values": [
         {"id": 21, "name": "Thin", "image_url": "https://img.test/thin.png"},
         {"id": 22, "name": "Pan"}]}],
     "variants": [
       {"id": 100, "name": "Small Thin", "price": 900, "option_value_ids": [11, 21]},
       {"id": 101, "name": "Small Pan", "price": 950, "option_value_ids": [11, 22]},
       {"id": 102, "name": "Large Thin", "price": 1500, "option_value_ids": [12, 21], "is_default": true},
       {"id": 103, "name": "Large Pan", "price": 1600, "option_value_ids": [12, 22]}],
     "modifier_groups": [
       {"id": 1, "name": "Sauce", "min_select": 1, "max_select": 1, "is_required": true, "modifiers": [
         {"id": 1001, "modifier_group_id": 1, "name": "Tomato", "price_delta": 0, "is_default": true},
         {"id": 1002, "modifier_group_id": 1, "name": "BBQ", "display_name": "  BBQ sauce ", "price_delta": 50}]},
       {"id": 2, "name": "Extra toppings", "max_select": 3, "per_half": true, "modifiers": [
         {"id": 2001, "modifier_group_id": 2, "name": "Olives", "price_delta": 80,
          "option_prices": [{"variant_option_value_id": 12, "price_delta": 120}]},
         {"id": 2002, "modifier_group_id": 2, "name": "Mushrooms", "price_delta": 70},
         {"id": 2003, "modifier_group_id": 2, "name": "Jalapeno", "price_delta": 60},
         {"id": 2004, "modifier_group_id": 2, "name": "Onion", "price_delta": 40}]},
       {"id": 3, "name": "Dips", "max_select": 0, "option_scopes": [{"variant_option_value_id": 12}],
        "modifiers": [
         {"id": 3001, "modifier_group_id": 3, "name": "Garlic dip", "price_delta": 100, "is_default": true},
         {"id": 3002, "modifier_group_id": 3, "name": "Chili dip", "price_delta": 100},
         {"id": 3003, "modifier_group_id": 3, "name": "Mayo dip", "price_delta": 100}]},
       {"id": 4, "name": "Cheese", "max_select": 2, "is_required": true, "per_half": true, "modifiers": [
         {"id": 4001, "modifier_group_id": 4, "name": "Mozzarella", "price_delta": 0, "is_default": true},
         {"id": 4002, "modifier_group_id": 4, "name": "Vegan cheese", "price_delta": 90}]}]},
    {"id": 11, "name": "Pepperoni", "type": "variant", "category_id": 1,
     "option_types": [
       {"id": 1, "name": "Size", "sort_order": 1, "values": [
         {"id": 11, "name": "Small", "half_and_half": false},
         {"id": 12, "name": "Large", "half_and_half": true}]},
       {"id": 2, "name": "Crust", "sort_order": 2, "values": [
         {"id": 21, "name": "Thin", "image_url": "https://img.test/thin.png"},
         {"id": 22, "name": "Pan"}]}],
     "variants": [
       {"id": 110, "name": "Small Thin", "price": 1100, "option_value_ids": [11, 21]},
       {"id": 112, "name": "Large Thin", "price": 1800, "option_value_ids": [12, 21]},
       {"id": 113, "name": "Large Pan", "price": 1900, "option_value_ids": [12, 22]}],
     "modifier_groups": [
       {"id": 1, "name": "Sauce", "max_select": 1, "is_required": true, "modifiers": [
         {"id": 1001, "modifier_group_id": 1, "name": "Tomato", "price_delta": 0, "is_default": true},
         {"id": 1002, "modifier_group_id": 1, "name": "BBQ", "price_delta": 50}]},
       {"id": 4, "name": "Cheese", "max_select": 2, "is_required": true, "per_half": true, "modifiers": [
         {"id": 4001, "modifier_group_id": 4, "name": "Mozzarella", "price_delta": 0, "is_default": true},
         {"id": 4002, "modifier_group_id": 4, "name": "Vegan cheese", "price_delta": 90}]},
       {"id": 6, "name": "Pepperoni extras", "max_select": 2, "per_half": true, "modifiers": [
         {"id": 6001, "modifier_group_id": 6, "name": "Double pepperoni", "price_delta": 150}]}]},
    {"id": 13, "name": "Twin", "type": "variant", "category_id": 5,
     "option_types": [{"id": 1, "name": "Size", "sort_order": 1, "values": [
         {"id": 11, "name": "Small"}, {"id": 12, "name": "Large", "half_and_half": true}]}],
     "variants": [
       {"id": 130, "name": "A", "price": 500, "option_value_ids": [11]},
       {"id": 131, "name": "B", "price": 600, "option_value_ids": [12]},
       {"id": 132, "name": "C", "price": 650, "option_value_ids": [12]}]},
    {"id": 14, "name": "Veggie", "type": "variant", "category_id": 6,
     "variants": [{"id": 140, "name": "Large", "price": 1000, "option_value_ids": [12]}]},
    {"id": 15, "name": "Hawaiian", "type": "variant", "category_id": 6,
     "variants": [{"id": 150, "name": "Large", "price": 1250, "option_value_ids": [12]}]},
    {"id": 20, "name": "Cola", "type": "simple", "category_id": 2,
     "variants": [{"id": 200, "name": "Can", "price": 150}, {"id": 201, "name": "1.5 litre", "price": 280}]},
    {"id": 21, "name": "Water", "type": "simple", "category_id": 2,
     "variants": [{"id": 210, "name": "500 ml", "price": 80}]},
    {"id": 22, "name": "Burger", "type": "simple", "category_id": 3,
     "variants": [{"id": 220, "name": "Regular", "price": 650}],
     "modifier_groups": [{"id": 7, "name": "Add-ons", "max_select": 2, "modifiers": [
         {"id": 7001, "modifier_group_id": 7, "name": "Cheese slice", "price_delta": 60},
         {"id": 7002, "modifier_group_id": 7, "name": "Egg", "price_delta": -50}]}]},
    {"id": 23, "name": "Mystery", "type": "simple", "category_id": 3, "variants": []},
    {"id": 24, "name": "Sauce pot", "type": "simple", "category_id": 3,
     "variants": [{"id": 240, "name": "Red"}, {"id": 241, "name": "Green"}]},
    {"id": 30, "name": "Meal deal", "type": "deal", "category_id": 4,
     "variants": [{"id": 300, "name": "Meal", "price": 1950}],
     "deal_items": [
       {"id": 1, "is_choice": false, "quantity": 2, "name": "Drinks", "variant": {"name": "Can", "product_id": 20},
        "options": []},
       {"id": 2, "is_choice": true, "quantity": 1, "name": "Pizza", "options": [
         {"product_variant_id": 102, "name": "Margherita", "variant_name": "Large Thin", "price_delta": 0,
          "is_default": true, "option_value_ids": [12, 21]},
         {"product_variant_id": 103, "name": "Margherita", "variant_name": "Large Pan", "price_delta": 100,
          "option_value_ids": [12, 22]},
         {"product_variant_id": 112, "name": "Pepperoni", "variant_name": "Large Thin", "price_delta": 151,
          "option_value_ids": [12, 21]},
         {"product_variant_id": 113, "name": "Pepperoni", "variant_name": "Large Pan", "price_delta": 250,
          "option_value_ids": [12, 22]}]},
       {"id": 3, "is_choice": true, "quantity": 3, "options": [
         {"product_variant_id": 200, "name": "Cola", "variant_name": "Can", "price_delta": 0},
         {"product_variant_id": 210, "name": "Water", "price_delta": 0},
         {"product_variant_id": 201, "name": "Cola", "variant_name": "1.5 litre", "price_delta": 40}]},
       {"id": 4, "is_choice": true, "quantity": 0, "name": "Dessert", "options": [
         {"product_variant_id": 240, "name": "Sauce pot", "variant_name": "Red", "price_delta": 20},
         {"product_variant_id": 241, "name": "Sauce pot", "variant_name": "Green", "price_delta": 0}]}]},
    {"id": 31, "name": "Lunch box", "type": "deal", "category_id": 4,
     "variants": [{"id": 310, "name": "Box", "price": 800}],
     "deal_items": [{"id": 9, "is_choice": false, "quantity": 1, "variant": {"name": "Can", "product_id": 20}},
                    {"id": 10, "is_choice": true, "quantity": 1, "name": "Side", "options": []}]}
  ]})");
    return data;
}

// Two large pizzas that pair as halves. Margherita requires a "Crust" of its own group 2 (Classic,
// or Stuffed for 250), without a default; Pepperoni's modifier groups are the caller's.
inline nlohmann::ordered_json crustBundleData(const nlohmann::ordered_json &pepperoniGroups) {
    auto data = jsonOf(R"({"products": [
    {"id": 60, "name": "Margherita", "type": "variant", "category_id": 1,
     "option_types": [{"id": 1, "name": "Size", "values": [{"id": 12, "name": "Large", "half_and_half": true}]}],
     "variants": [{"id": 600, "name": "Large", "price": 1500, "option_value_ids": [12]}],
     "modifier_groups": [
       {"id": 2, "name": "Crust", "max_select": 1, "is_required": true, "modifiers": [
         {"id": 2001, "modifier_group_id": 2, "name": "Classic crust", "price_delta": 0},
         {"id": 2002, "modifier_group_id": 2, "name": "Stuffed crust", "price_delta": 250}]}]},
    {"id": 61, "name": "Pepperoni", "type": "variant", "category_id": 1,
     "variants": [{"id": 610, "name": "Large", "price": 1700, "option_value_ids": [12]}]}]})");
    data["products"][1]["modifier_groups"] = pepperoniGroups;
    return data;
}

inline std::shared_ptr<const Menu> menu() {
    static const auto built = std::make_shared<const Menu>(Menu::fromBundle(bundleData()));
    return built;
}

// The product of the menu with that id, sharing the menu's life.
inline std::shared_ptr<const Product> product(std::int64_t id) {
    const auto &menu = options_menu::menu();
    for (const Product &candidate : menu->products)
        if (candidate.id == id) return {menu, &candidate};
    return {};
}

inline std::optional<Variant> variant(std::int64_t productId, std::int64_t variantId) {
    for (const Variant &candidate : product(productId)->variants)
        if (candidate.id == variantId) return candidate;
    return std::nullopt;
}

// The ids of modifiers, comma-separated in their order.
inline QString modifierIds(const std::vector<Modifier> &modifiers) {
    QStringList text;
    for (const Modifier &modifier : modifiers)
        text.append(QString::number(modifier.id));
    return text.join(u',');
}

} // namespace options_menu
