#pragma once

// What the customer-facing display shows of the order being rung: a pure picture of the cart, made
// afresh on every change of it, so the display never holds state of its own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct Cart;
class Menu;

// idle and cart while ringing; paying while the pay sheet is open, paid once the sale is taken.
enum class DisplayPhase { idle, cart, paying, paid };

struct DisplayLine {
    QString title{};
    std::int64_t quantity = 1;
    // The quantity times the unit price, rounded to cents.
    double total = 0;
    // The halves, then the options, then the deal picks, one text each.
    QStringList answers{};

    bool operator==(const DisplayLine &) const = default;
};

struct DisplayState {
    DisplayPhase phase = DisplayPhase::idle;
    QString companyName{};
    QString currencySymbol{};
    std::vector<DisplayLine> lines{};
    // The cart's items total; the display shows no tax or discount before the pay sheet.
    double total = 0;

    bool operator==(const DisplayState &) const = default;
};

// The idle picture for an empty cart, else one display line per cart line and the items total.
DisplayState cartState(const Cart &cart, const Menu &menu);
