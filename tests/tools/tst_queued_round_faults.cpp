// One till rings tables as a cashier does, against the local service through a proxy that spoils a
// third of the requests: a table held, then rounds rung on it, each recalled from Open orders into
// the cart and sent from the cart's main action, some while the service cannot be reached (the round
// queues here) or with the round's answer lost; the passes run now and then, so a round may still
// wait when the table is paid. The table is then recalled and paid on the pay sheet (cash, card or
// both), whose read-back of the order comes before the charge; a refusal the cashier sees is tapped
// again, and some payments are taken while the service cannot be reached. In the end every table is
// one order, paid, holding every round once, paid exactly its total, the kitchen not told again at
// the payment what it already had; the till holds nothing back, and no press said the order was
// changed on another till. The draws come from a seed, printed; TAVRILO_FAULT_SEED replays a run
// and TAVRILO_FAULT_TABLES sets how many tables it rings.

#include "tools/fault_run_till.h"
#include "tools/queued_round_checks.h"
#include "tools/queued_round_run.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

using namespace fault_run;
using namespace queued_round_run;

// How a round or a payment meets the service on its first tap; a tap again goes through the faults.
enum class QueuedReach { throughFaults, unreachable, answerLost };

// A table of the run: the key it was held under and what was rung on it, by variant.
struct QueuedTable {
    QString table;
    QString key;
    std::map<std::int64_t, std::int64_t> rung;
    bool paidOnline = false;
};

template <typename T> QCoro::Task<> keepResult(QCoro::Task<T> step, std::optional<T> *result) {
    *result = co_await step;
}

// Runs a step to its end on the event loop; its taps may take longer than one awaited task may.
template <typename T> T stepped(QCoro::Task<T> step) {
    std::optional<T> result;
    auto running = keepResult(std::move(step), &result);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, patient(600'000))) qFatal("a step did not end");
    return *result;
}

} // namespace

