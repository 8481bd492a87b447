/*
 * Prices an order against the menu and lists each line with its amounts. priceOrder maps variant
 * ids to their menu entries, prices each item through lineOf, adds the cashier's gift, takes off
 * the discount, spreads the rest over the lines to tax them, then adds delivery and rounds the
 * total. pricingInputOf goes the other way, turning a listed order back into the shape priceOrder
 * reads. withDealItems fills in a deal's components and leaves the line amounts alone. The variant
 * map and the priced lines point into the menu, which must stay unchanged while they are in use.
 */
#include "local_service/order_pricing.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace local_service {

namespace {

// A key that is missing or holds another type gives the fallback, so the text "12" counts as no
// number here instead of throwing.
double numberOr(const Json &object, const char *key, double fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

std::string textOr(const Json &object, const char *key, std::string fallback = {}) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool flagOf(const Json &object, const char *key) {
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Gives a reference and not a copy: into the object, which must outlive it, or to one shared empty
// list. The static keeps that second reference valid after the return, so callers can loop without
// checking the key first.
const Json &listOf(const Json &object, const char *key) {
    static const Json none = Json::array();
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : none;
}

// 0 stands for no id. A whole number sent as 12.0 reads as 12, since the value goes through a
// double and its fraction is cut off.
std::int64_t idOf(const Json &object, const char *key) {
    if (!object.is_object()) return 0;
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? std::int64_t(found->get<double>()) : 0;
}

// What a delivery is charged: the charge the order names, else its area's, else the shop's
// default ("order.delivery_charge", a number or a text that reads as one), as the till prices it.
double deliveryChargeOf(const Json &menu, const Json &order) {
    // A charge of 0 on the order is still a charge and ends the search here. An area without a
    // numeric charge falls through to the shop's default.
    if (const auto typed = order.find("delivery_charge"); typed != order.end() && typed->is_number())
        return typed->get<double>();
    if (const std::int64_t area = idOf(order, "area_id"); area != 0)
        for (const Json &known : listOf(menu, "areas"))
            if (idOf(known, "id") == area && known.contains("delivery_charge") &&
                known["delivery_charge"].is_number())
                return known["delivery_charge"].get<double>();
    const Json settings = menu.is_object() ? menu.value("settings", Json::object()) : Json::object();
    const auto shop = settings.is_object() ? settings.find("order.delivery_charge") : settings.end();
    if (!settings.is_object() || shop == settings.end()) return 0;
    if (shop->is_number()) return shop->get<double>();
    if (shop->is_string()) {
        bool read = false;
        const double value = QString::fromStdString(shop->get<std::string>()).trimmed().toDouble(&read);
        if (read) return value;
    }
    return 0;
}

// A variant with the product it belongs to. Both point into the menu's JSON and must not be used
// once the menu is gone or changed.
struct Sold {
    const Json *product = nullptr;
    const Json *variant = nullptr;
};

// Built once for a whole pricing or listing, so that later lookups by variant id need no walk
// through the menu. Should an id occur twice, the later variant replaces the earlier.
std::map<std::int64_t, Sold> variantsOf(const Json &menu) {
    std::map<std::int64_t, Sold> found;
    for (const Json &product : listOf(menu, "products"))
        for (const Json &variant : listOf(product, "variants"))
            found[idOf(variant, "id")] = {&product, &variant};
    return found;
}

// A modifier's price on this variant: its price for one of the variant's option values, else its own.
double modifierPrice(const Json &modifier, const Json &variant) {
    // The first entry that fits wins, in the order of the modifier's own list. A fitting entry
    // without a numeric price_delta costs 0 and does not fall back to the modifier's own price.
    for (const Json &price : listOf(modifier, "option_prices"))
        for (const Json &option : listOf(variant, "option_value_ids"))
            if (option.is_number() && idOf(price, "variant_option_value_id") == option.get<std::int64_t>())
                return numberOr(price, "price_delta", 0);
    return numberOr(modifier, "price_delta", 0);
}

// The modifiers of `product` that `ids` names, in the order named, each priced on `variant`.
Json modifiersNamed(const Json &ids, const Json &product, const Json &variant) {
    Json out = Json::array();
    if (!ids.is_array()) return out;
    // An id named twice is listed and charged twice, and one the product does not have is left out
    // without an error. The outer loop runs over the ids to keep their order.
    for (const Json &id : ids)
        for (const Json &group : listOf(product, "modifier_groups"))
            for (const Json &modifier : listOf(group, "modifiers"))
                if (id.is_number() && idOf(modifier, "id") == id.get<std::int64_t>())
                    out.push_back({{"id", idOf(modifier, "id")},
                                   {"name", textOr(modifier, "name")},
                                   {"price_delta", rounded(modifierPrice(modifier, variant))}});
    return out;
}

double priceSum(const Json &modifiers) {
    double sum = 0;
    for (const Json &modifier : modifiers)
        sum += numberOr(modifier, "price_delta", 0);
    return rounded(sum);
}

// Two halves cost their average, taken to a whole unit: the shop's rule, which the till keeps too.
double halvesPrice(double a, double b) { return rounded(std::round(rounded((a + b) / 2))); }

Json idsOf(const Json &modifiers) {
    Json ids = Json::array();
    for (const Json &modifier : modifiers)
        ids.push_back(modifier.value("id", Json()));
    return ids;
}

// One pick of a deal as the service lists it, priced by the deal's own option.
Json componentOf(const Json &selection, const Json &deal, const std::map<std::int64_t, Sold> &variants) {
    const std::int64_t variantId = idOf(selection, "product_variant_id");
    const std::int64_t dealItemId = idOf(selection, "deal_item_id");
    const double quantity = numberOr(selection, "quantity", 1);
    Json component{{"deal_item_id", dealItemId}, {"variant_id", variantId}};
    std::string name, variantName;
    double delta = 0;
    if (const auto sold = variants.find(variantId); sold != variants.end()) {
        name = textOr(*sold->second.product, "name");
        variantName = textOr(*sold->second.variant, "name");
    }
    // The extra price belongs to the pair of deal item and variant, so one variant can cost more
    // in one slot and nothing extra in another. Without a matching option it stays 0.
    for (const Json &item : listOf(deal, "deal_items"))
        if (idOf(item, "id") == dealItemId)
            for (const Json &option : listOf(item, "options"))
                if (idOf(option, "product_variant_id") == variantId)
                    delta = numberOr(option, "price_delta", 0);
    if (const auto half = variants.find(idOf(selection, "half_variant_id")); half != variants.end()) {
        component["half_variant_id"] = half->first;
        component["halves"] =
            Json::array({{{"name", name}, {"modifiers", Json::array()}},
                         {{"name", textOr(*half->second.product, "name")}, {"modifiers", Json::array()}}});
    }
    component["name"] = name;
    component["variant_name"] = variantName;
    // A whole quantity is written as an integer, 2 and not 2.0, while 1.5 stays as it is.
    component["quantity"] = quantity == std::floor(quantity) ? Json(std::int64_t(quantity)) : Json(quantity);
    component["price_delta"] = rounded(delta);
    component["modifiers"] = Json::array();
    return component;
}

// A fixed item of a deal, which comes with it unpicked: the variant the menu names by its product
// and name, at no extra price.
Json fixedComponentOf(const Json &dealItem, const std::map<std::int64_t, Sold> &variants) {
    const Json &named = dealItem.value("variant", Json::object());
    const std::int64_t productId = idOf(named, "product_id");
    const std::string variantName = textOr(named, "name");
    Json component{{"deal_item_id", idOf(dealItem, "id")}, {"variant_id", nullptr}};
    std::string name = textOr(dealItem, "name");
    // The menu gives no variant id here, so the whole map is searched. Without a match variant_id
    // stays null and the deal item's own name is kept.
    for (const auto &[id, sold] : variants)
        if (idOf(*sold.product, "id") == productId && textOr(*sold.variant, "name") == variantName) {
            component["variant_id"] = id;
            name = textOr(*sold.product, "name", name);
        }
    const double quantity = numberOr(dealItem, "quantity", 1);
    component["name"] = name;
    component["variant_name"] = variantName;
    component["quantity"] = quantity == std::floor(quantity) ? Json(std::int64_t(quantity)) : Json(quantity);
    component["price_delta"] = 0.0;
    component["modifiers"] = Json::array();
    return component;
}

// A deal's items in the menu's order: each fixed one as the menu has it, each pick as listed. A
// pick that names a fixed item is the menu's already; one the deal does not know is listed last.
Json dealItemsOf(const Json &picks, const Json &deal, const std::map<std::int64_t, Sold> &variants) {
    Json items = Json::array();
    // Marks the picks already dealt with, so that the last loop lists just those no deal item
    // claimed. With a fixed drink and a chosen pizza, picks for the pizza and for an unknown item
    // 99 give drink, pizza, then 99.
    std::vector<bool> placed(picks.size(), false);
    for (const Json &dealItem : listOf(deal, "deal_items")) {
        const bool fixed = !flagOf(dealItem, "is_choice");
        if (fixed) items.push_back(fixedComponentOf(dealItem, variants));
        for (std::size_t at = 0; at < picks.size(); ++at) {
            if (placed[at] || !picks[at].is_object() ||
                idOf(picks[at], "deal_item_id") != idOf(dealItem, "id"))
                continue;
            // A pick of a fixed item is marked as well but not listed, otherwise that item would
            // appear twice.
            placed[at] = true;
            if (!fixed) items.push_back(picks[at]);
        }
    }
    for (std::size_t at = 0; at < picks.size(); ++at)
        if (!placed[at] && picks[at].is_object()) items.push_back(picks[at]);
    return items;
}

struct PricedLine {
    const Json *product = nullptr;
    double amount = 0;
    Json item;
};

// One line of a till's order as the service lists it; none when its variant is not on the menu.
std::optional<PricedLine> lineOf(const Json &item, const std::map<std::int64_t, Sold> &variants) {
    const auto sold = variants.find(idOf(item, "variant_id"));
    if (!item.is_object() || sold == variants.end()) return std::nullopt;
    const double quantity = numberOr(item, "quantity", 1);
    // The negated test refuses a value that is not a number along with 0 and negatives. An item
    // without a quantity counts as 1.
    if (!(quantity > 0)) return std::nullopt;
    const Json &product = *sold->second.product;
    const Json &variant = *sold->second.variant;
    const auto half = variants.find(idOf(item, "half_variant_id"));
    const bool isHalf = half != variants.end();

    // Halves at 1000 and 1151 average 1075.5 and sell at 1076, while a whole item keeps its cents.
    const double shelf =
        isHalf ? halvesPrice(numberOr(variant, "price", 0), numberOr(*half->second.variant, "price", 0))
               : rounded(numberOr(variant, "price", 0));
    const double base = rounded(numberOr(item, "unit_price", shelf));
    // Both prices are rounded to cents, so a gap of half a cent or more means the item carries
    // another price than the menu's. Testing against 0.005 and not 0 keeps binary noise from
    // counting as one.
    const bool typed = std::abs(base - shelf) >= 0.005;
    const Json modifiers = modifiersNamed(listOf(item, "modifier_ids"), product, variant);

    Json out = Json::object();
    out["product_variant_id"] = sold->first;
    out["name"] = textOr(product, "name");
    out["variant_name"] = textOr(variant, "name");
    out["quantity"] = quantity == std::floor(quantity) ? Json(std::int64_t(quantity)) : Json(quantity);
    double halfOptions = 0;
    if (isHalf) {
        const Json &halfIds = listOf(item, "half_modifier_ids");
        const Json first = halfIds.size() > 0 ? modifiersNamed(halfIds[0], product, variant) : Json::array();
        const Json second = halfIds.size() > 1
                                ? modifiersNamed(halfIds[1], *half->second.product, *half->second.variant)
                                : Json::array();
        // Options on the halves are averaged as the halves are: 100 on one and 50 on the other add
        // 75. Both id lists are kept even when one is empty, since the position tells which half
        // they belong to.
        if (!first.empty() || !second.empty()) {
            halfOptions = halvesPrice(priceSum(first), priceSum(second));
            out["half_modifier_ids"] = Json::array({idsOf(first), idsOf(second)});
        }
        out["half_variant_id"] = half->first;
        out["halves"] =
            Json::array({{{"name", textOr(product, "name")}, {"modifiers", first}},
                         {{"name", textOr(*half->second.product, "name")}, {"modifiers", second}}});
    }
    // The order lists a deal's picks alone, as the till sent them and reads them back; its fixed
    // items are the menu's and go on the printed pages only.
    Json components = Json::array();
    double upgrades = 0;
    for (const Json &selection : listOf(item, "deal_selections")) {
        if (!selection.is_object()) continue;
        components.push_back(componentOf(selection, product, variants));
        // price_delta is for one pick, so a selection of two at 50 each adds 100 to the price of
        // one deal.
        upgrades += components.back()["price_delta"].get<double>() * numberOr(selection, "quantity", 1);
    }
    out["modifiers"] = modifiers;
    out["components"] = components;
    if (const auto notes = item.find("notes"); notes != item.end() && notes->is_string())
        out["notes"] = *notes;
    // The price of one piece: 1000 with modifiers of 150, half options of 75 and upgrades of 200
    // gives 1425, and a quantity of 2 gives 2850. It is rounded before it is multiplied, so the
    // line agrees with the listed unit price.
    const double each = rounded(base + rounded(priceSum(modifiers) + halfOptions) + rounded(upgrades));
    out["unit_price"] = base;
    if (typed) out["original_unit_price"] = shelf;
    out["unit_price_with_options"] = each;
    out["line_subtotal"] = rounded(each * quantity);
    return PricedLine{&product, out["line_subtotal"].get<double>(), std::move(out)};
}

// The free item a cashier gave: its modifiers are charged, the item itself is not.
std::optional<PricedLine> giftOf(const Json &order, const std::map<std::int64_t, Sold> &variants) {
    const auto sold = variants.find(idOf(order, "free_variant_id"));
    if (sold == variants.end()) return std::nullopt;
    const Json modifiers =
        modifiersNamed(listOf(order, "free_modifier_ids"), *sold->second.product, *sold->second.variant);
    const double each = priceSum(modifiers);
    // pricingInputOf knows a gift by its free_offer object. The price of the item itself stays 0
    // while its options make up the line's amount.
    Json out{{"product_variant_id", sold->first},
             {"name", textOr(*sold->second.product, "name")},
             {"variant_name", textOr(*sold->second.variant, "name")},
             {"quantity", 1},
             {"modifiers", modifiers},
             {"components", Json::array()},
             {"unit_price", 0.0},
             {"unit_price_with_options", each},
             {"line_subtotal", each},
             {"free_offer", {{"source", "cashier"}, {"name", "Free item"}}}};
    return PricedLine{sold->second.product, each, std::move(out)};
}

// The share of the order paid by card (card, wallet and bank count as card).
double cardShare(const Json &order) {
    // Payments of 600 in cash and 400 by card give 0.4. Without a payment above zero the share is
    // 0, so an unpaid order is taxed at the cash rates.
    double card = 0, all = 0;
    for (const Json &payment : listOf(order, "payments")) {
        const double amount = numberOr(payment, "amount", 0);
        if (amount <= 0) continue;
        all += amount;
        const QString method = QString::fromStdString(textOr(payment, "method")).toLower();
        if (method == u"card" || method == u"wallet" || method == u"bank") card += amount;
    }
    return all > 0 ? card / all : 0;
}

bool taxApplies(const Json &tax, const Json &product) {
    const std::string scope = textOr(tax, "applies_to", "all");
    if (scope == "all") return true;
    const Json &ids = listOf(tax, "applies_to_ids");
    // Any scope other than "all" and "category" is matched on the product's own id, and an empty
    // list of ids matches nothing.
    const std::int64_t key = scope == "category" ? idOf(product, "category_id") : idOf(product, "id");
    return std::any_of(ids.begin(), ids.end(),
                       [key](const Json &id) { return id.is_number() && id.get<std::int64_t>() == key; });
}

} // namespace

double rounded(double amount) { return std::round(amount * 100.0) / 100.0; }

Json withDealItems(const Json &menu, Json items) {
    if (!items.is_array()) return items;
    const auto variants = variantsOf(menu);
    for (Json &item : items) {
        if (!item.is_object()) continue;
        // This is the key of a listed line. The items a till sends name their variant under
        // variant_id, so they are not what this function takes.
        const auto sold = variants.find(idOf(item, "product_variant_id"));
        if (sold == variants.end() || listOf(*sold->second.product, "deal_items").empty()) continue;
        item["components"] = dealItemsOf(listOf(item, "components"), *sold->second.product, variants);
    }
    return items;
}

std::optional<OrderPrice> priceOrder(const Json &menu, const Json &order) {
    const Json &items = listOf(order, "items");
    if (items.empty()) return std::nullopt;
    const auto variants = variantsOf(menu);

    std::vector<PricedLine> lines;
    OrderPrice price;
    for (const Json &item : items) {
        std::optional<PricedLine> line = lineOf(item, variants);
        // One item that cannot be priced refuses the whole order, so that no total is given for a
        // part of it.
        if (!line) return std::nullopt;
        lines.push_back(std::move(*line));
    }
    // The gift counts as a line like the sold ones, so the discount and the taxes reach its
    // charged modifiers too.
    if (std::optional<PricedLine> gift = giftOf(order, variants)) lines.push_back(std::move(*gift));
    for (const PricedLine &line : lines) {
        price.itemsTotal = rounded(price.itemsTotal + line.amount);
        price.lines.push_back(line.item);
    }

    // Free of charge wins over a discount on the same order. It takes off the items alone: their
    // net and taxes come to 0, but a delivery charge still goes into the total.
    if (flagOf(order, "is_foc")) {
        price.discountAmount = price.itemsTotal;
        price.discountLabel = "Free of charge";
    } else if (const auto discount = order.find("discount");
               discount != order.end() && discount->is_object()) {
        const double value = numberOr(*discount, "value", 0);
        const bool percent = textOr(*discount, "type") == "percent";
        if (value > 0) {
            // The cap keeps the net from falling below zero: 500 off items of 300 takes off 300.
            // As a percentage, 10 on 2550 takes off 255.
            price.discountAmount =
                std::min(price.itemsTotal, rounded(percent ? price.itemsTotal * value / 100 : value));
            price.discountLabel =
                percent ? "Discount " + QString::number(value).toStdString() + "%" : "Discount";
        }
    }
    const double net = rounded(price.itemsTotal - price.discountAmount);

    const double card = cardShare(order);
    double exclusive = 0;
    const Json &taxes = listOf(menu, "taxes");
    // One slot for each of the menu's taxes, by position. What applied is kept apart from the
    // amounts, so that a tax that came to 0 is still listed while one that fits no line is not.
    std::vector<double> byTax(taxes.size(), 0.0);
    std::vector<bool> applied(taxes.size(), false);
    if (price.itemsTotal > 0) {
        // With items of 1000 and a net of 900, a line of 600 is taxed on 540.
        for (const PricedLine &line : lines) {
            // Each line carries its share of the discount.
            const double base = rounded(line.amount * net / price.itemsTotal);
            for (std::size_t at = 0; at < taxes.size(); ++at) {
                const Json &tax = taxes[at];
                if (!taxApplies(tax, *line.product)) continue;
                // With 16 for cash, 5 for card and a card share of 0.4, the rate is 16 * 0.6 + 5 *
                // 0.4 = 11.6.
                const double rate =
                    numberOr(tax, "rate_cash", 0) * (1 - card) + numberOr(tax, "rate_card", 0) * card;
                const bool inclusive = flagOf(tax, "is_inclusive");
                // An inclusive tax is already in the price and is taken out of it: 1160 at 16
                // percent holds 160. An exclusive one comes on top: 1000 at 16 percent adds 160.
                const double amount = rounded(inclusive ? base - base / (1 + rate / 100) : base * rate / 100);
                price.taxAmount = rounded(price.taxAmount + amount);
                byTax[at] = rounded(byTax[at] + amount);
                applied[at] = true;
                // Only tax that comes on top raises the total, while taxAmount counts both kinds.
                if (!inclusive) exclusive = rounded(exclusive + amount);
            }
        }
    }
    for (std::size_t at = 0; at < taxes.size(); ++at) {
        if (!applied[at]) continue;
        const Json &tax = taxes[at];
        const double rate = numberOr(tax, "rate_cash", 0) * (1 - card) + numberOr(tax, "rate_card", 0) * card;
        price.taxBreakdown.push_back(
            {{"name", textOr(tax, "name")}, {"rate", std::round(rate * 100) / 100}, {"amount", byTax[at]}});
    }

    // Added after the discount and the taxes, so neither touches it. Another type of order stays
    // at 0 even when it names a charge, and a negative charge counts as 0.
    if (textOr(order, "type") == "delivery")
        price.deliveryCharge = rounded(std::max(0.0, deliveryChargeOf(menu, order)));
    price.total = rounded(net + exclusive + price.deliveryCharge);
    // Applies only when no part is paid by card. 1044.35 becomes 1044, while the lines and taxes
    // keep their cents and so need not add up to the total.
    if (card == 0 && flagOf(menu.contains("settings") ? menu["settings"] : Json(), "order.round_cash_total"))
        price.total = std::round(price.total);
    return price;
}

Json pricingInputOf(const Json &order) {
    Json input = Json::object();
    input["type"] = order.value("type", Json("takeaway"));
    Json items = Json::array();
    for (const Json &line : listOf(order, "items")) {
        if (!line.is_object()) continue;
        // The gift goes back under its own keys and not as a sold item. Those keys hold one gift,
        // so with several the last one stands.
        if (line.value("free_offer", Json()).is_object()) {
            input["free_variant_id"] = line.value("product_variant_id", Json());
            input["free_modifier_ids"] = idsOf(listOf(line, "modifiers"));
            continue;
        }
        Json item{{"variant_id", line.value("product_variant_id", Json())}};
        if (line.contains("half_variant_id")) item["half_variant_id"] = line["half_variant_id"];
        if (line.contains("half_modifier_ids")) item["half_modifier_ids"] = line["half_modifier_ids"];
        item["quantity"] = line.value("quantity", Json(1));
        if (!listOf(line, "modifiers").empty()) item["modifier_ids"] = idsOf(listOf(line, "modifiers"));
        Json selections = Json::array();
        // A component's variant_id becomes the product_variant_id of a selection. Its price_delta
        // is left behind, because componentOf reads the extra price from the menu again.
        for (const Json &component : listOf(line, "components")) {
            Json selection{{"deal_item_id", component.value("deal_item_id", Json())},
                           {"product_variant_id", component.value("variant_id", Json())}};
            if (component.contains("half_variant_id"))
                selection["half_variant_id"] = component["half_variant_id"];
            selection["quantity"] = component.value("quantity", Json(1));
            selections.push_back(std::move(selection));
        }
        if (!selections.empty()) item["deal_selections"] = std::move(selections);
        if (line.contains("notes")) item["notes"] = line["notes"];
        // lineOf writes original_unit_price only when the price differed from the menu's. Without
        // it no price is carried over and the item is priced from the menu as it is now, while a
        // typed price stays.
        if (line.contains("original_unit_price")) item["unit_price"] = line.value("unit_price", Json());
        items.push_back(std::move(item));
    }
    input["items"] = std::move(items);
    for (const char *key : {"discount", "is_foc", "delivery_charge", "area_id", "payments"})
        if (order.contains(key)) input[key] = order[key];
    return input;
}

double changeGiven(const Json &payments) {
    double change = 0;
    if (!payments.is_array()) return change;
    for (const Json &payment : payments) {
        if (textOr(payment, "method") != "cash") continue;
        // 1000 tendered for 850 gives 150. A payment without a tendered sum adds nothing, and a
        // shortfall on one payment does not lower the change of another.
        const double over = numberOr(payment, "tendered", 0) - numberOr(payment, "amount", 0);
        if (over > 0) change = rounded(change + over);
    }
    return change;
}

} // namespace local_service
