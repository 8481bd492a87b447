/*
 * Reads modifier groups with their nested modifiers and option prices, and answers what depends on
 * the customer's chosen variant option values. The group's read builds the modifiers, whose read
 * builds the option prices. Afterwards offeredOn decides whether a group applies, and priceFor
 * picks a modifier's price, both by matching stored value ids against the chosen ones.
 */
#include "data/models/modifier_group.h"

#include "data/models/catalogue_dom.h"

#include <algorithm>

template <class Fields> ModifierOptionPrice ModifierOptionPrice::read(const Fields &f) {
    return {
        .optionValueId = f.id("variant_option_value_id"),
        .priceDelta = f.money("price_delta"),
    };
}

template <class Fields> Modifier Modifier::read(const Fields &f) {
    return {
        .id = f.id("id"),
        .groupId = f.id("modifier_group_id"),
        .name = f.text("name"),
        .rawDisplayName = f.optionalText("display_name"),
        .imageUrl = f.optionalText("image_url"),
        .priceDelta = f.money("price_delta"),
        .isDefault = f.isTrue("is_default"),
        .optionPrices = f.template records<ModifierOptionPrice>("option_prices"),
    };
}

QString Modifier::displayName() const {
    // None and blank text both become empty here, so one test covers both: " Olives " gives
    // "Olives", "  " gives name.
    const QString shown = rawDisplayName.value_or(QString()).trimmed();
    return shown.isEmpty() ? name : shown;
}

double Modifier::priceFor(const std::vector<std::int64_t> &chosenValueIds) const {
    // The order of optionPrices decides, not that of the chosen ids: with prices 7 at 1.5 and 9 at
    // 2.0, chosen {9, 7} gives 1.5.
    for (const ModifierOptionPrice &option : optionPrices)
        if (catalogue::contains(chosenValueIds, option.optionValueId)) return option.priceDelta;
    return priceDelta;
}

// Each option scope is an object of which just the value id is kept. The lambda wraps it in the
// same Fields type, so it works over both trees. The select limits are stored as read, not
// compared with each other.
template <class Fields> ModifierGroup ModifierGroup::read(const Fields &f) {
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .minSelect = f.integer("min_select"),
        .maxSelect = f.integer("max_select"),
        .isRequired = f.isTrue("is_required"),
        .perHalf = f.isTrue("per_half"),
        .modifiers = f.template records<Modifier>("modifiers"),
        .optionScopes = f.list(
            "option_scopes",
            [](const auto &scope) { return Fields(scope, "an option scope").id("variant_option_value_id"); }),
    };
}

bool ModifierGroup::offeredOn(const std::vector<std::int64_t> &chosenValueIds) const {
    // One shared id is enough: scopes {4, 5} match chosen {2, 5} but not {2}. An empty choice
    // matches no scoped group.
    return optionScopes.empty() || std::ranges::any_of(optionScopes, [&](std::int64_t scoped) {
               return catalogue::contains(chosenValueIds, scoped);
           });
}

ModifierOptionPrice ModifierOptionPrice::fromJson(const catalogue::Json &json) {
    return read(catalogue::JsonFields(json, kind));
}
template ModifierOptionPrice ModifierOptionPrice::read(const catalogue::JsonFields &);
template ModifierOptionPrice ModifierOptionPrice::read(const catalogue::DomFields &);

Modifier Modifier::fromJson(const catalogue::Json &json) { return read(catalogue::JsonFields(json, kind)); }
template Modifier Modifier::read(const catalogue::JsonFields &);
template Modifier Modifier::read(const catalogue::DomFields &);

ModifierGroup ModifierGroup::fromJson(const catalogue::Json &json) {
    return read(catalogue::JsonFields(json, kind));
}
template ModifierGroup ModifierGroup::read(const catalogue::JsonFields &);
template ModifierGroup ModifierGroup::read(const catalogue::DomFields &);