class TestQueuedRoundFaults : public QObject {
    Q_OBJECT

private slots:
    void everyQueuedRoundPaidOnceOnThePaySheet() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution(low, high)(random);
        };
        QElapsedTimer clock;
        clock.start();
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<QueuedTable> tables;
        int rounds = 0;
        int queued = 0;
        int paidOnline = 0;
        Taps all;
        int answersLost = 0;
        {
            FaultRunTill till(seed, stateFile);
            Registry &registry = till.registry.registry();
            TavriloApi &api = registry.read(apiProvider);
            const QString online = till.proxy->baseUrl().toString();
            const QString dead = deadAddressNear(till.proxy->baseUrl());
            // The first tap meets the service as drawn; a tap again goes through the faults.
            QueuedReach first = QueuedReach::throughFaults;
            const Reach reach = [&](int tap) {
                const QueuedReach how = tap == 0 ? first : QueuedReach::throughFaults;
                api.setBaseUrl(how == QueuedReach::unreachable ? dead : online);
                if (how == QueuedReach::answerLost) till.proxy->loseAnswers(1);
            };
            const auto backOnline = [&] {
                api.setBaseUrl(online);
                till.proxy->loseAnswers(0);
            };
            const auto tally = [&all](const Taps &taps) {
                all.refusals += taps.refusals;
                all.anotherTill += taps.anotherTill;
                all.presses += taps.presses;
            };

            for (int t = 0; t < tablesOfThisRun(); ++t) {
                QueuedTable run{.table = u"Q%1"_s.arg(t + 1), .key = OfflineSale::newUuid(), .rung = {}};
                Cart cart;
                cart.orderType = u"dine_in"_s;
                cart.tableNumber = run.table;
                cart.lines = {till.line(zinger, 1)};
                cart.saleUuid = run.key;
                run.rung[zingerVariant] = 1;
                QVERIFY2(heldTapping(till, cart), qPrintable(run.table));
                QVERIFY(awaitTask(till.passUntilEmpty()));
                const std::int64_t orderId = openOrderIdOf(till, run.key);
                QVERIFY2(orderId != 0, qPrintable(run.table));

                for (int round = pick(1, 3); round > 0; --round) {
                    QVERIFY2(stepped(recallTable(registry, orderId)), qPrintable(run.table));
                    const std::int64_t product = pick(0, 2) == 0 ? zinger : water;
                    till.ring(product);
                    ++run.rung[product == zinger ? zingerVariant : waterVariant];
                    ++rounds;
                    first = QueuedReach(pick(0, 2));
                    const Taps taps = stepped(sendRoundFromCart(registry, reach, backOnline));
                    tally(taps);
                    QVERIFY2(taps.done, qPrintable(run.table + u": "_s + taps.last));
                    if (awaitTask(till.store().pendingRound(orderId))) ++queued;
                    // The till's timer may or may not have run a pass before the next tap.
                    if (pick(0, 2) == 0) QVERIFY(awaitTask(till.passUntilEmpty()));
                }

                QVERIFY2(stepped(recallTable(registry, orderId)), qPrintable(run.table));
                const QString method = QStringList{u"cash"_s, u"card"_s, u"split"_s}.at(pick(0, 2));
                first = QueuedReach(pick(0, 2));
                const Taps paid = stepped(chargeOnPaySheet(registry, method, reach, backOnline));
                tally(paid);
                QVERIFY2(paid.done, qPrintable(run.table + u": "_s + paid.last));
                run.paidOnline = paid.online;
                if (paid.online) ++paidOnline;
                QVERIFY(awaitTask(till.passUntilEmpty()));
                tables.push_back(run);
            }
            // Nothing waits on the till, none of it silently: nothing held back for a manager or
            // refused, no table or round left to go.
            const OutboxCounts left = awaitTask(till.store().outboxCounts());
            QCOMPARE(left.unsent, 0);
            QCOMPARE(left.rejected, 0);
            QCOMPARE(left.discrepancy, 0);
            QVERIFY(awaitTask(till.store().localHolds()).empty());
            QVERIFY(awaitTask(till.store().pendingRounds()).empty());
            for (const FaultProxy::Carried &carried : till.proxy->carried())
                if (carried.fault == ProxyFault::dropAnswer || carried.fault == ProxyFault::cutBody)
                    ++answersLost;
            tellFaults(*till.proxy);
        }

        const local_service::ServiceState state = stateIn(stateFile);
        const auto byKey = ordersByKey(state);
        int mismatched = 0;
        int completed = 0;
        QStringList faults;
        for (const QueuedTable &run : tables) {
            const auto found = byKey.find(run.key);
            if (found == byKey.end() || found->second.size() != 1) {
                faults << run.table + u" is on the service %1 time(s)"_s.arg(
                                          found == byKey.end() ? 0 : found->second.size());
                continue;
            }
            const local_service::OrderRecord &order = *found->second.front();
            faults << prefixed(
                run.table, faultsOf(
                               order, [&](const auto &lines) { return lines == run.rung; }, run.paidOnline));
            if (order.data.value("status", std::string()) == "completed") ++completed;
            if (!sameMoney(paymentsOf(order.data), order.data.value("total", 0.0))) ++mismatched;
        }
        qInfo("seed %u: %zu tables, %d rounds, %d queued, %d answers lost, %d refusals, %d pay presses, "
              "%d worded another till, %d completions (%d online from the sheet), %d mismatched payments, "
              "%lld s, load %s",
              seed, tables.size(), rounds, queued, answersLost, all.refusals, all.presses, all.anotherTill,
              completed, paidOnline, mismatched, clock.elapsed() / 1000, qPrintable(loadNow()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        QCOMPARE(all.anotherTill, 0);
        QCOMPARE(state.orders.size(), tables.size());
    }

    // A round kept here while the service was out of reach went to the kitchen from this till. The
    // table is recalled with it and paid on the sheet before any pass sent it: the payment carries
    // the round's lines, and the service, which never had them, would have the kitchen make them
    // again. With a drink and a dish rung the same way the test tells which lines were told twice.
    void aWaitingRoundIsNotCookedAgainByThePayment() {
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        const QString key = OfflineSale::newUuid();
        {
            FaultRunTill till(1, stateFile);
            till.proxy->setFaulting(false);
            Registry &registry = till.registry.registry();
            TavriloApi &api = registry.read(apiProvider);
            const QString online = till.proxy->baseUrl().toString();
            const QString dead = deadAddressNear(till.proxy->baseUrl());
            Cart cart;
            cart.orderType = u"dine_in"_s;
            cart.tableNumber = u"R1"_s;
            cart.lines = {till.line(zinger, 1)};
            cart.saleUuid = key;
            awaitTask(till.holds.holdOrder(cart));
            const std::int64_t orderId = openOrderIdOf(till, key);
            QVERIFY(orderId != 0);
            QVERIFY(stepped(recallTable(registry, orderId)));
            till.ring(water);
            const Taps sent = stepped(sendRoundFromCart(
                registry, [&](int) { api.setBaseUrl(dead); }, [&] { api.setBaseUrl(online); }));
            QVERIFY2(sent.done, qPrintable(sent.last));
            QVERIFY(awaitTask(till.store().pendingRound(orderId)));

            QVERIFY(stepped(recallTable(registry, orderId)));
            const Taps paid = stepped(chargeOnPaySheet(
                registry, u"cash"_s, [](int) {}, [] {}));
            QVERIFY2(paid.done && paid.online, qPrintable(paid.last));
            QVERIFY(!awaitTask(till.store().pendingRound(orderId)));
        }
        const local_service::ServiceState state = stateIn(stateFile);
        const auto byKey = ordersByKey(state);
        QVERIFY(byKey.contains(key));
        const QStringList faults = faultsOf(
            *byKey.at(key).front(),
            [](const auto &lines) {
                return lines == std::map<std::int64_t, std::int64_t>{{zingerVariant, 1}, {waterVariant, 1}};
            },
            true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

QTEST_GUILESS_MAIN(TestQueuedRoundFaults)
#include "tst_queued_round_faults.moc"
