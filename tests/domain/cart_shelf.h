/*
 * Builds shared, constant products from JSON when the program starts, and makes cart line fields
 * from them. `plain` gives a line of one product, and `halves` extends such a line with a second
 * pizza. Both pizzas use option value 1 for small and 2 for large, which is what the olives' price
 * for option value 2 refers to.
 */
#pragma once

// Products and modifiers for cart tests: a pizza of two sizes whose olives cost more on the large,
// a second pizza to pair with it, and a drink sold in one variant.

#include "domain/cart.h"
#include "support/json_of.h"

#include <memory>

namespace cart_shelf {

// Goes through `Product::fromJson`, so the tests get products as that reader builds them, not
// fields set by hand.
inline std::shared_ptr<const Product> productOf(const char *json) {
    return std::make_shared<const Product>(Product::fromJson(jsonOf(json)));
}

inline const std::shared_ptr<const Product> margherita = productOf(R"({
  "id": 10, "name": "Margherita", "category_id": 1,
  "variants": [{"id": 100, "name": "Small", "price": 450, "option_value_ids": [1]},
               {"id": 101, "name": "Large", "price": 850, "option_value_ids": [2]}]})");
inline const std::shared_ptr<const Product> pepperoni = productOf(R"({
  "id": 11, "name": "Pepperoni", "category_id": 1,
  "variants": [{"id": 110, "name": "Small", "price": 500, "option_value_ids": [1]},
               {"id": 111, "name": "Large", "price": 905, "option_value_ids": [2]}]})");
inline const std::shared_ptr<const Product> cola = productOf(R"({
  "id": 20, "name": "Cola", "category_id": 2, "variants": [{"id": 200, "name": "Can", "price": 120}]})");

// The reference points into the product, so it holds only while something owns that product. An
// index past the last variant throws from `at`.
inline const Variant &variant(const std::shared_ptr<const Product> &product, std::size_t at) {
    return product->variants.at(at);
}

// 50, or 80 on a large.
inline const Modifier olives{.id = 7,
                             .groupId = 1,
                             .name = QStringLiteral("Olives"),
                             .priceDelta = 50,
                             .optionPrices = {{.optionValueId = 2, .priceDelta = 80}}};
// A price with a fraction, where the other two modifiers have whole ones.
inline const Modifier cheese{.id = 8, .groupId = 1, .name = QStringLiteral("Cheese"), .priceDelta = 1.25};
// The raw display name differs from the name and has a space at each end, so a test can tell which
// one was used and whether it was trimmed.
inline const Modifier chilli{.id = 9,
                             .groupId = 1,
                             .name = QStringLiteral("Chilli"),
                             .rawDisplayName = QStringLiteral(" Hot chilli "),
                             .priceDelta = 3};

// The key is the same on each call, so a test that needs two distinct lines must change one of
// them.
inline CartLineFields plain(const std::shared_ptr<const Product> &product, std::size_t variantAt,
                            std::int64_t quantity = 1) {
    return {.key = QStringLiteral("line-1"),
            .product = product,
            .variant = variant(product, variantAt),
            .quantity = quantity};
}

// Large Margherita and large Pepperoni, halves' modifiers as given.
inline CartLineFields halves(std::vector<std::vector<Modifier>> halfModifiers = {{}, {}}) {
    // Index 1 is the large in both products: 850 for the Margherita and 905 for the Pepperoni.
    // Quantity 1 and the key come from `plain`. The default modifiers are two empty lists, one for
    // each half, not an empty outer list.
    CartLineFields fields = plain(margherita, 1);
    fields.halfProduct = pepperoni;
    fields.halfVariant = variant(pepperoni, 1);
    fields.halfModifiers = std::move(halfModifiers);
    return fields;
}

} // namespace cart_shelf
