/*
 * Checks the free functions that decide whether a product can be sold at a given moment and place,
 * and what the cashier reads when it cannot. Days and the time window are judged in UTC to the
 * minute, places by branch or city, and the closed reason puts both together with the place first.
 * The table rows build a small Product from only the fields under test, leaving the rest at their
 * defaults. Moments are fixed ISO texts, so no result depends on the day the tests run.
 */
#include "domain/pricing/availability.h"
#include "support/metatypes.h"
#include "support/outside_metatypes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// 2024-03-04 is a Monday.
UtcTime at(QStringView text) { return *parseIsoToUtc(text); }

// Wraps a text as the exact type of the optional columns. A row's values must match the column
// types, and a bare QString would not.
std::optional<QString> some(const QString &text) { return text; }
} // namespace

class TestAvailability : public QObject {
    Q_OBJECT
private slots:
    void openAt_data() {
        QTest::addColumn<std::vector<std::int64_t>>("days");
        QTest::addColumn<std::optional<QString>>("from");
        QTest::addColumn<std::optional<QString>>("until");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("open");
        // An empty list of days sets no limit, so the rows built by window depend on the time
        // alone.
        const std::vector<std::int64_t> everyDay;
        const auto window = [&](const char *name, QString from, QString until, QString moment, bool open) {
            QTest::newRow(name) << everyDay << some(from) << some(until) << moment << open;
        };
        window("11-15 at the start", u"11:00"_s, u"15:00"_s, u"2024-03-04T11:00:00Z"_s, true);
        // The end minute belongs to the window as a whole: 15:00:59 still reads as 15:00, and
        // closing comes at 15:01:00.
        window("11-15 at the end's last second", u"11:00"_s, u"15:00"_s, u"2024-03-04T15:00:59Z"_s, true);
        window("11-15 a minute early", u"11:00"_s, u"15:00"_s, u"2024-03-04T10:59:59Z"_s, false);
        window("11-15 a minute late", u"11:00"_s, u"15:00"_s, u"2024-03-04T15:01:00Z"_s, false);
        // The start is cut to 11:00, so 11:00:00 is open although the text says 11:00:30.
        window("seconds in the texts are not compared", u"11:00:30"_s, u"15:00:00"_s,
               u"2024-03-04T11:00:00Z"_s, true);
        // A start later than the end runs over midnight: open from 22:00 on or up to 02:00. 23:30
        // meets the first half, 01:00 the second, and noon neither.
        window("22-02 before midnight", u"22:00"_s, u"02:00"_s, u"2024-03-04T23:30:00Z"_s, true);
        window("22-02 after midnight", u"22:00"_s, u"02:00"_s, u"2024-03-04T01:00:00Z"_s, true);
        window("22-02 at noon", u"22:00"_s, u"02:00"_s, u"2024-03-04T12:00:00Z"_s, false);
        // Equal start and end mean that one minute, not the whole day: 12:00:45 is open and
        // 12:01:00 is closed.
        window("12-12 within the minute", u"12:00"_s, u"12:00"_s, u"2024-03-04T12:00:45Z"_s, true);
        window("12-12 the next minute", u"12:00"_s, u"12:00"_s, u"2024-03-04T12:01:00Z"_s, false);
        // 18:00 lies after the end of 12:00, so an open result shows that the end is ignored as
        // well when the start is empty.
        window("an empty start is no window", u""_s, u"12:00"_s, u"2024-03-04T18:00:00Z"_s, true);
        window("an empty end is no window", u"11:00"_s, u""_s, u"2024-03-04T08:00:00Z"_s, true);
        QTest::newRow("an end alone is no window")
            << everyDay << std::optional<QString>() << some(u"12:00"_s) << u"2024-03-04T18:00:00Z"_s << true;
        // Judged in UTC: 23:30 UTC on Sunday is Monday in a zone east of UTC, still Sunday here.
        QTest::newRow("weekend on Sunday in UTC")
            << std::vector<std::int64_t>{6, 7} << std::optional<QString>() << std::optional<QString>()
            << u"2024-03-03T23:30:00Z"_s << true;
        // Days count from Monday as 1 to Sunday as 7, so {6, 7} is the weekend and this first
        // minute of Monday falls outside it.
        QTest::newRow("weekend on Monday") << std::vector<std::int64_t>{6, 7} << std::optional<QString>()
                                           << std::optional<QString>() << u"2024-03-04T00:00:00Z"_s << false;
        // Noon is inside 11:00 to 15:00, so only the day can close it: the list holds Tuesday (2)
        // and the moment is a Monday (1).
        QTest::newRow("the day is checked before the window")
            << std::vector<std::int64_t>{2} << some(u"11:00"_s) << some(u"15:00"_s)
            << u"2024-03-04T12:00:00Z"_s << false;
    }
    void openAt() {
        QFETCH(std::vector<std::int64_t>, days);
        QFETCH(std::optional<QString>, from);
        QFETCH(std::optional<QString>, until);
        QFETCH(QString, moment);
        QFETCH(bool, open);
        const Product product{.availableDays = days, .availableFrom = from, .availableUntil = until};
        // The leading :: is needed: inside the class the plain name finds this slot, which takes
        // no arguments, and hides the function under test. The slots below do the same.
        QCOMPARE(::openAt(product, at(moment)), open);
    }

