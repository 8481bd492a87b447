#pragma once

// The pieces of a money figure as `MoneyText` draws it: the formatted amount and, for a figure with
// small decimals, where the smaller part starts and how big it is drawn.

#include <QString>

struct MoneyFigureParts {
    // Drawn in the caller's style.
    QString whole;
    // From the last "." on, drawn smaller; empty when the text has no ".".
    QString decimals;

    bool operator==(const MoneyFigureParts &) const = default;
};

// `text` cut at its last ".".
MoneyFigureParts splitDecimals(const QString &text);

// The decimals are 6 smaller than the style's pixel size; a style without a size (0 or less, as
// QFont answers when none was set) counts as 14.
int smallDecimalsPixelSize(int stylePixelSize);
