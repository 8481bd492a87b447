// The rider's records as read from the service's JSON: the tolerant fields (amounts, times, flags,
// reasons, points), the strict ones whose wrong type makes the answer unreadable, the item and
// component lines, the distance between two points, the state's copies, and the rider's clock.
// Then the rider device of this platform and over a native side.

#include "features/rider/rider_records.h"
#include "platform/rider_device.h"
#include "support/await_task.h"
#include "support/fake_rider_channel.h"
#include "support/json_of.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Feeds small JSON texts to the fromJson readers and compares the fields that come out, then
// drives a RiderDevice with no channel and over a FakeRiderChannel. A test with a _data partner
// runs once per named row and fetches the row's columns by name, so the names in the two must
// match. The tests share no state: they build their own records, clock, channel and device. The
// metatype declared here lets a LocationPermission sit in a QVariant, as a test column's value
// does.
Q_DECLARE_METATYPE(LocationPermission)

class TestRiderRecords : public QObject {
    Q_OBJECT
private slots:
    void collect_data() {
        QTest::addColumn<QString>("collect");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("how");
        QTest::newRow("a numeric text") << uR"({"amount": "350.50", "how": "cash"})"_s << 350.5 << u"cash"_s;
        // Two fallbacks in one row: the unreadable amount falls to 0 and the absent `how` falls to
        // cash.
        QTest::newRow("a text that is no number") << uR"({"amount": "a lot"})"_s << 0.0 << u"cash"_s;
        QTest::newRow("no collect object") << u"null"_s << 0.0 << u"cash"_s;
        QTest::newRow("paid online") << uR"({"amount": 0, "how": "paid_online"})"_s << 0.0
                                     << u"paid_online"_s;
    }
    void collect() {
        QFETCH(QString, collect);
        QFETCH(double, amount);
        QFETCH(QString, how);
        Json order = {{"id", 4}};
        // The row's text is parsed by itself and put under the key, so the null row tests an
        // explicit null, not a missing key.
        order["collect"] = jsonOf(collect.toUtf8());
        const RiderOrder read = RiderOrder::fromJson(order);
        // QCOMPARE allows doubles a tiny relative error, which shrinks to nothing against 0, so
        // the rows that expect 0.0 demand exactly 0.
        QCOMPARE(read.collectAmount, amount);
        QCOMPARE(read.collectHow, how);
    }

    // One order carries several odd fields at once, which also shows that a bad field is dropped
    // alone and its neighbours are still read.
    void tolerantFields() {
        const RiderOrder order = RiderOrder::fromJson(jsonOf(R"({
            "id": 9, "order_no": 1042, "dispatch_status": "out", "promised_at": "2024-03-07T18:30:00+05:00",
            "pin": {"saveable": "yes", "current": {"lat": 31.5, "lng": 74.3}},
            "drop": {"lat": "31.5", "lng": 74.3}, "items": [3, {"name": "Tea"}]})"));
        QCOMPARE(order.orderNo, u"1042"_s);
        // 18:30 at five hours ahead of UTC is 13:30 UTC.
        QCOMPARE(order.promisedAt, parseIsoToUtc(u"2024-03-07T13:30:00Z"));
        // "yes" is a text, not a JSON boolean, so it reads as false.
        QVERIFY(!order.pinSaveable);
        // A latitude sent as text costs the whole point, unlike an amount, which may come as text.
        QVERIFY(!order.drop);
        QCOMPARE(order.currentPin, (GeoPoint{31.5, 74.3}));
        // The bare 3 is skipped, leaving Tea.
        QCOMPARE(order.items.size(), std::size_t(1));
        QVERIFY(order.isOut());
        QVERIFY(!RiderOrder::fromJson(jsonOf(R"({"promised_at": ""})")).promisedAt);
    }

    void failureReasons() {
        const RiderProfile profile = RiderProfile::fromJson(jsonOf(
            R"({"failure_reasons": [{"id": "3", "name": "Gone"}, {"id": 3}, "x", {"id": 5, "name": "Shut"}]})"));
        // The entry whose id is the text "3" is dropped, so "Gone" never appears; the numeric 3
        // stays with an empty name, and "x" is skipped.
        QCOMPARE(profile.failureReasons, (std::vector<FailureReason>{{3, u""_s}, {5, u"Shut"_s}}));
        // The profile sent names no ping interval, batch or duty, so these are the defaults.
        QCOMPARE(profile.outSeconds, std::int64_t(15));
        QCOMPARE(profile.batch, std::int64_t(100));
        QVERIFY(!profile.onDuty);
    }

