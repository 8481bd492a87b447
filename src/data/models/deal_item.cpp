#include "data/models/deal_item.h"

using namespace Qt::StringLiterals;

DealOption DealOption::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a deal option");
    return {
        .variantId = f.id("product_variant_id"),
        .name = f.text("name"),
        .variantName = f.textOr("variant_name", {}),
        .optionValueIds = f.ids("option_value_ids"),
        .priceDelta = f.money("price_delta"),
        .isDefault = f.isTrue("is_default"),
    };
}

QString DealOption::label() const { return variantName.isEmpty() ? name : name + u" — "_s + variantName; }

DealItem DealItem::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a deal item");
    const auto variant = f.object("variant");
    return {
        .id = f.id("id"),
        .isChoice = f.isTrue("is_choice"),
        .quantity = f.integer("quantity"),
        .name = f.optionalText("name"),
        .variantName = variant ? std::optional(variant->textOr("name", {})) : std::nullopt,
        .productId = variant ? std::optional(variant->integer("product_id")) : std::nullopt,
        .options = f.records<DealOption>("options"),
    };
}
