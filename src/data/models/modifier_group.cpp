#include "data/models/modifier_group.h"

#include <algorithm>

ModifierOptionPrice ModifierOptionPrice::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a modifier option price");
    return {
        .optionValueId = f.id("variant_option_value_id"),
        .priceDelta = f.money("price_delta"),
    };
}

Modifier Modifier::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a modifier");
    return {
        .id = f.id("id"),
        .groupId = f.id("modifier_group_id"),
        .name = f.text("name"),
        .rawDisplayName = f.optionalText("display_name"),
        .imageUrl = f.optionalText("image_url"),
        .priceDelta = f.money("price_delta"),
        .isDefault = f.isTrue("is_default"),
        .optionPrices = f.records<ModifierOptionPrice>("option_prices"),
    };
}

QString Modifier::displayName() const {
    const QString shown = rawDisplayName.value_or(QString()).trimmed();
    return shown.isEmpty() ? name : shown;
}

double Modifier::priceFor(const std::vector<std::int64_t> &chosenValueIds) const {
    for (const ModifierOptionPrice &option : optionPrices)
        if (catalogue::contains(chosenValueIds, option.optionValueId)) return option.priceDelta;
    return priceDelta;
}

ModifierGroup ModifierGroup::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a modifier group");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .minSelect = f.integer("min_select"),
        .maxSelect = f.integer("max_select"),
        .isRequired = f.isTrue("is_required"),
        .perHalf = f.isTrue("per_half"),
        .modifiers = f.records<Modifier>("modifiers"),
        .optionScopes =
            f.list("option_scopes",
                   [](const catalogue::Json &scope) {
                       return catalogue::JsonFields(scope, "an option scope").id("variant_option_value_id");
                   }),
    };
}

bool ModifierGroup::offeredOn(const std::vector<std::int64_t> &chosenValueIds) const {
    return optionScopes.empty() || std::ranges::any_of(optionScopes, [&](std::int64_t scoped) {
               return catalogue::contains(chosenValueIds, scoped);
           });
}
