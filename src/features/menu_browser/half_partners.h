#pragma once

// Which items can be the other half of a half-and-half item: two halves of two different products
// that carry exactly the same option values (the same size, say), at least one of them flagged for
// halves on the menu. Outside a deal the partner is a product of the same category; inside a deal
// it is another option of the same deal item, whatever its category.

#include "domain/menu.h"

#include <cstdint>
#include <vector>

namespace half_partners {

// Whether any of the option values is flagged for halves on the menu.
bool splitsOn(const Menu &menu, const std::vector<std::int64_t> &optionValueIds);

// The products and variants that can be the second half of `variant` of `product`, in menu order;
// empty without a variant. The matches point into the menu.
std::vector<MenuMatch> halfPartners(const Menu &menu, const Product &product, const Variant *variant);

// The options of a single-pick deal item that can be the second half of the chosen `option`, in the
// item's order.
std::vector<DealOption> dealHalfPartners(const Menu &menu, const DealItem &dealItem,
                                         const DealOption &option);

} // namespace half_partners
