/*
 * Hands QML calls on to plain C++ functions and keeps no state of its own; only the strip's count
 * wording is decided here.
 */
#include "screen_kit/widgets/till_widgets.h"

#include "core/money.h"
#include "core/stored_image_provider.h"
#include "screen_kit/widgets/money_figure.h"
#include "screen_kit/widgets/product_face.h"

QString TillWidgets::formatMoney(double amount, const QString &symbol) {
    return Money::format(amount, symbol);
}

QStringList TillWidgets::moneyParts(double amount, const QString &symbol) {
    const MoneyFigureParts parts = splitDecimals(Money::format(amount, symbol));
    return {parts.whole, parts.decimals};
}

int TillWidgets::smallDecimalsPixelSize(int stylePixelSize) {
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which would call itself without end.
    return ::smallDecimalsPixelSize(stylePixelSize);
}

QUrl TillWidgets::cachedImage(const QString &url) { return ::cachedImage(url); }

QString TillWidgets::initialsOf(const QString &name) { return ::initialsOf(name); }

QString TillWidgets::stripTotalText(int total) {
    return QString::number(total) + (total == 1 ? QStringLiteral(" PRODUCT") : QStringLiteral(" PRODUCTS"));
}
