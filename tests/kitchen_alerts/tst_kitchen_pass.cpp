// The kitchen pass poller: how a plate reads and is described, the poll ("mine" only when asked),
// "warn_minutes", the chime once per new plate, collecting, and late answers that must not bring
// a collected plate back.

#include "features/kitchen_alerts/kitchen_pass.h"
#include "features/kitchen_alerts/pass_banner_controller.h"
#include "kitchen_alerts/alerts_till.h"
#include "support/await_task.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
// No table, variant or ready_at, so these plates differ only by id: readyPlate(2) is order "T-2",
// quantity 1. The polling tests tell plates apart by that id.
Json readyPlate(qint64 id, const char *name = "Burger") {
    return {{"id", id}, {"quantity", 1}, {"name", name}, {"order_no", "T-" + std::to_string(id)}};
}

// A list given as its entries: a braced Json of one entry reads as that entry on some compilers.
Json passAnswer(std::initializer_list<Json> plates, Json meta = Json::object()) {
    // Left out, meta is an empty object rather than absent, so the poll reads as usual and
    // warnMinutes stays at its fallback of 5.
    return {{"data", Json::array_t(plates)}, {"meta", meta}};
}

// Ids keep the order of the state's list, so comparing the result checks the order of the plates
// as well as which ones are there.
QList<qint64> plateIds(const PassState &state) {
    QList<qint64> ids;
    for (const Plate &plate : state.plates)
        ids.append(plate.id);
    return ids;
}

// A fixed "now" keeps the standing times exact: it is 2026-06-16 08:53:20 UTC, and the ready_at
// values in the rows below are chosen against it. Moving it changes the expected minutes.
const UtcTime passNow = UtcTime::fromMilliseconds(1'781'600'000'000);
} // namespace

