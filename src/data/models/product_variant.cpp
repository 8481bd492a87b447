/*
 * Reads variants, and the axes with their values, from either JSON tree. An axis builds its values
 * as nested records, while a variant refers to values by id alone. Those ids are what
 * Product::groupsFor hands to ModifierGroup::offeredOn, so they must stay the same ids that option
 * scopes use.
 */
#include "data/models/product_variant.h"

#include "data/models/catalogue_dom.h"

// The price key is read twice: for the amount, and for whether it was there at all. That keeps a
// sent price of 0 apart from a missing one, which Product::showsPrice depends on.
template <class Fields> Variant Variant::read(const Fields &f) {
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

template <class Fields> VariantOptionValue VariantOptionValue::read(const Fields &f) {
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .imageUrl = f.optionalText("image_url"),
        .halfAndHalf = f.isTrue("half_and_half"),
    };
}

// Unlike its values, an axis keeps its sort_order; the values stay in the order they were read.
template <class Fields> VariantOptionType VariantOptionType::read(const Fields &f) {
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .sortOrder = f.integer("sort_order"),
        .values = f.template records<VariantOptionValue>("values"),
    };
}

Variant Variant::fromJson(const catalogue::Json &json) { return read(catalogue::JsonFields(json, kind)); }
template Variant Variant::read(const catalogue::JsonFields &);
template Variant Variant::read(const catalogue::DomFields &);

VariantOptionValue VariantOptionValue::fromJson(const catalogue::Json &json) {
    return read(catalogue::JsonFields(json, kind));
}
template VariantOptionValue VariantOptionValue::read(const catalogue::JsonFields &);
template VariantOptionValue VariantOptionValue::read(const catalogue::DomFields &);

VariantOptionType VariantOptionType::fromJson(const catalogue::Json &json) {
    return read(catalogue::JsonFields(json, kind));
}
template VariantOptionType VariantOptionType::read(const catalogue::JsonFields &);
template VariantOptionType VariantOptionType::read(const catalogue::DomFields &);
