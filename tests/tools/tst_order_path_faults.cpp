// The till's order paths run against the local service through a proxy that spoils a third of the
// requests (a request or an answer lost, 503, 401, 429, an answer cut short, a portal's page): the
// tables held, their rounds and their payments. A refusal the cashier sees is tapped again, as a
// cashier would, and the till's passes run as its timer runs them. In the end every table is one
// order on the service, every round on it once, every payment once, and nothing is left on the
// till. The proxy's draws come from a seed, printed; TAVRILO_FAULT_SEED replays a run, and
// TAVRILO_FAULT_TABLES sets how many tables it runs (a longer run by hand).

#include "core/api_failure.h"
#include "domain/cart_controller.h"
#include "domain/cart_recall.h"
#include "features/auth/session.h"
#include "features/dispatch/dispatch_screen_controller.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/sync_service.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/waiter/waiter_screen_controller.h"
#include "tools/fault_run_till.h"

#include <set>

using namespace Qt::StringLiterals;

namespace {

using namespace fault_run;

constexpr int kRounds = 2;

// What the run asked of the service, to be found there once.
struct RunTable {
    QString table;
    QString key;
    QString payKey;
    std::int64_t orderId = 0;
    double paid = 0;
};

} // namespace

class TestOrderPathFaults : public QObject {
    Q_OBJECT

private slots:
    void everyOrderRoundAndPaymentOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        std::vector<RunTable> tables;
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        {
            FaultRunTill till(seed, stateFile);
            for (int t = 0; t < tablesOfThisRun(); ++t) {
                RunTable run{.table = u"F%1"_s.arg(t + 1), .key = OfflineSale::newUuid(), .payKey = {}};
                Cart cart;
                cart.orderType = u"dine_in"_s;
                cart.tableNumber = run.table;
                cart.lines = {till.line(zinger, 1)};
                cart.saleUuid = run.key;
                // The cashier taps again while the service refuses.
                QVERIFY2(heldTapping(till, cart), qPrintable(run.table));
                QVERIFY(awaitTask(till.passUntilEmpty()));

                for (int round = 0; round < kRounds; ++round) {
                    const Json order = serviceOrder(till, run.key);
                    QVERIFY2(!order.is_null(), qPrintable(run.table));
                    run.orderId = order.value("id", std::int64_t(0));
                    Cart again = recalled(till, order);
                    again.lines.push_back(till.line(water, 1));
                    bool sent = false;
                    for (int tap = 0; tap < tries && !sent; ++tap) {
                        try {
                            awaitTask(till.holds.sendRound(again));
                            sent = true;
                        } catch (const ApiFailure &) {
                        }
                    }
                    QVERIFY2(sent, qPrintable(run.table));
                    QVERIFY(awaitTask(till.passUntilEmpty()));
                }

                const Json order = serviceOrder(till, run.key);
                // Every round is on the order before it is paid.
                QCOMPARE(order_run::linesByVariant(order),
                         (std::map<std::int64_t, std::int64_t>{{zingerVariant, 1}, {waterVariant, kRounds}}));
                run.paid = order.value("total", 0.0);
                run.payKey = OfflineSale::newUuid();
                OfflineSale sale(till.store());
                // Recalled to the cart and paid, as the pay sheet takes the open order.
                const Cart paying = recalled(till, order);
                awaitTask(sale.take({.branchId = till.branch(),
                                     .cart = paying,
                                     .clientUuid = run.payKey,
                                     .payments = {{u"cash"_s, run.paid}},
                                     .quoted = {.itemsTotal = run.paid, .total = run.paid},
                                     .rungAt = {till.clock->now(), 0},
                                     .settlesOrderId = run.orderId,
                                     .shiftClientUuid = till.drawer.clientUuid,
                                     .terminalName = u"Front till"_s}));
                QVERIFY(awaitTask(till.passUntilEmpty()));
                tables.push_back(run);
            }
            QVERIFY(awaitTask(till.store().allHeld()).empty() ||
                    std::ranges::all_of(awaitTask(till.store().allHeld()), [](const OutboxOrder &row) {
                        return row.serverOrderId.has_value();
                    }));
            tellFaults(*till.proxy);
        }

