// Opening a session: what every sign-in publishes, and which follow-up work each role starts.

#include "auth/sign_in_ground.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/session_opening.h"
#include "features/outbox/outbox_notifier.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSessionOpening : public QObject {
    Q_OBJECT
private slots:
    void publishesAndStartsWhatTheRoleNeeds_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("terminal");
        // Whether the sales the till holds start going up.
        QTest::addColumn<bool>("outbox");
        QTest::newRow("rider") << u"rider"_s << false << false << false << false;
        QTest::newRow("waiter") << u"waiter"_s << false << true << false << false;
        QTest::newRow("cashier, offline") << u"cashier"_s << true << true << true << false;
        QTest::newRow("manager, online") << u"branch_manager"_s << false << true << true << true;
    }
    void publishesAndStartsWhatTheRoleNeeds() {
        QFETCH(QString, role);
        QFETCH(bool, offline);
        QFETCH(bool, menu);
        QFETCH(bool, terminal);
        QFETCH(bool, outbox);
        SignInGround ground;
        awaitTask(ground.registry->read(offlineStoreProvider)
                      .holdSale(3, u"s1"_s, u"FT-1"_s, nlohmann::ordered_json{{"type", "takeaway"}},
                                nlohmann::ordered_json{{"total", 10}},
                                UtcTime::fromMilliseconds(1'700'000'000'000), std::nullopt, std::nullopt));
        ground.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 1}, {"total", 10}}}});
        ground.registry->set(sessionRefusedProvider, true);
        ground.registry->set(cashierNameProvider, std::optional(u"Someone before"_s));
        Session session;
        session.userName = u"Ana"_s;
        session.role = role;
        session.isOffline = offline;
        session.email = u"ana@shop.test"_s;
        // The till reads its outbox as it starts, before anyone signs in.
        ground.registry->read(outboxProvider);

        openSession(ground.registry.registry(), session);
        QCOMPARE(ground.registry->read(cashierNameProvider), std::optional(u"Ana"_s));
        QVERIFY(ground.registry->read(sessionProvider) == session);
        QVERIFY(!ground.registry->read(sessionRefusedProvider));

        if (menu) QTRY_VERIFY(ground.service.count("GET", u"pos/offline-bundle"_s) > 0);
        if (terminal) QTRY_VERIFY(ground.service.count("GET", u"terminals/mine"_s) > 0);
        if (outbox) QTRY_COMPARE(ground.service.count("POST", u"orders"_s), 1);
        // Two round trips after the opening: anything it had started would have arrived by now.
        awaitTask(ground.api().get(u"health"_s));
        awaitTask(ground.api().get(u"health"_s));
        if (!menu) QCOMPARE(ground.service.count("GET", u"pos/offline-bundle"_s), 0);
        if (!terminal) QCOMPARE(ground.service.count("GET", u"terminals/mine"_s), 0);
        if (!outbox) QCOMPARE(ground.service.count("POST", u"orders"_s), 0);
    }

    // An online sign-in asks the service for the menu bundle once: its own refresh, not also the
    // first read of the bundle, nor the kept and the fresh terminal record it publishes (both of the
    // same branch). The sign-in screen may have read the bundle before (for the shop's PIN length).
    void anOnlineSignInFetchesTheMenuOnce_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::newRow("first read at sign-in") << false;
        QTest::newRow("read before sign-in") << true;
    }
    void anOnlineSignInFetchesTheMenuOnce() {
        QFETCH(bool, readBefore);
        SignInGround ground;
        const nlohmann::ordered_json terminal{{"id", 7}, {"name", "Front"}, {"branch_id", 3}};
        ground.secrets->values[u"tavrilo.terminal.info"_s] = QString::fromStdString(terminal.dump());
        ground.service.on("GET", u"terminals/mine"_s).reply(200, {{"terminal", terminal}});
        ground.service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", {{"version", "v1"}}}});
        TerminalNotifier &terminals = ground.registry->read(terminalProvider);
        awaitTask(terminals.loadCached());
        if (readBefore) {
            BundleHolder &bundle = ground.registry->read(bundleProvider);
            QTRY_VERIFY(bundle.status() != LoadStatus::loading);
            ground.service.clearLog();
        }
        QSignalSpy published(&terminals, &TerminalNotifier::terminalChanged);
        Session session;
        session.userName = u"Ana"_s;
        session.role = u"cashier"_s;

        openSession(ground.registry.registry(), session);
        // The kept record, then the service's.
        QTRY_COMPARE(published.count(), 2);
        QTRY_VERIFY(ground.registry->read(bundleProvider).status() != LoadStatus::loading);
        awaitTask(ground.api().get(u"health"_s));
        awaitTask(ground.api().get(u"health"_s));
        QCOMPARE(ground.service.count("GET", u"pos/offline-bundle"_s), 1);
        QCOMPARE(ground.registry->read(bundleProvider).status(), LoadStatus::value);
    }
};

QTEST_MAIN(TestSessionOpening)
#include "tst_session_opening.moc"
