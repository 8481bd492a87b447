/*
 * Checks when and where a campaign applies, and how its offer is labelled. Each test reads a
 * `Campaign` from a short piece of JSON and asks it one kind of question: the moment, the branch
 * and order type, the channel, the card, or the lines it covers. The moment is passed in as a UTC
 * time, so results don't depend on the machine's clock or zone. A limit left out of the JSON is
 * expected not to restrict the campaign, which is why many rows give just the field they test.
 */
#include "domain/campaign.h"
#include "domain/clock_time.h"
#include "domain/pricing/campaign_offer.h"
#include "support/json_of.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
Campaign campaignOf(const QByteArray &json) { return Campaign::fromJson(jsonOf(json.toStdString())); }

// Text with an offset is turned into UTC. Unreadable text ends the whole run, since a check such
// as QVERIFY returns without a value and can't be used in a function that returns one.
UtcTime at(const QString &iso) {
    const std::optional<UtcTime> time = parseIsoToUtc(iso);
    if (!time) qFatal("unreadable time in a test row");
    return *time;
}

// The end is earlier than the start, so this window passes over midnight.
const QByteArray overMidnight = R"({"starts_at_time": "22:00", "ends_at_time": "02:00"})";
// An end with seconds, to show that the bound is held to the second and not to the minute.
const QByteArray toHalfPast = R"({"starts_at_time": "12:00", "ends_at_time": "15:00:30"})";
const QByteArray oneDay = R"({"starts_on": "2024-05-01", "ends_on": "2024-05-01"})";
// Days count from Monday as 1, so these are Saturday and Sunday.
const QByteArray weekend = R"({"days_of_week": [6, 7]})";
// Together with the Monday campaign below, this shows which weekday the hours after midnight
// belong to.
const QByteArray sundayNights =
    R"({"days_of_week": [7], "starts_at_time": "22:00", "ends_at_time": "02:00"})";
const QByteArray mondayMornings =
    R"({"days_of_week": [1], "starts_at_time": "00:00", "ends_at_time": "02:00"})";
// Compared as plain text, "9:00" would sort after "17:00" and the window would seem to pass over
// midnight, so the hour has to be read as a number or padded first.
const QByteArray oneDigitHour = R"({"starts_at_time": "9:00", "ends_at_time": "17:00"})";
} // namespace

