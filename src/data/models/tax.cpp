/*
 * Reads a tax and decides which order lines it falls on, by category, by product or everywhere.
 */
#include "data/models/tax.h"

using namespace Qt::StringLiterals;

// An absent applies_to falls back to "all", which appliesToLine treats as every line.
Tax Tax::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a tax");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .rateCash = f.money("rate_cash"),
        .rateCard = f.money("rate_card"),
        .isInclusive = f.isTrue("is_inclusive"),
        .authority = f.textOr("authority", {}),
        .appliesTo = f.textOr("applies_to", u"all"_s),
        .appliesToIds = f.ids("applies_to_ids"),
    };
}

bool Tax::appliesToLine(std::optional<std::int64_t> categoryId, std::int64_t productId) const {
    // The category is tested before it is dereferenced; an empty id list matches nothing.
    if (appliesTo == u"category") return categoryId && catalogue::contains(appliesToIds, *categoryId);
    if (appliesTo == u"product") return catalogue::contains(appliesToIds, productId);
    return true;
}
