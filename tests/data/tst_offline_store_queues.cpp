// Spends, cash ins and outs, dispatch events and rider records queued while the service was out
// of reach: their batches, orders, scopes, failures and deletes.

#include "support/offline_store_ground.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The values keep the order of the rows, so comparing the result with a written list checks the
// order of a read as well as its members.
template <class R> QStringList clientUuidsOf(const std::vector<R> &rows) {
    return fieldOf(rows, &R::clientUuid);
}

// Does the same for the row ids, for the queues where the id returned on queueing is what a test
// holds on to.
template <class R> QList<std::int64_t> queueIdsOf(const std::vector<R> &rows) {
    return fieldOf(rows, &R::id);
}

// Pads to two digits: name(7) is "q07" and name(58) is "q58".
QString name(int i) { return u"q%1"_s.arg(i, 2, 10, QChar(u'0')); }
} // namespace

// Each slot makes its own OfflineStoreGround, whose store, clock and database it works on, so no
// queue carries over from one slot to the next. Times are given as g.at(minute), and the clock is
// set apart from them where a test must tell the moment of storing from the moment an entry says
// it happened.
class TestOfflineStoreQueues : public QObject {
    Q_OBJECT

    static void spend(OfflineStoreGround &g, const QString &uuid, UtcTime rungAt) {
        // Only the uuid and the time differ between calls, so a test on order or duplicates has
        // nothing else to depend on. The write is awaited, so the order of the calls is the order
        // of the rows.
        awaitTask(g.store.holdSpend(12.5, 3, u"Supplies"_s, uuid, u"Shop"_s, Json{{"amount", 12.5}}, rungAt));
    }
    // The drawer is a parameter because cashMovementsForShift reads by it; other tests leave it at
    // d1.
    static void cashMove(OfflineStoreGround &g, const QString &uuid, UtcTime rungAt,
                         const QString &drawer = u"d1"_s) {
        awaitTask(g.store.holdCashMovement(5.0, 3, uuid, u"out"_s, u"change"_s, 2, u"Change"_s, u"Ana"_s,
                                           rungAt, drawer));
    }

private slots:
    // Both queues get the same sixty rows, so one set of expectations covers the two of them.
    void batchesTakeTheFiftyOldest_data() {
        QTest::addColumn<bool>("spends");
        QTest::newRow("spends") << true;
        QTest::newRow("cash ins and outs") << false;
    }
    void batchesTakeTheFiftyOldest() {
        QFETCH(bool, spends);
        OfflineStoreGround g;
        // Stored newest first, two to a minute.
        for (int i = 0; i < 60; ++i) {
            // A higher i is an older entry: q00 and q01 are at minute 100, q58 and q59 at minute
            // 71. Reading by time therefore has to reverse the order of storing, while the two of
            // one minute can only be told apart by which was stored first.
            const auto rungAt = g.at(100 - i / 2);
            spends ? spend(g, name(i), rungAt) : cashMove(g, name(i), rungAt);
        }
        // Runs from the oldest minute on: k = 29 gives q58 and q59, k = 28 gives q56 and q57, down
        // to k = 5 with q10 and q11. That makes fifty, so the ten newest, q00 to q09, stay behind.
        QStringList expected;
        for (int k = 29; expected.size() < 50; --k)
            expected << name(2 * k) << name(2 * k + 1);
        // A refused one stays in the batch and in the count.
        if (spends) {
            // q58 heads the batch, so a failure that removed it or moved it back would change the
            // very first entry.
            awaitTask(g.store.markSpendPushFailed(name(58), u"refused"_s));
            QCOMPARE(clientUuidsOf(awaitTask(g.store.spendsToPush())), expected);
            QCOMPARE(awaitTask(g.store.pendingSpendCount()), 60);
            // What the till lists is every one, in the same order.
            QStringList all;
            // Goes on down to k = 0, since this list has no limit of fifty and ends with q00 and
            // q01.
            for (int k = 29; k >= 0; --k)
                all << name(2 * k) << name(2 * k + 1);
            QCOMPARE(clientUuidsOf(awaitTask(g.store.heldSpends())), all);
        } else {
            // The cash queue has calls of its own for failing, batching and counting, and they
            // must follow the same rules as those for spends.
            awaitTask(g.store.markCashMovementPushFailed(name(58), u"refused"_s));
            QCOMPARE(clientUuidsOf(awaitTask(g.store.cashMovementsToPush())), expected);
            QCOMPARE(awaitTask(g.store.pendingCashMovementCount()), 60);
        }
    }

