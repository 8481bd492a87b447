/*
 * Reads a product with its variants, axes, modifier groups and deal slots, and derives from them
 * what can be shown and asked. The nested records are built by their own read templates during
 * Product::read. The other methods compute from those lists on each call and change nothing; the
 * lists they return are copies.
 */
#include "data/models/product.h"

#include "data/models/catalogue_dom.h"

#include <algorithm>
#include <iterator>

template <class Fields> Product Product::read(const Fields &f) {
    // The nested object holds cities and branch ids, while places_label sits on the product
    // itself. A missing object leaves both lists empty, the same as empty lists sent.
    const auto places = f.object("places");
    return {
        .id = f.id("id"),
        .name = f.text("name"),
        .type = f.text("type"),
        .categoryId = f.optionalId("category_id"),
        // A product may be halved unless the service says otherwise in so many words.
        .canBeHalf = !f.isFalse("can_be_half"),
        .availableDays = f.integers("available_days"),
        .availableFrom = f.optionalText("available_from"),
        .availableUntil = f.optionalText("available_until"),
        .hoursLabel = f.optionalText("hours_label"),
        .cities = places ? places->texts("cities") : std::vector<QString>{},
        .branchIds = places ? places->integers("branch_ids") : std::vector<std::int64_t>{},
        .placesLabel = f.optionalText("places_label"),
        .departmentId = f.optionalId("department_id"),
        .imageUrl = f.optionalText("image_url"),
        .barcode = f.optionalText("barcode"),
        .variants = f.template records<Variant>("variants"),
        .optionTypes = f.template records<VariantOptionType>("option_types"),
        .modifierGroups = f.template records<ModifierGroup>("modifier_groups"),
        .dealItems = f.template records<DealItem>("deal_items"),
    };
}

bool Product::isDeal() const { return type == u"deal"; }

std::optional<Variant> Product::onlyVariant() const {
    if (variants.size() != 1) return std::nullopt;
    return variants.front();
}

double Product::priceFrom() const {
    if (variants.empty()) return 0;
    // Needs the empty check above, as ranges::min has no result for an empty range. Prices 900,
    // 650 and 1200 give 650.
    return std::ranges::min(variants, {}, &Variant::price).price;
}

// One variant with a price key is enough, even at price 0; without variants this is false.
bool Product::showsPrice() const { return std::ranges::any_of(variants, &Variant::hasPrice); }

std::vector<DealItem> Product::dealChoices() const {
    std::vector<DealItem> choices;
    std::ranges::copy_if(dealItems, std::back_inserter(choices), &DealItem::needsAnswer);
    return choices;
}

std::vector<ModifierGroup> Product::groupsFor(const Variant *variant) const {
    const std::vector<std::int64_t> none;
    // Both branches are const lvalues, so this binds to an existing vector without copying; `none`
    // has to be a named local for that and to outlive the filter below.
    const std::vector<std::int64_t> &chosen = variant ? variant->optionValueIds : none;
    std::vector<ModifierGroup> offered;
    std::ranges::copy_if(modifierGroups, std::back_inserter(offered),
                         [&](const ModifierGroup &group) { return group.offeredOn(chosen); });
    return offered;
}

Product Product::fromJson(const catalogue::Json &json) { return read(catalogue::JsonFields(json, kind)); }
// The DomFields instantiation is the one bundle_answer.cpp relies on to read products straight
// from simdjson's tree.
template Product Product::read(const catalogue::JsonFields &);
template Product Product::read(const catalogue::DomFields &);
