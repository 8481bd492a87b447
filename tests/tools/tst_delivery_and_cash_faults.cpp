// The till's delivery and cash paths run against the local service through a proxy that spoils a
// third of the requests, as the order paths' own run does: call-centre orders accepted from the
// banner, the rider's own steps from the phone, the riders' cash counted in at the dispatch board and
// suppliers paid out of the till. What the cashier or the rider is shown as not done is tapped again;
// in the end every accept, step, count and payment is on the service once, every accepted order's
// kitchen ticket printed once, and nothing waits on the till. TAVRILO_FAULT_SEED replays a run,
// TAVRILO_FAULT_TABLES sizes it.

#include "core/api_failure.h"
#include "features/auth/session.h"
#include "features/dispatch/dispatch_screen_controller.h"
#include "features/kitchen_alerts/incoming_banner_controller.h"
#include "features/outbox/offline_sale.h"
#include "features/payables/pay_supplier_sheet_form.h"
#include "features/printing/local_printers.h"
#include "features/rider/rider_tracker.h"
#include "platform/rider_device.h"
#include "support/fake_printer.h"
#include "support/fake_rider_channel.h"
#include "tools/call_centre_orders.h"
#include "tools/fault_run_till.h"

#include <set>

namespace {

using namespace fault_run;

// The demo rider signed in on the till, as the rider's phone is.
void signInAsRider(FaultRunTill &till) {
    TavriloApi &api = till.registry->read(apiProvider);
    const Json session = awaitTask(api.post(
        u"auth/login"_s, Json{{"email", "rider@demo.tavrilo.test"}, {"password", "Rider-demo-2024"}}));
    awaitTask(till.registry->read(secureStoreProvider)
                  .setSessionToken(QString::fromStdString(session["token"].get<std::string>())));
    Session rider;
    rider.userName = u"Riaz Rider"_s;
    rider.role = u"rider"_s;
    rider.email = u"rider@demo.tavrilo.test"_s;
    rider.branchId = till.branch();
    till.registry->set(sessionProvider, std::optional<Session>(rider));
    auto channel = std::make_unique<FakeRiderChannel>();
    channel->answers[u"permission"_s] = u"granted"_s;
    auto device = std::make_unique<RiderDevice>(till.registry->read(deviceClockProvider), channel.get());
    channel.release()->setParent(device.get());
    till.registry->put(riderDeviceProvider, std::move(device));
}

// Where a step leaves an order on the board, in the order steps are taken.
int stepRank(const QString &status) {
    static const QStringList ranks{u"pending"_s, u"assigned"_s, u"out"_s, u"delivered"_s};
    return int(ranks.indexOf(status == u"assign" ? u"assigned"_s : status));
}

} // namespace

