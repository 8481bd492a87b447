// The call-centre poller: how an order reads, the poll while configured (its branch, its
// alert_seconds), the alarm's schedule, stopping, failures and late answers that must not bring
// an answered order back.

#include "features/kitchen_alerts/incoming_orders.h"
#include "features/kitchen_alerts/strict_fields.h"
#include "kitchen_alerts/alerts_till.h"
#include "support/await_task.h"
#include "support/json_of.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
Json incomingOrder(qint64 id, bool accepted = false) {
    Json order{{"id", id}, {"order_no", "CC-" + std::to_string(id)}, {"total", 1250.5}};
    if (accepted) order["accepted_at"] = "2026-12-16T10:00:00Z";
    return order;
}

// A list given as its entries: a braced Json of one entry reads as that entry on some compilers.
Json incomingAnswer(std::initializer_list<Json> orders, Json meta = Json::object()) {
    return {{"data", Json::array_t(orders)}, {"meta", meta}};
}

QList<qint64> orderIds(const IncomingState &state) {
    QList<qint64> ids;
    for (const IncomingOrder &order : state.orders)
        ids.append(order.id);
    return ids;
}
} // namespace

class TestIncomingOrders : public QObject {
    Q_OBJECT
private slots:
    void anOrderReads_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("detail");
        QTest::newRow("all of it")
            << QByteArray(R"({"id": 4.9, "order_no": "CC-4", "call_ref": "R1",
            "source_label": "Phone", "type_label": "Delivery", "area_name": "North",
            "delivery_promise_minutes": 45, "taken_by": "Amina", "amended_at": "x"})")
            << u"CC-4"_s << u"Phone · Delivery · North · 45 min · Amina · changed by the call centre"_s;
        QTest::newRow("call reference")
            << QByteArray(R"({"order_no": null, "call_ref": "R1", "type_label": "Pickup"})") << u"R1"_s
            << u"Pickup"_s;
        QTest::newRow("no reference") << QByteArray(R"({"source_label": ""})") << QString() << QString();
        QTest::newRow("not a date") << QByteArray(
                                           R"({"scheduled_for": "soon", "delivery_promise_minutes": 30})")
                                    << QString() << u"30 min"_s;
        QTest::newRow("empty parts left out")
            << QByteArray(R"({"source_label": "Web", "type_label": "", "area_name": "", "taken_by": null})")
            << QString() << u"Web"_s;
    }
    void anOrderReads() {
        QFETCH(QByteArray, json);
        QFETCH(QString, reference);
        QFETCH(QString, detail);
        const IncomingOrder order = IncomingOrder::fromJson(jsonOf(json));
        QCOMPARE(order.reference, reference);
        QCOMPARE(order.detail(), detail);
        QVERIFY(order.waiting());
    }

    // Scheduled orders say when, on a 12-hour clock, in the till's own time.
    void aScheduledOrderSaysWhen_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("when");
        QTest::newRow("evening") << 19 << 5 << u"for 7:05 PM"_s;
        QTest::newRow("midnight") << 0 << 30 << u"for 12:30 AM"_s;
        QTest::newRow("noon") << 12 << 0 << u"for 12:00 PM"_s;
        QTest::newRow("morning") << 9 << 45 << u"for 9:45 AM"_s;
    }
    void aScheduledOrderSaysWhen() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, when);
        const QDateTime local(QDate(2026, 12, 16), QTime(hour, minute));
        const Json order{{"scheduled_for", local.toUTC().toString(Qt::ISODate).toStdString()},
                         {"delivery_promise_minutes", 45},
                         {"source_label", "Phone"}};
        QCOMPARE(IncomingOrder::fromJson(order).detail(), u"Phone · "_s + when);
    }

    // The total is read as every amount from the service: one beyond the till's largest reads as 0.
    void theTotalIsAnAmount_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("total");
        QTest::newRow("an amount") << QByteArray(R"({"total": 1250.5})") << 1250.5;
        QTest::newRow("1.1e16") << QByteArray(R"({"total": 1.1e16})") << 0.0;
        QTest::newRow("2e25") << QByteArray(R"({"total": 2e25})") << 0.0;
        QTest::newRow("-1e13") << QByteArray(R"({"total": -1e13})") << 0.0;
        QTest::newRow("missing") << QByteArray("{}") << 0.0;
    }
    void theTotalIsAnAmount() {
        QFETCH(QByteArray, json);
        QFETCH(double, total);
        QCOMPARE(IncomingOrder::fromJson(jsonOf(json)).total, total);
    }

    void aWrongTypeIsUnreadable_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("reference as a number") << QByteArray(R"({"order_no": 12})");
        QTest::newRow("total as text") << QByteArray(R"({"total": "12.00"})");
        QTest::newRow("customer as text") << QByteArray(R"({"customer": "Ali"})");
        QTest::newRow("accepted as true") << QByteArray(R"({"accepted_at": true})");
    }
    void aWrongTypeIsUnreadable() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(UnreadableAnswer, IncomingOrder::fromJson(jsonOf(json)));
    }

    // Polling runs for the branch while configured, holds the display awake, and each answer that
    // does not read leaves the list as it was.
    void pollsItsBranch() {
        AlertsTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(1)}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        QVERIFY(incoming.state().polling);
        QCOMPARE(incoming.state().permission, AlertPermission::granted);
        QVERIFY(till.awake(u"incoming"_s));
        auto polls = till.service().requestsTo("GET", u"orders/incoming"_s);
        QCOMPARE(polls.size(), 1);
        QCOMPARE(polls[0].queryValue(u"branch_id"_s), u"7"_s);
        QCOMPARE(orderIds(incoming.state()), QList<qint64>{1});

        // The same again changes nothing; another branch is polled on the next tick, timers kept.
        awaitTask(incoming.configure(true, 7));
        awaitTask(incoming.configure(true, 8));
        QCOMPARE(till.service().requestsTo("GET", u"orders/incoming"_s).size(), 1);
        awaitTask(incoming.refresh());
        QCOMPARE(till.service().requestsTo("GET", u"orders/incoming"_s).last().queryValue(u"branch_id"_s),
                 u"8"_s);

        for (const QByteArray &garbled :
             {QByteArray(R"({"data": {"id": 1}})"), QByteArray(R"({"data": [], "meta": []})"),
              QByteArray(R"({"data": [{"id": "2"}]})")}) {
            till.service().on("GET", u"orders/incoming"_s).replyRaw(200, garbled, "application/json");
            awaitTask(incoming.refresh());
            QCOMPARE(orderIds(incoming.state()), QList<qint64>{1});
        }
        till.service().on("GET", u"orders/incoming"_s).reply(500);
        awaitTask(incoming.refresh());
        QCOMPARE(orderIds(incoming.state()), QList<qint64>{1});
        QVERIFY(incoming.state().polling);

        // No branch stops it: the list goes, the alarm stops, the display may sleep.
        const int stops = till.sink->stops;
        awaitTask(incoming.configure(true, std::nullopt));
        QVERIFY(!incoming.state().polling);
        QVERIFY(incoming.state().orders.isEmpty());
        QCOMPARE(till.sink->stops, stops + 1);
        QVERIFY(!till.awake(u"incoming"_s));
    }

    void alertSecondsTakesOnlyOneOrMore_data() {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<int>("seconds");
        QTest::newRow("five") << QByteArray(R"({"alert_seconds": 5})") << 5;
        QTest::newRow("fraction") << QByteArray(R"({"alert_seconds": 7.9})") << 7;
        QTest::newRow("zero") << QByteArray(R"({"alert_seconds": 0})") << 20;
        QTest::newRow("negative") << QByteArray(R"({"alert_seconds": -3})") << 20;
        QTest::newRow("null") << QByteArray(R"({"alert_seconds": null})") << 20;
        QTest::newRow("missing") << QByteArray(R"({})") << 20;
        QTest::newRow("no meta") << QByteArray("null") << 20;
    }
    void alertSecondsTakesOnlyOneOrMore() {
        QFETCH(QByteArray, meta);
        QFETCH(int, seconds);
        AlertsTill till;
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, {{"data", Json::array()}, {"meta", jsonOf(meta)}});
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        QCOMPARE(incoming.state().alertSeconds, seconds);
    }

    // A waiting order rings at the first tick and again at the first tick "alert_seconds" after;
    // two due in one tick both start the alarm; accepted orders are listed and never ring.
    void theAlarmsSchedule() {
        AlertsTill till;
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, incomingAnswer({incomingOrder(1), incomingOrder(2), incomingOrder(3, true)},
                                       {{"alert_seconds", 5}}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        QCOMPARE(incoming.state().orders.size(), 3);
        QCOMPARE(incoming.state().waiting().size(), 2);
        incoming.ring();
        QCOMPARE(till.alarms(), 2);
        till.advance(4s);
        incoming.ring();
        QCOMPARE(till.alarms(), 2);
        till.advance(1s);
        incoming.ring();
        QCOMPARE(till.alarms(), 4);

        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(3, true)}));
        awaitTask(incoming.refresh());
        till.advance(60s);
        incoming.ring();
        QCOMPARE(till.alarms(), 4);
    }

    // The repeat is timed on the monotonic clock: the device's clock set back or forward neither
    // silences a waiting order nor rings it early.
    void aClockSetBackDoesNotSilenceAnOrder_data() {
        QTest::addColumn<int>("clockMovedBy");
        QTest::newRow("set back an hour") << -3600;
        QTest::newRow("set forward an hour") << 3600;
    }
    void aClockSetBackDoesNotSilenceAnOrder() {
        QFETCH(int, clockMovedBy);
        AlertsTill till;
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, incomingAnswer({incomingOrder(1)}, {{"alert_seconds", 5}}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        incoming.ring();
        QCOMPARE(till.alarms(), 1);
        till.till.clock->advance(std::chrono::seconds(clockMovedBy));
        till.monotonic->at += 4s;
        incoming.ring();
        QCOMPARE(till.alarms(), 1);
        till.monotonic->at += 1s;
        incoming.ring();
        QCOMPARE(till.alarms(), 2);
    }

    // Stopping forgets what rang: polling again rings every waiting order at once.
    void aRestartRingsAgain() {
        AlertsTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(1)}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        incoming.ring();
        awaitTask(incoming.configure(false, 7));
        incoming.ring();
        QCOMPARE(till.alarms(), 1);
        awaitTask(incoming.configure(true, 7));
        incoming.ring();
        QCOMPARE(till.alarms(), 2);
    }

    // A poll that set out before the order was answered, and comes back after, still lists it
    // as waiting: its answer is dropped, so the order does not come back and ring.
    void aLatePollDoesNotBringAnAnsweredOrderBack() {
        AlertsTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(1)}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        incoming.ring();
        QCOMPARE(till.alarms(), 1);

        auto gate = std::make_shared<FakeGate>();
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, incomingAnswer({incomingOrder(1)}))
            .waitFor(gate);
        auto late = incoming.refresh();
        QTRY_COMPARE(till.service().requestsTo("GET", u"orders/incoming"_s).size(), 2);

        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({}));
        awaitTask(incoming.answered(1));
        QVERIFY(incoming.state().orders.isEmpty());
        gate->open();
        awaitTask(std::move(late));
        QVERIFY(incoming.state().orders.isEmpty());
        till.advance(60s);
        incoming.ring();
        QCOMPARE(till.alarms(), 1);
    }

    // Left to their timers: the orders are asked for every 10 s, and the alarm rings on its own
    // within a second of the poll that brought a waiting order.
    void theTimersPollAndRing() {
        AlertsTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(1)}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        QTRY_COMPARE_WITH_TIMEOUT(till.alarms(), 1, 2'000);
        QTRY_COMPARE_WITH_TIMEOUT(till.service().requestsTo("GET", u"orders/incoming"_s).size(), 2, 15'000);
        const auto polls = till.service().requestsTo("GET", u"orders/incoming"_s);
        // The first request also sets up the connection, so the gap runs a little short of 10 s.
        const auto between = polls[1].receivedAt - polls[0].receivedAt;
        QVERIFY2(between >= 9'000ms && between <= 10'000ms + std::chrono::milliseconds(patient(1'500)),
                 qPrintable(QString::number(between.count())));
    }

    // Of two polls in flight, the one started later wins even when it comes back first.
    void theLaterPollWins() {
        AlertsTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({}));
        IncomingNotifier &incoming = till.till.registry->read(incomingOrdersProvider);
        awaitTask(incoming.configure(true, 7));
        auto gate = std::make_shared<FakeGate>();
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, incomingAnswer({incomingOrder(1)}))
            .waitFor(gate);
        auto first = incoming.refresh();
        QTRY_COMPARE(till.service().requestsTo("GET", u"orders/incoming"_s).size(), 2);
        till.service().on("GET", u"orders/incoming"_s).reply(200, incomingAnswer({incomingOrder(2)}));
        awaitTask(incoming.refresh());
        gate->open();
        awaitTask(std::move(first));
        QCOMPARE(orderIds(incoming.state()), QList<qint64>{2});
    }
};

QTEST_MAIN(TestIncomingOrders)
#include "tst_incoming_orders.moc"
