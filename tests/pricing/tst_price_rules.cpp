/*
 * Checks two price rules as plain arithmetic: the price of an item made of two halves, and what a
 * manual discount takes from a base. The halves are tried in both orders and must give the same
 * price. Each discount row builds a ManualDiscount and asks it for the amount and for the
 * percentage of the base, so that typed and effective percentages can be told apart.
 */
#include "domain/half_and_half.h"
#include "domain/manual_discount.h"
#include "support/exact_double.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPriceRules : public QObject {
    Q_OBJECT
private slots:
    // A price is the mean rounded to cents and then to a whole unit, with halves going away from
    // zero. The order matters: 12.4975 taken straight to a unit would be 12, but through 12.50 it
    // becomes 13.
    void halfAndHalf_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("price");
        QTest::newRow("850 and 905") << 850.0 << 905.0 << 878.0;
        QTest::newRow("10 and 15, half a unit away from zero") << 10.0 << 15.0 << 13.0;
        QTest::newRow("10.55 and 12.30 to a whole unit, not 11.43") << 10.55 << 12.30 << 11.0;
        QTest::newRow("equal whole halves") << 12.0 << 12.0 << 12.0;
        // Equal halves get no shortcut: 12.4 still becomes 12.
        QTest::newRow("equal halves with cents") << 12.4 << 12.4 << 12.0;
        QTest::newRow("options of one half against none") << 3.0 << 0.0 << 2.0;
        // 12.4975 is 12.50 in cents before it becomes a whole unit.
        QTest::newRow("cents first, then a whole unit") << 12.495 << 12.5 << 13.0;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0;
    }
    void halfAndHalf() {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, price);
        COMPARE_EXACT(HalfAndHalf::price(a, b), price);
        COMPARE_EXACT(HalfAndHalf::price(b, a), price);
    }

    void manualDiscount_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("percent");
        QTest::newRow("10% of 1000") << u"percent"_s << 10.0 << 1000.0 << 100.0 << 10.0;
        // The percentage is worked back from the rounded amount, to four decimals: 12.49875
        // becomes 12.50, and 12.50 / 99.99 gives 12.5013 rather than the typed 12.5.
        QTest::newRow("12.5% of 99.99 in cents") << u"percent"_s << 12.5 << 99.99 << 12.5 << 12.5013;
        QTest::newRow("150% takes the base and no more") << u"percent"_s << 150.0 << 200.0 << 200.0 << 100.0;
        QTest::newRow("100% takes the base") << u"percent"_s << 100.0 << 80.0 << 80.0 << 100.0;
        QTest::newRow("a percentage of nothing") << u"percent"_s << 10.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("flat 500 on 300 takes 300") << u"flat"_s << 500.0 << 300.0 << 300.0 << 100.0;
        QTest::newRow("flat 50 on 300") << u"flat"_s << 50.0 << 300.0 << 50.0 << 16.6667;
        QTest::newRow("flat rounded to cents") << u"flat"_s << 0.333 << 10.0 << 0.33 << 3.3;
        QTest::newRow("any other word is an amount") << u"fixed"_s << 20.0 << 100.0 << 20.0 << 20.0;
        // With a base of 0 the percentage is expected to be 0 as well, not the result of a
        // division by zero.
        QTest::newRow("flat on nothing") << u"flat"_s << 20.0 << 0.0 << 0.0 << 0.0;
    }
    void manualDiscount() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(double, base);
        QFETCH(double, amount);
        QFETCH(double, percent);
        const ManualDiscount discount{.type = type, .value = value, .reason = std::nullopt};
        COMPARE_EXACT(discount.amountOn(base), amount);
        COMPARE_EXACT(discount.percentOn(base), percent);
    }

    void emptyWhenNotAboveZero_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("empty");
        QTest::newRow("percent 0") << u"percent"_s << 0.0 << true;
        QTest::newRow("flat 0") << u"flat"_s << 0.0 << true;
        QTest::newRow("negative percent") << u"percent"_s << -5.0 << true;
        QTest::newRow("negative flat") << u"flat"_s << -5.0 << true;
        QTest::newRow("a cent") << u"flat"_s << 0.01 << false;
        QTest::newRow("a percent") << u"percent"_s << 1.0 << false;
    }
    void emptyWhenNotAboveZero() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(bool, empty);
        // The reason is filled in to show that it does not keep a discount of 0 from being empty.
        // The extra parentheses stop the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((ManualDiscount{.type = type, .value = value, .reason = u"Regular"_s}.isEmpty()), empty);
    }
};

QTEST_GUILESS_MAIN(TestPriceRules)
#include "tst_price_rules.moc"
