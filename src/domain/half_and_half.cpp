#include "domain/half_and_half.h"

#include "core/money.h"

#include <cmath>

double HalfAndHalf::price(double a, double b) {
    const double average = Money::round((a + b) / 2);
    // std::round rounds halves away from zero whatever the rounding mode.
    return Money::round(std::round(average));
}
