#pragma once

// The pay sheet's small rules of what the cashier sees and types: the method tiles on offer, the
// quick cash amounts, and the characters each field keeps.

#include "domain/pricing/payment_accounts.h"

#include <QString>

#include <vector>

struct MethodTile {
    QString method{};
    QString label{};
    QString icon{};

    bool operator==(const MethodTile &) const = default;
};

// The tiles in their fixed order: cash always, card, wallet and bank as the accounts offer them,
// "On account" and "On salary" when allowed.
std::vector<MethodTile> methodTilesFor(const PaymentAccountList &accounts, bool mayGoOnAccount,
                                       bool salaryAllowed);

// The quick cash amounts for an amount due: for each note of 100, 500, 1000, 5000 and 10000 the
// smallest multiple not below the due, when it is above it; at most three, ascending.
std::vector<double> cashNotesFor(double due);

// An amount put into the cash received field: "500", "1250.50"; no symbol, no separators.
QString plainAmount(double amount);

// The characters of `typed` that `keeps` accepts, in order.
QString keptCharacters(const QString &typed, bool (*keeps)(QChar));
bool payKeepsDigit(QChar c);
// "[0-9.]"
bool payKeepsFigure(QChar c);
// "[0-9.,]"
bool payKeepsFigureOrComma(QChar c);

// A card's first digits: digits only, at most 6, so a whole card number never gets further.
QString cardBinOf(const QString &typed);
