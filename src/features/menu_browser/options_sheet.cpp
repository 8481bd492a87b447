/*
 * Holds the answers given for one product being ordered and works out from them what is offered,
 * what is still missing, the price of one and the finished line. The constructor settles a
 * starting variant and fills in defaults; later taps change the variant, the half partner or the
 * picks. What is offered depends on the variant and the partner, so it is computed anew on each
 * call, and a change of either seeds the modifier picks again. Stored picks and partners are
 * matched against the present offer when read, so one that no longer fits drops out without being
 * erased. Deal picks are kept by deal item and survive a change of variant.
 */
#include "features/menu_browser/options_sheet.h"

#include "core/money.h"
#include "data/models/catalogue_json.h"
#include "domain/half_and_half.h"
#include "features/menu_browser/half_partners.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {
// Gives variants the shape that variant_axes works on. The id is the variant's own, so a resolved
// pickable can be looked up again in product.variants.
std::vector<Pickable> pickablesOf(const Product &product) {
    std::vector<Pickable> pickables;
    for (const Variant &variant : product.variants)
        pickables.push_back({.id = variant.id,
                             .label = variant.name,
                             .price = variant.price,
                             .optionValueIds = variant.optionValueIds});
    return pickables;
}

// The same shape for a deal item's options, but here the price is the option's surcharge on the
// deal, not a full price.
std::vector<Pickable> pickablesOf(const DealItem &item) {
    std::vector<Pickable> pickables;
    for (const DealOption &option : item.options)
        pickables.push_back({.id = option.variantId,
                             .label = option.label(),
                             .price = option.priceDelta,
                             .optionValueIds = option.optionValueIds});
    return pickables;
}

// Clears the picks and takes each group's defaults: only the first for a single-choice group, all
// of them otherwise, even more than the group allows.
void seed(ModifierPicks &picks, const std::vector<ModifierGroup> &groups) {
    picks.clear();
    for (const ModifierGroup &group : groups) {
        std::set<std::int64_t> defaults;
        for (const Modifier &modifier : group.modifiers) {
            if (!modifier.isDefault) continue;
            defaults.insert(modifier.id);
            // With modifiers 4 and 7 both marked default in a single-choice group, this leaves
            // {4}.
            if (group.maxSelect == 1) break;
        }
        // A group without defaults gets no entry at all, so readers of the picks must treat a
        // missing group like an empty one.
        if (!defaults.empty()) picks[group.id] = std::move(defaults);
    }
}

// Walks the groups rather than the picks: the result follows menu order, and picked ids whose
// group or modifier is not in the given groups are left out.
std::vector<Modifier> chosenOf(const std::vector<ModifierGroup> &groups, const ModifierPicks &picks) {
    std::vector<Modifier> modifiers;
    for (const ModifierGroup &group : groups) {
        const auto found = picks.find(group.id);
        if (found == picks.end()) continue;
        std::ranges::copy_if(group.modifiers, std::back_inserter(modifiers),
                             [&](const Modifier &modifier) { return found->second.contains(modifier.id); });
    }
    return modifiers;
}

void appendUnanswered(QStringList &names, const std::vector<ModifierGroup> &groups,
                      const ModifierPicks &picks) {
    for (const ModifierGroup &group : groups) {
        if (!group.isRequired) continue;
        const auto found = picks.find(group.id);
        // An entry can exist and still be empty, because tapping a chosen modifier off leaves its
        // group behind with an empty set.
        if (found == picks.end() || found->second.empty()) names.append(group.name);
    }
}

// Two products' groups that ask the same question: their names match, whatever their case and the
// spaces around them.
bool sameChoice(const ModifierGroup &a, const ModifierGroup &b) {
    return a.name.trimmed().compare(b.name.trimmed(), Qt::CaseInsensitive) == 0;
}

// A modifier's price can depend on the option values of the item it goes on, so the same modifiers
// may sum differently on each half of a split item.
double modifiersAt(const std::vector<Modifier> &modifiers, const std::vector<std::int64_t> &optionValueIds) {
    std::vector<double> prices;
    for (const Modifier &modifier : modifiers)
        prices.push_back(modifier.priceFor(optionValueIds));
    return Money::sum(prices);
}
} // namespace

