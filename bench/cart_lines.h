#pragma once

// A cart of many lines for the benchmarks that take sales.

#include "data/models/product.h"
#include "domain/cart.h"

#include <QString>

#include <memory>
#include <vector>

// `count` lines of `products` in turn, each at its first variant with a quantity of 1 to 3; with
// `toppingEvery`, the first line and every so many after it take their first group's first option.
inline Cart cartOfLines(const std::vector<Product> &products, int count, int toppingEvery = 0) {
    Cart cart;
    for (int i = 0; i < count; ++i) {
        auto product = std::make_shared<const Product>(products[std::size_t(i) % products.size()]);
        CartLineFields f{.key = QStringLiteral("line-%1").arg(i), .quantity = 1 + i % 3};
        f.product = product;
        f.variant = product->variants.front();
        if (toppingEvery > 0 && i % toppingEvery == 0)
            f.modifiers = {product->modifierGroups.front().modifiers.front()};
        cart.lines.emplace_back(std::move(f));
    }
    return cart;
}
