// The till's drawer service against the local service when the close goes wrong on the way: the
// answer lost after the service took it, or the service out of reach. A new drawer is opened after
// it and the next pass runs; each drawer must end closed once, with its own count.

#include "features/shifts/shift_service.h"
#include "local_service/local_service.h"
#include "support/await_task.h"
#include "support/offline_store_ground.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A paired till signed in as the cashier, with its drawer service on a real database.
struct FaultyDrawerTill {
    std::unique_ptr<local_service::LocalService> service;
    OfflineStoreGround g;
    TavriloApi api{g.secure};
    ShiftService shifts{api, g.store, g.clock};

    FaultyDrawerTill() {
        local_service::Options options;
        options.dataFile = QStringLiteral(TAVRILO_LOCAL_SERVICE_SOURCE_DIR) + u"/demo_data.json"_s;
        service = std::make_unique<local_service::LocalService>(std::move(options));
        if (service->listenOnLoopback(0) == 0) qFatal("the local service could not listen");
        if (!api.setBaseUrl(service->baseUrl().toString()))
            qFatal("the till refused the local service's address");
        const Json paired =
            awaitTask(api.post(u"terminals/register"_s, Json{{"pairing_code", "DEMOAUTO"},
                                                             {"device_serial", "win-faulty-drawer"},
                                                             {"name", "Front till"},
                                                             {"platform", "windows"},
                                                             {"device_serial_source", "windows_machine"},
                                                             {"device_label", "Test PC"}}));
        awaitTask(g.secure.setDeviceToken(QString::fromStdString(paired["device_token"].get<std::string>())));
        const Json session =
            awaitTask(api.post(u"auth/pin"_s, Json{{"email", "cashier@demo.tavrilo.test"}, {"pin", "1234"}}));
        awaitTask(g.secure.setSessionToken(QString::fromStdString(session["token"].get<std::string>())));
    }

    LocalShift open(double openingFloat) {
        return awaitTask(shifts.open(1, u"Cara"_s, 1, u"Front till"_s, openingFloat));
    }
    // The drawer's figures as the service keeps them.
    Json serviceFigures(const LocalShift &drawer) {
        const auto row = awaitTask(g.store.shiftFor(drawer.clientUuid));
        if (!row || !row->serverId) qFatal("the drawer never reached the service");
        return awaitTask(api.get(u"shifts/%1/declaration"_s.arg(*row->serverId)))["figures"];
    }
    LocalShift stored(const LocalShift &drawer) { return *awaitTask(g.store.shiftFor(drawer.clientUuid)); }
};

} // namespace

class TestLocalServiceDrawerFaults : public QObject {
    Q_OBJECT
private slots:
    void eachDrawerIsClosedOnceWithItsOwnCount_data() {
        QTest::addColumn<bool>("tookTheClose"); // else the service could not be reached at all
        QTest::newRow("answer lost after the service took the close") << true;
        QTest::newRow("service out of reach at the close") << false;
    }
    void eachDrawerIsClosedOnceWithItsOwnCount() {
        QFETCH(bool, tookTheClose);
        FaultyDrawerTill till;
        const LocalShift first = till.open(1000);
        QVERIFY(first.serverId);

        local_service::Switches faulty;
        if (tookTheClose)
            faulty.loseAnswersTo = u"shifts/close"_s;
        else
            faulty.refuse = true;
        till.service->setSwitches(faulty);
        int closesTaken = 0;
        connect(till.service.get(), &local_service::LocalService::answered, this,
                [&closesTaken](const QString &method, const QString &path, int status) {
                    if (method == u"POST" && path.endsWith(u"shifts/close") && status == 200) ++closesTaken;
                });
        const ShiftClose closed = awaitTask(till.shifts.close(first, 1100, u"Cara"_s, true));
        QVERIFY(!closed.shift.closeSynced);
        QCOMPARE(closesTaken, tookTheClose ? 1 : 0);
        till.service->setSwitches({});

        // The next drawer, then the pass that sends what waits.
        const LocalShift second = till.open(500);
        QVERIFY(second.clientUuid != first.clientUuid);
        QCOMPARE(awaitTask(till.shifts.reconcile(1, 1, u"Front till"_s)), std::optional(till.stored(second)));
        QVERIFY(till.stored(first).closeSynced);
        QCOMPARE(till.serviceFigures(first)["counted_cash"], Json(1100.0));
        QCOMPARE(till.serviceFigures(second)["counted_cash"], Json(nullptr)); // still open
        QCOMPARE(closesTaken, 1);

        awaitTask(till.shifts.close(till.stored(second), 480, u"Cara"_s, true));
        QCOMPARE(awaitTask(till.shifts.reconcile(1, 1, u"Front till"_s)), std::nullopt);
        QVERIFY(till.stored(second).closeSynced);
        QCOMPARE(till.serviceFigures(first)["counted_cash"], Json(1100.0));
        QCOMPARE(till.serviceFigures(second)["counted_cash"], Json(480.0));
        QCOMPARE(closesTaken, 2);
    }
};

QTEST_GUILESS_MAIN(TestLocalServiceDrawerFaults)
#include "tst_local_service_drawer_faults.moc"
