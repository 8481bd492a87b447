// Orders parked on the till, open orders remembered from the service, and kitchen rounds waiting
// to go up.

#include "support/json_of.h"
#include "support/offline_store_ground.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Leaves the ids in the order of the rows, so comparing them with a literal list tests a query's
// sorting as well as its contents.
QList<std::int64_t> orderIdsOf(const std::vector<ServerHold> &rows) {
    return fieldOf(rows, &ServerHold::orderId);
}
} // namespace

// Each slot builds its own OfflineStoreGround, so no rows, scope or clock setting pass from one
// test to the next, and the slots can run in any order. Within a slot the order of calls matters:
// scopeTo decides the company that later writes are stamped with, and g.clock.set decides the time
// they record as created or seen, while g.at(minute) gives the times passed in by hand. A slot
// ending in _data supplies the rows with which Qt Test runs the slot of the same name.
class TestOfflineStoreHolds : public QObject {
    Q_OBJECT

    static void park(OfflineStoreGround &g, const QString &uuid, int minute, std::int64_t branch = 3,
                     const QString &type = u"dine_in"_s, std::optional<QString> table = u"12"_s) {
        // The defaults park a dine-in order on table 12 of branch 3, which is the table the
        // tableHeldLocally tests ask about. The local reference is derived from the uuid, so u1
        // becomes P-u1, and the company comes from whatever scope the store has at that moment.
        awaitTask(g.store.parkTable(branch, u"Ana"_s, uuid, g.at(minute), u"P-"_s + uuid, type,
                                    Json{{"n", 1}}, Json{{"items_total", 4}}, u"d1"_s, table));
    }

private slots:
    void parkingStoresTheOrderUnderTheScope() {
        OfflineStoreGround g;
        // Minute 90 differs from the holding time at minute 2, so the test can tell createdAt,
        // taken from the clock, from heldAt, taken from the caller.
        g.clock.set(g.at(90));
        awaitTask(g.store.scopeTo(7));
        // The holding time is given at an offset of one hour behind UTC. The row must keep the
        // same instant but in UTC, so that rows written under different offsets still compare by
        // time.
        awaitTask(g.store.parkTable(3, std::nullopt, u"u1"_s, LocalTime(g.at(2), -3600), u"P-1"_s,
                                    u"takeaway"_s, Json{{"n", 1}}, Json{{"items_total", 4}}, std::nullopt,
                                    std::nullopt));
        const auto row = awaitTask(g.store.localHold(u"u1"_s));
        QVERIFY(row);
        QCOMPARE(row->companyId, std::optional<std::int64_t>(7));
        QVERIFY(row->heldAt.isUtc());
        QCOMPARE(row->heldAt.instant(), g.at(2));
        QCOMPARE(row->payload, uR"({"n":1})"_s);
        QCOMPARE(row->quotedTotals, uR"({"items_total":4})"_s);
        QCOMPARE(row->createdAt, StoredDateTime(g.at(90)));
        QCOMPARE(row->cashierName, std::nullopt);
        QCOMPARE(row->tableNumber, std::nullopt);
        // A uuid can be parked once: the second call throws instead of overwriting the order or
        // being ignored. Changing a parked order goes through updateParkedTable.
        QVERIFY_THROWS_EXCEPTION(SqlError, park(g, u"u1"_s, 3));
        QCOMPARE(awaitTask(g.store.localHold(u"nope"_s)), std::nullopt);
    }

