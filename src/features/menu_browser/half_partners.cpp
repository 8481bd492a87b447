/*
 * Searches the menu, or a deal item's options, for second halves. Both searches first need a value
 * flagged for halves among the chosen option values, through splitsOn, and then keep candidates
 * whose values match under sameBase. A condition that fails early gives an empty list, not an
 * error. Menu matches are pointers, so the menu must outlive them, while deal options are returned
 * as copies.
 */
#include "features/menu_browser/half_partners.h"

#include "data/models/catalogue_json.h"

#include <algorithm>

namespace half_partners {

namespace {
// The same option values, none of them missing or extra; no values at all is no base.
bool sameBase(std::vector<std::int64_t> a, std::vector<std::int64_t> b) {
    // Order is ignored: {3, 7} matches {7, 3} but not {7}. The parameters are copies, so sorting
    // leaves the caller's lists alone.
    if (a.empty() || a.size() != b.size()) return false;
    std::ranges::sort(a);
    std::ranges::sort(b);
    return a == b;
}
} // namespace

bool splitsOn(const Menu &menu, const std::vector<std::int64_t> &optionValueIds) {
    return std::ranges::any_of(menu.axes(), [&](const VariantOptionType &type) {
        return std::ranges::any_of(type.values, [&](const VariantOptionValue &value) {
            return value.halfAndHalf && catalogue::contains(optionValueIds, value.id);
        });
    });
}

std::vector<MenuMatch> halfPartners(const Menu &menu, const Product &product, const Variant *variant) {
    std::vector<MenuMatch> partners;
    if (!variant || product.isDeal() || product.type != u"variant" || !product.canBeHalf) return partners;
    if (!splitsOn(menu, variant->optionValueIds)) return partners;
    for (const Product &other : menu.products) {
        // Skipping the product itself keeps two of its own variants from being paired.
        if (other.id == product.id || !other.canBeHalf || other.type != u"variant" ||
            other.categoryId != product.categoryId)
            continue;
        // There is no break, so one product can contribute several matching variants.
        for (const Variant &candidate : other.variants)
            if (sameBase(candidate.optionValueIds, variant->optionValueIds))
                partners.push_back({.product = &other, .variant = &candidate});
    }
    return partners;
}

std::vector<DealOption> dealHalfPartners(const Menu &menu, const DealItem &dealItem,
                                         const DealOption &option) {
    std::vector<DealOption> partners;
    if (dealItem.quantity != 1 || !splitsOn(menu, option.optionValueIds)) return partners;
    const auto chosen = MenuLookup::byVariantId(menu, option.variantId);
    if (!chosen || !chosen->product->canBeHalf) return partners;
    for (const DealOption &other : dealItem.options) {
        if (other.variantId == option.variantId || !sameBase(other.optionValueIds, option.optionValueIds))
            continue;
        const auto found = MenuLookup::byVariantId(menu, other.variantId);
        // Options with different variant ids can still belong to one product, so the product ids
        // are compared too.
        if (found && found->product->id != chosen->product->id && found->product->canBeHalf)
            partners.push_back(other);
    }
    return partners;
}

} // namespace half_partners