    void queuedSpendsAndCashMovesKeepWhatTheyWereGiven() {
        OfflineStoreGround g;
        // The clock stands at minute 40 while the entries say minutes 1 and 2, so a createdAt
        // taken from the entry's own time would be seen.
        g.clock.set(g.at(40));
        // The scope in force at the time of storing becomes the row's companyId; holdSpend itself
        // is not given one.
        awaitTask(g.store.scopeTo(7));
        const auto spendId = awaitTask(
            g.store.holdSpend(12.5, 3, std::nullopt, u"sp"_s, std::nullopt, Json{{"amount", 12.5}}, g.at(1)));
        const auto moveId = awaitTask(g.store.holdCashMovement(5.0, 3, u"cm"_s, u"in"_s, std::nullopt, 2,
                                                               u"Float"_s, std::nullopt, g.at(2), u"d1"_s));
        const auto spends = awaitTask(g.store.spendsToPush());
        QCOMPARE(spends.size(), std::size_t(1));
        QCOMPARE(spends.front().id, spendId);
        QCOMPARE(spends.front().companyId, std::optional<std::int64_t>(7));
        // The payload is kept as compact JSON text, so it is compared as a string without spaces.
        QCOMPARE(spends.front().payload, uR"({"amount":12.5})"_s);
        QCOMPARE(spends.front().categoryName, std::nullopt);
        // Written in the till's local time.
        QVERIFY(!spends.front().createdAt.isUtc());
        // Compared by instant, because the stored value is in local time and g.at(40) is UTC.
        QCOMPARE(spends.front().createdAt.instant(), g.at(40));
        const auto moves = awaitTask(g.store.cashMovementsToPush());
        QCOMPARE(moves.front().id, moveId);
        QCOMPARE(moves.front().direction, u"in"_s);
        QCOMPARE(moves.front().reasonName, u"Float"_s);
        QCOMPARE(moves.front().note, std::nullopt);
        QVERIFY(!moves.front().createdAt.isUtc());

        // The first rows must still be queued here: the uuid alone collides, as the new time is
        // different. Dropping them earlier would let both calls through.
        QVERIFY_THROWS_EXCEPTION(SqlError, spend(g, u"sp"_s, g.at(3)));
        QVERIFY_THROWS_EXCEPTION(SqlError, cashMove(g, u"cm"_s, g.at(3)));

        awaitTask(g.store.dropSpend(u"sp"_s));
        awaitTask(g.store.dropCashMovement(u"cm"_s));
        // Nothing is queued under this uuid, and dropping it must still pass without an error.
        awaitTask(g.store.dropSpend(u"gone"_s));
        QCOMPARE(awaitTask(g.store.pendingSpendCount()), 0);
        QCOMPARE(awaitTask(g.store.pendingCashMovementCount()), 0);
    }

    // The four rows leave one reason each for being left out or moved. "of5" shares the drawer but
    // was stored under scope 5, "other drawer" has the right scope but lies in d2, and "later" was
    // stored before "earlier", so the result has to be sorted by time.
    void cashMovementsOfOneDrawerWithinTheScope() {
        OfflineStoreGround g;
        awaitTask(g.store.scopeTo(5));
        cashMove(g, u"of5"_s, g.at(1));
        awaitTask(g.store.scopeTo(7));
        cashMove(g, u"later"_s, g.at(3));
        cashMove(g, u"earlier"_s, g.at(2));
        cashMove(g, u"other drawer"_s, g.at(1), u"d2"_s);
        QCOMPARE(clientUuidsOf(awaitTask(g.store.cashMovementsForShift(u"d1"_s))),
                 (QStringList{u"earlier"_s, u"later"_s}));
    }

