/*
 * Builds the rows of the options sheet from its current state and turns a tap on a chip back into
 * a call on the sheet. sheetRows() starts from an empty list and lets one helper after another
 * append its rows, so their order is the order on screen. Each chip is pushed together with an
 * entry in the row's chipIds, and tapRow() relies on the two lists having the same length and
 * order. The helpers read the sheet and leave it unchanged; tapRow() alone changes it, and rows
 * built before a tap are out of date after it.
 */
#include "features/menu_browser/options_sheet_rows.h"

#include "data/models/catalogue_json.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
using Tap = SheetRow::Tap;
using Kind = SheetRow::Kind;

const QString halfMark = u"½ "_s;

QString keyed(const char *prefix, std::int64_t id) {
    return QString::fromLatin1(prefix) + QString::number(id);
}

// Appends one row per axis when the variants span axes, otherwise a single row that lists the
// variants. A scanned variant takes the single-row way even if there are axes, because the scan
// has already settled the answer.
void variantRows(const OptionsSheet &sheet, std::vector<SheetRow> &rows) {
    const Product &product = sheet.product();
    // With a single variant there is nothing to choose, so no row is drawn.
    if (product.variants.size() < 2) return;
    const bool quiet = !product.showsPrice();
    const std::vector<VariantAxis> &axes = sheet.axes();
    if (!sheet.scanned() && !axes.empty()) {
        for (std::size_t i = 0; i < axes.size(); ++i) {
            const VariantAxis &axis = axes[i];
            // Prices belong to the last axis. Chips of the earlier axes get 0, and quietZero is
            // true for them, so they show no price even where the product shows prices.
            const bool last = i + 1 == axes.size();
            const auto candidates = variant_axes::narrowedBy(sheet.pickables(), sheet.answers(), i, axes);
            const auto answered = sheet.answers().find(axis.type.id);
            SheetRow row{.kind = Kind::group,
                         .key = keyed("axis-", axis.type.id),
                         .title = axis.type.name,
                         .quietZero = last ? quiet : true,
                         .adds = false,
                         .tap = Tap::axis,
                         .axisIndex = i};
            for (const VariantOptionValue &value : axis.values) {
                // The chip's price is the lowest among the candidates that carry the value: with
                // candidates at 500 and 650 it reads 500. Infinity marks a value that no candidate
                // carries, and such a value gets no chip.
                double lowest = std::numeric_limits<double>::infinity();
                for (const Pickable &candidate : candidates)
                    if (catalogue::contains(candidate.optionValueIds, value.id))
                        lowest = std::min(lowest, candidate.price);
                if (lowest == std::numeric_limits<double>::infinity()) continue;
                const bool chosen = answered != sheet.answers().end() && answered->second == value.id;
                if (chosen) row.trailing = value.name;
                row.chips.push_back({.label = value.name,
                                     .imageUrl = value.imageUrl.value_or(QString()),
                                     .price = last ? lowest : 0,
                                     .selected = chosen});
                row.chipIds.emplace_back(value.id);
            }
            rows.push_back(std::move(row));
        }
        // The axis rows replace the variant list, so the single row below must not be added as
        // well.
        return;
    }
    SheetRow row{.kind = Kind::group,
                 .key = u"variant"_s,
                 .title = u"Choice"_s,
                 .required = true,
                 .quietZero = quiet,
                 .adds = false};
    if (const auto &scanned = sheet.scanned()) {
        // The one chip shows what was scanned and cannot be changed: the row's tap stays none and
        // the chip has no id.
        row.trailing = u"Scanned"_s;
        row.chips.push_back(
            {.label = scanned->name, .imageUrl = {}, .price = scanned->price, .selected = true});
        row.chipIds.emplace_back(std::nullopt);
    } else {
        row.tap = Tap::variant;
        for (const Variant &variant : product.variants) {
            row.chips.push_back({.label = variant.name,
                                 .imageUrl = {},
                                 .price = variant.price,
                                 .selected = sheet.variant() && sheet.variant()->id == variant.id});
            row.chipIds.emplace_back(variant.id);
        }
    }
    rows.push_back(std::move(row));
}

