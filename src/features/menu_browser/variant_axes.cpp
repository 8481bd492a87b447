/*
 * Works out which option questions to ask about a set of choices and which choice the answers lead
 * to. The axes are derived first, and their order matters: an answer clears those after it, and
 * narrowing looks only at those before it. Answers are keyed by option type id, not by position,
 * and a choice is settled only when exactly one fits.
 */
#include "features/menu_browser/variant_axes.h"

#include "data/models/catalogue_json.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace variant_axes {

namespace {
// Carries the answer of the axis, or the axis has none.
bool fits(const Pickable &pickable, const AxisAnswers &answers, const VariantAxis &axis) {
    // An open axis rules nothing out, so narrowing works with gaps in the answers.
    const auto answered = answers.find(axis.type.id);
    return answered == answers.end() || catalogue::contains(pickable.optionValueIds, answered->second);
}
} // namespace

std::vector<VariantAxis> axesOf(const std::vector<Pickable> &pickables,
                                const std::vector<VariantOptionType> &optionTypes) {
    std::set<std::int64_t> carried;
    for (const Pickable &pickable : pickables)
        carried.insert(pickable.optionValueIds.begin(), pickable.optionValueIds.end());
    std::vector<VariantAxis> axes;
    for (const VariantOptionType &type : optionTypes) {
        VariantAxis axis{.type = type, .values = {}};
        std::ranges::copy_if(type.values, std::back_inserter(axis.values),
                             [&](const VariantOptionValue &value) { return carried.contains(value.id); });
        // With sizes S, M and L of which the choices carry S and M, the axis keeps two values and
        // is asked; if they carry only M, it is dropped.
        if (axis.values.size() >= 2) axes.push_back(std::move(axis));
    }
    return axes;
}

AxisAnswers answer(const AxisAnswers &answers, const std::vector<VariantAxis> &axes, std::size_t axisIndex,
                   std::int64_t valueId) {
    AxisAnswers next = answers;
    // An index past the last axis returns the answers unchanged.
    if (axisIndex >= axes.size()) return next;
    next[axes[axisIndex].type.id] = valueId;
    // With size and crust answered, a new size erases the crust, since that crust may not exist in
    // the new size.
    for (std::size_t later = axisIndex + 1; later < axes.size(); ++later)
        next.erase(axes[later].type.id);
    return next;
}

std::vector<Pickable> narrowedBy(const std::vector<Pickable> &pickables, const AxisAnswers &answers,
                                 std::size_t axisIndex, const std::vector<VariantAxis> &axes) {
    // Index 0 checks no axis and so keeps every choice; an index past the end is held to the
    // number of axes, which keeps the iterator in range.
    const std::size_t before = std::min(axisIndex, axes.size());
    std::vector<Pickable> narrowed;
    std::ranges::copy_if(pickables, std::back_inserter(narrowed), [&](const Pickable &pickable) {
        return std::all_of(axes.begin(), axes.begin() + std::ptrdiff_t(before),
                           [&](const VariantAxis &axis) { return fits(pickable, answers, axis); });
    });
    return narrowed;
}

std::optional<Pickable> resolve(const std::vector<Pickable> &pickables, const AxisAnswers &answers,
                                const std::vector<VariantAxis> &axes) {
    const bool allAnswered =
        std::ranges::all_of(axes, [&](const VariantAxis &axis) { return answers.contains(axis.type.id); });
    if (!allAnswered) return std::nullopt;
    const Pickable *found = nullptr;
    for (const Pickable &pickable : pickables) {
        if (!std::ranges::all_of(axes,
                                 [&](const VariantAxis &axis) { return fits(pickable, answers, axis); }))
            continue;
        // A second fit makes the answers ambiguous. With no axes at all every choice fits, so a
        // lone choice resolves at once and two resolve to none.
        if (found) return std::nullopt;
        found = &pickable;
    }
    return found ? std::optional(*found) : std::nullopt;
}

AxisAnswers answersFor(const std::vector<std::int64_t> &optionValueIds,
                       const std::vector<VariantAxis> &axes) {
    AxisAnswers answers;
    for (const VariantAxis &axis : axes)
        for (const VariantOptionValue &value : axis.values)
            if (catalogue::contains(optionValueIds, value.id)) answers[axis.type.id] = value.id;
    return answers;
}

} // namespace variant_axes
