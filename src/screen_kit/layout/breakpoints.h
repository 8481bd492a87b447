#pragma once

// The one classification of the window size every screen arranges itself by, and the width
// rules derived from it: where draggable sheets open, how many product columns the grid has and
// how wide a page of cards grows. QML reaches them through the `Breakpoint` and `CardColumns`
// singletons.

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

enum class Breakpoint { compact, medium, expanded };

// "Breakpoint.compact", "Breakpoint.medium", "Breakpoint.expanded".
QString toString(Breakpoint breakpoint);

// The height rule only ever makes a window compact: 1000 by 470 is compact.
Breakpoint breakpointFromSize(QSizeF window);

// The fraction of the window height a draggable sheet opens at: the caller's fraction only on a
// tall compact window, nearly full height everywhere else.
double sheetStart(QSizeF window, double preferred);

// Columns of the product grid for the width the grid has: width / 300, halves away from zero,
// kept between 2 and 4.
int productColumnsFor(double width);

// Pages of 560-wide cards with 16 between them grow by whole columns of cards.
namespace CardColumns {
// How many cards fit side by side in `width`, between 1 and 3.
int columnsFor(double width);
// The page width (48 of side insets included) that holds exactly the cards that fit the window.
double capFor(double windowWidth);
} // namespace CardColumns

class BreakpointRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Breakpoint)
    QML_SINGLETON
public:
    // The same values, in the same order, as the C++ `Breakpoint`; QML only finds enum values
    // whose names start with a capital.
    enum Value { Compact, Medium, Expanded };
    Q_ENUM(Value)

    using QObject::QObject;

    Q_INVOKABLE static int fromSize(double width, double height) {
        return int(breakpointFromSize({width, height}));
    }
    Q_INVOKABLE static double sheetStart(double width, double height, double preferred) {
        return ::sheetStart({width, height}, preferred);
    }
    Q_INVOKABLE static int productColumnsFor(double width) { return ::productColumnsFor(width); }
};

class CardColumnsRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardColumns)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static int columnsFor(double width) { return CardColumns::columnsFor(width); }
    Q_INVOKABLE static double capFor(double windowWidth) { return CardColumns::capFor(windowWidth); }
};
