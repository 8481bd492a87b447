/*
 * Holds the cashier's answers while a free item is picked: axis answers, one variant and its
 * modifiers. The constructor turns the gift's options into pickables and restores the cart's
 * earlier choice if it is still possible. From then on answerAxis, choose and toggle change the
 * state, while groups, missing and result are worked out afresh from the menu at each call.
 * Modifiers belong to the chosen variant, so losing or replacing the variant resets them.
 */
#include "features/menu_browser/free_item_sheet.h"

#include "domain/pricing/pricer.h"

#include <algorithm>

namespace {
bool freeItemContains(const std::vector<std::int64_t> &ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Counts the group's own modifiers, so ids chosen in other groups do not weigh on this group's
// limits.
std::int64_t chosenInGroup(const ModifierGroup &group, const std::vector<std::int64_t> &chosen) {
    return std::count_if(group.modifiers.begin(), group.modifiers.end(),
                         [&](const Modifier &m) { return freeItemContains(chosen, m.id); });
}
} // namespace

bool freeItemAsks(const Menu &menu, const FreeGift &gift) {
    if (gift.options.size() >= 2) return true;
    // With fewer than two options only the gift's own variant matters, and one that is not on the
    // menu asks nothing.
    const std::optional<MenuMatch> found = MenuLookup::byVariantId(menu, gift.variantId);
    return found && !found->product->groupsFor(found->variant).empty();
}

FreeItemSheet::FreeItemSheet(std::shared_ptr<const Menu> menu, FreeGift gift,
                             std::vector<std::int64_t> freeModifierIds,
                             std::optional<std::int64_t> freeVariantId)
    : m_menu(std::move(menu)), m_gift(std::move(gift)) {
    for (const FreeOption &option : m_gift.options) {
        const std::optional<MenuMatch> found = MenuLookup::byVariantId(*m_menu, option.variantId);
        // Skipped options can leave fewer pickables than the gift has options.
        if (!found) continue;
        m_pickables.push_back({.id = option.variantId,
                               .label = found->product->name,
                               .price = 0,
                               .optionValueIds = found->variant->optionValueIds});
    }
    m_axes = variant_axes::axesOf(m_pickables, m_menu->axes());

    const std::int64_t start = freeVariantId.value_or(m_gift.variantId);
    const std::optional<MenuMatch> found = MenuLookup::byVariantId(*m_menu, start);
    // Being on the menu is not enough: a start variant outside the gift's options leaves the sheet
    // with nothing chosen, and canConfirm() stays false until a pick.
    const bool pickable =
        std::any_of(m_pickables.begin(), m_pickables.end(), [&](const Pickable &p) { return p.id == start; });
    if (!found || !pickable) return;
    m_chosenVariantId = start;
    m_answers = variant_axes::answersFor(found->variant->optionValueIds, m_axes);
    // True exactly when the cart supplied a variant. Its modifiers are then kept as they are, even
    // an empty list; otherwise the defaults are filled in.
    if (freeVariantId == start)
        m_chosenModifierIds = std::move(freeModifierIds);
    else
        chooseDefaults(start);
}

std::optional<MenuMatch> FreeItemSheet::current() const {
    if (!m_chosenVariantId) return std::nullopt;
    return MenuLookup::byVariantId(*m_menu, *m_chosenVariantId);
}

std::vector<ModifierGroup> FreeItemSheet::groups() const {
    const std::optional<MenuMatch> chosen = current();
    return chosen ? chosen->product->groupsFor(chosen->variant) : std::vector<ModifierGroup>{};
}

std::optional<ModifierGroup> FreeItemSheet::missing() const {
    // A required group with minSelect 0 still needs one modifier; with minSelect 2 and one chosen,
    // 1 < 2 makes it the missing one.
    for (const ModifierGroup &group : groups())
        if (group.isRequired &&
            chosenInGroup(group, m_chosenModifierIds) < std::max<std::int64_t>(1, group.minSelect))
            return group;
    return std::nullopt;
}

std::vector<Pickable> FreeItemSheet::narrowed(std::size_t axisIndex) const {
    return variant_axes::narrowedBy(m_pickables, m_answers, axisIndex, m_axes);
}

QString FreeItemSheet::nameOf(std::int64_t variantId) const {
    for (const FreeOption &option : m_gift.options)
        if (option.variantId == variantId) return option.name;
    return {};
}

FreeItemChoice FreeItemSheet::result() const {
    FreeItemChoice choice{.modifierIds = {}, .variantId = m_chosenVariantId.value_or(0)};
    // Walking the offered groups drops ids that are no longer offered and fixes the order: chosen
    // 9 then 4, in a group listing 4 before 9, gives 4, 9.
    for (const ModifierGroup &group : groups())
        for (const Modifier &modifier : group.modifiers)
            if (freeItemContains(m_chosenModifierIds, modifier.id)) choice.modifierIds.push_back(modifier.id);
    return choice;
}

void FreeItemSheet::answerAxis(std::size_t axisIndex, std::int64_t valueId) {
    m_answers = variant_axes::answer(m_answers, m_axes, axisIndex, valueId);
    if (!m_chosenVariantId) return;
    // Passing the axis count applies the answers of all axes. If the chosen variant survives, its
    // modifiers stay too.
    const std::vector<Pickable> still = narrowed(m_axes.size());
    const bool kept = std::any_of(still.begin(), still.end(),
                                  [&](const Pickable &p) { return p.id == *m_chosenVariantId; });
    if (kept) return;
    m_chosenVariantId.reset();
    m_chosenModifierIds.clear();
}

// Choosing the same variant again also resets its modifiers to the defaults.
void FreeItemSheet::choose(std::int64_t variantId) {
    m_chosenVariantId = variantId;
    chooseDefaults(variantId);
}

void FreeItemSheet::chooseDefaults(std::int64_t variantId) {
    m_chosenModifierIds.clear();
    const std::optional<MenuMatch> found = MenuLookup::byVariantId(*m_menu, variantId);
    if (!found) return;
    // The pricer is asked with an empty choice, so the sheet holds no default rule of its own.
    for (const Modifier &modifier : Pricer::freeItemModifiers(*found->product, *found->variant, {}))
        m_chosenModifierIds.push_back(modifier.id);
}

void FreeItemSheet::toggle(std::int64_t groupId, std::int64_t modifierId) {
    const std::vector<ModifierGroup> offered = groups();
    const auto group =
        std::find_if(offered.begin(), offered.end(), [&](const ModifierGroup &g) { return g.id == groupId; });
    if (group == offered.end()) return;
    // A single-choice group swaps its modifier. Tapping the selected one removes and re-adds it,
    // so a tap cannot empty the group.
    if (group->maxSelect == 1) {
        std::erase_if(m_chosenModifierIds, [&](std::int64_t id) {
            return std::any_of(group->modifiers.begin(), group->modifiers.end(),
                               [&](const Modifier &m) { return m.id == id; });
        });
        m_chosenModifierIds.push_back(modifierId);
        return;
    }
    // Removal is tested before the limit, so a full group can still be reduced.
    if (freeItemContains(m_chosenModifierIds, modifierId)) {
        std::erase(m_chosenModifierIds, modifierId);
        return;
    }
    // A maxSelect below 1 means no limit. With maxSelect 2 and two chosen, a third tap is ignored
    // until one is taken off.
    if (group->maxSelect < 1 || chosenInGroup(*group, m_chosenModifierIds) < group->maxSelect)
        m_chosenModifierIds.push_back(modifierId);
}
