/*
 * Turns a discount into money and percentages; where `percentOn` is used, the percentage comes
 * from the capped, rounded money, not from the typed value.
 */
#include "domain/manual_discount.h"

#include "core/money.h"
#include "domain/decimal_round.h"

#include <algorithm>

double ManualDiscount::amountOn(double base) const {
    if (isPercent()) return Money::round(std::min(Money::percentOf(base, value), base));
    return Money::round(std::min(value, base));
}

double ManualDiscount::percentOn(double base) const {
    // Written as a negation so that a NaN base also gives 0.
    if (!(base > 0)) return 0;
    return decimal_round::percent(amountOn(base) / base * 100);
}

double ManualDiscount::judgedPercentOn(double base) const {
    if (!(base > 0)) return 0;
    if (isPercent()) return decimal_round::percent(std::min(value, 100.0));
    return percentOn(base);
}
