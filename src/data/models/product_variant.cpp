#include "data/models/product_variant.h"

Variant Variant::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a variant");
    return {
        .id = f.id("id"),
        .productId = f.id("product_id"),
        .name = f.text("name"),
        .price = f.money("price"),
        .optionValueIds = f.ids("option_value_ids"),
        .isDefault = f.isTrue("is_default"),
        .sku = f.optionalText("sku"),
        .barcode = f.optionalText("barcode"),
        .hasPrice = f.has("price"),
    };
}

VariantOptionValue VariantOptionValue::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a variant option value");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .imageUrl = f.optionalText("image_url"),
        .halfAndHalf = f.isTrue("half_and_half"),
    };
}

VariantOptionType VariantOptionType::fromJson(const catalogue::Json &json) {
    const catalogue::JsonFields f(json, "a variant option type");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .sortOrder = f.integer("sort_order"),
        .values = f.records<VariantOptionValue>("values"),
    };
}
