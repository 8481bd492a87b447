// The board's records as the service's rows give them, the lanes, the request paths the till will
// build, and the projection of this till's own deliveries and queued steps over the rows.

#include "features/dispatch/dispatch_records.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/wide_ids.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Builds one row as the service would send it. The order number follows from the id, so id 7 gives
// "D-7". The status is always written, so an empty string gives a key that is present but blank,
// which is a different input from a missing key.
Json boardRow(std::int64_t id, const char *status) {
    return {{"id", id}, {"order_no", "D-" + std::to_string(id)}, {"dispatch_status", status}, {"total", 500}};
}

// Builds an order this till remembers. A status of nullopt leaves dispatch_status out of the
// payload altogether. The type goes into both orderType and the payload, so a dine_in hold says
// the same in both places, whichever one the projection reads.
ServerHold rememberedDelivery(std::int64_t id, std::optional<const char *> status,
                              const char *type = "delivery") {
    Json payload{{"id", id}, {"order_no", "R-" + std::to_string(id)}, {"type", type}};
    if (status) payload["dispatch_status"] = *status;
    return ServerHold{.orderId = id,
                      .branchId = 3,
                      .orderType = QString::fromLatin1(type),
                      .payload = QString::fromStdString(payload.dump())};
}

// Builds a delivery parked on this till. Here status is the hold's own "status" key, such as
// confirmed or held, and no dispatch_status is written. The customer, quotedTotals and localRef
// are what aParkedDeliveryIsACardOfThisTill expects to find again on the card.
LocalHold parkedDelivery(const QString &uuid, const char *status = "confirmed", const char *type = "delivery",
                         bool closed = false) {
    const Json payload{
        {"type", type}, {"status", status}, {"customer", {{"name", "Sana"}, {"address", "12 Canal Road"}}}};
    LocalHold hold{.clientUuid = uuid,
                   .branchId = 3,
                   .orderType = QString::fromLatin1(type),
                   .payload = QString::fromStdString(payload.dump()),
                   .quotedTotals = QStringLiteral(R"({"items_total": 1250})"),
                   .localRef = u"FT-"_s + uuid};
    // The closed case needs only a closedAt that holds a value, so the time itself carries no
    // meaning.
    if (closed) hold.closedAt = UtcTime::fromMilliseconds(1);
    return hold;
}

// Builds a queued step. The order id and the hold's uuid are separate optionals, because a step
// may name a placed order (1), a parked delivery alone (no id, "a") or both (70 and "a"). The id
// numbers the step itself, not the order.
DispatchEvent queuedStep(std::int64_t id, const char *action, std::optional<std::int64_t> orderId,
                         std::optional<QString> holdUuid = {}) {
    DispatchEvent event;
    event.id = id;
    event.branchId = 3;
    event.action = QString::fromLatin1(action);
    event.orderId = orderId;
    event.holdUuid = std::move(holdUuid);
    return event;
}

// Flattens the cards into strings such as "o1:pending" for a service order and "ha:pending" for
// the parked delivery "a". Board order is kept, so one list comparison checks which cards exist,
// where they stand and what status they show.
QStringList keysOf(const std::vector<DeliveryOrder> &cards) {
    QStringList keys;
    for (const DeliveryOrder &card : cards)
        keys.append(card.key() + u':' + card.status);
    return keys;
}

} // namespace

// The test columns carry these types through QMetaType. The macro has to stand at global scope,
// after the unnamed namespace has closed.
Q_DECLARE_METATYPE(std::vector<Json>)
Q_DECLARE_METATYPE(DispatchLocalWork)

