/*
 * Turns deal slots and their options into records. One read template per record serves both JSON
 * trees, and a slot's read builds its DealOption list along the way.
 */
#include "data/models/deal_item.h"

#include "data/models/catalogue_dom.h"

using namespace Qt::StringLiterals;

template <class Fields> DealOption DealOption::read(const Fields &f) {
    return {
        .variantId = f.id("product_variant_id"),
        .name = f.text("name"),
        .variantName = f.textOr("variant_name", {}),
        .optionValueIds = f.ids("option_value_ids"),
        .priceDelta = f.money("price_delta"),
        .isDefault = f.isTrue("is_default"),
    };
}

// Tests for empty text rather than none, because read stores the fallback for a variant name as an
// empty string.
QString DealOption::label() const { return variantName.isEmpty() ? name : name + u" — "_s + variantName; }

template <class Fields> DealItem DealItem::read(const Fields &f) {
    // Fetched once since two fields depend on it: without the object both are none, while an
    // object without a name gives an empty variantName.
    const auto variant = f.object("variant");
    return {
        .id = f.id("id"),
        .isChoice = f.isTrue("is_choice"),
        .quantity = f.integer("quantity"),
        .name = f.optionalText("name"),
        .variantName = variant ? std::optional(variant->textOr("name", {})) : std::nullopt,
        .productId = variant ? std::optional(variant->integer("product_id")) : std::nullopt,
        .options = f.template records<DealOption>("options"),
    };
}

DealOption DealOption::fromJson(const catalogue::Json &json) {
    return read(catalogue::JsonFields(json, kind));
}
// The template body is in this .cpp, so each Fields type other files use needs its instantiation
// here to link.
template DealOption DealOption::read(const catalogue::JsonFields &);
template DealOption DealOption::read(const catalogue::DomFields &);

DealItem DealItem::fromJson(const catalogue::Json &json) { return read(catalogue::JsonFields(json, kind)); }
template DealItem DealItem::read(const catalogue::JsonFields &);
template DealItem DealItem::read(const catalogue::DomFields &);
