// A tap on a product adds it to the cart and publishes the new cart; the pricer and the views run
// after it within the same 16 ms frame, so the cart's own share must stay under 50 µs even on a big
// table of 100 lines.
//
// The cart holds 100 lines of 60 products, a third of them sold with modifiers, so several lines
// share a variant and only their modifiers tell them apart. The tap either merges into the last
// line (every line before it is looked at) or rings a new line, which is taken off again so each
// round starts from the same 100 lines.

#include "domain/cart_controller.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
struct Shelf {
    std::vector<std::shared_ptr<const Product>> products;
    std::vector<Modifier> toppings;
};

const Shelf &shelf() {
    static const Shelf made = [] {
        Shelf shelf;
        for (int m = 0; m < 6; ++m)
            shelf.toppings.push_back(
                {.id = 500 + m, .groupId = 1, .name = QStringLiteral("Topping"), .priceDelta = 40});
        for (int p = 0; p < 60; ++p) {
            Product product{
                .id = p + 1, .name = QStringLiteral("Item %1").arg(p + 1), .type = QStringLiteral("variant")};
            for (int v = 0; v < 3; ++v)
                product.variants.push_back({.id = (p + 1) * 10 + v,
                                            .productId = p + 1,
                                            .name = QStringLiteral("Size %1").arg(v),
                                            .price = 300.0 + 50 * v,
                                            .optionValueIds = {v + 1}});
            shelf.products.push_back(std::make_shared<const Product>(std::move(product)));
        }
        return shelf;
    }();
    return made;
}

// Line i: product i % 60; from the 61st line on the same products again with one or two toppings.
LineChoice choiceFor(int line) {
    const Shelf &s = shelf();
    LineChoice choice{.quantity = 1};
    if (line >= 60) choice.modifiers = {s.toppings[std::size_t(line % 6)]};
    if (line >= 80) choice.modifiers.push_back(s.toppings[std::size_t((line + 1) % 6)]);
    return choice;
}

void ring(CartController &cart, int line) {
    const auto &product = shelf().products[std::size_t(line % 60)];
    cart.add(product, product->variants[std::size_t(line % 3)], choiceFor(line));
}

// A watcher that reads what it is told of, as the cart panel and the totals do.
void watch(CartController &cart, std::int64_t &seen) {
    QObject::connect(&cart, &CartController::stateChanged, &cart,
                     [&cart, &seen] { seen += cart.cart().itemCount(); });
}

void tapMergesIntoLastLine(benchmark::State &state) {
    CartController cart;
    for (int line = 0; line < 100; ++line)
        ring(cart, line);
    std::int64_t seen = 0;
    watch(cart, seen);
    for (auto _ : state)
        ring(cart, 99);
    benchmark::DoNotOptimize(seen);
    if (cart.cart().lines.size() != 100) state.SkipWithError("the tap did not merge");
}

void tapRingsNewLine(benchmark::State &state) {
    CartController cart;
    for (int line = 0; line < 100; ++line)
        ring(cart, line);
    std::int64_t seen = 0;
    watch(cart, seen);
    const auto &product = shelf().products[0];
    const LineChoice extra{.modifiers = shelf().toppings, .quantity = 1};
    for (auto _ : state) {
        cart.add(product, product->variants[0], extra);
        state.PauseTiming();
        cart.remove(cart.cart().lines.back().key());
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(seen);
    if (cart.cart().lines.size() != 100) state.SkipWithError("the cart did not return to 100 lines");
}
} // namespace

BENCHMARK(tapMergesIntoLastLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(tapRingsNewLine)->Unit(benchmark::kMicrosecond);