class TestDispatchRecords : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a _data slot first, then runs the slot of the same name once for each row.
    // Column names and types here must match the QFETCH lines there, or the test fails at run
    // time.
    void aRowReadsLeniently_data() {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<std::int64_t>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("late");
        QTest::addColumn<bool>("isLate");
        // Minutes late are cut to a whole number, not rounded: 12.9 gives 12.
        QTest::newRow("whole") << jsonOf(R"({"id": 7, "order_no": "D-7", "dispatch_status": "out",
                                              "minutes_late": 12.9, "is_late": true})")
                               << u"D-7"_s << std::int64_t(7) << u"out"_s << 12 << true;
        // A fraction is no id: taken as 8 it would name another order.
        QTest::newRow("the call reference stands in")
            << jsonOf(R"({"id": 8.7, "call_ref": 4412})") << u"4412"_s << std::int64_t(0) << QString() << -1
            << false;
        // With neither order_no nor call_ref a dash stands in for the number. The text "yes" does
        // not count as late, and a negative minutes_late is kept as it came.
        QTest::newRow("neither number") << jsonOf(R"({"is_late": "yes", "minutes_late": -7})") << u"—"_s
                                        << std::int64_t(0) << QString() << -7 << false;
    }
    void aRowReadsLeniently() {
        QFETCH(Json, row);
        QFETCH(QString, orderNo);
        QFETCH(std::int64_t, id);
        QFETCH(QString, status);
        QFETCH(int, late);
        QFETCH(bool, isLate);
        const DeliveryOrder order = DeliveryOrder::fromJson(row);
        QCOMPARE(order.orderNo, orderNo);
        QCOMPARE(order.id, id);
        QCOMPARE(order.status, status);
        // An empty lateMinutes is compared as -1. The row with a real negative uses -7, so it
        // can't be mistaken for a missing value.
        QCOMPARE(order.lateMinutes.value_or(-1), late);
        QCOMPARE(order.isLate, isLate);
    }

    // An order's, a run's and a rider's id past what a double holds is read whole, not taken as
    // missing or as the id beside it.
    void wideIdsAreReadWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
        // This lies past 2^53 (9007199254740992), yet a double happens to hold it exactly. It
        // therefore catches a reader that drops large ids, while one that merely rounds them would
        // still pass this row.
        QTest::newRow("1e16") << qint64(10000000000000000);
    }
    void wideIdsAreReadWhole() {
        QFETCH(qint64, id);
        // The inner braces are one name and value pair, so nlohmann builds an object with the
        // single key "id".
        QCOMPARE(DeliveryOrder::fromJson(Json{{"id", id}}).id, id);
        // The card's key is spelled from the id's full digits, so an id that lost its last digits
        // would also give the key of another card.
        QCOMPARE(DeliveryOrder::fromJson(Json{{"id", id}}).key(), u"o"_s + QString::number(id));
        QCOMPARE(RiderRun::fromJson(Json{{"rider_id", id}}).riderId, id);
        QCOMPARE(Rider::fromJson(Json{{"id", id}, {"name", "Omar"}}).id, id);
    }

    void aRidersRunReadsItsFigures() {
        const RiderRun run = RiderRun::fromJson(jsonOf(
            R"({"rider_id": 4, "name": "Bilal Khan", "delivered": 3, "unpaid": 1, "cash": 2400.5,
                "declared": null, "variance": -100, "settled": 1})"));
        QCOMPARE(run.riderId, 4);
        QCOMPARE(run.name, u"Bilal Khan"_s);
        QCOMPARE(run.delivered, 3);
        // The row has no "failed" key, and a missing count reads as 0.
        QCOMPARE(run.failed, 0);
        QCOMPARE(run.unpaid, 1);
        QCOMPARE(run.cash, 2400.5);
        // A null declared stays empty instead of becoming 0, which keeps "nothing declared yet"
        // apart from a declared sum of zero.
        QVERIFY(!run.declared);
        QCOMPARE(run.variance, std::optional<double>(-100));
        // Only true itself settles.
        QVERIFY(!run.settled);
    }

    // Every amount of a run and a card goes through the till's one reader: a figure beyond the till's
    // largest amount is none, and a figure sent as text is read.
    void amountsAreReadAsAmounts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("card");
        QTest::addColumn<std::optional<double>>("declared");
        QTest::addColumn<std::optional<double>>("variance");
        QTest::newRow("amounts")
            << QByteArray(R"({"cash": 2400.5, "card": 300, "declared": 2400, "variance": -0.5})") << 2400.5
            << 300.0 << std::optional(2400.0) << std::optional(-0.5);
        QTest::newRow("amounts as text")
            << QByteArray(R"({"cash": "2400.5", "card": "300", "declared": "2400", "variance": "-0.5"})")
            << 2400.5 << 300.0 << std::optional(2400.0) << std::optional(-0.5);
        // The smallest figure here, 1e13, is already refused, and -2e25 shows that the limit holds
        // below zero too. A refused cash or card reads as 0, while declared and variance become
        // empty optionals.
        QTest::newRow("beyond any amount")
            << QByteArray(R"({"cash": 1e13, "card": 2e25, "declared": 1.1e16, "variance": -2e25})") << 0.0
            << 0.0 << std::optional<double>() << std::optional<double>();
    }
    void amountsAreReadAsAmounts() {
        QFETCH(QByteArray, json);
        QFETCH(double, cash);
        QFETCH(double, card);
        QFETCH(std::optional<double>, declared);
        QFETCH(std::optional<double>, variance);
        const RiderRun run = RiderRun::fromJson(jsonOf(json));
        QCOMPARE(run.cash, cash);
        QCOMPARE(run.card, card);
        QCOMPARE(run.declared, declared);
        QCOMPARE(run.variance, variance);
        // A delivery's total is the same kind of figure as the run's cash.
        Json row = jsonOf(json);
        // Copying the JSON value keeps its kind, so text stays text: "2400.5" must read as 2400.5
        // in total as well, and 1e13 as 0.
        row["total"] = row["cash"];
        QCOMPARE(DeliveryOrder::fromJson(row).total, cash);
    }

    // Only an integer id and one of the five steps make a path.
    void thePathIsBuiltOnlyFromAnIdAndAStep_data() {
        QTest::addColumn<std::int64_t>("id");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::newRow("assign") << std::int64_t(55) << u"assign"_s << u"orders/55/dispatch/assign"_s;
        QTest::newRow("failed") << std::int64_t(55) << u"failed"_s << u"orders/55/dispatch/failed"_s;
        QTest::newRow("another verb") << std::int64_t(55) << u"void"_s << QString();
        // The action has to match a step as a whole. This one begins with the valid step "out" and
        // is still refused.
        QTest::newRow("a path in the action") << std::int64_t(55) << u"out/../../void"_s << QString();
        QTest::newRow("no order") << std::int64_t(0) << u"out"_s << QString();
    }
    void thePathIsBuiltOnlyFromAnIdAndAStep() {
        QFETCH(std::int64_t, id);
        QFETCH(QString, action);
        QFETCH(QString, path);
        // A refused path is an empty optional, which value_or turns into the empty string those
        // rows expect.
        QCOMPARE(dispatchPath(id, action).value_or(QString()), path);
    }

    void theLanesTakeTheirStatusesAndNothingElse() {
        // The rows pass through projectBoard first, with no local work. Five of the seven land in
        // a lane, 1 + 1 + 1 + 2, while the blank status and "cooking" add to none of the four
        // counts.
        const auto lanes = dispatchLanes(projectBoard(
            {boardRow(1, "pending"), boardRow(2, "assigned"), boardRow(3, "out"), boardRow(4, "delivered"),
             boardRow(5, "failed"), boardRow(6, ""), boardRow(7, "cooking")},
            {}));
        QCOMPARE(lanes[0].title, u"Waiting"_s);
        QCOMPARE(lanes[0].cards.size(), std::size_t(1));
        QCOMPARE(lanes[1].cards.size(), std::size_t(1));
        QCOMPARE(lanes[2].cards.size(), std::size_t(1));
        QCOMPARE(lanes[3].title, u"Done"_s);
        // Delivered and failed orders share this lane, hence two cards.
        QCOMPARE(lanes[3].cards.size(), std::size_t(2));
        QCOMPARE(lanes[3].hint, u"Handed over"_s);
    }

    void theTillsOwnWorkIsLaidOverTheBoard_data() {
        QTest::addColumn<std::vector<Json>>("rows");
        QTest::addColumn<DispatchLocalWork>("local");
        QTest::addColumn<QStringList>("cards");
        // Rows 2 and 1 stay in the service's order, not sorted by id. Order 1 is also remembered
        // as assigned, but the service's pending wins and no second card appears. Order 9 is new,
        // so it follows the rows, and the parked delivery comes last.
        QTest::newRow("the service's order is kept, later keys go behind it")
            << std::vector<Json>{boardRow(2, "out"), boardRow(1, "pending")}
            << DispatchLocalWork{.remembered = {rememberedDelivery(1, "assigned"),
                                                rememberedDelivery(9, "pending")},
                                 .parked = {parkedDelivery(u"a"_s)}}
            << QStringList{u"o2:out"_s, u"o1:pending"_s, u"o9:pending"_s, u"ha:pending"_s};
        QTest::newRow("a remembered order without a dispatch status, or not a delivery, is not shown")
            << std::vector<Json>{}
            << DispatchLocalWork{.remembered = {rememberedDelivery(4, std::nullopt),
                                                rememberedDelivery(5, "pending", "dine_in")}}
            << QStringList{};
        // The held one and the dine_in one drop out. The closed one stays, and its card starts as
        // pending although the hold says confirmed.
        QTest::newRow("parked: only confirmed deliveries, closed ones too")
            << std::vector<Json>{}
            << DispatchLocalWork{.parked = {parkedDelivery(u"a"_s, "held"),
                                            parkedDelivery(u"b"_s, "confirmed", "dine_in"),
                                            parkedDelivery(u"c"_s, "confirmed", "delivery", true)}}
            << QStringList{u"hc:pending"_s};
        // Steps apply in queue order on top of the row's status, so the second undoes the first.
        QTest::newRow("assign then unassign puts it back")
            << std::vector<Json>{boardRow(1, "pending")}
            << DispatchLocalWork{.queued = {queuedStep(1, "assign", 1), queuedStep(2, "unassign", 1)}}
            << QStringList{u"o1:pending"_s};
        // The second step names order 70, but the board has no such card, so the step falls back
        // to the hold's uuid and moves "ha" to out.
        QTest::newRow("a step on a parked delivery, and once it carries the order id with no card yet")
            << std::vector<Json>{}
            << DispatchLocalWork{.parked = {parkedDelivery(u"a"_s)},
                                 .queued = {queuedStep(1, "assign", std::nullopt, u"a"_s),
                                            queuedStep(2, "out", 70, u"a"_s)}}
            << QStringList{u"ha:out"_s};
        // With a card for order 70 on the board, the order id takes precedence over the uuid. The
        // step marks that one card only, and "ha" stays pending.
        QTest::newRow("once placed, on the service's card")
            << std::vector<Json>{boardRow(70, "pending")}
            << DispatchLocalWork{.parked = {parkedDelivery(u"a"_s)},
                                 .queued = {queuedStep(1, "out", 70, u"a"_s)}}
            << QStringList{u"o70:out"_s, u"ha:pending"_s};
        // No card is made up for order 33, and the step does not spill over to order 1.
        QTest::newRow("a step without a card changes nothing")
            << std::vector<Json>{boardRow(1, "pending")}
            << DispatchLocalWork{.queued = {queuedStep(1, "out", 33)}} << QStringList{u"o1:pending"_s};
    }
    void theTillsOwnWorkIsLaidOverTheBoard() {
        QFETCH(std::vector<Json>, rows);
        QFETCH(DispatchLocalWork, local);
        QFETCH(QStringList, cards);
        QCOMPARE(keysOf(projectBoard(rows, local)), cards);
    }

    void aQueuedStepMarksTheCard() {
        DispatchEvent assign = queuedStep(1, "assign", 1);
        assign.riderName = u"Bilal"_s;
        DispatchEvent failed = queuedStep(2, "failed", 1);
        failed.pushError = u"Rider is off duty."_s;
        const std::vector<DeliveryOrder> cards =
            projectBoard({boardRow(1, "pending")}, {.queued = {assign, failed}});
        QCOMPARE(cards.size(), std::size_t(1));
        // Both steps count, including the one that carries a push error.
        QCOMPARE(cards[0].queued, 2);
        // The rider's name comes from the first step and survives the second, which names no
        // rider.
        QCOMPARE(cards[0].rider, std::optional<QString>(u"Bilal"_s));
        QCOMPARE(cards[0].status, u"failed"_s);
        // The text of a push error goes to pushError alone and is not shown as the reason a
        // delivery failed.
        QCOMPARE(cards[0].failureReason, std::optional<QString>());
        QCOMPARE(cards[0].pushError, std::optional<QString>(u"Rider is off duty."_s));
        QCOMPARE(cards[0].failedEventId, std::optional<std::int64_t>(2));
    }

    void aParkedDeliveryIsACardOfThisTill() {
        const std::vector<DeliveryOrder> cards = projectBoard({}, {.parked = {parkedDelivery(u"a"_s)}});
        QCOMPARE(cards.size(), std::size_t(1));
        // A parked delivery has no service id yet. Zero is also the id dispatchPath refuses, so no
        // request path can be built from this card's id.
        QCOMPARE(cards[0].id, 0);
        QCOMPARE(cards[0].orderNo, u"FT-a"_s);
        // The total comes from items_total in the quoted totals, as the payload holds no amount.
        QCOMPARE(cards[0].total, 1250.0);
        QCOMPARE(cards[0].customerName, std::optional<QString>(u"Sana"_s));
        QCOMPARE(cards[0].address, std::optional<QString>(u"12 Canal Road"_s));
        QVERIFY(!cards[0].lateMinutes);
    }
};

// Supplies main, which runs the private slots above. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_MAIN(TestDispatchRecords)
#include "tst_dispatch_records.moc"
