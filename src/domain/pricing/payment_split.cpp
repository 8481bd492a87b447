/*
 * Splits a sale's total into payments by method. The card part is fixed by what was typed and cash
 * takes the remainder, so a changed total moves only the cash.
 */
#include "domain/pricing/payment_split.h"

#include "core/money.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

double PaymentSplit::cardPartOf(const QString &typed) {
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    return ok && Money::isAmount(value) ? value : 0;
}

double PaymentSplit::cashOn(double total) const {
    const double card = Money::round(cardPart);
    // A total of 100 with a card part of 30.50 leaves 69.50 in cash; a card part at or above the
    // total leaves 0, never a negative amount.
    return total > card ? Money::round(total - card) : 0;
}

PaymentAmounts PaymentSplit::moneyOn(double total) const {
    if (mixed) return mixOn(total);
    return {{method, total}};
}

PaymentAmounts PaymentSplit::mixOn(double total) const {
    // The share does not depend on the total, so a single method can be sent before the total is
    // known.
    if (!mixed) return {{method, 1.0}};
    PaymentAmounts payments;
    const double cash = cashOn(total);
    const double card = Money::round(cardPart);
    if (cash > 0) payments.emplace_back(u"cash"_s, cash);
    if (card > 0) payments.emplace_back(u"card"_s, card);
    return payments;
}

bool PaymentSplit::settledAt(std::optional<double> quotedAt, double total) const {
    if (!mixed || !quotedAt) return true;
    return std::fabs(total - *quotedAt) <= 0.005;
}

bool cardOnly(const PaymentAmounts &payments) {
    return std::ranges::all_of(payments, [](const auto &p) { return !(p.second > 0) || p.first == u"card"; });
}
