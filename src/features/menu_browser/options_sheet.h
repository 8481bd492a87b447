#pragma once

// What the cashier has chosen so far for one product before it becomes a cart line: the variant
// (from the list or by answering its axes), the modifiers of the whole item and of each half, the
// second half, the deal's picks and the quantity; and what follows from it: what is still missing,
// the unit price and the line to add. A change of the variant or of the second half puts every
// modifier pick back to the defaults; deal picks are kept.
//
// A plain value: `OptionsSheetController` holds one and shows it.

#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "features/menu_browser/variant_axes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// Picks of modifier groups: group id to the modifier ids chosen in it.
using ModifierPicks = std::map<std::int64_t, std::set<std::int64_t>>;

// Which picks a modifier group's tap goes to.
enum class SheetHalf { whole, first, second };

class OptionsSheet {
public:
    // `menu` may be null while no menu is loaded; `product` should have at least one variant.
    OptionsSheet(std::shared_ptr<const Product> product, std::optional<Variant> scanned,
                 std::shared_ptr<const Menu> menu);

    // A new menu: partners, deal axes and names are found on it from now on.
    void setMenu(std::shared_ptr<const Menu> menu) { m_menu = std::move(menu); }

    // Taps. Each ignores ids the sheet does not offer.
    void chooseVariant(std::int64_t variantId);
    void answerAxis(std::size_t axisIndex, std::int64_t valueId);
    // None: a whole item.
    void choosePartner(std::optional<std::int64_t> productId);
    void pick(SheetHalf half, std::int64_t groupId, std::int64_t modifierId);
    void pickDeal(std::int64_t itemId, std::int64_t optionVariantId);
    void answerDealAxis(std::int64_t itemId, std::size_t axisIndex, std::int64_t valueId);
    // None: the deal item's pick stays whole.
    void chooseDealHalf(std::int64_t itemId, std::optional<std::int64_t> partnerVariantId);
    // Below 1 counts as 1.
    void setQuantity(std::int64_t quantity);

    const Product &product() const { return *m_product; }
    const std::shared_ptr<const Menu> &menu() const { return m_menu; }
    const std::optional<Variant> &scanned() const { return m_scanned; }
    const std::optional<Variant> &variant() const { return m_variant; }
    std::int64_t quantity() const { return m_quantity; }
    const std::vector<Pickable> &pickables() const { return m_pickables; }
    const std::vector<VariantAxis> &axes() const { return m_axes; }
    const AxisAnswers &answers() const { return m_answers; }
    const ModifierPicks &chosen() const { return m_chosen; }
    const ModifierPicks &halfChosen(int half) const { return m_halfChosen[std::size_t(half)]; }

    // The products and variants that can be the second half of the variant; none without a menu.
    std::vector<MenuMatch> partners() const;
    // The chosen second half while it is still offered.
    std::optional<MenuMatch> partner() const;
    // The whole-item groups, and the per-half groups of the first and of the second half.
    std::vector<ModifierGroup> groups() const;
    std::array<std::vector<ModifierGroup>, 2> halfGroups() const;
    std::vector<Modifier> selected() const;
    // Empty without a second half.
    std::vector<std::vector<Modifier>> selectedHalves() const;

    // A deal item as the sheet treats it: a choice item takes at least one pick.
    static DealItem counted(const DealItem &item);
    // The item's picks, in the order picked; empty when none.
    std::vector<DealOption> dealPicksOf(std::int64_t itemId) const;
    const AxisAnswers &dealAnswersOf(std::int64_t itemId) const;
    // The axes a single-pick item's options span; none without a menu.
    std::vector<VariantAxis> dealAxes(const DealItem &item) const;
    // The item holds its picks, and where its options span axes every axis is answered: a
    // pre-set pick under an unanswered crust is not a choice the cashier made.
    bool dealItemMade(const DealItem &item) const;
    std::vector<DealOption> dealPartners(const DealItem &item) const;
    std::optional<DealOption> dealPartnerOf(const DealItem &item) const;
    std::vector<DealPick> dealPicks() const;

    // What still needs an answer, by name, in the order the footer names it.
    QStringList missing() const;
    // A variant is known and nothing is missing.
    bool canAdd() const { return m_variant.has_value() && missing().isEmpty(); }
    // The price of one unit; none while no variant is known or the product shows no prices.
    std::optional<double> each() const;
    // What `CartController.add` takes besides the product and the variant.
    LineChoice lineChoice() const;
    std::shared_ptr<const Product> sharedProduct() const { return m_product; }

private:
    void seedDefaults();
    void seedDealDefaults();
    const DealItem *dealItem(std::int64_t itemId) const;
    void setDealPicks(std::int64_t itemId, std::vector<DealOption> picks);
    void dropDealPicks(std::int64_t itemId);

    std::shared_ptr<const Product> m_product;
    std::optional<Variant> m_scanned;
    std::shared_ptr<const Menu> m_menu;
    std::vector<Pickable> m_pickables;
    std::vector<VariantAxis> m_axes;
    std::optional<Variant> m_variant;
    std::int64_t m_quantity = 1;
    ModifierPicks m_chosen;
    std::array<ModifierPicks, 2> m_halfChosen;
    AxisAnswers m_answers;
    std::optional<std::int64_t> m_partnerId;
    // In the order each item's entry was made, so the line's picks keep that order.
    std::vector<std::pair<std::int64_t, std::vector<DealOption>>> m_dealPicked;
    std::map<std::int64_t, AxisAnswers> m_dealAnswers;
    std::map<std::int64_t, std::int64_t> m_dealHalf;
};

// The name a deal item goes by in the footer's message.
QString dealItemName(const DealItem &item);
