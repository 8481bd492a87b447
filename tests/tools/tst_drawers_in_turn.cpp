// Drawers of one till opened, sold under and closed while the requests of one of them fail: the
// service keeps one drawer of a till open at a time, so a younger drawer that reached it ahead of
// an older one would keep the older one out for good. Whatever went wrong on the way, every drawer
// must end opened and closed on the service once, with its own count, and every sale rung under
// it sent.

#include "fault_run_till.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/sync_service.h"
#include "features/shifts/shift_service.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace fault_run;

namespace {

// How the younger drawer came to be open.
enum class YoungerOpened {
    // Opened while the service could not be reached at all: held on the till.
    outOfReach,
    // Opened while only the older drawer's requests failed.
    olderAloneFailing,
    // Already open on the service when the till asked, and taken over.
    onTheServiceFirst,
};

} // namespace

// Declared before the data tables below name it as a column's type.
Q_DECLARE_METATYPE(YoungerOpened)

namespace {

struct DrawerTill : FaultRunTill {
    using FaultRunTill::FaultRunTill;

    ShiftService &shifts() { return registry->read(shiftServiceProvider); }
    LocalShift open(double openingFloat) {
        return awaitTask(shifts().open(branch(), u"Cara"_s, terminalId(), u"Front till"_s, openingFloat));
    }
    LocalShift stored(const QString &uuid) { return *awaitTask(store().shiftFor(uuid)); }
    void close(const QString &uuid, double counted) {
        awaitTask(shifts().close(stored(uuid), counted, u"Cara"_s, true));
    }
    // A sale of one zinger paid in cash, taken offline under the drawer.
    QString sell(const QString &drawer) {
        Cart cart;
        cart.lines = {line(zinger, 1)};
        cart.saleUuid = OfflineSale::newUuid();
        awaitTask(OfflineSale(store()).take({.branchId = branch(),
                                             .cart = cart,
                                             .clientUuid = *cart.saleUuid,
                                             .payments = {{u"cash"_s, 500}},
                                             .quoted = {.itemsTotal = 500, .total = 500},
                                             .rungAt = {clock->now(), 0},
                                             .shiftClientUuid = drawer,
                                             .terminalName = u"Front till"_s}));
        return *cart.saleUuid;
    }
    void switchTo(local_service::Switches switches) { central->setSwitches(switches); }
    Json serviceFigures(const QString &uuid) {
        const LocalShift row = stored(uuid);
        if (!row.serverId) return Json(nullptr);
        return awaitTask(direct.get(u"shifts/%1/declaration"_s.arg(*row.serverId)))["figures"];
    }
};

} // namespace

class TestDrawersInTurn : public QObject {
    Q_OBJECT
private slots:
    void everyDrawerEndsOnTheServiceWithItsOwnCount_data() {
        QTest::addColumn<YoungerOpened>("younger");
        QTest::newRow("older opening failed, younger opened with the older still failing, its close failed")
            << YoungerOpened::olderAloneFailing;
        QTest::newRow("closing a drawer whose opening never went up, its close failed")
            << YoungerOpened::outOfReach;
        QTest::newRow("younger open on the service ahead of the older, its close failed")
            << YoungerOpened::onTheServiceFirst;
    }
    void everyDrawerEndsOnTheServiceWithItsOwnCount() {
        QFETCH(YoungerOpened, younger);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        DrawerTill till(1, folder.filePath(u"state.json"_s));
        till.proxy->setFaulting(false);
        till.close(till.drawer.clientUuid, 1000);

        // The older drawer: opened, sold under and counted while the service failed every call.
        till.switchTo({.fail = true});
        const QString older = till.open(200).clientUuid;
        QVERIFY(!till.stored(older).openSynced);
        const QString olderSale = till.sell(older);
        till.close(older, 700);

        local_service::Switches olderFailing{.failClientUuid = older};
        QString youngerUuid;
        switch (younger) {
        case YoungerOpened::outOfReach:
            till.switchTo({.refuse = true});
            youngerUuid = till.open(300).clientUuid;
            break;
        case YoungerOpened::olderAloneFailing:
            till.switchTo(olderFailing);
            youngerUuid = till.open(300).clientUuid;
            break;
        case YoungerOpened::onTheServiceFirst: {
            till.switchTo(olderFailing);
            const QString opened = OfflineSale::newUuid();
            awaitTask(till.direct.post(u"shifts/open"_s, Json{{"opening_float", 300},
                                                              {"opened_at", "2030-01-01T10:00:00Z"},
                                                              {"client_uuid", opened.toStdString()}}));
            const std::optional<LocalShift> taken =
                awaitTask(till.shifts().reconcile(till.branch(), till.terminalId(), u"Front till"_s));
            QVERIFY(taken);
            QCOMPARE(taken->clientUuid, opened);
            youngerUuid = opened;
            break;
        }
        }
        const QString youngerSale = till.sell(youngerUuid);
        // The younger drawer's close is answered 500, its opening not.
        till.switchTo({.failClientUuid = youngerUuid, .failPath = u"shifts/close"_s});
        till.close(youngerUuid, 800);
        till.switchTo({});

        // What the till does next: the open-drawer form asks the service, the timer passes.
        QCOMPARE(awaitTask(till.shifts().reconcile(till.branch(), till.terminalId(), u"Front till"_s)),
                 std::nullopt);
        QVERIFY(awaitTask(till.passUntilEmpty()));

        for (const auto &[drawer, counted, sale] :
             {std::tuple{older, 700.0, olderSale}, std::tuple{youngerUuid, 800.0, youngerSale}}) {
            const LocalShift row = till.stored(drawer);
            QVERIFY(row.openSynced);
            QVERIFY(row.closeSynced);
            Json figures = till.serviceFigures(drawer);
            QVERIFY2(figures.is_object(), "the drawer never reached the service");
            QCOMPARE(figures.value("counted_cash", -1.0), counted);
            QCOMPARE(figures.value("orders_count", std::int64_t(-1)), std::int64_t(1));
            const std::vector<OutboxOrder> sales = awaitTask(till.store().drawerSales(drawer));
            QCOMPARE(sales.size(), std::size_t(1));
            QCOMPARE(sales.front().clientUuid, sale);
            QVERIFY(sales.front().serverOrderId);
        }
        // Each drawer once: the first, the older and the younger, none open.
        const local_service::ServiceState state = stateIn(folder.filePath(u"state.json"_s));
        QCOMPARE(state.shifts.size(), std::size_t(3));
        for (const local_service::ShiftRecord &shift : state.shifts)
            QVERIFY(!shift.open);
    }