QString dealItemName(const DealItem &item) {
    // An empty name counts as absent, so the next candidate is tried: first the item's own name,
    // then its variant's, then a fixed word.
    if (item.name && !item.name->isEmpty()) return *item.name;
    if (item.variantName && !item.variantName->isEmpty()) return *item.variantName;
    return u"Item"_s;
}

OptionsSheet::OptionsSheet(std::shared_ptr<const Product> product, std::optional<Variant> scanned,
                           std::shared_ptr<const Menu> menu)
    : m_product(std::move(product)), m_scanned(std::move(scanned)), m_menu(std::move(menu)) {
    m_pickables = pickablesOf(*m_product);
    m_axes = variant_axes::axesOf(m_pickables, m_product->optionTypes);
    const std::vector<Variant> &variants = m_product->variants;
    // A scanned variant wins over the default one, and the default over the first listed. A
    // product without variants leaves m_variant empty, unless one was scanned.
    if (m_scanned) {
        m_variant = m_scanned;
    } else if (const auto preferred = std::ranges::find_if(variants, &Variant::isDefault);
               preferred != variants.end()) {
        m_variant = *preferred;
    } else if (!variants.empty()) {
        m_variant = variants.front();
    }
    // The axes must be built by now, since the answers are the variant's option values sorted by
    // axis. Seeding comes last because the groups on offer depend on m_variant.
    if (m_variant) m_answers = variant_axes::answersFor(m_variant->optionValueIds, m_axes);
    seedDefaults();
    seedDealDefaults();
}

// Must run after m_variant or m_partnerId changes, as both decide which groups exist. It replaces
// the cashier's modifier picks with the defaults of the new offer. Without a partner both half
// groups are empty, which clears the half picks too.
void OptionsSheet::seedDefaults() {
    seed(m_chosen, groups());
    const auto halves = halfGroups();
    seed(m_halfChosen[0], halves[0]);
    seed(m_halfChosen[1], halves[1]);
}

void OptionsSheet::seedDealDefaults() {
    for (const DealItem &choice : m_product->dealChoices()) {
        const DealItem item = counted(choice);
        const auto preferred = std::ranges::find_if(item.options, &DealOption::isDefault);
        if (preferred == item.options.end()) continue;
        // The default fills every place of the item: with a quantity of 2 the list starts as the
        // same option twice. An item without a default stays unpicked and shows up in missing().
        setDealPicks(item.id, std::vector<DealOption>(std::size_t(item.quantity), *preferred));
    }
}

void OptionsSheet::chooseVariant(std::int64_t variantId) {
    const auto found = std::ranges::find(m_product->variants, variantId, &Variant::id);
    // An unknown id leaves the variant and the picks as they were.
    if (found == m_product->variants.end()) return;
    m_variant = *found;
    seedDefaults();
}

void OptionsSheet::answerAxis(std::size_t axisIndex, std::int64_t valueId) {
    if (axisIndex >= m_axes.size()) return;
    m_answers = variant_axes::answer(m_answers, m_axes, axisIndex, valueId);
    const auto resolved = variant_axes::resolve(m_pickables, m_answers, m_axes);
    // Until the answers resolve to one variant there is none, so each() gives no price and
    // partner() finds nothing. m_partnerId is kept, and the partner counts again once a variant
    // that allows it is resolved.
    m_variant.reset();
    if (resolved) {
        const auto found = std::ranges::find(m_product->variants, resolved->id, &Variant::id);
        if (found != m_product->variants.end()) m_variant = *found;
    }
    seedDefaults();
}

void OptionsSheet::choosePartner(std::optional<std::int64_t> productId) {
    // Stored unchecked; partner() tests it against the partners of the present variant each time
    // it is read.
    m_partnerId = productId;
    seedDefaults();
}

