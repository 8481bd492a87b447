#pragma once

// A small menu for recalling orders: two pizzas of two sizes that pair as halves, each with its own
// toppings; a drink; and a meal deal whose pizza may be upgraded to a pepperoni (151 extra) or
// halved between the two, with a drink at 30 extra.

#include "domain/menu.h"
#include "support/json_of.h"

#include <memory>

namespace recall_menu {

inline std::shared_ptr<const Menu> menu() {
    static const auto built = std::make_shared<const Menu>(Menu::fromBundle(jsonOf(R"({
  "products": [
    {"id": 10, "name": "Margherita", "type": "variant", "category_id": 1,
     "variants": [{"id": 100, "name": "Small", "price": 450, "option_value_ids": [1]},
                  {"id": 101, "name": "Large", "price": 850, "option_value_ids": [2]}],
     "modifier_groups": [{"id": 1, "name": "Toppings", "modifiers": [
        {"id": 7, "name": "Olives", "price_delta": 50},
        {"id": 8, "name": "Cheese", "price_delta": 1.25}]}]},
    {"id": 11, "name": "Pepperoni", "type": "variant", "category_id": 1,
     "variants": [{"id": 110, "name": "Small", "price": 500, "option_value_ids": [1]},
                  {"id": 111, "name": "Large", "price": 905, "option_value_ids": [2]}],
     "modifier_groups": [{"id": 2, "name": "Heat", "modifiers": [
        {"id": 12, "name": "Jalapeno", "price_delta": 40}]}]},
    {"id": 20, "name": "Cola", "type": "variant", "category_id": 2,
     "variants": [{"id": 200, "name": "Can", "price": 120}]},
    {"id": 30, "name": "Meal", "type": "deal", "category_id": 3,
     "variants": [{"id": 300, "name": "Meal", "price": 1200}],
     "deal_items": [
        {"id": 5, "is_choice": true, "quantity": 1, "name": "Pizza", "options": [
           {"product_variant_id": 101, "name": "Margherita", "variant_name": "Large", "price_delta": 0,
            "option_value_ids": [2]},
           {"product_variant_id": 111, "name": "Pepperoni", "variant_name": "Large", "price_delta": 151,
            "option_value_ids": [2]}]},
        {"id": 6, "is_choice": true, "quantity": 1, "name": "Drink", "options": [
           {"product_variant_id": 200, "name": "Cola", "price_delta": 30}]}]}
  ]})")));
    return built;
}

} // namespace recall_menu
