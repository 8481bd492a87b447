// The till prices the cart on every tap when the service cannot be reached, so a big table must
// price well inside one frame: the goal is under 1 ms for 100 lines.
//
// The menu has 60 products of three sizes with a topping group, two half-and-half pizzas, a meal
// deal, two taxes (one inclusive on everything, one on top for a category) and a 10% campaign on
// two categories. The cart holds 100 lines: plain ones, a third with toppings, every tenth a half
// and half, every seventh a meal with an upgraded pick; paid part cash, part card.

#include "domain/pricing/pricer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

Menu makeMenu() {
    Json products = Json::array();
    for (int p = 1; p <= 60; ++p) {
        Json variants = Json::array();
        for (int v = 0; v < 3; ++v)
            variants.push_back({{"id", p * 10 + v},
                                {"product_id", p},
                                {"name", "Size " + std::to_string(v)},
                                {"price", 300.25 + 50 * v},
                                {"option_value_ids", Json::array({v + 1})}});
        Json toppings = Json::array();
        for (int m = 0; m < 4; ++m)
            toppings.push_back({{"id", 1000 + p * 10 + m},
                                {"modifier_group_id", p},
                                {"name", "Topping"},
                                {"price_delta", 40.5 + m}});
        products.push_back(
            {{"id", p},
             {"name", "Item " + std::to_string(p)},
             {"category_id", p % 6},
             {"variants", variants},
             {"modifier_groups", Json::array({{{"id", p}, {"name", "Toppings"}, {"modifiers", toppings}}})}});
    }
    products.push_back(
        {{"id", 100},
         {"name", "Meal"},
         {"type", "deal"},
         {"category_id", 9},
         {"variants",
          Json::array({{{"id", 1000}, {"product_id", 100}, {"name", "Meal"}, {"price", 1200}}})}});
    Json data = {{"products", products},
                 {"taxes", Json::parse(R"([
                    {"id": 1, "name": "GST", "rate_cash": 16, "rate_card": 5, "is_inclusive": true, "applies_to": "all"},
                    {"id": 2, "name": "Levy", "rate_cash": 1.5, "rate_card": 1.5, "applies_to": "category",
                     "applies_to_ids": [1, 2]}])")},
                 {"campaigns", Json::parse(R"([{"id": 1, "name": "Tuesday", "scope": "category",
                    "category_ids": [1, 3], "reward_type": "discount", "discount_type": "percent",
                    "discount_value": 10}])")},
                 {"settings", {{"order.round_cash_total", true}}},
                 {"branch", {{"id", 9}, {"city", "Lahore"}}}};
    return Menu::fromBundle(data);
}

Cart makeCart(const Menu &menu) {
    std::vector<std::shared_ptr<const Product>> shared;
    for (const Product &product : menu.products)
        shared.push_back(std::make_shared<const Product>(product));
    Cart cart;
    for (int i = 0; i < 100; ++i) {
        CartLineFields f{.key = QStringLiteral("line-%1").arg(i), .quantity = 1 + i % 3};
        if (i % 7 == 6) {
            f.product = shared.back();
            f.variant = f.product->variants.front();
            f.dealPicks = {{.dealItemId = 1, .variantId = 10, .quantity = 1, .priceDelta = 151}};
        } else {
            f.product = shared[std::size_t(i % 60)];
            f.variant = f.product->variants[std::size_t(i % 3)];
            if (i % 3 == 0) f.modifiers = {f.product->modifierGroups.front().modifiers[std::size_t(i % 4)]};
            if (i % 10 == 0) {
                f.halfProduct = shared[std::size_t((i + 1) % 60)];
                f.halfVariant = f.halfProduct->variants[std::size_t(i % 3)];
            }
        }
        cart.lines.emplace_back(std::move(f));
    }
    return cart;
}

void pricer_hundredLines(benchmark::State &state) {
    const Menu menu = makeMenu();
    const Cart cart = makeCart(menu);
    const PaymentAmounts payments{{QStringLiteral("cash"), 5000}, {QStringLiteral("card"), 2000.5}};
    const UtcTime now = *parseIsoToUtc(u"2024-03-05T12:00:00Z");
    const Quote check = Pricer(menu, 9).price(cart, now, payments);
    if (check.discount.kind != QStringLiteral("campaign") || check.taxBreakdown.size() != 2)
        state.SkipWithError("the cart does not take the campaign and both taxes");
    for (auto _ : state) {
        // The caller builds a pricer from the current menu each time it prices.
        const Quote quote = Pricer(menu, 9).price(cart, now, payments);
        benchmark::DoNotOptimize(quote.total);
    }
}
BENCHMARK(pricer_hundredLines)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