void OptionsSheet::pick(SheetHalf half, std::int64_t groupId, std::int64_t modifierId) {
    // Checking against the present offer keeps out a tap on a group that has just gone. Without a
    // partner halfGroups() is empty, so taps on either half are ignored.
    const std::vector<ModifierGroup> offered =
        half == SheetHalf::whole ? groups() : halfGroups()[half == SheetHalf::first ? 0 : 1];
    const auto group = std::ranges::find(offered, groupId, &ModifierGroup::id);
    if (group == offered.end() ||
        std::ranges::find(group->modifiers, modifierId, &Modifier::id) == group->modifiers.end())
        return;
    ModifierPicks &picks =
        half == SheetHalf::whole ? m_chosen : m_halfChosen[half == SheetHalf::first ? 0 : 1];
    std::set<std::int64_t> set = picks[groupId];
    // A single choice is replaced, and tapping it again does not clear it.
    if (group->maxSelect == 1) {
        set = {modifierId};
    } else if (set.contains(modifierId)) {
        set.erase(modifierId);
    } else if (group->maxSelect <= 0 || std::int64_t(set.size()) < group->maxSelect) {
        set.insert(modifierId);
    }
    picks[groupId] = std::move(set);
}

// A choice listed with quantity 0 still asks for one pick. The change is made on a copy because
// the product is shared and const; code that compares picks with a quantity should go through here
// first.
DealItem OptionsSheet::counted(const DealItem &item) {
    DealItem copy = item;
    if (copy.isChoice) copy.quantity = std::max<std::int64_t>(copy.quantity, 1);
    return copy;
}

// The gate for deal taps: null for an unknown item and for one that needs no answer. The pointer
// leads into m_product, so it is valid as long as the sheet holds the product.
const DealItem *OptionsSheet::dealItem(std::int64_t itemId) const {
    const auto found = std::ranges::find(m_product->dealItems, itemId, &DealItem::id);
    return found == m_product->dealItems.end() || !found->needsAnswer() ? nullptr : &*found;
}

std::vector<DealOption> OptionsSheet::dealPicksOf(std::int64_t itemId) const {
    const auto found =
        std::ranges::find(m_dealPicked, itemId, &std::pair<std::int64_t, std::vector<DealOption>>::first);
    return found == m_dealPicked.end() ? std::vector<DealOption>{} : found->second;
}

const AxisAnswers &OptionsSheet::dealAnswersOf(std::int64_t itemId) const {
    // Static so that the reference returned for an unanswered item outlives the call.
    static const AxisAnswers none;
    const auto found = m_dealAnswers.find(itemId);
    return found == m_dealAnswers.end() ? none : found->second;
}

void OptionsSheet::setDealPicks(std::int64_t itemId, std::vector<DealOption> picks) {
    // Replacing in place keeps the items in the order they were first picked, which is the order
    // dealPicks() lists them in. An item that was dropped and picked again goes to the end.
    const auto found =
        std::ranges::find(m_dealPicked, itemId, &std::pair<std::int64_t, std::vector<DealOption>>::first);
    if (found != m_dealPicked.end())
        found->second = std::move(picks);
    else
        m_dealPicked.emplace_back(itemId, std::move(picks));
}

void OptionsSheet::dropDealPicks(std::int64_t itemId) {
    std::erase_if(m_dealPicked, [&](const auto &entry) { return entry.first == itemId; });
}

void OptionsSheet::pickDeal(std::int64_t itemId, std::int64_t optionVariantId) {
    const DealItem *found = dealItem(itemId);
    if (!found) return;
    const DealItem item = counted(*found);
    const auto option = std::ranges::find(item.options, optionVariantId, &DealOption::variantId);
    if (option == item.options.end()) return;
    std::vector<DealOption> picks = dealPicksOf(itemId);
    if (item.quantity == 1) {
        picks = {*option};
    } else {
        // When the places are full the oldest pick makes room: with a quantity of 2 and A, B
        // picked, tapping C gives B, C. The same option may fill several places, so a tap never
        // takes one off.
        if (std::int64_t(picks.size()) >= item.quantity) picks.erase(picks.begin());
        picks.push_back(*option);
    }
    setDealPicks(itemId, std::move(picks));
}