    // In the order they were taken, whatever time each says: a clock set back between two steps
    // of one order must not send the later one first.
    void dispatchEventsInTheOrderTheyWereTaken() {
        OfflineStoreGround g;
        g.clock.set(g.at(50));
        awaitTask(g.store.scopeTo(5));
        // Its time is the earliest and it was queued first, so it would head the list if the scope
        // did not keep it out.
        const auto foreign = awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, std::nullopt, g.at(0), 40,
                                                                  std::nullopt, std::nullopt, 9, u"Ana"_s));
        // An event queued with no scope belongs to no company, and is still handed out under scope
        // 7 below.
        awaitTask(g.store.scopeTo(std::nullopt));
        const auto none = awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, std::nullopt, g.at(2), 41,
                                                               std::nullopt, std::nullopt, 9, u"Ana"_s));
        awaitTask(g.store.scopeTo(7));
        // Minute 1 given with an offset of two hours. It is later compared with the plain UTC
        // value of the same instant, so the offset must not be kept in occurredAt.
        const auto earlier = awaitTask(
            g.store.queueDispatchEvent(u"failed"_s, 3, u"h1"_s, LocalTime(g.at(1), 7200), std::nullopt, 4,
                                       u"No answer"_s, std::nullopt, std::nullopt, u"step-1"_s));
        // Says the same minute as the one before it, and an earlier one than the event queued
        // without a scope.
        const auto sameTime = awaitTask(g.store.queueDispatchEvent(u"assign"_s, 4, std::nullopt, g.at(1), 42,
                                                                   std::nullopt, std::nullopt, 9, u"Ana"_s));
        // By time the event at minute 2 would come last; it comes first because it was queued
        // before the other two.
        QCOMPARE(queueIdsOf(awaitTask(g.store.dispatchEventsToPush())), (QList{none, earlier, sameTime}));
        // The argument narrows the list to events queued with 3 as their second value, which
        // leaves out the last one, queued with 4. It is no limit, as three events were waiting.
        QCOMPARE(queueIdsOf(awaitTask(g.store.dispatchEventsToPush(3))), (QList{none, earlier}));
        Q_UNUSED(foreign);

        const auto events = awaitTask(g.store.dispatchEventsToPush());
        const DispatchEvent &held = events.at(1);
        QCOMPARE(held.companyId, std::optional<std::int64_t>(7));
        QCOMPARE(held.occurredAt, StoredDateTime(g.at(1)));
        QCOMPARE(held.createdAt, StoredDateTime(g.at(50)));
        QCOMPARE(held.holdUuid, std::optional(u"h1"_s));
        QCOMPARE(held.reasonName, std::optional(u"No answer"_s));
        QCOMPARE(held.pushError, std::nullopt);
        // The key it was given, or a new one of its own.
        QCOMPARE(held.clientUuid, std::optional(u"step-1"_s));
        // Both must hold a value before the next check reads through them.
        QVERIFY(events.at(0).clientUuid && events.at(2).clientUuid);
        QVERIFY(*events.at(0).clientUuid != *events.at(2).clientUuid);

        // A failed event keeps its place in the list with the error beside it, which is why it is
        // still found at index 1.
        awaitTask(g.store.markDispatchEventFailed(earlier, u"refused"_s));
        QCOMPARE(awaitTask(g.store.dispatchEventsToPush()).at(1).pushError, std::optional(u"refused"_s));
        awaitTask(g.store.retryDispatchEvent(earlier));
        // This one never failed, and a retry must leave it as it was.
        awaitTask(g.store.retryDispatchEvent(none));
        const auto retried = awaitTask(g.store.dispatchEventsToPush());
        QCOMPARE(retried.at(0).pushError, std::nullopt);
        QCOMPARE(retried.at(1).pushError, std::nullopt);
        awaitTask(g.store.dropDispatchEvent(earlier));
        QCOMPARE(queueIdsOf(awaitTask(g.store.dispatchEventsToPush())), (QList{none, sameTime}));
    }

    void riderStepsAreNotScoped() {
        OfflineStoreGround g;
        g.clock.set(g.at(70));
        // The first step is queued under scope 5 and the others under 7, yet one read gives all
        // three.
        awaitTask(g.store.scopeTo(5));
        // The options not named here stay empty, which the check of reasonId below relies on.
        const auto a = awaitTask(g.store.queueRiderStep(
            u"delivered"_s, 51.5, -0.1, g.at(3), {.orderId = 40, .orderNo = u"A-7"_s, .pinAccuracy = 8.0}));
        awaitTask(g.store.scopeTo(7));
        // Says minute 1, before the step already queued at minute 3, so sorting by time would put
        // it first.
        const auto b = awaitTask(g.store.queueRiderStep(u"on_duty"_s, std::nullopt, std::nullopt, g.at(1)));
        const auto c = awaitTask(g.store.queueRiderStep(u"off_duty"_s, std::nullopt, std::nullopt, g.at(3)));
        // In the order they were taken, whatever the clock said.
        QCOMPARE(queueIdsOf(awaitTask(g.store.riderSteps())), (QList{a, b, c}));
        const auto step = awaitTask(g.store.riderSteps()).at(0);
        QCOMPARE(step.orderNo, std::optional(u"A-7"_s));
        QCOMPARE(step.lat, std::optional(51.5));
        QCOMPARE(step.pinAccuracy, std::optional(8.0));
        QCOMPARE(step.reasonId, std::nullopt);
        QCOMPARE(step.createdAt, StoredDateTime(g.at(70)));

        // The middle step is failed, retried and dropped, so its neighbours show that the id picks
        // out one row.
        awaitTask(g.store.markRiderStepFailed(b, u"refused"_s));
        QCOMPARE(awaitTask(g.store.riderSteps()).at(1).pushError, std::optional(u"refused"_s));
        awaitTask(g.store.retryRiderStep(b));
        QCOMPARE(awaitTask(g.store.riderSteps()).at(1).pushError, std::nullopt);
        awaitTask(g.store.dropRiderStep(b));
        QCOMPARE(queueIdsOf(awaitTask(g.store.riderSteps())), (QList{a, c}));
    }

    void riderPingsGoInBatches() {
        OfflineStoreGround g;
        // More ids than one statement may bind.
        constexpr int stored = 1250;
        // Written through the session in one transaction, sparing 1250 awaited calls. Times run
        // against the ids: id 1 is 1250 seconds after the start and id 1250 only one second after
        // it.
        awaitTask(g.db.transaction([start = g.at(0)](SqlSession &s) {
            for (int i = 0; i < stored; ++i)
                s.insert(RiderPingsCompanion::insert(start + std::chrono::seconds(stored - i), 51.5, -0.1));
        }));
        // Stored last, with id 1251, but at the start itself, so it is the oldest ping and must
        // come first.
        const auto pinged = awaitTask(
            g.store.addRiderPing(5.0, 80, 90.0, 51.6, -0.2, LocalTime(g.at(0), 3600), std::nullopt));
        QCOMPARE(awaitTask(g.store.riderPingCount()), stored + 1);

        const auto first = awaitTask(g.store.riderPings(100));
        QCOMPARE(first.size(), std::size_t(100));
        QCOMPARE(first.front().id, pinged);
        QCOMPARE(first.front().recordedAt, StoredDateTime(g.at(0)));
        QCOMPARE(first.front().battery, std::optional<std::int64_t>(80));
        QCOMPARE(first.front().speed, std::nullopt);
        QCOMPARE(first.at(1).id, std::int64_t(stored));
        // Position n holds id 1251 - n from the second entry on, so position 99 holds 1152, which
        // is 1250 - 98.
        QCOMPARE(first.back().id, std::int64_t(stored - 98));

        std::vector<std::int64_t> batch;
        for (const auto &p : awaitTask(g.store.riderPings(1200)))
            batch.push_back(p.id);
        // 1200 of the 1251 pings go in one call, leaving 51.
        awaitTask(g.store.dropRiderPings(batch));
        QCOMPARE(awaitTask(g.store.riderPingCount()), 51);
        // An empty list must delete nothing, and not be taken as no condition at all.
        awaitTask(g.store.dropRiderPings({}));
        QCOMPARE(awaitTask(g.store.riderPingCount()), 51);
    }

    void pingsBeforeATimeGoAndOneExactlyAtItStays() {
        OfflineStoreGround g;
        for (const int minute : {1, 2, 3})
            awaitTask(g.store.addRiderPing(std::nullopt, std::nullopt, std::nullopt, 51.5, -0.1, g.at(minute),
                                           std::nullopt));
        // The bound is the instant of minute 2 written an hour behind UTC. Only the ping of minute
        // 1 lies before it; a bound taken by its wall clock would fall an hour earlier and drop
        // none.
        awaitTask(g.store.dropRiderPingsBefore(LocalTime(g.at(2), -3600)));
        const auto left = awaitTask(g.store.riderPings(10));
        QCOMPARE(left.size(), std::size_t(2));
        QCOMPARE(left.front().recordedAt, StoredDateTime(g.at(2)));
    }
};

QTEST_GUILESS_MAIN(TestOfflineStoreQueues)
#include "tst_offline_store_queues.moc"
