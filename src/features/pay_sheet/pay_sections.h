#pragma once

// The texts of the pay sheet's sections that show what the quote made of the cart: the rows of
// the totals table, the offers and their values, the free item, and the notes of a channel order,
// an on-account customer and a staff meal. Amounts carry the menu's currency symbol.

#include "domain/pricing/quote.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// One row of the totals table above the total line; the label as it reads before it is put in
// capitals.
struct QuoteRow {
    QString key{};
    QString label{};
    double amount = 0;
    // Drawn in the success colour: a discount, a waived delivery, a free line.
    bool saving = false;

    bool operator==(const QuoteRow &) const = default;
};

// Goods, then the discount, tax, delivery, waived delivery and free lines that apply.
std::vector<QuoteRow> quoteRowsOf(const Quote &quote, const QString &symbol);
// "VAT 16%" for a breakdown of exactly one named entry; none otherwise.
std::optional<QString> taxLabelOf(const Quote &quote);
// "Promo code", else the name of the offer the applied campaign names; none otherwise.
std::optional<QString> discountLabelOf(const Quote &quote);
// "2 × Coke · Large · Free · Buy 2 get 1".
QString freeLineLabel(const FreeLine &line);
// "Free · Rs 120.00", "Free delivery" or "−Rs 100.00".
QString offerValue(const Offer &offer, const QString &symbol);
// "Pick an offer", "Offer", "No offer" or "Offers".
QString offersTitle(const Quote &quote, bool declined);
// The line under "Free item": the units when 2 or more, then the first free line's title and
// modifiers, else the gift's name.
QString freeItemLine(const FreeGift &gift, const std::optional<FreeLine> &firstLine);

struct ChannelNoteText {
    QString name{};
    QString how{};
    // "" without a commission.
    QString commission{};
};
ChannelNoteText channelNoteOf(const nlohmann::ordered_json &channel, const QString &symbol);

struct CreditLine {
    QString label{};
    QString amount{};

    bool operator==(const CreditLine &) const = default;
};
// "Owed now", "Credit limit" and, when the quote gives it, "Still available".
std::vector<CreditLine> creditLinesOf(const nlohmann::ordered_json &credit, const QString &symbol);
bool creditExceedsLimit(const nlohmann::ordered_json &credit);

QString staffMealLine(double covered, double total, const QString &symbol);
