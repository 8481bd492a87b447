#pragma once

// How the pay sheet is taking a sale: one method, or cash and card mixed with a typed card part.
// It turns a total into the payments the pricer, the quote request and the stored sale need.

#include "domain/pricing/tax_calculator.h"

#include <QString>

#include <optional>

struct PaymentSplit {
    // "cash", "card", "wallet", "bank", "credit", "payroll".
    QString method = QStringLiteral("cash");
    bool mixed = false;
    double cardPart = 0;

    // A typed card amount; text that is no number counts 0.
    static double cardPartOf(const QString &typed);

    // The cash part of a mixed payment: what the card part leaves of the total.
    double cashOn(double total) const;
    // The payments in money.
    PaymentAmounts moneyOn(double total) const;
    // For a quote: a single method as the share 1.0 of the sale; a mixed payment in money, cash
    // then card, each only when above 0.
    PaymentAmounts mixOn(double total) const;
    // A mixed payment still matches the total it was quoted at (within half a cent); a single
    // method always does, and so does one never quoted.
    bool settledAt(std::optional<double> quotedAt, double total) const;
};

// Paid by card alone: every part above 0 is under "card" (also when nothing is above 0).
bool cardOnly(const PaymentAmounts &payments);
