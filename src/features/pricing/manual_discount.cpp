#include "features/pricing/manual_discount.h"

#include "core/money.h"

#include <algorithm>
#include <cmath>

namespace {
// Percentages are kept to 4 decimals, half away from zero, like cents are kept to 2.
double roundPercent(double value) {
    const double product = value * 10000;
    const double whole = product < 0 ? -std::round(-product) : std::round(product);
    return whole / 10000.0;
}
} // namespace

double ManualDiscount::amountOn(double base) const {
    if (isPercent()) return Money::round(std::min(Money::percentOf(base, value), base));
    return Money::round(std::min(value, base));
}

double ManualDiscount::percentOn(double base) const {
    if (!(base > 0)) return 0;
    return roundPercent(amountOn(base) / base * 100);
}
