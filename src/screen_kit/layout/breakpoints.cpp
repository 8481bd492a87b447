/*
 * Sorts a window size into three classes and derives sheet and column sizes by plain arithmetic,
 * keeping no state. The compact test runs first, so a wide but low window never reaches the
 * expanded one.
 */
#include "screen_kit/layout/breakpoints.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double cardWidth = 560;
constexpr double cardGap = 16;
constexpr double pageInsets = 48;
} // namespace

QString toString(Breakpoint breakpoint) {
    switch (breakpoint) {
    case Breakpoint::compact:
        return QStringLiteral("Breakpoint.compact");
    case Breakpoint::medium:
        return QStringLiteral("Breakpoint.medium");
    case Breakpoint::expanded:
        return QStringLiteral("Breakpoint.expanded");
    }
    return {};
}

Breakpoint breakpointFromSize(QSizeF window) {
    if (window.width() < 600 || window.height() < 480) return Breakpoint::compact;
    if (window.width() >= 900) return Breakpoint::expanded;
    return Breakpoint::medium;
}

double sheetStart(QSizeF window, double preferred) {
    if (breakpointFromSize(window) == Breakpoint::compact && window.height() >= 800) return preferred;
    return 0.95;
}

int productColumnsFor(double width) {
    // std::round rounds halves away from zero.
    const double columns = std::round(width / 300);
    return int(std::clamp(columns, 2.0, 4.0));
}

int CardColumns::columnsFor(double width) {
    // The extra gap is there because n cards have n - 1 gaps: 1136 gives 1152 / 576 = 2.
    const double fit = std::trunc((width + cardGap) / (cardWidth + cardGap));
    return int(std::clamp(fit, 1.0, 3.0));
}

double CardColumns::capFor(double windowWidth) {
    const int n = columnsFor(windowWidth - pageInsets);
    // A 1300 window fits 2 cards: 1120 + 16 + 48 = 1184. A 400 window still gives 608, so treat
    // this as an upper limit.
    return n * cardWidth + (n - 1) * cardGap + pageInsets;
}