// Appends the choice of a second half for the whole product. Without partners there is no row, so
// "Whole pizza" is not shown as the only choice.
void halfRow(const OptionsSheet &sheet, std::vector<SheetRow> &rows) {
    const std::vector<MenuMatch> partners = sheet.partners();
    if (partners.empty()) return;
    const auto partner = sheet.partner();
    SheetRow row{.kind = Kind::group,
                 .key = u"half"_s,
                 .title = u"Half & half"_s,
                 .trailing = partner ? halfMark + partner->product->name : u"Whole pizza"_s,
                 .tap = Tap::partner};
    row.chips.push_back({.label = u"Whole pizza"_s, .imageUrl = {}, .price = 0, .selected = !partner});
    // The chip without an id is the first one; its tap reaches choosePartner() as none and makes
    // the item whole again.
    row.chipIds.emplace_back(std::nullopt);
    for (const MenuMatch &match : partners) {
        // A partner counts as selected when both product and variant are the same objects as the
        // chosen match's, not merely equal ones. Both come from the sheet's current menu.
        row.chips.push_back(
            {.label = halfMark + match.product->name,
             .imageUrl = {},
             .price = 0,
             .selected = partner && partner->product == match.product && partner->variant == match.variant});
        // The product's id, since choosePartner() takes a product; dealHalfRow() stores variant
        // ids instead.
        row.chipIds.emplace_back(match.product->id);
    }
    rows.push_back(std::move(row));
}

// For an item that takes 3 picks, 1 pick gives "Pick 3" and 3 picks give "3 of 3 picked". An item
// with a single pick has no hint.
QString dealHint(const DealItem &item, std::size_t picked) {
    if (item.quantity <= 1) return {};
    const QString wanted = QString::number(item.quantity);
    if (std::int64_t(picked) < item.quantity) return u"Pick "_s + wanted;
    return QString::number(picked) + u" of "_s + wanted + u" picked"_s;
}

// Compares by variant id alone, so two options with the same variant id both count as picked.
bool isPicked(const std::vector<DealOption> &picks, const DealOption &option) {
    return std::ranges::find(picks, option.variantId, &DealOption::variantId) != picks.end();
}

// Appends the second-half choice of one deal item, with the item as the row's owner so that
// tapRow() knows which pick to halve. The key builds on the item's own, such as "deal-2-half", to
// keep the rows of several deal items apart.
void dealHalfRow(const OptionsSheet &sheet, const DealItem &item, std::vector<SheetRow> &rows) {
    const std::vector<DealOption> partners = sheet.dealPartners(item);
    if (partners.empty()) return;
    const auto partner = sheet.dealPartnerOf(item);
    SheetRow row{.kind = Kind::group,
                 .key = keyed("deal-", item.id) + u"-half"_s,
                 .title = u"Half & half"_s,
                 .trailing = partner ? halfMark + partner->name : u"Whole pizza"_s,
                 .tap = Tap::dealHalf,
                 .owner = item.id};
    row.chips.push_back({.label = u"Whole pizza"_s, .imageUrl = {}, .price = 0, .selected = !partner});
    row.chipIds.emplace_back(std::nullopt);
    for (const DealOption &option : partners) {
        row.chips.push_back({.label = halfMark + option.name,
                             .imageUrl = {},
                             .price = 0,
                             .selected = partner && partner->variantId == option.variantId});
        row.chipIds.emplace_back(option.variantId);
    }
    rows.push_back(std::move(row));
}