void OptionsSheet::answerDealAxis(std::int64_t itemId, std::size_t axisIndex, std::int64_t valueId) {
    const DealItem *found = dealItem(itemId);
    if (!found) return;
    const DealItem item = counted(*found);
    const std::vector<VariantAxis> axes = dealAxes(item);
    if (axisIndex >= axes.size()) return;
    const AxisAnswers answers = variant_axes::answer(dealAnswersOf(itemId), axes, axisIndex, valueId);
    // A crust tapped changes the crust of the pizza picked (the pre-set one too) rather than the
    // pizza: the same flavour stays when it comes that way, its other answers kept. Only a flavour
    // that does not is dropped, to be picked again from the flavours that do.
    const std::vector<DealOption> picks = dealPicksOf(itemId);
    std::optional<DealOption> kept;
    if (!picks.empty()) {
        // Starts from the picked option's own values and lays the answers over them. If the pick
        // has value 11 on axis 1 and 21 on axis 2, and 12 is tapped on axis 1, the search is for
        // an option of the same name that has both 12 and 21.
        AxisAnswers wanted = variant_axes::answersFor(picks.front().optionValueIds, axes);
        for (const auto &[typeId, answered] : answers)
            wanted[typeId] = answered;
        const auto same = std::ranges::find_if(item.options, [&](const DealOption &option) {
            return option.name == picks.front().name && std::ranges::all_of(wanted, [&](const auto &entry) {
                       return catalogue::contains(option.optionValueIds, entry.second);
                   });
        });
        if (same != item.options.end()) kept = *same;
    }
    if (!kept) {
        // The answers are kept so that they can narrow the next pick. A stored half stays too, but
        // has no effect while there is no pick to be the partner of.
        m_dealAnswers[itemId] = answers;
        dropDealPicks(itemId);
        return;
    }
    // The other half goes the same way as the pick, when its flavour comes that way too.
    const std::optional<DealOption> half = dealPartnerOf(item);
    // The old half had to be read before this, since dealPartnerOf() judges it by the stored pick.
    // Taking the answers from the kept option also fills the axes that had not been tapped.
    m_dealAnswers[itemId] = variant_axes::answersFor(kept->optionValueIds, axes);
    setDealPicks(itemId, {*kept});
    if (!half) return;
    const std::vector<DealOption> partners = dealPartners(item);
    // Matched by name, because the same flavour on another crust is a different variant with
    // another id.
    const auto again = std::ranges::find(partners, half->name, &DealOption::name);
    if (again != partners.end())
        m_dealHalf[itemId] = again->variantId;
    else
        m_dealHalf.erase(itemId);
}

void OptionsSheet::chooseDealHalf(std::int64_t itemId, std::optional<std::int64_t> partnerVariantId) {
    // Only the item is checked here; whether the half fits the pick is decided in dealPartnerOf().
    if (!dealItem(itemId)) return;
    if (partnerVariantId)
        m_dealHalf[itemId] = *partnerVariantId;
    else
        m_dealHalf.erase(itemId);
}

// Zero and negative quantities become 1.
void OptionsSheet::setQuantity(std::int64_t quantity) { m_quantity = std::max<std::int64_t>(quantity, 1); }

std::vector<MenuMatch> OptionsSheet::partners() const {
    if (!m_menu || !m_variant) return {};
    return half_partners::halfPartners(*m_menu, *m_product, &*m_variant);
}

std::optional<MenuMatch> OptionsSheet::partner() const {
    if (!m_partnerId) return std::nullopt;
    // Looked up afresh on each call, so a partner that is not offered for the present variant
    // reads as none.
    for (const MenuMatch &match : partners())
        if (match.product->id == *m_partnerId) return match;
    return std::nullopt;
}

