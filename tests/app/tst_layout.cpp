// The window classification and the width rules every screen arranges itself by.

#include "screen_kit/layout/breakpoints.h"

#include <QTest>

// Each rule is checked from a table whose rows sit on both sides of its thresholds, so a limit
// moved by one unit fails.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void breakpointOfAWindow_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QString>("breakpoint");
        QTest::newRow("600x480 is the smallest medium") << QSizeF(600, 480) << "Breakpoint.medium";
        QTest::newRow("599.9 wide is compact") << QSizeF(599.9, 800) << "Breakpoint.compact";
        QTest::newRow("900x480 is expanded") << QSizeF(900, 480) << "Breakpoint.expanded";
        QTest::newRow("899.9 wide is medium") << QSizeF(899.9, 700) << "Breakpoint.medium";
        // Width alone would make this expanded; being one unit under 480 high overrides it.
        QTest::newRow("1200x479: too short for anything but compact")
            << QSizeF(1200, 479) << "Breakpoint.compact";
        QTest::newRow("1000x470: the height only ever makes compact")
            << QSizeF(1000, 470) << "Breakpoint.compact";
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << "Breakpoint.expanded";
        QTest::newRow("empty window") << QSizeF(0, 0) << "Breakpoint.compact";
    }
    void breakpointOfAWindow() {
        QFETCH(QSizeF, window);
        QFETCH(QString, breakpoint);
        QCOMPARE(toString(breakpointFromSize(window)), breakpoint);
        // QML reads the same answer through the singleton.
        QCOMPARE(BreakpointRules::fromSize(window.width(), window.height()), int(breakpointFromSize(window)));
    }

    void sheetStartsAtTheCallersFractionOnlyOnTallCompactWindows_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("preferred");
        QTest::addColumn<double>("start");
        QTest::newRow("400x900 compact and tall") << QSizeF(400, 900) << 0.9 << 0.9;
        QTest::newRow("400x800 exactly tall enough") << QSizeF(400, 800) << 0.6 << 0.6;
        // One unit below 800 high, so the preferred 0.9 gives way to the fixed 0.95.
        QTest::newRow("400x799 compact but short") << QSizeF(400, 799) << 0.9 << 0.95;
        QTest::newRow("700x900 medium") << QSizeF(700, 900) << 0.5 << 0.95;
        QTest::newRow("1366x900 expanded") << QSizeF(1366, 900) << 0.3 << 0.95;
        // Compact because 470 is under 480, yet far short of 800, so the preferred 0.5 is still
        // not used.
        QTest::newRow("1200x470 compact by height, short") << QSizeF(1200, 470) << 0.5 << 0.95;
    }
    void sheetStartsAtTheCallersFractionOnlyOnTallCompactWindows() {
        QFETCH(QSizeF, window);
        QFETCH(double, preferred);
        QFETCH(double, start);
        QCOMPARE(sheetStart(window, preferred), start);
    }

    void productColumnsFollowTheGridWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // 100 / 300 rounds to 0, which is raised to the minimum of 2 columns.
        QTest::newRow("100") << 100.0 << 2;
        QTest::newRow("749") << 749.0 << 2;
        // The rows follow width / 300, rounded and held between 2 and 4: 749 / 300 is about 2.497
        // and gives 2, while 750 / 300 is 2.5 and gives 3.
        QTest::newRow("750: 2.5 rounds away from zero") << 750.0 << 3;
        QTest::newRow("1049") << 1049.0 << 3;
        QTest::newRow("1050") << 1050.0 << 4;
        QTest::newRow("3000 keeps to 4") << 3000.0 << 4;
        QTest::newRow("0") << 0.0 << 2;
    }
    void productColumnsFollowTheGridWidth() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(productColumnsFor(width), columns);
    }

    void cardColumnsFitWholeCards_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than a card still shows one") << 300.0 << 1;
        QTest::newRow("one card") << 560.0 << 1;
        // Cards need 560 each with 16 between them: two take 560 + 16 + 560 = 1136, so 1135 shows
        // one, and three take 1712.
        QTest::newRow("just short of two") << 1135.0 << 1;
        QTest::newRow("two cards and a gap") << 1136.0 << 2;
        QTest::newRow("three") << 1712.0 << 3;
        // Eight cards would fit in 5000 (8 * 560 + 7 * 16 = 4592), but the count stops at three.
        QTest::newRow("never more than three") << 5000.0 << 3;
        // Even a width below zero yields one column, so a caller is not handed zero or a negative
        // count here.
        QTest::newRow("negative width") << -100.0 << 1;
    }
    void cardColumnsFitWholeCards() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(CardColumns::columnsFor(width), columns);
    }

    void pageCapHoldsExactlyTheCardsThatFit_data() {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("cap");
        // The caps are the widths of one, two and three cards plus 48: 560 + 48 = 608, 1136 + 48 =
        // 1184 and 1712 + 48 = 1760.
        QTest::newRow("1000") << 1000.0 << 608.0;
        // One short of the 1184 that two cards need, so the cap falls back to the 608 of a single
        // card.
        QTest::newRow("1183") << 1183.0 << 608.0;
        QTest::newRow("1184") << 1184.0 << 1184.0;
        QTest::newRow("1366") << 1366.0 << 1184.0;
        QTest::newRow("1759") << 1759.0 << 1184.0;
        QTest::newRow("1760") << 1760.0 << 1760.0;
        QTest::newRow("1920") << 1920.0 << 1760.0;
    }
    void pageCapHoldsExactlyTheCardsThatFit() {
        QFETCH(double, window);
        QFETCH(double, cap);
        QCOMPARE(CardColumns::capFor(window), cap);
        // Both entry points must give the same cap, or callers of one would lay out differently
        // from callers of the other.
        QCOMPARE(CardColumnsRules::capFor(window), cap);
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
