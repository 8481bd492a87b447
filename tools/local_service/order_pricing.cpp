#include "local_service/order_pricing.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace local_service {

namespace {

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

const Json &listOf(const Json &object, const char *key) {
    static const Json none = Json::array();
    if (!object.is_object()) return none;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : none;
}

std::int64_t idOf(const Json &object, const char *key) {
    if (!object.is_object()) return 0;
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? std::int64_t(found->get<double>()) : 0;
}

struct Sold {
    const Json *product = nullptr;
    const Json *variant = nullptr;
};

std::map<std::int64_t, Sold> variantsOf(const Json &menu) {
    std::map<std::int64_t, Sold> found;
    for (const Json &product : listOf(menu, "products"))
        for (const Json &variant : listOf(product, "variants"))
            found[idOf(variant, "id")] = {&product, &variant};
    return found;
}

// A modifier's price on this variant: its price for one of the variant's option values, else its own.
double modifierPrice(const Json &modifier, const Json &variant) {
    for (const Json &price : listOf(modifier, "option_prices"))
        for (const Json &option : listOf(variant, "option_value_ids"))
            if (option.is_number() && idOf(price, "variant_option_value_id") == option.get<std::int64_t>())
                return numberOr(price, "price_delta", 0);
    return numberOr(modifier, "price_delta", 0);
}

double modifiersOn(const Json &item, const Sold &sold) {
    double sum = 0;
    for (const Json &id : listOf(item, "modifier_ids"))
        for (const Json &group : listOf(*sold.product, "modifier_groups"))
            for (const Json &modifier : listOf(group, "modifiers"))
                if (id.is_number() && idOf(modifier, "id") == id.get<std::int64_t>())
                    sum += modifierPrice(modifier, *sold.variant);
    return sum;
}

// The share of the order paid by card (card, wallet and bank count as card).
double cardShare(const Json &order) {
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
    const std::int64_t key = scope == "category" ? idOf(product, "category_id") : idOf(product, "id");
    return std::any_of(ids.begin(), ids.end(),
                       [key](const Json &id) { return id.is_number() && id.get<std::int64_t>() == key; });
}

} // namespace

double rounded(double amount) { return std::round(amount * 100.0) / 100.0; }

std::optional<OrderPrice> priceOrder(const Json &menu, const Json &order) {
    const Json &items = listOf(order, "items");
    if (items.empty()) return std::nullopt;
    const auto variants = variantsOf(menu);

    struct Line {
        const Json *product;
        double amount;
    };
    std::vector<Line> lines;
    OrderPrice price;
    for (const Json &item : items) {
        const auto sold = variants.find(idOf(item, "variant_id"));
        if (!item.is_object() || sold == variants.end()) return std::nullopt;
        double unit = numberOr(*sold->second.variant, "price", 0);
        if (const auto half = variants.find(idOf(item, "half_variant_id")); half != variants.end())
            unit = std::max(unit, numberOr(*half->second.variant, "price", 0));
        unit = numberOr(item, "unit_price", unit) + modifiersOn(item, sold->second);
        const double quantity = numberOr(item, "quantity", 1);
        if (!(quantity > 0)) return std::nullopt;
        lines.push_back({sold->second.product, rounded(unit * quantity)});
        price.itemsTotal = rounded(price.itemsTotal + lines.back().amount);
    }

    if (flagOf(order, "is_foc")) {
        price.discountAmount = price.itemsTotal;
    } else if (const auto discount = order.find("discount");
               discount != order.end() && discount->is_object()) {
        const double value = numberOr(*discount, "value", 0);
        const bool percent = textOr(*discount, "type") == "percent";
        if (value > 0)
            price.discountAmount =
                std::min(price.itemsTotal, rounded(percent ? price.itemsTotal * value / 100 : value));
    }
    const double net = rounded(price.itemsTotal - price.discountAmount);

    const double card = cardShare(order);
    double exclusive = 0;
    if (price.itemsTotal > 0) {
        for (const Line &line : lines) {
            // Each line carries its share of the discount.
            const double base = rounded(line.amount * net / price.itemsTotal);
            for (const Json &tax : listOf(menu, "taxes")) {
                if (!taxApplies(tax, *line.product)) continue;
                const double rate =
                    numberOr(tax, "rate_cash", 0) * (1 - card) + numberOr(tax, "rate_card", 0) * card;
                const bool inclusive = flagOf(tax, "is_inclusive");
                const double amount = rounded(inclusive ? base - base / (1 + rate / 100) : base * rate / 100);
                price.taxAmount = rounded(price.taxAmount + amount);
                if (!inclusive) exclusive = rounded(exclusive + amount);
            }
        }
    }

    if (textOr(order, "type") == "delivery")
        price.deliveryCharge = rounded(std::max(0.0, numberOr(order, "delivery_charge", 0)));
    price.total = rounded(net + exclusive + price.deliveryCharge);
    if (card == 0 && flagOf(menu.contains("settings") ? menu["settings"] : Json(), "order.round_cash_total"))
        price.total = std::round(price.total);
    return price;
}

double changeGiven(const Json &payments) {
    double change = 0;
    if (!payments.is_array()) return change;
    for (const Json &payment : payments) {
        if (textOr(payment, "method") != "cash") continue;
        const double over = numberOr(payment, "tendered", 0) - numberOr(payment, "amount", 0);
        if (over > 0) change = rounded(change + over);
    }
    return change;
}

} // namespace local_service