std::vector<ModifierGroup> OptionsSheet::groups() const {
    std::vector<ModifierGroup> offered = m_product->groupsFor(m_variant ? &*m_variant : nullptr);
    const auto second = partner();
    if (!second) return offered;
    // Halved, an item keeps only the whole-item groups both products have. Each product may keep
    // a choice both halves require under a group of its own (each pizza its own "Crust"): that one
    // stays too, or the pizza would go without a choice neither half may be sold without.
    const std::vector<ModifierGroup> partnerOffered = second->product->groupsFor(second->variant);
    std::erase_if(offered, [&](const ModifierGroup &group) {
        // Per-half groups are asked once for each half, through halfGroups().
        if (group.perHalf) return true;
        // A group shared by id stays. Otherwise it needs a required counterpart of the same name:
        // group 5 "Crust" stays beside the partner's required group 9 "crust ", while an optional
        // group found only on this product goes. The partner's own version is not added, so the
        // question is asked once.
        if (std::ranges::find(second->product->modifierGroups, group.id, &ModifierGroup::id) !=
            second->product->modifierGroups.end())
            return false;
        return !group.isRequired || std::ranges::none_of(partnerOffered, [&](const ModifierGroup &theirs) {
            return theirs.isRequired && !theirs.perHalf && sameChoice(theirs, group);
        });
    });
    return offered;
}

std::array<std::vector<ModifierGroup>, 2> OptionsSheet::halfGroups() const {
    std::array<std::vector<ModifierGroup>, 2> halves;
    const auto second = partner();
    if (!second) return halves;
    // partner() finds nothing without a variant, so m_variant is set here. Index 0 is this
    // product's half and index 1 the partner's, the same order as in m_halfChosen.
    std::ranges::copy_if(m_product->groupsFor(&*m_variant), std::back_inserter(halves[0]),
                         &ModifierGroup::perHalf);
    std::ranges::copy_if(second->product->groupsFor(second->variant), std::back_inserter(halves[1]),
                         &ModifierGroup::perHalf);
    return halves;
}

std::vector<Modifier> OptionsSheet::selected() const { return chosenOf(groups(), m_chosen); }

std::vector<std::vector<Modifier>> OptionsSheet::selectedHalves() const {
    // Empty without a partner, otherwise exactly two lists; test for the partner before indexing.
    if (!partner()) return {};
    const auto halves = halfGroups();
    return {chosenOf(halves[0], m_halfChosen[0]), chosenOf(halves[1], m_halfChosen[1])};
}

std::vector<VariantAxis> OptionsSheet::dealAxes(const DealItem &item) const {
    // Answers are stored once per item, so they can describe a single pick but not several
    // different ones. The quantity is compared as given, so pass an item that went through
    // counted().
    if (!m_menu || item.quantity != 1 || !item.needsAnswer()) return {};
    return variant_axes::axesOf(pickablesOf(item), m_menu->axes());
}

bool OptionsSheet::dealItemMade(const DealItem &item) const {
    // Both tests must hold: enough picks, and an answer on each axis. An item without axes passes
    // the second by itself, so there the picks alone decide.
    if (std::int64_t(dealPicksOf(item.id).size()) < item.quantity) return false;
    const AxisAnswers &answers = dealAnswersOf(item.id);
    return std::ranges::all_of(dealAxes(item),
                               [&](const VariantAxis &axis) { return answers.contains(axis.type.id); });
}

std::vector<DealOption> OptionsSheet::dealPartners(const DealItem &item) const {
    const std::vector<DealOption> picks = dealPicksOf(item.id);
    if (!m_menu || picks.empty()) return {};
    // The partners are judged by the first pick, so a changed pick can change the list.
    return half_partners::dealHalfPartners(*m_menu, item, picks.front());
}

std::optional<DealOption> OptionsSheet::dealPartnerOf(const DealItem &item) const {
    const auto stored = m_dealHalf.find(item.id);
    if (stored == m_dealHalf.end()) return std::nullopt;
    // The stored id counts only while it is among the partners of the present pick.
    for (const DealOption &option : dealPartners(item))
        if (option.variantId == stored->second) return option;
    return std::nullopt;
}