    // The same through the fault proxy, a third of the requests spoiled: drawer after drawer
    // opened, sold under and counted, the timer's pass between them. TAVRILO_FAULT_SEED replays a
    // run, TAVRILO_FAULT_TABLES sets how many drawers.
    void everyDrawerOnceThroughFaults() {
        const quint32 seed = seedOfThisRun();
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", seed, seed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString stateFile = folder.filePath(u"state.json"_s);
        struct Drawer {
            QString uuid;
            double counted = 0;
            QString sale;
        };
        std::vector<Drawer> drawers;
        {
            DrawerTill till(seed, stateFile);
            drawers.push_back({till.drawer.clientUuid, 1000, till.sell(till.drawer.clientUuid)});
            till.close(till.drawer.clientUuid, 1000);
            for (int d = 1; d <= tablesOfThisRun(); ++d) {
                const QString uuid = till.open(100.0 * d).clientUuid;
                // One drawer open at a time on the till, whatever the service was heard to say.
                QCOMPARE(awaitTask(till.store().openShift(till.terminalId()))->clientUuid, uuid);
                drawers.push_back({uuid, 1000.0 + d, till.sell(uuid)});
                awaitTask(till.registry->read(syncServiceProvider).run());
                till.close(uuid, 1000.0 + d);
                awaitTask(till.registry->read(syncServiceProvider).run());
            }
            tellFaults(*till.proxy);
            till.proxy->setFaulting(false);
            QCOMPARE(awaitTask(till.shifts().reconcile(till.branch(), till.terminalId(), u"Front till"_s)),
                     std::nullopt);
            QVERIFY(awaitTask(till.passUntilEmpty()));
            for (const Drawer &drawer : drawers) {
                const LocalShift row = till.stored(drawer.uuid);
                QVERIFY2(row.openSynced && row.closeSynced, qPrintable(drawer.uuid));
            }
        }

        const local_service::ServiceState state = stateIn(stateFile);
        int closed = 0;
        int sales = 0;
        for (const Drawer &drawer : drawers) {
            std::vector<const local_service::ShiftRecord *> kept;
            for (const local_service::ShiftRecord &shift : state.shifts)
                if (shift.clientUuid == drawer.uuid) kept.push_back(&shift);
            QVERIFY2(kept.size() == 1, qPrintable(drawer.uuid + u" is not on the service once"_s));
            QVERIFY2(!kept.front()->open, qPrintable(drawer.uuid));
            QCOMPARE(kept.front()->countedCash, std::optional(drawer.counted));
            ++closed;
            std::vector<const local_service::OrderRecord *> paid;
            for (const local_service::OrderRecord &order : state.orders)
                if (order.clientUuid == drawer.sale) paid.push_back(&order);
            QVERIFY2(paid.size() == 1, qPrintable(drawer.sale + u" is not on the service once"_s));
            QCOMPARE(paid.front()->shiftId, std::optional(kept.front()->id));
            ++sales;
        }
        QCOMPARE(state.shifts.size(), drawers.size());
        qInfo("drawers counted and closed on the service once with their own count: %d of %zu; sales sent "
              "once into their drawer: %d of %zu",
              closed, drawers.size(), sales, drawers.size());
    }
};

QTEST_GUILESS_MAIN(TestDrawersInTurn)
#include "tst_drawers_in_turn.moc"