// Qt Test runs a slot ending in `_data` first, then the slot of the same name once for each row it
// added. The column names there must match those in QFETCH.
class TestCampaign : public QObject {
    Q_OBJECT
private slots:
    void runsAt_data() {
        QTest::addColumn<QByteArray>("campaign");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("runs");
        // 2024-05-04 is a Saturday.
        QTest::newRow("22-02 before its start") << overMidnight << u"2024-05-04T21:59:59Z"_s << false;
        // Both ends of a window belong to it: 22:00:00 and 02:00:00 run, while 21:59:59 and
        // 02:00:01 do not.
        QTest::newRow("22-02 at its start") << overMidnight << u"2024-05-04T22:00:00Z"_s << true;
        QTest::newRow("22-02 late evening") << overMidnight << u"2024-05-04T23:30:00Z"_s << true;
        QTest::newRow("22-02 at midnight") << overMidnight << u"2024-05-05T00:00:00Z"_s << true;
        QTest::newRow("22-02 a second before its end") << overMidnight << u"2024-05-05T01:59:59Z"_s << true;
        QTest::newRow("22-02 at its end") << overMidnight << u"2024-05-05T02:00:00Z"_s << true;
        QTest::newRow("22-02 a second after its end") << overMidnight << u"2024-05-05T02:00:01Z"_s << false;
        QTest::newRow("22-02 at noon") << overMidnight << u"2024-05-05T12:00:00Z"_s << false;
        QTest::newRow("12-15:00:30 before") << toHalfPast << u"2024-05-04T11:59:59Z"_s << false;
        QTest::newRow("12-15:00:30 at its start") << toHalfPast << u"2024-05-04T12:00:00Z"_s << true;
        QTest::newRow("12-15:00:30 at its end") << toHalfPast << u"2024-05-04T15:00:30Z"_s << true;
        QTest::newRow("12-15:00:30 after") << toHalfPast << u"2024-05-04T15:00:31Z"_s << false;
        // The last day counts in full, up to 23:59:59, so equal first and last days give one whole
        // day rather than nothing.
        QTest::newRow("one day, the day before") << oneDay << u"2024-04-30T23:59:59Z"_s << false;
        QTest::newRow("one day, its first second") << oneDay << u"2024-05-01T00:00:00Z"_s << true;
        QTest::newRow("one day, its last second") << oneDay << u"2024-05-01T23:59:59Z"_s << true;
        QTest::newRow("one day, the day after") << oneDay << u"2024-05-02T00:00:00Z"_s << false;
        QTest::newRow("weekend on Friday") << weekend << u"2024-05-03T12:00:00Z"_s << false;
        QTest::newRow("weekend on Saturday") << weekend << u"2024-05-04T00:00:00Z"_s << true;
        QTest::newRow("weekend on Sunday") << weekend << u"2024-05-05T23:59:59Z"_s << true;
        QTest::newRow("weekend on Monday") << weekend << u"2024-05-06T00:00:00Z"_s << false;
        // The weekday is that of the moment, so a night over midnight into Monday is Monday's.
        QTest::newRow("Sunday nights, Sunday late") << sundayNights << u"2024-05-05T23:59:59Z"_s << true;
        // 01:00 is inside the hours, but by then it is Monday, day 1, and the campaign lists only
        // day 7.
        QTest::newRow("Sunday nights, Monday 01:00") << sundayNights << u"2024-05-06T01:00:00Z"_s << false;
        QTest::newRow("Monday mornings, Sunday late") << mondayMornings << u"2024-05-05T23:59:59Z"_s << false;
        QTest::newRow("Monday mornings, Monday 01:00") << mondayMornings << u"2024-05-06T01:00:00Z"_s << true;
        // 00:30 on Thursday at +06:00 is 18:30 on Wednesday in UTC: day 3, and between 18:00 and
        // 19:00. Read in local time it would miss both the day and the hours.
        QTest::newRow("the weekday and hour are UTC's")
            << QByteArray(R"({"days_of_week": [3], "starts_at_time": "18:00", "ends_at_time": "19:00"})")
            << u"2024-05-02T00:30:00+06:00"_s << true;
        // 03:00 on 2 May at +05:00 is 22:00 on 1 May in UTC, which is still the campaign's one
        // day.
        QTest::newRow("the day is UTC's") << oneDay << u"2024-05-02T03:00:00+05:00"_s << true;
        QTest::newRow("a one-digit hour before it") << oneDigitHour << u"2024-05-04T08:59:59Z"_s << false;
        // Only the date part of a bound counts. 08:00 is before the 10:00 given, yet the first day
        // has already begun; in the next row 23:00 is past 10:00 on the last day and still runs.
        QTest::newRow("a first day with a time, early that day")
            << QByteArray(R"({"starts_on": "2024-05-01T10:00:00", "ends_on": "2024-05-02T10:00:00"})")
            << u"2024-05-01T08:00:00Z"_s << true;
        QTest::newRow("a last day with a time, late that day")
            << QByteArray(R"({"starts_on": "2024-05-01T10:00:00", "ends_on": "2024-05-02T10:00:00"})")
            << u"2024-05-02T23:00:00Z"_s << true;
        QTest::newRow("a one-digit hour at it") << oneDigitHour << u"2024-05-04T09:00:00Z"_s << true;
        QTest::newRow("a one-digit hour in the afternoon")
            << oneDigitHour << u"2024-05-04T16:00:00Z"_s << true;
        // The hours count only when both bounds can be read. Here 03:00 would be outside 09:00 to
        // 10:00, so the row fails if "9" is taken as nine o'clock.
        QTest::newRow("an unreadable bound runs all day")
            << QByteArray(R"({"starts_at_time": "9", "ends_at_time": "10:00"})") << u"2024-05-04T03:00:00Z"_s
            << true;
        // 23:00 is past the readable end of 10:00, so that end is not applied by itself.
        QTest::newRow("a blank bound runs all day")
            << QByteArray(R"({"starts_at_time": "", "ends_at_time": "10:00"})") << u"2024-05-04T23:00:00Z"_s
            << true;
        // The same for a start alone: 03:00 is before 09:00 and still runs.
        QTest::newRow("one bound runs all day")
            << QByteArray(R"({"starts_at_time": "09:00", "ends_at_time": null})") << u"2024-05-04T03:00:00Z"_s
            << true;
        // Equal bounds mean one second, neither an empty window nor a whole day. The fraction is
        // dropped before comparing, so 12:00:00.999 still counts as 12:00:00.
        QTest::newRow("a window of one second")
            << QByteArray(R"({"starts_at_time": "12:00:00", "ends_at_time": "12:00:00"})")
            << u"2024-05-04T12:00:00.999Z"_s << true;
        QTest::newRow("inactive") << QByteArray(R"({"is_active": false})") << u"2024-05-04T12:00:00Z"_s
                                  << false;
        QTest::newRow("no limits") << QByteArray("{}") << u"2024-05-04T12:00:00Z"_s << true;
        // A date that can't be read is ignored, unlike a branch id that can't be read, which
        // `whereItRuns` expects to match no branch.
        QTest::newRow("unreadable dates are no limit")
            << QByteArray(R"({"starts_on": "soon", "ends_on": ""})") << u"2024-05-04T12:00:00Z"_s << true;
    }
    void runsAt() {
        QFETCH(QByteArray, campaign);
        QFETCH(QString, now);
        QFETCH(bool, runs);
        QCOMPARE(campaignOf(campaign).runsAt(at(now)), runs);
    }