        const local_service::ServiceState state = stateIn(stateFile);
        std::map<QString, std::vector<const local_service::OrderRecord *>> byKey;
        for (const local_service::OrderRecord &order : state.orders)
            if (order.clientUuid) byKey[*order.clientUuid].push_back(&order);
        for (const RunTable &run : tables) {
            const auto found = byKey.find(run.key);
            QVERIFY2(found != byKey.end(), qPrintable(run.table + u" is not on the service"_s));
            QCOMPARE(found->second.size(), std::size_t(1));
            const Json &data = found->second.front()->data;
            QCOMPARE(order_run::linesByVariant(data),
                     (std::map<std::int64_t, std::int64_t>{{zingerVariant, 1}, {waterVariant, kRounds}}));
            QCOMPARE(data.value("status", std::string()), std::string("completed"));
            QCOMPARE(found->second.front()->paidClientUuid, std::optional(run.payKey));
            double payments = 0;
            for (const Json &payment : data.value("payments", Json::array()))
                payments += payment.value("amount", 0.0);
            QCOMPARE(payments, run.paid);
        }
        QCOMPARE(state.orders.size(), tables.size());
    }

    // The waiter's first send of a table places its order, the next sends its lines again; a send
    // the service did not take is tapped again.
    void everyWaiterSendOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        const int tables = tablesOfThisRun();
        {
            FaultRunTill till(seed, stateFile);
            Session waiter;
            waiter.userName = u"Walt"_s;
            waiter.role = u"waiter"_s;
            waiter.branchId = till.branch();
            till.registry->set(sessionProvider, std::optional<Session>(waiter));
            std::set<QString> said;
            for (int t = 0; t < tables; ++t) {
                WaiterScreenController controller;
                controller.clear();
                controller.setTable(u"W%1"_s.arg(t + 1));
                for (const std::int64_t product : {zinger, water}) {
                    till.ring(product);
                    bool sent = false;
                    for (int tap = 0; tap < tries && !sent; ++tap) {
                        awaitTask(controller.place());
                        sent = controller.message().isEmpty() && controller.bound();
                        if (!sent) said.insert(controller.message());
                    }
                    QVERIFY2(sent, qPrintable(controller.message()));
                }
            }
            for (const QString &sentence : said)
                qInfo("the waiter was told: %s", qPrintable(sentence));
            tellFaults(*till.proxy);
        }
        std::map<std::string, int> byTable;
        for (const local_service::OrderRecord &order : stateIn(stateFile).orders) {
            const std::string table = order.data.value("table_number", std::string());
            ++byTable[table];
            QCOMPARE(order_run::linesByVariant(order.data),
                     (std::map<std::int64_t, std::int64_t>{{zingerVariant, 1}, {waterVariant, 1}}));
        }
        QCOMPARE(int(byTable.size()), tables);
        for (const auto &[table, count] : byTable)
            QVERIFY2(count == 1, table.c_str());
    }

    // Deliveries placed, then each given to the rider and sent out from the dispatch board; a step
    // the service refused is tapped again, a step kept on the till goes with the next pass.
    void everyDispatchStepOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<QString> keys;
        {
            FaultRunTill till(seed, stateFile);
            for (int d = 0; d < tablesOfThisRun(); ++d) {
                Cart cart;
                cart.orderType = u"delivery"_s;
                cart.lines = {till.line(zinger, 1)};
                cart.customer = CartCustomer{.name = u"Dana %1"_s.arg(d),
                                             .phone = u"0700000%1"_s.arg(d, 3, 10, QChar(u'0')),
                                             .address = u"%1 Hill Road"_s.arg(d + 1)};
                cart.saleUuid = OfflineSale::newUuid();
                keys.push_back(*cart.saleUuid);
                bool placed = false;
                for (int tap = 0; tap < tries && !placed; ++tap) {
                    try {
                        awaitTask(till.holds.placeDelivery(cart));
                        placed = true;
                    } catch (const ApiFailure &) {
                    }
                }
                QVERIFY(placed);
            }
            QVERIFY(awaitTask(till.passUntilEmpty()));

            // The riders are read when the board opens: a board that could not read them is
            // left and opened again, as the cashier would.
            std::unique_ptr<DispatchScreenController> board;
            const auto loaded = [&] {
                for (int tap = 0; tap < tries; ++tap) {
                    if (!board || board->riders().isEmpty()) {
                        board = std::make_unique<DispatchScreenController>(till.registry.registry());
                        board->start();
                    } else {
                        board->load();
                    }
                    if (!QTest::qWaitFor([&] { return !board->loading(); }, patient(20'000))) return false;
                    if (!board->offline() && !board->riders().isEmpty()) return true;
                }
                return false;
            };
            QVERIFY(loaded());
            const QString rider = board->riders().front().toMap().value(u"id"_s).toString();
            const Json rows = awaitTask(till.direct.get(u"dispatch/board"_s))["data"];
            QCOMPARE(rows.size(), keys.size());
            for (const Json &row : rows) {
                const QString card = u"o%1"_s.arg(row.value("id", std::int64_t(0)));
                for (const QString &step : {u"assign"_s, u"out"_s}) {
                    bool taken = false;
                    for (int tap = 0; tap < tries && !taken; ++tap) {
                        if (step == u"assign")
                            board->assign(card, rider);
                        else
                            board->sendOut(card);
                        QVERIFY(QTest::qWaitFor([&] { return !board->isBusy(card); }, patient(20'000)));
                        taken = board->error().isEmpty();
                        if (!taken) QVERIFY(loaded());
                    }
                    QVERIFY2(taken, qPrintable(board->error()));
                    QVERIFY(awaitTask(till.passUntilEmpty()));
                    QVERIFY(loaded());
                }
            }
            tellFaults(*till.proxy);
        }
        const local_service::ServiceState state = stateIn(stateFile);
        QCOMPARE(state.orders.size(), keys.size());
        for (const local_service::OrderRecord &order : state.orders) {
            QVERIFY(order.clientUuid && std::ranges::find(keys, *order.clientUuid) != keys.end());
            QCOMPARE(order.data.value("dispatch_status", std::string()), std::string("out"));
            QVERIFY(order.data.value("rider_id", Json()).is_number_integer());
            std::set<QString> distinct;
            for (const local_service::StepKey &step : order.stepKeys)
                distinct.insert(step.clientUuid);
            QCOMPARE(distinct.size(), order.stepKeys.size());
        }
    }

    // Tables held on the service, each recalled into the cart and paid on the pay sheet, which
    // completes the order on the service; a sheet that says the sale was not made is opened again
    // and charged again, and a sale held on the till goes up with the till's passes.
    void everyHeldOrderPaidOnceOnThePaySheetThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<QString> keys;
        {
            FaultRunTill till(seed, stateFile);
            till.proxy->setFaulting(false);
            for (int t = 0; t < tablesOfThisRun(); ++t) {
                Cart cart;
                cart.orderType = u"dine_in"_s;
                cart.tableNumber = u"P%1"_s.arg(t + 1);
                cart.lines = {till.line(zinger, 1), till.line(water, 2)};
                cart.saleUuid = OfflineSale::newUuid();
                keys.push_back(*cart.saleUuid);
                awaitTask(till.holds.holdOrder(cart));
            }
            QVERIFY(awaitTask(till.passUntilEmpty()));
            till.proxy->setFaulting(true);

            CartController &cart = till.registry->read(cartProvider);
            std::set<QString> said;
            for (const QString &key : keys) {
                // Recalled from the open orders, as the cashier takes the table to pay.
                const Json order = serviceOrder(till, key);
                QVERIFY2(!order.is_null(), qPrintable(key));
                awaitTask(till.store().rememberServerHold(till.branch(), order));
                cart.loadHeld(order, till.menu());
                bool paid = false;
                QString last;
                for (int tap = 0; tap < tries && !paid; ++tap) {
                    PaySheetController sheet(till.registry.registry(),
                                             {.holdOffline = holdOnTill(till.registry.registry())});
                    QVERIFY(QTest::qWaitFor([&] { return !sheet.quoting(); }, patient(20'000)));
                    last = sheet.error();
                    if (!sheet.hasQuote()) {
                        said.insert(last);
                        continue;
                    }
                    sheet.charge();
                    QVERIFY(QTest::qWaitFor([&] { return !sheet.saving(); }, patient(20'000)));
                    paid = sheet.paid();
                    last =
                        sheet.error() +
                        u" (charge %1, lines %2)"_s.arg(sheet.chargeEnabled()).arg(cart.cart().lines.size());
                    if (!paid) said.insert(last);
                }
                QVERIFY2(paid, qPrintable(last));
                QVERIFY(awaitTask(till.passUntilEmpty()));
            }
            for (const QString &sentence : said)
                qInfo("the cashier was told: %s", qPrintable(sentence));
            tellFaults(*till.proxy);
        }
        const local_service::ServiceState state = stateIn(stateFile);
        QCOMPARE(state.orders.size(), keys.size());
        for (const local_service::OrderRecord &order : state.orders) {
            QVERIFY(order.clientUuid && std::ranges::find(keys, *order.clientUuid) != keys.end());
            QCOMPARE(order.data.value("status", std::string()), std::string("completed"));
            QCOMPARE(order_run::linesByVariant(order.data),
                     (std::map<std::int64_t, std::int64_t>{{zingerVariant, 1}, {waterVariant, 2}}));
            double payments = 0;
            for (const Json &payment : order.data.value("payments", Json::array()))
                payments += payment.value("amount", 0.0);
            QCOMPARE(payments, order.data.value("total", 0.0));
        }
    }

private:
    static Cart recalled(FaultRunTill &till, const Json &order) {
        return order_run::recalled(till.menu(), order);
    }

    // The order the service holds under `key`, as its list gives it, read without the proxy; null
    // when the service lists no open order under it.
    static Json serviceOrder(FaultRunTill &till, const QString &key) {
        const std::int64_t id = openOrderIdOf(till, key);
        if (id == 0) return Json();
        const Json answer = awaitTask(till.direct.get(u"orders/%1"_s.arg(id)));
        return answer.value("data", Json());
    }
};

QTEST_GUILESS_MAIN(TestOrderPathFaults)
#include "tst_order_path_faults.moc"
