#pragma once

// Choosing a variant one question at a time. A product's variants (or a deal item's options, or a
// free gift's choices) carry option values on option types such as a size and a crust; each type
// on which the choices differ is an axis, asked in turn. Answering an axis narrows what the later
// axes offer and re-opens them; once every axis is answered, at most one choice fits.
//
// Nothing here changes its arguments.

#include "data/models/product_variant.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One choosable item.
struct Pickable {
    // The variant behind the choice.
    std::int64_t id = 0;
    QString label{};
    // Its price, or its extra price in a deal.
    double price = 0;
    std::vector<std::int64_t> optionValueIds{};

    bool operator==(const Pickable &) const = default;
};

struct VariantAxis {
    VariantOptionType type{};
    // The type's values that some choice carries, in the type's own order.
    std::vector<VariantOptionValue> values{};

    bool operator==(const VariantAxis &) const = default;
};

// The answer of each axis: its option type id to the chosen option value id.
using AxisAnswers = std::map<std::int64_t, std::int64_t>;

namespace variant_axes {

// The axes worth asking, in the order of `optionTypes`: a type on which the choices do not differ
// (fewer than two of its values carried) is not asked.
std::vector<VariantAxis> axesOf(const std::vector<Pickable> &pickables,
                                const std::vector<VariantOptionType> &optionTypes);

// The answers with the axis at `axisIndex` answered by `valueId` and every later axis open again.
AxisAnswers answer(const AxisAnswers &answers, const std::vector<VariantAxis> &axes, std::size_t axisIndex,
                   std::int64_t valueId);

// The choices still possible on the axis at `axisIndex`: those that carry the answer of every
// answered axis before it. The axis itself and those after it do not narrow.
std::vector<Pickable> narrowedBy(const std::vector<Pickable> &pickables, const AxisAnswers &answers,
                                 std::size_t axisIndex, const std::vector<VariantAxis> &axes);

// The one choice that carries an answer for every axis; none while an axis is open or when the
// answers fit more than one choice, or none.
std::optional<Pickable> resolve(const std::vector<Pickable> &pickables, const AxisAnswers &answers,
                                const std::vector<VariantAxis> &axes);

// The answers that a choice's option values give, for seeding the questions from a known variant.
// Of two values of one axis in the list, the later in the axis's order wins.
AxisAnswers answersFor(const std::vector<std::int64_t> &optionValueIds, const std::vector<VariantAxis> &axes);

} // namespace variant_axes