// Each polling test builds its own AlertsTill, so chime counts and request logs start from
// nothing. A test scripts the service's answer first, then configures the notifier, whose awaited
// configure includes the first poll. Scripting the same route again replaces the answer for later
// requests, while a request already held by a gate keeps the one it was given.
class TestKitchenPass : public QObject {
    Q_OBJECT
private slots:
    void aPlateReads_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("dish");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("label");
        // Ready at 08:46:20 against a now of 08:53:20 gives 7 minutes. With both a table and an
        // order number present, the table is the one named.
        QTest::newRow("table and variant")
            << QByteArray(R"({"id": 1, "quantity": 2, "name": "Burger", "variant_name": "Large",
                "table_number": "4", "order_no": "A-1", "ready_at": "2026-06-16T08:46:20Z"})")
            << u"Table 4"_s << u"2 × Burger · Large"_s << 7 << u"2×"_s
            << u"Collected: 2 × Burger · Large for Table 4"_s;
        // An empty table number counts as none, so the order number stands in. The dish keeps the
        // fraction, 1.5, while the short count drops it and shows 1×.
        QTest::newRow("empty table")
            << QByteArray(R"({"quantity": 1.5, "name": "Kebab", "table_number": "", "order_no": "A-2"})")
            << u"A-2"_s << u"1.5 × Kebab"_s << 0 << u"1×"_s << u"Collected: 1.5 × Kebab for A-2"_s;
        // With neither table nor order number, where() is empty and the label falls back to "this
        // order". An empty variant adds no separator after the dish.
        QTest::newRow("nowhere") << QByteArray(R"({"quantity": 1, "name": "Tea", "variant_name": ""})")
                                 << QString() << u"1 × Tea"_s << 0 << u"1×"_s
                                 << u"Collected: 1 × Tea for this order"_s;
        // A ready time ahead of the till's clock reads as 0 minutes, never as a negative wait. The
        // missing quantity reads as 0.
        QTest::newRow("ready in the future")
            << QByteArray(R"({"name": "Tea", "ready_at": "2026-06-16T10:00:00Z"})") << QString()
            << u"0 × Tea"_s << 0 << u"0×"_s << u"Collected: 0 × Tea for this order"_s;
        // Just over 48 hours have passed, yet the answer is 1440: standing time is capped at one
        // day of minutes.
        QTest::newRow("two days standing")
            << QByteArray(R"({"name": "Tea", "ready_at": "2026-06-14T08:00:00Z"})") << QString()
            << u"0 × Tea"_s << 1440 << u"0×"_s << u"Collected: 0 × Tea for this order"_s;
        // Text that is no date does not make the plate unreadable; it only leaves it without a
        // standing time, so 0 minutes.
        QTest::newRow("ready at not a time")
            << QByteArray(R"({"name": "Tea", "ready_at": "soon"})") << QString() << u"0 × Tea"_s << 0
            << u"0×"_s << u"Collected: 0 × Tea for this order"_s;
    }
    void aPlateReads() {
        QFETCH(QByteArray, json);
        QFETCH(QString, where);
        QFETCH(QString, dish);
        QFETCH(int, minutes);
        QFETCH(QString, count);
        QFETCH(QString, label);
        const Plate plate = Plate::fromJson(jsonOf(json));
        QCOMPARE(plate.where(), where);
        QCOMPARE(plate.dish(), dish);
        QCOMPARE(plate.minutesStanding(passNow), minutes);
        // The 5 is the warning limit passed in by hand here, so the late check below expects 7 and
        // 1440 minutes to be late and 0 not.
        const PlateRow row = PlateRow::of(plate, passNow, 5);
        QCOMPARE(row.count, count);
        QCOMPARE(row.label, label);
        QCOMPARE(row.late, minutes >= 5);
        // Checked both ways: the line ends in minutes once at least one has passed, and shows no
        // "0m" for a plate just ready or without a usable time.
        QCOMPARE(row.line.endsWith(u"m"_s), minutes > 0);
    }

    // Numbers and text are not converted into each other: table 4 must come as "4", and quantity 2
    // must not come as "2". A missing field is different and falls back, as the rows above show.
    void aWrongTypeIsUnreadable() {
        QVERIFY_THROWS_EXCEPTION(UnreadableAnswer, Plate::fromJson(jsonOf(R"({"table_number": 4})")));
        QVERIFY_THROWS_EXCEPTION(UnreadableAnswer, Plate::fromJson(jsonOf(R"({"quantity": "2"})")));
    }

    // Only a limit above zero is taken from the service. Zero, negative, null and missing all give
    // 5, so a bad setting cannot mark every plate late at once.
    void aPlateIsLateFromWarnMinutes_data() {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<int>("warn");
        QTest::newRow("three") << QByteArray(R"({"warn_minutes": 3})") << 3;
        QTest::newRow("zero") << QByteArray(R"({"warn_minutes": 0})") << 5;
        QTest::newRow("negative") << QByteArray(R"({"warn_minutes": -1})") << 5;
        QTest::newRow("null") << QByteArray(R"({"warn_minutes": null})") << 5;
        QTest::newRow("missing") << QByteArray(R"({})") << 5;
    }
    void aPlateIsLateFromWarnMinutes() {
        QFETCH(QByteArray, meta);
        QFETCH(int, warn);
        AlertsTill till;
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, {{"data", Json::array()}, {"meta", jsonOf(meta)}});
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        QCOMPARE(pass.state().warnMinutes, warn);
        Plate plate;
        // Standing exactly 3 minutes puts the plate on the boundary: with a limit of 3 it is
        // already late, with the fallback of 5 it is not.
        plate.readyTime = passNow - 3min;
        QCOMPARE(PlateRow::of(plate, passNow, pass.state().warnMinutes).late, warn <= 3);
    }

    void mineOnlyWhenAsked_data() {
        QTest::addColumn<bool>("mine");
        QTest::newRow("the till's") << true;
        QTest::newRow("the branch's") << false;
    }
    void mineOnlyWhenAsked() {
        QFETCH(bool, mine);
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({}));
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3, mine));
        const auto polls = till.service().requestsTo("GET", u"kitchen/pass"_s);
        QCOMPARE(polls.size(), 1);
        QCOMPARE(polls[0].queryValue(u"branch_id"_s), u"3"_s);
        // For the whole branch the parameter must be absent altogether, not sent as 0 or empty.
        // The value is compared only when it was asked for.
        QCOMPARE(polls[0].query.hasQueryItem(u"mine"_s), mine);
        if (mine) QCOMPARE(polls[0].queryValue(u"mine"_s), u"1"_s);
        QVERIFY(pass.state().polling);
        QCOMPARE(pass.state().permission, AlertPermission::granted);
        QVERIFY(till.awake(u"pass"_s));
    }

    // Each new plate chimes once, a plate that stays never again; one that leaves and comes back
    // chimes anew. A failed or garbled poll leaves the plates as they were.
    void chimesOncePerPlate() {
        AlertsTill till;
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, passAnswer({readyPlate(1), readyPlate(2), readyPlate(3)}));
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        // The first poll counts as new too: three plates, three chimes, even though they arrive in
        // one answer.
        QCOMPARE(till.chimes(), 3);
        awaitTask(pass.refresh());
        QCOMPARE(till.chimes(), 3);
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(2), readyPlate(4)}));
        awaitTask(pass.refresh());
        QCOMPARE(plateIds(pass.state()), (QList<qint64>{2, 4}));
        // Plate 2 stayed and is silent, plate 4 is new, so 3 becomes 4. Plates 1 and 3 have left
        // and are forgotten.
        QCOMPARE(till.chimes(), 4);
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, passAnswer({readyPlate(1), readyPlate(2), readyPlate(4)}));
        awaitTask(pass.refresh());
        // Only plate 1 chimes, having been away for one poll, which takes the count from 4 to 5.
        QCOMPARE(till.chimes(), 5);

        till.service().on("GET", u"kitchen/pass"_s).reply(503);
        awaitTask(pass.refresh());
        // The status is 200 but data is text, so this covers an answer that arrives and cannot be
        // read, apart from the plain failure before it.
        till.service().on("GET", u"kitchen/pass"_s).replyRaw(200, R"({"data": "none"})", "application/json");
        awaitTask(pass.refresh());
        QCOMPARE(plateIds(pass.state()), (QList<qint64>{1, 2, 4}));

        // Stopping forgets them: the next start chimes each again. A playing chime is not cut.
        awaitTask(pass.configure(false, 3));
        QVERIFY(pass.state().plates.isEmpty());
        QVERIFY(!till.awake(u"pass"_s));
        QCOMPARE(till.sink->stops, 0);
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, passAnswer({readyPlate(1), readyPlate(2), readyPlate(4)}));
        awaitTask(pass.configure(true, 3));
        // Five chimes so far plus one for each of the three plates listed at the restart makes 8.
        QCOMPARE(till.chimes(), 8);
    }

    // Left to its timer, the pass is read every 10 s.
    void theTimerPolls() {
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({}));
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        // One request comes from configure and the second must come from the timer. The wait keeps
        // the event loop running, without which the timer could not fire.
        QTRY_COMPARE_WITH_TIMEOUT(till.service().requestsTo("GET", u"kitchen/pass"_s).size(), 2, 15'000);
        const auto polls = till.service().requestsTo("GET", u"kitchen/pass"_s);
        // The first request also sets up the connection, so the gap runs a little short of 10 s.
        const auto between = polls[1].receivedAt - polls[0].receivedAt;
        QVERIFY2(between >= 9'000ms && between <= 10'000ms + std::chrono::milliseconds(patient(1'500)),
                 qPrintable(QString::number(between.count())));
    }

    // Collecting takes the plate off at once and tells the service; refused, the pass is read
    // again and the plate, still listed, is back.
    void collecting() {
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(1), readyPlate(2)}));
        till.service().on("POST", u"kitchen/plates/1/collected"_s).reply(200);
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        // Switched before the collect, so the service's list agrees that plate 1 is gone by the
        // time it is accepted.
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(2)}));
        awaitTask(pass.collect(1));
        QCOMPARE(plateIds(pass.state()), QList<qint64>{2});
        const auto posts = till.service().requestsTo("POST", u"kitchen/plates/1/collected"_s);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts[0].body.isEmpty());

        till.service().on("POST", u"kitchen/plates/2/collected"_s).reply(500);
        // Counted just before the refused collect, so the check below sees exactly one extra read
        // however many polls came earlier.
        const int polls = int(till.service().requestsTo("GET", u"kitchen/pass"_s).size());
        awaitTask(pass.collect(2));
        QCOMPARE(till.service().requestsTo("GET", u"kitchen/pass"_s).size(), polls + 1);
        QCOMPARE(plateIds(pass.state()), QList<qint64>{2});
    }

    // A second tap while the first collect is on its way sends nothing more.
    void aSecondTapCollectsNothingMore() {
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(1)}));
        auto gate = std::make_shared<FakeGate>();
        till.service().on("POST", u"kitchen/plates/1/collected"_s).reply(200).waitFor(gate);
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        auto first = pass.collect(1);
        // Waits until the first request has reached the service and is held there; only then is
        // the second tap sure to fall while the first is under way.
        QTRY_COMPARE(till.service().requestsTo("POST", u"kitchen/plates/1/collected"_s).size(), 1);
        // The gate is still closed, so this await also shows that the second collect finishes
        // without waiting for the first one's answer.
        awaitTask(pass.collect(1));
        gate->open();
        awaitTask(std::move(first));
        QCOMPARE(till.service().requestsTo("POST", u"kitchen/plates/1/collected"_s).size(), 1);
    }

    // Polls that set out before the plate was taken, or before the service had taken it, still
    // list it: their answers are dropped, so the plate neither shows nor chimes again.
    void aLatePollDoesNotBringACollectedPlateBack() {
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(1)}));
        PassNotifier &pass = till.till.registry->read(passProvider);
        awaitTask(pass.configure(true, 3));
        QCOMPARE(till.chimes(), 1);

        auto before = std::make_shared<FakeGate>();
        // The gate belongs to this scripted answer, which also serves the later "during" poll, so
        // opening it once lets both lists go.
        till.service().on("GET", u"kitchen/pass"_s).reply(200, passAnswer({readyPlate(1)})).waitFor(before);
        auto early = pass.refresh();
        QTRY_COMPARE(till.service().requestsTo("GET", u"kitchen/pass"_s).size(), 2);

        auto posted = std::make_shared<FakeGate>();
        till.service().on("POST", u"kitchen/plates/1/collected"_s).reply(200).waitFor(posted);
        auto collecting = pass.collect(1);
        QTRY_COMPARE(till.service().requestsTo("POST", u"kitchen/plates/1/collected"_s).size(), 1);
        // This poll sets out after the plate was taken off locally but while the service still
        // holds the collect unanswered, so its list names plate 1 as well.
        auto during = pass.refresh();
        QTRY_COMPARE(till.service().requestsTo("GET", u"kitchen/pass"_s).size(), 3);
        before->open();
        awaitTask(std::move(early));
        QVERIFY(pass.state().plates.isEmpty());
        // Awaited before the collect is let go, so the second stale list arrives while the collect
        // is still unconfirmed.
        awaitTask(std::move(during));
        QVERIFY(pass.state().plates.isEmpty());
        posted->open();
        awaitTask(std::move(collecting));
        // The scripted list names plate 1 to the end, so the empty pass is the notifier's doing
        // and not the service's.
        QVERIFY(pass.state().plates.isEmpty());
        QCOMPARE(till.chimes(), 1);
    }
};

// Supplies main with an application object, whose event loop the timers and requests need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestKitchenPass)
#include "tst_kitchen_pass.moc"
