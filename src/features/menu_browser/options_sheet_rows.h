#pragma once

// The options sheet as rows to draw, top to bottom: the variant (a list, or its axes), the
// "Half & half" row, the deal items, the whole-item modifier groups and the sections of each half.
// Each row says what a tap on its chip k does, so the view only hands back row and chip.

#include "features/menu_browser/options_sheet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SheetChip {
    QString label{};
    QString imageUrl{};
    double price = 0;
    bool selected = false;
};

struct SheetRow {
    // A heading over chips, a heading alone (a half's section, a deal item answered by its axes),
    // or a deal item that comes with the deal.
    enum class Kind { group, heading, included };
    // What a tap on a chip changes.
    enum class Tap { none, variant, axis, partner, modifier, dealOption, dealAxis, dealHalf };

    Kind kind = Kind::group;
    // Stable within one product: names the row's controls ("group-7", "deal-2-axis-1").
    QString key{};
    QString title{};
    bool required = false;
    QString trailing{};
    QString hint{};
    bool done = false;
    bool multi = false;
    // Hide a price of 0.
    bool quietZero = true;
    // The chips' prices are added to the item's (modifiers, deal upgrades) and read "+" above 0; a
    // variant's chips show what the variant itself costs.
    bool adds = true;
    std::vector<SheetChip> chips{};

    Tap tap = Tap::none;
    SheetHalf half = SheetHalf::whole;
    // The group, the deal item, or the axis the chips answer.
    std::int64_t owner = 0;
    std::size_t axisIndex = 0;
    // Shown for its place only: its chips wait for an answer above them.
    bool waiting = false;
    // What each chip stands for (a variant, value, modifier or option variant id); none for
    // "Whole pizza".
    std::vector<std::optional<std::int64_t>> chipIds{};
};

std::vector<SheetRow> sheetRows(const OptionsSheet &sheet);

// Runs the tap of chip `chip` of `row` on the sheet; a row or chip it does not know does nothing.
void tapRow(OptionsSheet &sheet, const SheetRow &row, int chip);