    void listsOfParkedOrders() {
        OfflineStoreGround g;
        // Stored out of time order on purpose: a, at minute 1, is parked after b, at minute 2, yet
        // must be listed before it. It is also the one order of branch 4, so the branch filter at
        // the end must drop it.
        park(g, u"b"_s, 2);
        park(g, u"a"_s, 1, 4);
        park(g, u"c"_s, 2);
        park(g, u"closed"_s, 0);
        awaitTask(g.store.closeHold(u"closed"_s));
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds())), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // Closing keeps the row and only hides it from the plain list. Held at minute 0, the
        // closed order comes first once closed ones are asked for.
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds({.includeClosed = true}))),
                 (QStringList{u"closed"_s, u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds({.branchId = 3}))), (QStringList{u"b"_s, u"c"_s}));
    }

    void holdsToPushTakesTheTwentyParkedFirst() {
        OfflineStoreGround g;
        // Pads the number to two digits, so 4 becomes h04.
        const auto name = [](int i) { return u"h%1"_s.arg(i, 2, 10, QChar(u'0')); };
        // Parked newest first, two to a minute: h00 and h01 at minute 30, ..., h24 alone at 18.
        for (int i = 0; i < 25; ++i)
            park(g, name(i), 30 - i / 2);
        // Oldest first; the two of one minute in the order they were parked.
        QStringList expected{name(24)};
        // Each pass adds the two orders of one minute, starting with h22 and h23. The list grows
        // 1, 3, 5 and so on to 21, ending with h04 and h05, so the cut to twenty below drops h05
        // and leaves h04 last.
        for (int k = 11; expected.size() < 20; --k)
            expected << name(2 * k) << name(2 * k + 1);
        expected = expected.mid(0, 20);
        // Neither closing an order nor a refused push takes it out of the batch: h24 and h22 must
        // still appear at their places in the expected list.
        awaitTask(g.store.closeHold(name(24)));
        awaitTask(g.store.markHoldPushFailed(name(22), u"refused"_s));
        QCOMPARE(uuidsOf(awaitTask(g.store.holdsToPush())), expected);
    }

    void editingAParkedOrderClearsItsRefusal() {
        OfflineStoreGround g;
        park(g, u"u1"_s, 1);
        awaitTask(g.store.markHoldPushFailed(u"u1"_s, u"refused"_s));
        QCOMPARE(awaitTask(g.store.localHold(u"u1"_s))->pushError, std::optional(u"refused"_s));
        // The edit replaces both stored texts and clears pushError in the same call, so a refusal
        // of the old contents does not stay attached to the new ones.
        awaitTask(g.store.updateParkedTable(u"u1"_s, Json{{"n", 2}}, Json{{"items_total", 8}}));
        const auto row = awaitTask(g.store.localHold(u"u1"_s));
        QCOMPARE(row->payload, uR"({"n":2})"_s);
        QCOMPARE(row->quotedTotals, uR"({"items_total":8})"_s);
        QCOMPARE(row->pushError, std::nullopt);
        // Dropping deletes the row altogether, unlike closing, after which the order can still be
        // listed.
        awaitTask(g.store.dropHold(u"u1"_s));
        QCOMPARE(awaitTask(g.store.localHold(u"u1"_s)), std::nullopt);
    }

    void tableHeldLocally_data() {
        QTest::addColumn<std::int64_t>("branch");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("held");
        // The question is the same for each row: is table 12 of branch 3 taken? It is when a
        // dine-in order of that branch names it, whether the order was parked here or remembered
        // from the service. A takeaway never takes a table, even when it carries a table number.
        QTest::newRow("parked dine-in") << std::int64_t(3) << u"dine_in"_s << false << true;
        QTest::newRow("parked takeaway") << std::int64_t(3) << u"takeaway"_s << false << false;
        QTest::newRow("dine-in of branch 4") << std::int64_t(4) << u"dine_in"_s << false << false;
        QTest::newRow("remembered dine-in") << std::int64_t(3) << u"dine_in"_s << true << true;
        QTest::newRow("remembered takeaway") << std::int64_t(3) << u"takeaway"_s << true << false;
    }
    void tableHeldLocally() {
        QFETCH(std::int64_t, branch);
        QFETCH(QString, type);
        QFETCH(bool, remembered);
        QFETCH(bool, held);
        OfflineStoreGround g;
        if (remembered) {
            // Type and table number travel inside the order's JSON here, so this path also depends
            // on rememberServerHold copying them into the columns that the lookup reads.
            awaitTask(g.store.rememberServerHold(
                branch, Json{{"id", 70}, {"type", type.toStdString()}, {"table_number", "12"}}));
        } else {
            park(g, u"u1"_s, 1, branch, type);
            // Closed but not yet gone up: the table is still taken.
            awaitTask(g.store.closeHold(u"u1"_s));
        }
        // A dine-in order on table 13 of the same branch is present in every run. A lookup that
        // ignored the table number would answer yes even for the rows that expect no.
        park(g, u"other-table"_s, 2, 3, u"dine_in"_s, u"13"_s);
        QCOMPARE(awaitTask(g.store.tableHeldLocally(3, u"12"_s)), held);
    }

    void tableOfAnotherCompanyIsFree() {
        OfflineStoreGround g;
        awaitTask(g.store.scopeTo(5));
        // Stamped with company 5 as it is parked. Branch and table match the question asked later,
        // so the company alone makes the answer no.
        park(g, u"u1"_s, 1);
        awaitTask(g.store.scopeTo(7));
        QVERIFY(!awaitTask(g.store.tableHeldLocally(3, u"12"_s)));
    }

    void linkHoldReleasesWhatWaitedForTheParkedOrder() {
        OfflineStoreGround g;
        const auto t = g.at(1);
        // Sale s1 and event e1 both name the parked order u1, while s2 and e2 name u2. The second
        // pair shows that linking one order leaves the others' rows alone.
        awaitTask(
            g.store.holdSale(3, u"s1"_s, u"L1"_s, Json::object(), Json::object(), t, u"u1"_s, std::nullopt));
        awaitTask(
            g.store.holdSale(3, u"s2"_s, u"L2"_s, Json::object(), Json::object(), t, u"u2"_s, std::nullopt));
        const auto e1 = awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, u"u1"_s, t, std::nullopt,
                                                             std::nullopt, std::nullopt, 9, u"Ana"_s));
        const auto e2 = awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, u"u2"_s, t, std::nullopt,
                                                             std::nullopt, std::nullopt, 9, u"Ana"_s));
        // Once the service has given u1 the order id 88, this one call writes that id into both
        // the sales and the dispatch events that refer to u1 by uuid.
        awaitTask(g.store.linkHold(u"u1"_s, 88));
        const auto events = awaitTask(g.store.dispatchEventsToPush());
        QCOMPARE(events.at(0).id, e1);
        QCOMPARE(events.at(0).orderId, std::optional<std::int64_t>(88));
        // The event for u2 is still in the list, only without an order id, so a caller must expect
        // entries whose parked order has not gone up yet.
        QCOMPARE(events.at(1).id, e2);
        QCOMPARE(events.at(1).orderId, std::nullopt);
        const auto sales = awaitTask(g.store.allHeld());
        // Both sales were rung at the same instant, so they are told apart by uuid and not by
        // their position in the list.
        for (const auto &sale : sales)
            QCOMPARE(sale.settlesOrderId, sale.clientUuid == u"s1"_s ? std::optional<std::int64_t>(88)
                                                                     : std::optional<std::int64_t>());
    }

    void rememberingServerOrders() {
        OfflineStoreGround g;
        g.clock.set(g.at(15));
        awaitTask(g.store.scopeTo(7));
        // The id arrives as the floating-point number 42.0 and is accepted because its value is
        // whole; it is stored as the integer 42. The missing type is stored as empty text.
        const Json order{{"id", 42.0}, {"table_number", "5"}, {"lines", Json::array()}};
        awaitTask(g.store.rememberServerHold(3, order));
        // Not a positive whole id: nothing is written.
        for (const Json &skipped :
             {Json{{"id", 0}}, Json{{"type", "dine_in"}}, Json{{"id", "43"}}, Json{{"id", -2}},
              Json{{"id", 0.5}}, Json{{"id", 43.9}}, Json{{"id", 1e80}},
              Json{{"id", std::numeric_limits<std::uint64_t>::max()}}})
            awaitTask(g.store.rememberServerHold(3, skipped));
        // Each skipped order returned without throwing. Text such as "43" is not converted, 43.9
        // is not rounded, and 1e80 and the largest unsigned value do not fit a signed 64-bit id.
        const auto rows = awaitTask(g.store.rememberedHolds(3));
        QCOMPARE(rows.size(), std::size_t(1));
        const ServerHold &row = rows.front();
        QCOMPARE(row.orderId, 42);
        QCOMPARE(row.companyId, std::optional<std::int64_t>(7));
        QCOMPARE(row.orderType, QString());
        QCOMPARE(row.tableNumber, std::optional(u"5"_s));
        // Compared as parsed JSON, so the spelling and spacing of the stored text do not matter,
        // only its values.
        QVERIFY(jsonOf(row.payload.toStdString()) == order);
        QCOMPARE(row.seenAt, StoredDateTime(g.at(15)));

        // Remembered again: the newer copy replaces it.
        awaitTask(g.store.rememberServerHold(3, Json{{"id", 42}, {"type", "dine_in"}}));
        const auto again = awaitTask(g.store.rememberedHolds(3));
        QCOMPARE(again.front().orderType, u"dine_in"_s);
        // Nothing is merged from the older copy: the new one names no table, so table 5 is gone.
        QCOMPARE(again.front().tableNumber, std::nullopt);
        awaitTask(g.store.forgetServerHold(42));
        QVERIFY(awaitTask(g.store.rememberedHolds(3)).empty());
    }

    void replacingABranchsRememberedOrders() {
        OfflineStoreGround g;
        awaitTask(g.store.scopeTo(5));
        awaitTask(g.store.rememberServerHold(3, Json{{"id", 1}}));
        awaitTask(g.store.scopeTo(7));
        awaitTask(g.store.rememberServerHold(3, Json{{"id", 2}}));
        awaitTask(g.store.rememberServerHold(4, Json{{"id", 3}}));

        // Order 0 is skipped without failing the whole call, and the two valid ones, given as 9
        // and 6, are read back as 6 and 9.
        awaitTask(g.store.rememberServerHolds(3, {Json{{"id", 9}}, Json{{"id", 0}}, Json{{"id", 6}}}));
        QCOMPARE(orderIdsOf(awaitTask(g.store.rememberedHolds(3))), (QList<std::int64_t>{6, 9}));
        // The old company's row of branch 3 went too.
        QCOMPARE(g.column(u"server_holds"_s, u"order_id"_s).size(), std::size_t(3));

        // An empty list means that the branch has no open orders now, so it clears the branch;
        // branch 4 keeps its order.
        awaitTask(g.store.rememberServerHolds(3, {}));
        QVERIFY(awaitTask(g.store.rememberedHolds(3)).empty());
        QCOMPARE(orderIdsOf(awaitTask(g.store.rememberedHolds(4))), QList<std::int64_t>{3});
    }

    void aFailedReplacementKeepsTheOldOrders() {
        OfflineStoreGround g;
        awaitTask(g.store.rememberServerHolds(3, {Json{{"id", 1}}, Json{{"id", 2}}}));
        // Invalid UTF-8 cannot be written as JSON text: the second order fails after the delete.
        const Json broken{{"id", 5}, {"note", std::string("\xff\xfe")}};
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(g.store.rememberServerHolds(3, {Json{{"id", 4}}, broken})));
        // Neither the delete nor the row of order 4 survives: a replacement takes effect whole or
        // not at all, so a failure cannot leave a branch half filled.
        QCOMPARE(orderIdsOf(awaitTask(g.store.rememberedHolds(3))), (QList<std::int64_t>{1, 2}));
    }

    void queueingARoundAgainKeepsTheFirstVersionAndTime() {
        OfflineStoreGround g;
        g.clock.set(g.at(10));
        awaitTask(g.store.queueRound(3, u"v1"_s, 42, Json{{"round", 1}}, u"12"_s));
        awaitTask(g.store.markRoundFailed(42, u"conflict"_s));
        g.clock.set(g.at(20));
        // The scope changes between the two calls, so the company 7 found below can only come from
        // the second one.
        awaitTask(g.store.scopeTo(7));
        // Order 42 keeps a single row. This call replaces its payload, table and company and
        // clears the refusal, while v1 and the creation time at minute 10 stay from the first
        // call.
        awaitTask(g.store.queueRound(3, u"v2"_s, 42, Json{{"round", 2}}, u"14"_s));
        auto round = awaitTask(g.store.pendingRound(42));
        QVERIFY(round);
        QCOMPARE(round->payload, uR"({"round":2})"_s);
        QCOMPARE(round->expectedLinesVersion, std::optional(u"v1"_s));
        QCOMPARE(round->createdAt, StoredDateTime(g.at(10)));
        QCOMPARE(round->pushError, std::nullopt);
        QCOMPARE(round->tableNumber, std::optional(u"14"_s));
        QCOMPARE(round->companyId, std::optional<std::int64_t>(7));

        // After a retry the version is none, and a later round keeps that none.
        awaitTask(g.store.retryRound(42));
        awaitTask(g.store.queueRound(3, u"v3"_s, 42, Json{{"round", 3}}, u"14"_s));
        round = awaitTask(g.store.pendingRound(42));
        QCOMPARE(round->expectedLinesVersion, std::nullopt);
        QCOMPARE(round->createdAt, StoredDateTime(g.at(10)));
        QCOMPARE(awaitTask(g.store.pendingRounds()).size(), std::size_t(1));
    }

    void roundsListOldestFirstWithinTheScope() {
        OfflineStoreGround g;
        awaitTask(g.store.queueRound(3, std::nullopt, 50, Json::object(), std::nullopt));
        // The clock is moved back, so the order of creation times, 60 then 55 then 50, differs
        // from both the order of storing and the order of the ids.
        g.clock.set(g.at(-5));
        awaitTask(g.store.queueRound(3, std::nullopt, 60, Json::object(), std::nullopt));
        g.clock.set(g.at(-3));
        awaitTask(g.store.queueRound(3, std::nullopt, 55, Json::object(), std::nullopt));
        awaitTask(g.store.markRoundFailed(60, u"refused"_s));
        awaitTask(g.store.scopeTo(7));
        awaitTask(g.store.queueRound(3, std::nullopt, 70, Json::object(), std::nullopt));
        // Rounds 50, 55 and 60 were queued without a scope and carry no company, so company 5 sees
        // them, the refused 60 included. Round 70 was queued under company 7 and stays hidden.
        awaitTask(g.store.scopeTo(5));
        QCOMPARE(fieldOf(awaitTask(g.store.pendingRounds()), &PendingRound::orderId),
                 (QList<std::int64_t>{60, 55, 50}));
        awaitTask(g.store.dropRound(60));
        QCOMPARE(awaitTask(g.store.pendingRound(60)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestOfflineStoreHolds)
#include "tst_offline_store_holds.moc"