    void soldAt_data() {
        QTest::addColumn<std::vector<std::int64_t>>("branches");
        QTest::addColumn<QStringList>("cities");
        QTest::addColumn<std::optional<QString>>("city");
        QTest::addColumn<std::optional<std::int64_t>>("branch");
        QTest::addColumn<bool>("sold");
        using Ids = std::vector<std::int64_t>;
        // With neither branches nor cities listed there is no limit, and the product is sold at
        // any till.
        QTest::newRow("no places") << Ids{} << QStringList{} << std::optional<QString>()
                                   << std::optional<std::int64_t>(9) << true;
        QTest::newRow("the till's branch listed") << Ids{4, 9} << QStringList{} << std::optional<QString>()
                                                  << std::optional<std::int64_t>(9) << true;
        // Branch 9 is not in the list, so the city alone makes the match: one of the two is
        // enough. Outer spaces and letter case do not count.
        QTest::newRow("the city in other letter case, trailing space")
            << Ids{4} << QStringList{u"Lahore"_s} << some(u"lAHORE "_s) << std::optional<std::int64_t>(9)
            << true;
        QTest::newRow("another city") << Ids{4} << QStringList{u"Lahore"_s} << some(u"Karachi"_s)
                                      << std::optional<std::int64_t>(9) << false;
        QTest::newRow("a till without a city")
            << Ids{4} << QStringList{u"Lahore"_s} << std::optional<QString>()
            << std::optional<std::int64_t>(9) << false;
        // Both texts are blank and would be equal once trimmed, yet they must not match. The blank
        // entry still counts as a limit, so the product is not sold here.
        QTest::newRow("a blank city is none")
            << Ids{} << QStringList{u" "_s} << some(u"  "_s) << std::optional<std::int64_t>(9) << false;
        // Without a branch the places are not judged at all; branch 4 and Lahore are listed, and
        // the product is still sold.
        QTest::newRow("a menu without a branch")
            << Ids{4} << QStringList{u"Lahore"_s} << std::optional<QString>() << std::optional<std::int64_t>()
            << true;
    }
    void soldAt() {
        QFETCH(std::vector<std::int64_t>, branches);
        QFETCH(QStringList, cities);
        QFETCH(std::optional<QString>, city);
        QFETCH(std::optional<std::int64_t>, branch);
        QFETCH(bool, sold);
        // The iterator pair copies the QStringList into the container type that Product uses for
        // its cities.
        const Product product{.cities = {cities.begin(), cities.end()}, .branchIds = branches};
        QCOMPARE(::soldAt(product, city, branch), sold);
    }

    void closedReason_data() {
        QTest::addColumn<std::optional<QString>>("hoursLabel");
        QTest::addColumn<std::optional<QString>>("placesLabel");
        QTest::addColumn<std::optional<std::int64_t>>("branch");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<std::optional<QString>>("reason");
        const std::optional<QString> none;
        // 4 is the only branch of the product built in closedReason, so 9 stands for a till where
        // it is not sold.
        const std::optional<std::int64_t> here = 4;
        const std::optional<std::int64_t> elsewhere = 9;
        // Both moments are at noon and differ only in the day: Saturday is among the product's
        // days {6, 7}, Monday is not.
        const QString saturday = u"2024-03-09T12:00:00Z"_s;
        const QString monday = u"2024-03-04T12:00:00Z"_s;
        QTest::newRow("sold and open") << some(u"at weekends"_s) << none << here << saturday << none;
        QTest::newRow("closed with hours")
            << some(u"at weekends"_s) << none << here << monday << some(u"Sold at weekends"_s);
        QTest::newRow("closed without hours") << none << none << here << monday << some(u"Not sold now"_s);
        // Saturday keeps the hours open, so the reason can come only from the place.
        QTest::newRow("elsewhere with places")
            << none << some(u"in Lahore"_s) << elsewhere << saturday << some(u"Sold at in Lahore"_s);
        // The place decides before the hours.
        QTest::newRow("elsewhere and closed, no places label")
            << some(u"at weekends"_s) << none << elsewhere << monday << some(u"Not sold here"_s);
    }
    void closedReason() {
        QFETCH(std::optional<QString>, hoursLabel);
        QFETCH(std::optional<QString>, placesLabel);
        QFETCH(std::optional<std::int64_t>, branch);
        QFETCH(QString, moment);
        QFETCH(std::optional<QString>, reason);
        const Product product{
            .availableDays = {6, 7}, .hoursLabel = hoursLabel, .branchIds = {4}, .placesLabel = placesLabel};
        // No city is passed, so the place is decided by the branch alone.
        QCOMPARE(::closedReason(product, std::nullopt, branch, at(moment)), reason);
    }

    void timedAvailability() {
        // An end alone or an empty start does not count as timed, in line with the openAt rows
        // where neither makes a window. A start alone or a list of days does.
        QVERIFY(!hasTimedAvailability(Product{.availableUntil = u"12:00"_s}));
        QVERIFY(!hasTimedAvailability(Product{.availableFrom = u""_s}));
        QVERIFY(hasTimedAvailability(Product{.availableFrom = u"11:00"_s}));
        QVERIFY(hasTimedAvailability(Product{.availableDays = {1}}));
    }
};

// Nothing here needs a window, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestAvailability)
#include "tst_availability.moc"