class TestDeliveryAndCashFaults : public QObject {
    Q_OBJECT

private slots:
    // Orders the call centre took wait on the banner; the cashier accepts each, and accepts again
    // what the banner still shows. The kitchen ticket of each prints on the kitchen printer.
    void everyCallCentreAcceptOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<std::int64_t> ids;
        {
            FaultRunTill till(seed, stateFile);
            fake_printer::FakePrinter kitchen;
            QVERIFY(kitchen.listen());
            // The demo shop's kitchen printer, as the till is set up for it.
            awaitTask(till.registry->read(localPrintersProvider)
                          .save(LocalPrinter{.id = u"kitchen"_s,
                                             .name = u"Kitchen"_s,
                                             .role = PrinterRole::kitchen,
                                             .host = u"127.0.0.1"_s,
                                             .port = kitchen.port(),
                                             .serverPrinterId = 2}));
            ids = call_centre::placeOrders(till.central->baseUrl(), tablesOfThisRun());

            IncomingBannerController banner;
            IncomingNotifier &notifier = till.registry->read(incomingOrdersProvider);
            const auto answered = [&] {
                return std::ranges::none_of(banner.rows()->rows(),
                                            [](const IncomingRow &row) { return row.busy; });
            };
            // The banner starts its poller once it is laid out.
            QVERIFY(QTest::qWaitFor([&] { return notifier.state().polling; }, patient(5'000)));
            std::set<QString> said;
            bool listed = false;
            bool emptied = false;
            for (int pass = 0; pass < tries && !emptied; ++pass) {
                // The banner's poll, as its timer runs it.
                awaitTask(notifier.refresh());
                QVERIFY(QTest::qWaitFor(answered, patient(20'000)));
                listed = listed || banner.waitingCount() > 0;
                emptied = listed && banner.waitingCount() == 0;
                const std::vector<IncomingRow> shown = banner.rows()->rows();
                for (const IncomingRow &row : shown)
                    banner.accept(QString::number(row.orderId));
                QVERIFY(QTest::qWaitFor(answered, patient(20'000)));
                if (!banner.error().isEmpty()) said.insert(banner.error());
            }
            QVERIFY2(emptied, qPrintable(banner.error()));
            // Each accepted order's ticket prints once, as soon as the accept is known.
            QStringList expected;
            for (const std::int64_t id : ids)
                expected.append(u"CC-%1 x1"_s.arg(id, 4, 10, QChar(u'0')));
            const auto printed = [&] {
                QStringList lines;
                for (const auto &[reference, count] : call_centre::ticketsByOrder(kitchen.received()))
                    lines.append(u"%1 x%2"_s.arg(reference).arg(count));
                return lines;
            };
            // Every ticket in and its connection closed by the till: no print is left on its way.
            (void)QTest::qWaitFor(
                [&] {
                    return printed().size() >= expected.size() &&
                           kitchen.closedCount() == kitchen.connections().size();
                },
                patient(20'000));
            QCOMPARE(printed(), expected);
            for (const QString &sentence : said)
                qInfo("the cashier was told: %s", qPrintable(sentence));
            tellFaults(*till.proxy);
        }
        const local_service::ServiceState state = stateIn(stateFile);
        for (const std::int64_t id : ids) {
            const auto order = std::ranges::find(state.orders, id, &local_service::OrderRecord::id);
            QVERIFY(order != state.orders.end());
            QCOMPARE(order->data.value("status", std::string()), std::string("confirmed"));
            QVERIFY(order->data.value("accepted_at", Json()).is_string());
        }
        QCOMPARE(state.orders.size(), ids.size());
    }

    // Deliveries waiting for a rider: the rider claims each, takes it out and delivers it from the
    // phone; a step the phone could not send waits in its kept queue and goes with the next upload,
    // and one it shows as refused is sent again, as the rider would.
    void everyRiderStepOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::vector<QString> keys;
        std::int64_t riderId = 0;
        {
            FaultRunTill till(seed, stateFile);
            till.proxy->setFaulting(false);
            for (int d = 0; d < tablesOfThisRun(); ++d) {
                Cart cart;
                cart.orderType = u"delivery"_s;
                cart.lines = {till.line(zinger, 1)};
                cart.customer = CartCustomer{.name = u"Dana %1"_s.arg(d),
                                             .phone = u"0700000%1"_s.arg(d, 3, 10, QChar(u'0')),
                                             .address = u"%1 Hill Road"_s.arg(d + 1)};
                cart.saleUuid = OfflineSale::newUuid();
                keys.push_back(*cart.saleUuid);
                awaitTask(till.holds.placeDelivery(cart));
            }
            QVERIFY(awaitTask(till.passUntilEmpty()));
            signInAsRider(till);
            RiderTracker tracker(till.registry.registry());
            till.proxy->setFaulting(true);

            // The phone reads who the rider is until the service has said it once.
            for (int tap = 0; tap < tries && !tracker.state().profile; ++tap)
                awaitTask(tracker.load());
            QVERIFY(tracker.state().profile);
            riderId = tracker.state().profile->riderId;
            const Json waiting = awaitTask(till.direct.get(u"dispatch/board"_s))["data"];
            QCOMPARE(waiting.size(), keys.size());

            std::set<QString> said;
            const auto shown = [&](std::int64_t id) -> std::optional<RiderOrder> {
                for (const auto *list : {&tracker.state().orders, &tracker.state().waiting})
                    for (const RiderOrder &order : *list)
                        if (order.id == id) return order;
                return std::nullopt;
            };
            const auto deliveredStep = [](RiderTracker &rider, RiderOrder order) {
                return rider.delivered(std::move(order), false);
            };
            for (const Json &row : waiting) {
                const std::int64_t id = row["id"].get<std::int64_t>();
                for (const auto &[action, take] :
                     std::initializer_list<std::pair<QString, std::function<QCoro::Task<>(RiderOrder)>>>{
                         {u"assign"_s, [&](RiderOrder o) { return tracker.claim(std::move(o)); }},
                         {u"out"_s, [&](RiderOrder o) { return tracker.goOut(std::move(o)); }},
                         {u"delivered"_s,
                          [&](RiderOrder o) { return deliveredStep(tracker, std::move(o)); }}}) {
                    bool taken = false;
                    for (int tap = 0; tap < tries && !taken; ++tap) {
                        const std::optional<RiderOrder> order = shown(id);
                        if (!order) {
                            awaitTask(tracker.load());
                            continue;
                        }
                        awaitTask(take(*order));
                        taken = !tracker.state().error;
                        if (!taken) said.insert(*tracker.state().error);
                    }
                    QVERIFY2(taken, qPrintable(action));
                }
            }

            // The kept queue goes up as the phone's timer sends it; a step shown as refused must not
            // be one the service took, and is sent again.
            OfflineStore &store = till.store();
            bool emptied = false;
            for (int pass = 0; pass < tries && !emptied; ++pass) {
                awaitTask(tracker.push());
                const std::vector<RiderStep> kept = awaitTask(store.riderSteps(riderId));
                emptied = kept.empty();
                for (const RiderStep &step : kept) {
                    if (!step.pushError || !step.orderId) continue;
                    said.insert(*step.pushError);
                    const Json held = awaitTask(till.direct.get(u"orders/%1"_s.arg(*step.orderId)))["data"];
                    const QString status =
                        QString::fromStdString(held.value("dispatch_status", std::string()));
                    QVERIFY2(
                        stepRank(status) < stepRank(step.action),
                        qPrintable(u"the service holds %1 of order %2, the phone shows it refused: %3"_s.arg(
                            step.action, QString::number(*step.orderId), *step.pushError)));
                    if (const std::optional<RiderOrder> order = shown(*step.orderId))
                        awaitTask(tracker.retry(*order));
                }
            }
            QVERIFY(emptied);
            for (const QString &sentence : said)
                qInfo("the rider was told: %s", qPrintable(sentence));
            tellFaults(*till.proxy);
        }
        const local_service::ServiceState state = stateIn(stateFile);
        QCOMPARE(state.orders.size(), keys.size());
        for (const local_service::OrderRecord &order : state.orders) {
            QCOMPARE(order.data.value("dispatch_status", std::string()), std::string("delivered"));
            QCOMPARE(order.data.value("rider_id", std::int64_t(0)), riderId);
            // One key per step the rider took: a step taken twice leaves a second.
            std::set<QString> distinct;
            for (const local_service::StepKey &key : order.stepKeys)
                distinct.insert(key.clientUuid);
            QCOMPARE(distinct.size(), order.stepKeys.size());
            QCOMPARE(order.stepKeys.size(), std::size_t(3));
        }
    }

    // The cashier counts riders' cash in at the board, each count a figure of its own; a count
    // shown as not known is counted in again with the same figure, now and then on a board opened
    // afresh, as after a restart.
    void everyRiderCountOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        const QString stateFile = serviceFolder.filePath(u"state.json"_s);
        std::map<double, std::int64_t> counted;
        {
            FaultRunTill till(seed, stateFile);
            auto board = std::make_unique<DispatchScreenController>(till.registry.registry());
            std::set<QString> said;
            int failures = 0;
            for (int c = 0; c < tablesOfThisRun(); ++c) {
                const std::int64_t rider = 1 + c % 2;
                const double figure = 100 + c;
                counted[figure] = rider;
                bool recorded = false;
                for (int tap = 0; tap < tries && !recorded; ++tap) {
                    awaitTask(board->runSettle(rider, figure, QString()));
                    recorded = board->error().isEmpty();
                    if (recorded) continue;
                    said.insert(board->error());
                    if (++failures % 2 == 0)
                        board = std::make_unique<DispatchScreenController>(till.registry.registry());
                }
                QVERIFY2(recorded, qPrintable(board->error()));
            }
            for (const QString &sentence : said)
                qInfo("the cashier was told: %s", qPrintable(sentence));
            tellFaults(*till.proxy);
        }
        const local_service::ServiceState state = stateIn(stateFile);
        std::map<double, int> recorded;
        for (const Json &count : state.riderCounts) {
            const double figure = count.value("declared_cash", 0.0);
            ++recorded[figure];
            QCOMPARE(count.value("rider_id", std::int64_t(0)), counted[figure]);
        }
        for (const auto &[figure, rider] : counted)
            QVERIFY2(recorded[figure] == 1,
                     qPrintable(u"%1 recorded %2 times"_s.arg(figure).arg(recorded[figure])));
        QCOMPARE(state.riderCounts.size(), counted.size());
    }
    // The cashier pays suppliers out of the till, each payment on a sheet opened for it; a sheet
    // that says the payment is not known is opened again and sends that same payment.
    void everySupplierPaymentOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir serviceFolder;
        FaultRunTill till(seed, serviceFolder.filePath(u"state.json"_s));
        const auto balances = [&] {
            std::map<std::int64_t, double> owed;
            const Json listed = awaitTask(till.direct.get(u"suppliers"_s));
            for (const Json &supplier : listed["data"])
                owed[supplier["id"].get<std::int64_t>()] = supplier["balance"].get<double>();
            return owed;
        };
        std::map<std::int64_t, double> expected = balances();
        const std::vector<PayableSupplier> suppliers{{.id = 1, .name = u"Karachi Flour Mills"_s},
                                                     {.id = 2, .name = u"Green Valley Dairy"_s}};
        std::set<QString> said;
        for (int p = 0; p < tablesOfThisRun(); ++p) {
            const PayableSupplier &supplier = suppliers[std::size_t(p) % suppliers.size()];
            const double amount = 10 + p;
            expected[supplier.id] -= amount;
            bool recorded = false;
            for (int tap = 0; tap < tries && !recorded; ++tap) {
                PaySupplierSheetForm sheet(till.registry.registry(), supplier);
                sheet.start();
                QVERIFY(QTest::qWaitFor([&] { return !sheet.loading(); }, patient(20'000)));
                // Held by a payment not known yet, the sheet sends that one again as it was.
                if (!sheet.locked()) sheet.setAmount(QString::number(amount));
                QCOMPARE(sheet.amount(), QString::number(amount));
                sheet.pay();
                QVERIFY(QTest::qWaitFor([&] { return !sheet.paying(); }, patient(20'000)));
                recorded = sheet.result() == std::optional(true);
                if (!recorded) said.insert(sheet.error());
                QVERIFY2(sheet.recordedNote().isEmpty(), qPrintable(sheet.recordedNote()));
            }
            QVERIFY2(recorded, qPrintable(supplier.name));
        }
        for (const QString &sentence : said)
            qInfo("the cashier was told: %s", qPrintable(sentence));
        tellFaults(*till.proxy);
        till.proxy->setFaulting(false);
        const std::map<std::int64_t, double> owed = balances();
        for (const PayableSupplier &supplier : suppliers)
            QCOMPARE(owed.at(supplier.id), expected.at(supplier.id));
    }
};

QTEST_GUILESS_MAIN(TestDeliveryAndCashFaults)
#include "tst_delivery_and_cash_faults.moc"
