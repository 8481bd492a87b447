#pragma once

// Choosing a campaign's free item: which of the gift's options it is (by variant axes when the
// options differ by size or similar) and the modifiers it comes with. The pay sheet opens it for a
// gift that offers a choice and stores the answer in the cart. Nothing here changes the cart.

#include "domain/menu.h"
#include "domain/pricing/free_gift.h"
#include "features/menu_browser/variant_axes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct FreeItemChoice {
    std::vector<std::int64_t> modifierIds{};
    std::int64_t variantId = 0;

    bool operator==(const FreeItemChoice &) const = default;
};

// Whether the gift is worth a choice: several options, or one whose product has a modifier group
// offered on its variant.
bool freeItemAsks(const Menu &menu, const FreeGift &gift);

class FreeItemSheet {
public:
    // `freeVariantId` and `freeModifierIds` are the cart's current free choice.
    FreeItemSheet(std::shared_ptr<const Menu> menu, FreeGift gift, std::vector<std::int64_t> freeModifierIds,
                  std::optional<std::int64_t> freeVariantId);

    const FreeGift &gift() const { return m_gift; }
    const Menu &menu() const { return *m_menu; }
    // One per gift option found on the menu, in the gift's order.
    const std::vector<Pickable> &pickables() const { return m_pickables; }
    const std::vector<VariantAxis> &axes() const { return m_axes; }
    const AxisAnswers &answers() const { return m_answers; }
    std::optional<std::int64_t> chosenVariantId() const { return m_chosenVariantId; }
    // In the order chosen.
    const std::vector<std::int64_t> &chosenModifierIds() const { return m_chosenModifierIds; }

    // The chosen variant on the menu.
    std::optional<MenuMatch> current() const;
    // The modifier groups of the chosen variant's product offered on it.
    std::vector<ModifierGroup> groups() const;
    // The first required group with fewer chosen modifiers than its minimum (at least 1).
    std::optional<ModifierGroup> missing() const;
    // The pickables that carry every answer before axis `axisIndex` (all axes: the choosable ones).
    std::vector<Pickable> narrowed(std::size_t axisIndex) const;
    // The name of the first gift option with that variant id; "" when none has it.
    QString nameOf(std::int64_t variantId) const;
    bool canConfirm() const { return m_chosenVariantId && !missing(); }
    // The chosen variant and the chosen modifiers of its offered groups, in the groups' order.
    FreeItemChoice result() const;

    // Answers axis `axisIndex` (the later ones open again) and drops a chosen variant the answers
    // no longer allow.
    void answerAxis(std::size_t axisIndex, std::int64_t valueId);
    // Chooses the variant with its required defaults.
    void choose(std::int64_t variantId);
    void toggle(std::int64_t groupId, std::int64_t modifierId);

private:
    void chooseDefaults(std::int64_t variantId);

    std::shared_ptr<const Menu> m_menu;
    FreeGift m_gift;
    std::vector<Pickable> m_pickables;
    std::vector<VariantAxis> m_axes;
    AxisAnswers m_answers;
    std::optional<std::int64_t> m_chosenVariantId;
    std::vector<std::int64_t> m_chosenModifierIds;
};