    void wrongTypesAreUnreadable_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("order");
        // Here a text id spoils the whole order, while in a failure reason it costs just that
        // entry.
        QTest::newRow("an id as text") << u"{}"_s << uR"({"id": "4"})"_s;
        QTest::newRow("a customer as a list") << u"{}"_s << uR"({"customer": []})"_s;
        QTest::newRow("a phone as a number") << u"{}"_s << uR"({"customer": {"phone": 300}})"_s;
        QTest::newRow("items as an object") << u"{}"_s << uR"({"items": {}})"_s;
        QTest::newRow("a batch as text") << uR"({"batch": "100"})"_s << u"{}"_s;
        QTest::newRow("a rider as text") << uR"({"rider": "Asif"})"_s << u"{}"_s;
    }
    // An error from either reader satisfies the check, so a new row must leave its other column
    // readable, as `{}` is, or it proves nothing about its own field.
    void wrongTypesAreUnreadable() {
        QFETCH(QString, profile);
        QFETCH(QString, order);
        QVERIFY_THROWS_EXCEPTION(RiderReadError, {
            (void)RiderProfile::fromJson(jsonOf(profile.toUtf8()));
            (void)RiderOrder::fromJson(jsonOf(order.toUtf8()));
        });
    }

    void itemLines() {
        const RiderItem item = RiderItem::fromJson(jsonOf(R"({"name": "Deal", "quantity": "1.5",
            "options": ["No onion", 2],
            "components": [{"quantity": 2, "name": "Fries", "variant_name": "Large"},
                           {"quantity": "1", "name": "Cola", "variant_name": "Regular"}, "skip"]})"));
        QCOMPARE(riderQuantityText(item.quantity), u"1.5"_s);
        QCOMPARE(item.options, (QStringList{u"No onion"_s, u"2"_s}));
        // The variant "Regular" is left out of the line while "Large" is added, and the entry that
        // is a plain text is skipped.
        QCOMPARE(item.components, (QStringList{u"2 × Fries — Large"_s, u"1 × Cola"_s}));
    }

    void distance() {
        const GeoPoint lahore{31.52, 74.35};
        QCOMPARE(lahore.metresTo(lahore), 0.0);
        // One degree along a meridian of a sphere with radius 6,371,000 m is 6,371,000 × π / 180 ≈
        // 111,194.9 m, hence the margin of one metre.
        QVERIFY(qAbs(GeoPoint{10, 20}.metresTo({11, 20}) - 111195) < 1);
        QVERIFY(!GeoPoint::fromJson(jsonOf(R"({"lat": 1})")));
    }

    void stateCopies() {
        RiderState state;
        state.error = u"Refused."_s;
        state.notice = u"You are on duty."_s;
        // A field that can be empty is given as a function: no function keeps the old value, a
        // function returning nullopt clears it.
        const RiderState cleared = state.copyWith({.error = [] { return std::optional<QString>(); }});
        QVERIFY(!cleared.error);
        QCOMPARE(cleared.notice, state.notice);
        // "None" for a plain field keeps it.
        QCOMPARE(state.copyWith({.permission = std::nullopt, .waitingSteps = 2}).waitingSteps,
                 std::int64_t(2));
    }

    void clock_data() {
        QTest::addColumn<QTime>("local");
        QTest::addColumn<QString>("text");
        // Hour 0 is written as 12 AM and hour 12 as 12 PM; 13:40 becomes 1:40 PM.
        QTest::newRow("after midnight") << QTime(0, 5) << u"12:05 AM"_s;
        QTest::newRow("afternoon") << QTime(13, 40) << u"1:40 PM"_s;
        QTest::newRow("noon") << QTime(12, 0) << u"12:00 PM"_s;
        QTest::newRow("before noon") << QTime(11, 59) << u"11:59 AM"_s;
    }
    void clock() {
        QFETCH(QTime, local);
        QFETCH(QString, text);
        // Built in local time and turned into an instant, so the expected text holds in whatever
        // time zone the test runs.
        const QDateTime at(QDate(2024, 3, 7), local, Qt::LocalTime);
        QCOMPARE(riderClock(UtcTime::fromMilliseconds(at.toMSecsSinceEpoch())), text);
    }

    // ---- the device ----

    void unsupportedDevice() {
        ManualClock clock;
        RiderDevice device(clock);
        QSignalSpy fixes(&device, &RiderDevice::fixed);
        QVERIFY(!device.supported());
        QCOMPARE(awaitTask(device.permission()), LocationPermission::denied);
        QCOMPARE(awaitTask(device.requestPermission()), LocationPermission::denied);
        QVERIFY(!awaitTask(device.navigate(u"12 Canal Road"_s, 31.5, 74.3)));
        QVERIFY(!awaitTask(device.dial(u"0300"_s)));
        // These three have no result to compare: they must finish without a native side and, as
        // the count below shows, without a fix.
        awaitTask(device.start(15, u"Gulberg"_s));
        awaitTask(device.stop());
        awaitTask(device.openSettings());
        QCOMPARE(fixes.count(), 0);
    }

    void nativeAnswers_data() {
        QTest::addColumn<QVariant>("word");
        QTest::addColumn<LocationPermission>("permission");
        QTest::newRow("granted") << QVariant(u"granted"_s) << LocationPermission::granted;
        QTest::newRow("coarse") << QVariant(u"coarse"_s) << LocationPermission::coarse;
        // The word is matched with its case, and one that is not recognised counts as denied.
        QTest::newRow("in capitals") << QVariant(u"GRANTED"_s) << LocationPermission::denied;
        QTest::newRow("no handler") << QVariant() << LocationPermission::denied;
    }
    void nativeAnswers() {
        QFETCH(QVariant, word);
        QFETCH(LocationPermission, permission);
        ManualClock clock;
        FakeRiderChannel channel;
        // The device is given the channel's address, so the channel is declared first and outlives
        // it.
        RiderDevice device(clock, &channel);
        channel.answers[u"permission"_s] = word;
        QCOMPARE(awaitTask(device.permission()), permission);
        awaitTask(device.start(15, std::nullopt));
        QCOMPARE(channel.calls.last().first, u"start"_s);
        QCOMPARE(channel.calls.last().second.value(u"seconds"_s).toInt(), 15);
        // value() gives an invalid QVariant for a missing key, so this holds whether the shop is
        // left out or sent as null.
        QVERIFY(channel.calls.last().second.value(u"shop"_s).isNull());
        QVERIFY(!awaitTask(device.dial(u"0300"_s))); // no answer reads as not opened
    }

    void fixEvents() {
        ManualClock clock;
        FakeRiderChannel channel;
        RiderDevice device(clock, &channel);
        QSignalSpy fixes(&device, &RiderDevice::fixed);
        channel.sendFix(31.52, 74.35);
        channel.send(QVariantMap{{u"lat"_s, u"31.52"_s}, {u"lng"_s, 74.35}});
        channel.send(u"not a map"_s);
        channel.sendFix(31.5, 74.3,
                        {{u"time"_s, 1'700'000'100'000LL}, {u"battery"_s, 55.8}, {u"accuracy"_s, 12}});
        // Four events went in; the one with a text latitude and the one that is no map are
        // dropped.
        QCOMPARE(fixes.count(), 2);
        const auto first = fixes.at(0).at(0).value<RiderFix>();
        // A fix without a time is stamped from the device's clock, which nothing moves here.
        QCOMPARE(first.time, clock.now());
        QVERIFY(!first.accuracy);
        const auto second = fixes.at(1).at(0).value<RiderFix>();
        QCOMPARE(second.time, UtcTime::fromMilliseconds(1'700'000'100'000));
        // 55.8 is cut to 55, not rounded to 56.
        QCOMPARE(second.battery, std::optional<std::int64_t>(55));
        QCOMPARE(second.accuracy, std::optional(12.0));
    }
};

QTEST_MAIN(TestRiderRecords)
#include "tst_rider_records.moc"