    // A time that can be read comes back as two-digit hours, minutes and seconds; other text gives
    // no value. Only the hour may have a single digit.
    void clockTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("time");
        QTest::newRow("hours and minutes") << u"09:30"_s << std::optional(u"09:30:00"_s);
        QTest::newRow("with seconds") << u"09:30:15"_s << std::optional(u"09:30:15"_s);
        QTest::newRow("a one-digit hour") << u"9:30"_s << std::optional(u"09:30:00"_s);
        QTest::newRow("a one-digit hour with seconds") << u"9:30:15"_s << std::optional(u"09:30:15"_s);
        // The fraction is cut off, not rounded.
        QTest::newRow("a fraction of a second") << u"09:30:15.250"_s << std::optional(u"09:30:15"_s);
        // 24:00 is kept as it stands and not turned into 00:00:00, so as an end it stays later
        // than the other times of the day.
        QTest::newRow("the end of the day") << u"24:00"_s << std::optional(u"24:00:00"_s);
        QTest::newRow("blank") << QString() << std::optional<QString>();
        QTest::newRow("an hour alone") << u"9"_s << std::optional<QString>();
        QTest::newRow("no colon") << u"0930"_s << std::optional<QString>();
        QTest::newRow("a one-digit minute") << u"09:3"_s << std::optional<QString>();
        QTest::newRow("a one-digit second") << u"09:30:1"_s << std::optional<QString>();
        QTest::newRow("a three-digit hour") << u"109:30"_s << std::optional<QString>();
        // The text is not trimmed, so a leading space makes it unreadable.
        QTest::newRow("space around") << u" 09:30"_s << std::optional<QString>();
        QTest::newRow("words") << u"noon"_s << std::optional<QString>();
    }
    void clockTimes() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, time);
        QCOMPARE(clockTime(text), time);
    }

    void whereItRuns() {
        const Campaign anywhere = campaignOf("{}");
        QVERIFY(anywhere.takesBranch(4));
        QVERIFY(anywhere.appliesToType(u"dine_in"_s));

        // The branch id is given as text and still has to match the number 4.
        const Campaign branchFour =
            campaignOf(R"({"branch_id": "4", "order_types": ["delivery", "takeaway"]})");
        QVERIFY(branchFour.takesBranch(4));
        QVERIFY(!branchFour.takesBranch(9));
        QVERIFY(branchFour.appliesToType(u"delivery"_s));
        QVERIFY(!branchFour.appliesToType(u"dine_in"_s));

        // A branch given that is no id is none of the branches, not all of them.
        for (const char *json :
             {R"({"branch_id": 4.5})", R"({"branch_id": 1e80})", R"({"branch_id": "x"})"}) {
            // 1e80 is far past 64 bits. The second check below asks for the largest 64-bit id,
            // which is where a conversion that clamped the number would end up.
            const Campaign nowhere = campaignOf(json);
            QVERIFY2(!nowhere.takesBranch(4), json);
            QVERIFY2(!nowhere.takesBranch(9223372036854775807), json);
        }
    }

    // An order without a channel is a counter order, so an empty `Channel()` stands for the
    // counter in these rows.
    void channels_data() {
        QTest::addColumn<QByteArray>("campaign");
        QTest::addColumn<std::optional<std::int64_t>>("channel");
        QTest::addColumn<bool>("takes");
        using Channel = std::optional<std::int64_t>;
        const QByteArray counter = R"({"channels": [{"kind": "counter"}]})";
        const QByteArray three = R"({"channels": [{"kind": "channel", "order_channel_id": 3}]})";
        QTest::newRow("no channels, counter") << QByteArray("{}") << Channel() << true;
        QTest::newRow("no channels, channel 3") << QByteArray("{}") << Channel(3) << true;
        QTest::newRow("counter only, counter") << counter << Channel() << true;
        QTest::newRow("counter only, channel 3") << counter << Channel(3) << false;
        QTest::newRow("channel 3 only, channel 3") << three << Channel(3) << true;
        QTest::newRow("channel 3 only, channel 4") << three << Channel(4) << false;
        QTest::newRow("channel 3 only, counter") << three << Channel() << false;
        // The missing id must not be matched with the counter's missing channel: comparing the two
        // empty values alone would wrongly accept the order.
        QTest::newRow("a channel entry without an id, counter")
            << QByteArray(R"({"channels": [{"kind": "channel", "order_channel_id": null}]})") << Channel()
            << false;
    }
    void channels() {
        QFETCH(QByteArray, campaign);
        QFETCH(std::optional<std::int64_t>, channel);
        QFETCH(bool, takes);
        QCOMPARE(campaignOf(campaign).takesChannel(channel), takes);
    }

    // A campaign with card BINs needs both a BIN from its list and a payment by card alone; one
    // without them takes any payment.
    void cardOffers_data() {
        QTest::addColumn<QByteArray>("campaign");
        QTest::addColumn<std::optional<QString>>("bin");
        QTest::addColumn<bool>("cardOnly");
        QTest::addColumn<bool>("takes");
        using Bin = std::optional<QString>;
        const QByteArray offer = R"({"card_bins": ["123456", "654321"]})";
        QTest::newRow("its BIN, card alone") << offer << Bin(u"123456"_s) << true << true;
        QTest::newRow("its other BIN, card alone") << offer << Bin(u"654321"_s) << true << true;
        QTest::newRow("its BIN, part cash") << offer << Bin(u"123456"_s) << false << false;
        QTest::newRow("no BIN entered") << offer << Bin() << true << false;
        QTest::newRow("another BIN") << offer << Bin(u"999999"_s) << true << false;
        // The five digits entered begin 123456 but are not equal to it; the whole BIN has to
        // match.
        QTest::newRow("its BIN as a prefix only") << offer << Bin(u"12345"_s) << true << false;
        QTest::newRow("no card offer, cash") << QByteArray("{}") << Bin() << false << true;
    }
    void cardOffers() {
        QFETCH(QByteArray, campaign);
        QFETCH(std::optional<QString>, bin);
        QFETCH(bool, cardOnly);
        QFETCH(bool, takes);
        QCOMPARE(campaignOf(campaign).takesCard(bin, cardOnly), takes);
    }

    // The result maps a line's index in `lines` to its amount. The amount is taken as given and
    // not multiplied by the quantity: the second line has quantity 2 and stays at 50.
    void qualifyingLines() {
        const std::vector<CampaignLine> lines{
            {.amount = 100, .quantity = 1, .productId = 5, .categoryId = 1},
            {.amount = 50, .quantity = 2, .productId = 6, .categoryId = 2},
            {.amount = 30, .quantity = 1, .productId = 7, .categoryId = std::nullopt},
            {.amount = 10, .quantity = 1, .productId = 8, .categoryId = 3},
        };
        using Covered = std::map<std::size_t, double>;
        const Campaign some = campaignOf(R"({"scope": "products", "product_ids": [5], "category_ids": [2]})");
        QCOMPARE(some.qualifyingLines(lines), (Covered{{0, 100.0}, {1, 50.0}}));
        // Without a scope every line is covered, the one without a category too.
        QCOMPARE(campaignOf("{}").qualifyingLines(lines),
                 (Covered{{0, 100.0}, {1, 50.0}, {2, 30.0}, {3, 10.0}}));
        // The products scope with nothing listed covers no lines, rather than falling back to all
        // of them.
        QCOMPARE(campaignOf(R"({"scope": "products"})").qualifyingLines(lines), Covered());
    }

    void labels_data() {
        QTest::addColumn<QByteArray>("campaign");
        QTest::addColumn<QString>("label");
        // No discount type is given here, and the value is then shown as a percentage.
        QTest::newRow("percent") << QByteArray(R"({"name": "Lunch", "discount_value": 15})")
                                 << u"Lunch · 15%"_s;
        // The value may come as text, and its fraction is kept without padding: 12.5, not 12.50.
        QTest::newRow("a part percent")
            << QByteArray(R"({"name": "Lunch", "discount_value": "12.5"})") << u"Lunch · 12.5%"_s;
        QTest::newRow("amount") << QByteArray(
                                       R"({"name": "Lunch", "discount_type": "flat", "discount_value": 250})")
                                << u"Lunch · Rs 250.00"_s;
        // The type "amount" is labelled as "flat" is, in rupees with two decimals and a comma for
        // thousands: 1250.5 becomes 1,250.50.
        QTest::newRow("a large amount")
            << QByteArray(R"({"name": "Lunch", "discount_type": "amount", "discount_value": 1250.5})")
            << u"Lunch · Rs 1,250.50"_s;
        // The 15 is still in the JSON, but a reward that is a free item shows the name alone.
        QTest::newRow("free item")
            << QByteArray(R"({"name": "Lunch", "reward_type": "free_item", "discount_value": 15})")
            << u"Lunch"_s;
        QTest::newRow("free delivery")
            << QByteArray(R"({"name": "Lunch", "reward_type": "free_delivery"})") << u"Lunch"_s;
    }
    void labels() {
        QFETCH(QByteArray, campaign);
        QFETCH(QString, label);
        QCOMPARE(CampaignOffer{.campaign = campaignOf(campaign)}.label(), label);
    }
};

// The test class is declared in a .cpp file, so its moc code has to be included after it for the
// slots to be found.
QTEST_GUILESS_MAIN(TestCampaign)
#include "tst_campaign.moc"
