/*
 * Scales up, rounds to a whole number and scales back: 1.25 to one place goes 12.5, 13, 1.3, and
 * -1.25 gives -1.3.
 */
#include "domain/decimal_round.h"

#include <cmath>

double decimal_round::to(double value, int places) {
    double scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const double product = value * scale;
    const double whole = product < 0 ? -std::round(-product) : std::round(product);
    return whole / scale;
}
