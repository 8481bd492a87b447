#pragma once

// A product of the menu bundle with everything sold with it: variants and their axes, modifier
// groups and, for a deal, its slots. Its "sort_order" is not kept: the bundle sends products in
// their order.

#include "data/models/deal_item.h"
#include "data/models/modifier_group.h"
#include "data/models/product_variant.h"

struct Product {
    std::int64_t id = 0;
    QString name{};
    // "deal" for a deal product, "variant" for one sold by variant axes.
    QString type{};
    std::optional<std::int64_t> categoryId{};
    bool canBeHalf = true;
    std::vector<std::int64_t> availableDays{};
    std::optional<QString> availableFrom{};
    std::optional<QString> availableUntil{};
    std::optional<QString> hoursLabel{};
    std::vector<QString> cities{};
    std::vector<std::int64_t> branchIds{};
    std::optional<QString> placesLabel{};
    std::optional<std::int64_t> departmentId{};
    std::optional<QString> imageUrl{};
    std::optional<QString> barcode{};
    std::vector<Variant> variants{};
    std::vector<VariantOptionType> optionTypes{};
    std::vector<ModifierGroup> modifierGroups{};
    std::vector<DealItem> dealItems{};
    bool operator==(const Product &) const = default;

    // What a read names in its refusal.
    static constexpr std::string_view kind = "a product";
    static Product fromJson(const catalogue::Json &json);
    // Reads the record from `catalogue::JsonFields` or `catalogue::DomFields`, alike.
    template <class Fields> static Product read(const Fields &f);

    bool isDeal() const;
    // The variant when there is exactly one.
    std::optional<Variant> onlyVariant() const;
    // The lowest variant price (an unpriced variant counts as 0); 0 without variants.
    double priceFrom() const;
    bool showsPrice() const;
    // The deal slots that ask the customer something, in their order.
    std::vector<DealItem> dealChoices() const;
    // The modifier groups offered on the variant's option values, in their order; without a
    // variant, only the groups offered on every variant.
    std::vector<ModifierGroup> groupsFor(const Variant *variant) const;
};