// Appends the rows of a deal item whose options span axes: a heading with the item's name, a row
// per axis, and the flavour row with the options that fit the answers. The pick itself is made on
// the flavour row, which becomes tappable when the last axis is answered.
void dealAxisRows(const OptionsSheet &sheet, const DealItem &item, const std::vector<VariantAxis> &axes,
                  std::vector<SheetRow> &rows) {
    const std::vector<DealOption> picks = sheet.dealPicksOf(item.id);
    const QString key = keyed("deal-", item.id);
    // The pick's name appears in the heading only once dealItemMade() holds. That also guards
    // front(), which needs at least one pick.
    rows.push_back({.kind = Kind::heading,
                    .key = key,
                    .title = item.name.value_or(u"Choose"_s),
                    .required = true,
                    .trailing = sheet.dealItemMade(item) ? picks.front().name : QString()});
    // The options are recast as pickables so that the narrowing used for variants works for deal
    // options too.
    std::vector<Pickable> pickables;
    for (const DealOption &option : item.options)
        pickables.push_back({.id = option.variantId,
                             .label = option.label(),
                             .price = option.priceDelta,
                             .optionValueIds = option.optionValueIds});
    const AxisAnswers &answers = sheet.dealAnswersOf(item.id);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const VariantAxis &axis = axes[i];
        const auto candidates = variant_axes::narrowedBy(pickables, answers, i, axes);
        const auto answered = answers.find(axis.type.id);
        SheetRow row{.kind = Kind::group,
                     .key = key + keyed("-axis-", axis.type.id),
                     .title = axis.type.name,
                     .tap = Tap::dealAxis,
                     .owner = item.id,
                     .axisIndex = i};
        for (const VariantOptionValue &value : axis.values) {
            // A value that none of the remaining candidates carries gets no chip, as in
            // variantRows(); here the price plays no part, so finding one candidate is enough.
            const bool carried = std::ranges::any_of(candidates, [&](const Pickable &candidate) {
                return catalogue::contains(candidate.optionValueIds, value.id);
            });
            if (!carried) continue;
            const bool chosen = answered != answers.end() && answered->second == value.id;
            if (chosen) row.trailing = value.name;
            // The price stays 0 and is hidden by the row's default quietZero; the extra charge of
            // an option shows on its flavour chip.
            row.chips.push_back({.label = value.name,
                                 .imageUrl = value.imageUrl.value_or(QString()),
                                 .price = 0,
                                 .selected = chosen});
            row.chipIds.emplace_back(value.id);
        }
        rows.push_back(std::move(row));
    }
    // The first axis without an answer, in display order, gives the hint its name: with a crust
    // axis open it reads "Choose crust first".
    const auto unanswered =
        std::ranges::find_if(axes, [&](const VariantAxis &axis) { return !answers.contains(axis.type.id); });
    const bool allAnswered = unanswered == axes.end();
    // While an axis waits for its answer the flavour list keeps its place, each flavour named once
    // and none tappable: the answer then adds no row that moves the rows below (the half-and-half
    // row) under the cashier's finger.
    SheetRow flavour{.kind = Kind::group,
                     .key = key + u"-flavour"_s,
                     .title = u"Flavour"_s,
                     .hint = allAnswered ? QString()
                                         : u"Choose "_s + unanswered->type.name.toLower() + u" first"_s,
                     .tap = allAnswered ? Tap::dealOption : Tap::none,
                     .owner = item.id,
                     .waiting = !allAnswered};
    for (const DealOption &option : item.options) {
        // An option fits when it carries the value of every answer given so far. With no answers
        // yet the test holds for all options, so the full list of flavours is shown.
        const bool fits = std::ranges::all_of(answers, [&](const auto &entry) {
            return catalogue::contains(option.optionValueIds, entry.second);
        });
        if (!fits) continue;
        if (!allAnswered) {
            // Before the axes are answered, one flavour can stand for several options: "Tikka" as
            // a thin and as a deep variant gives one chip. It has no single variant to stand for,
            // so its id is none. The search over the chips is by label and keeps the order of the
            // options.
            if (std::ranges::find(flavour.chips, option.name, &SheetChip::label) == flavour.chips.end()) {
                flavour.chips.push_back({.label = option.name});
                flavour.chipIds.emplace_back(std::nullopt);
            }
            continue;
        }
        // Now that each axis has its answer the options are listed one by one, with their own
        // price and id. These items hold a single pick, so comparing with the first is enough.
        flavour.chips.push_back({.label = option.name,
                                 .imageUrl = {},
                                 .price = option.priceDelta,
                                 .selected = !picks.empty() && picks.front().variantId == option.variantId});
        flavour.chipIds.emplace_back(option.variantId);
    }
    rows.push_back(std::move(flavour));
}

