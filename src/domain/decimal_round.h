#pragma once

// Rates and percentages are kept to 4 decimals and payment-mix shares to 6, half away from zero,
// the way `Money::round` keeps cents.

namespace decimal_round {
// Rounds `value` to `places` decimals (0 to 9): half away from zero on value × 10^places.
double to(double value, int places);
inline double percent(double value) { return to(value, 4); }
inline double share(double value) { return to(value, 6); }
} // namespace decimal_round