std::vector<DealPick> OptionsSheet::dealPicks() const {
    std::vector<DealPick> picks;
    for (const auto &[itemId, options] : m_dealPicked) {
        const DealItem *found = dealItem(itemId);
        if (!found) continue;
        const DealItem item = counted(*found);
        const auto half = dealPartnerOf(item);
        // Marks where this item's picks begin, so that equal options are merged within one deal
        // item but not across two.
        const std::size_t first = picks.size();
        for (const DealOption &option : options) {
            const auto same =
                std::find_if(picks.begin() + std::ptrdiff_t(first), picks.end(),
                             [&](const DealPick &pick) { return pick.variantId == option.variantId; });
            if (same != picks.end()) {
                // Picks A, B, A become A with quantity 2 and B with quantity 1.
                ++same->quantity;
                continue;
            }
            DealPick pick{.dealItemId = itemId,
                          .variantId = option.variantId,
                          .halfVariantId = {},
                          .halfName = {},
                          .label = option.label(),
                          .name = option.name,
                          .variantName = option.variantName,
                          .quantity = 1,
                          .priceDelta = option.priceDelta};
            if (half) {
                // A half is found only when there is a menu, so m_menu is set here. The option's
                // own name stands in when the menu does not list the variant.
                const auto named = MenuLookup::byVariantId(*m_menu, half->variantId);
                pick.halfVariantId = half->variantId;
                pick.halfName = named ? named->product->name : half->name;
                pick.priceDelta = HalfAndHalf::price(option.priceDelta, half->priceDelta);
            }
            picks.push_back(std::move(pick));
        }
    }
    return picks;
}

// Lists names in the order axes, whole-item groups, first half, second half, deal items. A
// question of the same name open on both halves appears twice, once for each.
QStringList OptionsSheet::missing() const {
    QStringList names;
    if (!m_variant)
        for (const VariantAxis &axis : m_axes)
            if (!m_answers.contains(axis.type.id)) names.append(axis.type.name);
    appendUnanswered(names, groups(), m_chosen);
    const auto halves = halfGroups();
    appendUnanswered(names, halves[0], m_halfChosen[0]);
    appendUnanswered(names, halves[1], m_halfChosen[1]);
    for (const DealItem &choice : m_product->dealChoices()) {
        const DealItem item = counted(choice);
        if (!dealItemMade(item)) names.append(dealItemName(item));
    }
    return names;
}

std::optional<double> OptionsSheet::each() const {
    // No price until a variant is settled, nor for a product that does not show one.
    if (!m_variant || !m_product->showsPrice()) return std::nullopt;
    const auto second = partner();
    const double base =
        second ? HalfAndHalf::price(m_variant->price, second->variant->price) : m_variant->price;
    const double modifiers = modifiersAt(selected(), m_variant->optionValueIds);
    double halves = 0;
    if (second) {
        const auto chosen = selectedHalves();
        // Each half's modifiers are priced at that half's own variant, and the two sums are then
        // combined by the same rule as the base prices.
        halves = HalfAndHalf::price(modifiersAt(chosen[0], m_variant->optionValueIds),
                                    modifiersAt(chosen[1], second->variant->optionValueIds));
    }
    std::vector<double> upgrades;
    for (const DealPick &pick : dealPicks())
        upgrades.push_back(pick.priceDelta * double(pick.quantity));
    // The price of one, before m_quantity: a base of 900, modifiers of 50, no halves and a deal
    // option of 100 taken twice give 1150.
    return Money::round(base + modifiers + halves + Money::sum(upgrades));
}

LineChoice OptionsSheet::lineChoice() const {
    // Takes the picks from the same methods as each(), so the line carries what was priced. It
    // does not look at missing(); the caller has to.
    LineChoice choice{.modifiers = selected(), .dealPicks = dealPicks(), .quantity = m_quantity};
    if (const auto second = partner()) {
        // The second half's product lives in the menu; the line keeps the menu alive with it.
        choice.halfProduct = std::shared_ptr<const Product>(m_menu, second->product);
        choice.halfVariant = *second->variant;
        choice.halfModifiers = selectedHalves();
    }
    return choice;
}