// Appends a deal item whose options span no axes, as one row with a chip per option. The item must
// come from OptionsSheet::counted(): with a quantity of 0 the row would count as done before
// anything was picked.
void dealChoiceRow(const OptionsSheet &sheet, const DealItem &item, std::vector<SheetRow> &rows) {
    const std::vector<DealOption> picks = sheet.dealPicksOf(item.id);
    SheetRow row{.kind = Kind::group,
                 .key = keyed("deal-", item.id),
                 .title = item.name.value_or(u"Choose"_s),
                 .required = true,
                 .hint = dealHint(item, picks.size()),
                 .done = std::int64_t(picks.size()) >= item.quantity,
                 .multi = item.quantity > 1,
                 .tap = Tap::dealOption,
                 .owner = item.id};
    // A single pick marks only the first of the options it matches.
    bool marked = false;
    for (const DealOption &option : item.options) {
        // Where several picks are allowed, all options matching a pick are marked.
        bool selected = isPicked(picks, option);
        if (!row.multi) {
            selected = selected && !marked;
            marked = marked || selected;
        }
        row.chips.push_back(
            {.label = option.label(), .imageUrl = {}, .price = option.priceDelta, .selected = selected});
        row.chipIds.emplace_back(option.variantId);
    }
    rows.push_back(std::move(row));
}

// Names an item that comes with the deal. A product "Cola" in the variant "Large", twice, reads "2
// × Cola — Large"; with no variant name the dash is left out. If no menu is loaded, the item has
// no product id or the menu lacks the product, the name falls back to dealItemName(), and the
// count is still put in front.
QString includedLabel(const OptionsSheet &sheet, const DealItem &item) {
    std::optional<QString> productName;
    if (sheet.menu() && item.productId) {
        const auto &products = sheet.menu()->products;
        const auto found = std::ranges::find(products, *item.productId, &Product::id);
        if (found != products.end()) productName = found->name;
    }
    const QString variantName = item.variantName.value_or(QString());
    QString label;
    if (productName)
        label = variantName.isEmpty() ? *productName : *productName + u" — "_s + variantName;
    else
        label = dealItemName(item);
    return item.quantity >= 2 ? QString::number(item.quantity) + u" × "_s + label : label;
}

// Goes through the deal's items in their listed order. An item that needs no answer becomes a line
// without chips; any other gets its axis rows or its option row, followed by its half-and-half row
// if it has partners.
void dealRows(const OptionsSheet &sheet, std::vector<SheetRow> &rows) {
    for (const DealItem &listed : sheet.product().dealItems) {
        if (!listed.needsAnswer()) {
            rows.push_back({.kind = Kind::included,
                            .key = keyed("included-", listed.id),
                            .title = includedLabel(sheet, listed)});
            continue;
        }
        // A counted copy is used from here on, so that the hint, the done mark and the sheet's own
        // check agree on how many picks are needed.
        const DealItem item = OptionsSheet::counted(listed);
        const std::vector<VariantAxis> axes = sheet.dealAxes(item);
        if (!axes.empty())
            dealAxisRows(sheet, item, axes, rows);
        else
            dealChoiceRow(sheet, item, rows);
        dealHalfRow(sheet, item, rows);
    }
}

// Appends one modifier group. The picks and the option values are passed in because the same code
// serves the whole item and both halves: each half has its own picks, and a modifier's price can
// depend on the variant of that half.
void groupRow(const ModifierGroup &group, const ModifierPicks &picks,
              const std::vector<std::int64_t> &optionValueIds, SheetHalf half, const QString &keyPrefix,
              std::vector<SheetRow> &rows) {
    // A group without picks may have no entry, so the chips below test for the end of the map
    // before reading it.
    const auto found = picks.find(group.id);
    // multi is set for any maxSelect other than 1, while the hint needs more than 1: a value of 3
    // gives "Pick up to 3", and a value of 0 gives a multi row with no hint.
    SheetRow row{.kind = Kind::group,
                 .key = keyPrefix + keyed("group-", group.id),
                 .title = group.name,
                 .required = group.isRequired,
                 .hint =
                     group.maxSelect > 1 ? u"Pick up to "_s + QString::number(group.maxSelect) : QString(),
                 .multi = group.maxSelect != 1,
                 .tap = Tap::modifier,
                 .half = half,
                 .owner = group.id};
    for (const Modifier &modifier : group.modifiers) {
        row.chips.push_back({.label = modifier.displayName(),
                             .imageUrl = modifier.imageUrl.value_or(QString()),
                             .price = modifier.priceFor(optionValueIds),
                             .selected = found != picks.end() && found->second.contains(modifier.id)});
        row.chipIds.emplace_back(modifier.id);
    }
    rows.push_back(std::move(row));
}

