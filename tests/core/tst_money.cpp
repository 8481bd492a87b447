/*
 * Checks money arithmetic and its text forms: rounding to cents, adding, taking a percentage, and
 * printing a number with or without a currency symbol. Each table of rows feeds the test that
 * shares its name, numbers being compared with COMPARE_EXACT and texts with QCOMPARE. The rounding
 * rule comes first because the expected sums, percentages and formatted amounts rest on it as
 * well. The last test repeats a few text checks with German set as Qt's default locale, then sets
 * the locales again.
 */
#include "core/money.h"
#include "support/exact_double.h"

#include <QLocale>
#include <QTest>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before round() and runs that test once per row. Values are streamed in
    // the order the columns were added, and their types must match both addColumn and the QFETCH
    // lines.
    void round_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5 stays") << 2.5 << 2.5;
        QTest::newRow("-2.345 away from zero") << -2.345 << -2.35;
        QTest::newRow("0.125 half up") << 0.125 << 0.13;
        // The rows pin the order of work: multiply by 100, round half away from zero, divide by
        // 100. Here 1.005 * 100 comes out just under 100.5, so the result is 100 cents and not
        // 101.
        QTest::newRow("1.005 product below half") << 1.005 << 1.0;
        QTest::newRow("0.005 product exactly half") << 0.005 << 0.01;
        QTest::newRow("-0.005 half away from zero") << -0.005 << -0.01;
        QTest::newRow("-1.005 product below half") << -1.005 << -1.0;
        // The double nearest 0.015 lies slightly below it, yet its product with 100 is 1.5 and
        // gives 2 cents. Rounding the stored value by its exact decimal digits would give 0.01 and
        // break this row.
        QTest::newRow("0.015 product 1.5") << 0.015 << 0.02;
        QTest::newRow("0.145 product 14.499..") << 0.145 << 0.14;
        QTest::newRow("8.345 product 834.500..1") << 8.345 << 8.35;
        QTest::newRow("999.995") << 999.995 << 1000.0;
        QTest::newRow("1234567.891") << 1234567.891 << 1234567.89;
        QTest::newRow("zero") << 0.0 << 0.0;
        // The product -0.4 rounds to negative zero and the division keeps that sign, so round()
        // leaves the sign of zero alone. It is format() that has to drop it.
        QTest::newRow("-0.004 negative zero") << -0.004 << -0.0;
        QTest::newRow("-0.0 stays negative zero") << -0.0 << -0.0;
        QTest::newRow("0.004 zero") << 0.004 << 0.0;
        QTest::newRow("whole") << 42.0 << 42.0;
        QTest::newRow("negative whole") << -7.0 << -7.0;
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << 0.3;
        // 0.125 is held exactly even beside 1e12, so the product ends in exactly 12.5 and goes up
        // to 13 cents.
        QTest::newRow("large") << 1e12 + 0.125 << 1000000000000.13;
    }
    void round() {
        QFETCH(double, value);
        QFETCH(double, expected);
        COMPARE_EXACT(Money::round(value), expected);
    }

    // Whole amounts come back as the same number in a double, whatever integer type they arrive
    // in.
    void roundIntegers() {
        COMPARE_EXACT(Money::round(5), 5.0);
        COMPARE_EXACT(Money::round(-7), -7.0);
        COMPARE_EXACT(Money::round(0), 0.0);
        COMPARE_EXACT(Money::round(std::int64_t(123456789012)), 123456789012.0);
        COMPARE_EXACT(Money::round(250u), 250.0);
        // The largest unsigned value, 2^64 - 1, has no double of its own and becomes 2^64. Scaling
        // it by 100 as an integer would wrap around, so the conversion has to come before any such
        // step.
        COMPARE_EXACT(Money::round(std::uint64_t(std::numeric_limits<std::uint64_t>::max())),
                      static_cast<double>(std::numeric_limits<std::uint64_t>::max()));
        COMPARE_EXACT(Money::round(std::numeric_limits<std::int64_t>::min()),
                      static_cast<double>(std::numeric_limits<std::int64_t>::min()));
        // A float argument takes the floating-point path.
        COMPARE_EXACT(Money::round(2.5f), 2.5);
    }

    // An empty list adds up to zero, and lists, vectors and whole numbers are all accepted.
    void sum() {
        COMPARE_EXACT(Money::sum({}), 0.0);
        COMPARE_EXACT(Money::sum(std::vector<double>{}), 0.0);
        COMPARE_EXACT(Money::sum({0.1, 0.2}), 0.3);
        COMPARE_EXACT(Money::sum({0.1, 0.2, 0.3}), 0.6);
        COMPARE_EXACT(Money::sum({1.005}), 1.0);
        // The raw total 0.008 becomes 0.8 cents and then 1 cent. Rounding each 0.004 beforehand
        // would give 0.
        COMPARE_EXACT(Money::sum({0.004, 0.004}), 0.01); // rounded once, after adding
        COMPARE_EXACT(Money::sum({-0.004}), -0.0);
        COMPARE_EXACT(Money::sum(QList<double>{19.99, 5.01, -2.5}), 22.5);
        COMPARE_EXACT(Money::sum(std::vector<int>{1, 2, 3}), 6.0);
    }

    void percentOf_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("expected");
        QTest::newRow("200 at 12.5%") << 200.0 << 12.5 << 25.0;
        // 10% of 99.99 is 9.999, which rounds to 10.0, so the result is in whole cents and not the
        // raw product.
        QTest::newRow("99.99 at 10%") << 99.99 << 10.0 << 10.0;
        QTest::newRow("0%") << 123.45 << 0.0 << 0.0;
        QTest::newRow("100%") << 123.45 << 100.0 << 123.45;
        QTest::newRow("negative amount") << -50.0 << 10.0 << -5.0;
        // 3% of 0.1 is 0.003, less than half a cent, so nothing remains.
        QTest::newRow("tiny") << 0.1 << 3.0 << 0.0;
        QTest::newRow("17% of 1234.56") << 1234.56 << 17.0 << 209.88;
    }
    void percentOf() {
        QFETCH(double, amount);
        QFETCH(double, percent);
        QFETCH(double, expected);
        COMPARE_EXACT(Money::percentOf(amount, percent), expected);
    }

    // trim() does not round to cents: it writes the shortest digits that read back as the same
    // double, without an exponent, a trailing ".0" or a sign on zero.
    void trim_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5.0") << 5.0 << "5";
        QTest::newRow("-3.0") << -3.0 << "-3";
        QTest::newRow("10.0") << 10.0 << "10";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("12.75") << 12.75 << "12.75";
        QTest::newRow("7.25") << 7.25 << "7.25";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("-0.5") << -0.5 << "-0.5";
        // The noise of binary addition stays visible here, whereas round() and format() turn the
        // same sum into 0.3 and 0.30.
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("1/3") << (1.0 / 3) << "0.3333333333333333";
        QTest::newRow("123456789.125") << 123456789.125 << "123456789.125";
        QTest::newRow("1e20 without exponent") << 1e20 << "100000000000000000000";
        QTest::newRow("1e-7 without exponent") << 1e-7 << "0.0000001";
        QTest::newRow("2.5e-5") << 2.5e-5 << "0.000025";
        QTest::newRow("1234567.5") << 1234567.5 << "1234567.5";
    }
    void trim() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Money::trim(value), expected);
    }

    // The amount is rounded to cents first; then come the minus sign, the symbol, a space and
    // digits grouped in threes. With an empty symbol the space goes too.
    void format_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("symbol"); // a null QString stands for the default
        QTest::addColumn<QString>("expected");
        const QString dflt;
        const QString empty = QStringLiteral("");
        QTest::newRow("1234.5") << 1234.5 << dflt << "Rs 1,234.50";
        QTest::newRow("-1234.5") << -1234.5 << dflt << "-Rs 1,234.50";
        QTest::newRow("1234567.891") << 1234567.891 << dflt << "Rs 1,234,567.89";
        QTest::newRow("999.995") << 999.995 << dflt << "Rs 1,000.00";
        // The sign is decided after rounding: -0.004 becomes zero and prints without a minus,
        // while -0.005 further down becomes a cent and keeps it.
        QTest::newRow("-0.004") << -0.004 << dflt << "Rs 0.00";
        QTest::newRow("5, empty symbol") << 5.0 << empty << "5.00";
        QTest::newRow("0") << 0.0 << dflt << "Rs 0.00";
        QTest::newRow("negative zero") << -0.0 << dflt << "Rs 0.00";
        QTest::newRow("below a thousand") << 999.99 << dflt << "Rs 999.99";
        QTest::newRow("hundred") << 100.0 << dflt << "Rs 100.00";
        QTest::newRow("one thousand") << 1000.0 << dflt << "Rs 1,000.00";
        QTest::newRow("one million") << 1000000.0 << dflt << "Rs 1,000,000.00";
        QTest::newRow("ten million") << 10000000.0 << dflt << "Rs 10,000,000.00";
        QTest::newRow("-0.005 rounds to a cent") << -0.005 << dflt << "-Rs 0.01";
        QTest::newRow("1.005") << 1.005 << dflt << "Rs 1.00";
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << dflt << "Rs 0.30";
        QTest::newRow("negative, empty symbol") << -1234.5 << empty << "-1,234.50";
        QTest::newRow("other symbol") << 12.0 << QStringLiteral("$") << "$ 12.00";
        QTest::newRow("non-Latin symbol") << 1500.0 << QStringLiteral("\u20B9") << "\u20B9 1,500.00";
        QTest::newRow("large") << 123456789012.34 << dflt << "Rs 123,456,789,012.34";
        // This amount is beyond the range of a 64-bit integer, so neither the whole part nor the
        // cents can pass through one.
        QTest::newRow("1e20") << 1e20 << dflt << "Rs 100,000,000,000,000,000,000.00";
    }
    void format() {
        QFETCH(double, amount);
        QFETCH(QString, symbol);
        QFETCH(QString, expected);
        // The test is for null and not for empty, because an empty symbol is a case of its own and
        // must reach the two-argument call.
        QCOMPARE(symbol.isNull() ? Money::format(amount) : Money::format(amount, symbol), expected);
    }

    void formatIntegerAmount() { QCOMPARE(Money::format(5, u""), QStringLiteral("5.00")); }

    // Neither the C locale nor Qt's default locale changes the texts.
    void ignoresLocale() {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault for the restore below to work.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char *c = std::setlocale(LC_ALL, "de_DE.UTF-8");
        // setlocale returns null and changes nothing when the German locale is not installed; this
        // one is then tried instead.
        if (!c) c = std::setlocale(LC_ALL, "C.UTF-8");
        QCOMPARE(Money::format(1234567.891), QStringLiteral("Rs 1,234,567.89"));
        QCOMPARE(Money::trim(12.75), QStringLiteral("12.75"));
        QCOMPARE(Money::trim(1e20), QStringLiteral("100000000000000000000"));
        QLocale::setDefault(before);
        std::setlocale(LC_ALL, "C");
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
