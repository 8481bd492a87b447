/*
 * Cuts a formatted amount and sizes its smaller part.
 */
#include "screen_kit/widgets/money_figure.h"

MoneyFigureParts splitDecimals(const QString &text) {
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    if (point < 0) return {text, QString()};
    // The "." goes with the decimals: "1.234.50" gives "1.234" and ".50".
    return {text.left(point), text.mid(point)};
}

int smallDecimalsPixelSize(int stylePixelSize) {
    const int size = stylePixelSize > 0 ? stylePixelSize : 14;
    return size - 6;
}