// Appends the groups of the whole item first, then, with a second half chosen, a heading and the
// groups of each half.
void modifierRows(const OptionsSheet &sheet, std::vector<SheetRow> &rows) {
    const std::vector<std::int64_t> none;
    // Until a variant is known, prices are looked up with no option values. own is a reference, so
    // the empty list has to live as long as it does.
    const std::vector<std::int64_t> &own = sheet.variant() ? sheet.variant()->optionValueIds : none;
    for (const ModifierGroup &group : sheet.groups())
        groupRow(group, sheet.chosen(), own, SheetHalf::whole, QString(), rows);
    const auto partner = sheet.partner();
    if (!partner) return;
    const auto halves = sheet.halfGroups();
    // Index 0 is the product itself and index 1 the partner, the same order as in halfGroups() and
    // halfChosen().
    const Product *products[2] = {&sheet.product(), partner->product};
    const std::vector<std::int64_t> *values[2] = {&own, &partner->variant->optionValueIds};
    for (int half = 0; half < 2; ++half) {
        // A half without groups of its own gets no heading either.
        if (halves[std::size_t(half)].empty()) continue;
        // Both halves can hold the same group; the prefix keeps the keys unique, as in
        // "first-group-7" and "second-group-7".
        const QString prefix = half == 0 ? u"first-"_s : u"second-"_s;
        rows.push_back({.kind = Kind::heading,
                        .key = prefix + u"half"_s,
                        .title = halfMark + products[half]->name,
                        .trailing = u"Charged half on this half"_s});
        for (const ModifierGroup &group : halves[std::size_t(half)])
            groupRow(group, sheet.halfChosen(half), *values[half],
                     half == 0 ? SheetHalf::first : SheetHalf::second, prefix, rows);
    }
}
} // namespace

std::vector<SheetRow> sheetRows(const OptionsSheet &sheet) {
    std::vector<SheetRow> rows;
    variantRows(sheet, rows);
    halfRow(sheet, rows);
    dealRows(sheet, rows);
    modifierRows(sheet, rows);
    return rows;
}

// The row should come from the sheet's present state. The chip is checked against chipIds, so a
// row without chips, such as a heading, ignores any tap.
void tapRow(OptionsSheet &sheet, const SheetRow &row, int chip) {
    if (chip < 0 || std::size_t(chip) >= row.chipIds.size()) return;
    const std::optional<std::int64_t> id = row.chipIds[std::size_t(chip)];
    switch (row.tap) {
    case Tap::none:
        return;
    case Tap::variant:
        if (id) sheet.chooseVariant(*id);
        return;
    case Tap::axis:
        if (id) sheet.answerAxis(row.axisIndex, *id);
        return;
    case Tap::partner:
        // None is passed on here, as it is for dealHalf below: it is the "Whole pizza" chip. For
        // the other taps a chip without an id does nothing.
        sheet.choosePartner(id);
        return;
    case Tap::modifier:
        if (id) sheet.pick(row.half, row.owner, *id);
        return;
    case Tap::dealOption:
        if (id) sheet.pickDeal(row.owner, *id);
        return;
    case Tap::dealAxis:
        if (id) sheet.answerDealAxis(row.owner, row.axisIndex, *id);
        return;
    case Tap::dealHalf:
        sheet.chooseDealHalf(row.owner, id);
        return;
    }
}
