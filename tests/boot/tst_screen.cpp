// The application frame's home is the boot screen: the splash while the till loads, then the
// screen of its stage, or the failure of a load with a way to start again.

#include "core/app_restart.h"
#include "data/db/schema.h"
#include "screen_kit/theme/tavrilo_tokens.h"
#include "support/till_ground.h"

#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QString textOf(QmlHarness &h, const QString &name) {
    auto *item = h.findVisible(name);
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestBootScreen : public QObject {
    Q_OBJECT
private slots:
    void freshTillShowsTheSplashThenPairing() {
        GroundedApp app;
        // The first read of the secure store waits, so the splash stays up to be looked at.
        app.ground.secrets().hold(InMemorySecrets::Op::Read);
        QVERIFY(app.load());
        QTRY_VERIFY(app.ground.secrets().isHolding());

        QQuickItem *spinner = app.h.findVisible(u"boot-spinner"_s);
        QVERIFY(spinner);
        QVERIFY(app.h.findVisible(u"boot-splash"_s));
        QCOMPARE(spinner->width(), 32.0);
        QCOMPARE(spinner->height(), 32.0);
        QCOMPARE(spinner->property("stroke").toReal(), 3.0);
        QCOMPARE(spinner->property("color").value<QColor>(), TavriloTokens::light.primary);
        const QPointF centre = spinner->mapToScene(QPointF(16, 16));
        QCOMPARE(centre, QPointF(1366 / 2.0, 768 / 2.0));
        QVERIFY(!app.h.screenshot(u"boot-splash"_s).isEmpty());

        app.ground.secrets().release();
        QTRY_VERIFY(app.h.findVisible(u"stage-pairing"_s));
        QVERIFY(!app.h.findVisible(u"boot-splash"_s));
        QVERIFY(!app.h.screenshot(u"boot-stage-pairing"_s).isEmpty());
        QML_VERIFY_CLEAN(app.h);
    }

    // The selling stage is the till; its sign-out tells the service and goes back to sign-in.
    void sellingStageSignsOut() {
        GroundedApp app;
        app.service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", nlohmann::ordered_json::object()}});
        app.service.on("POST", u"auth/logout"_s).reply(200, nlohmann::ordered_json::object());
        app.ground.store(u"tavrilo.terminal.device_token"_s, u"device-token"_s);
        app.ground.store(u"tavrilo.auth.token"_s, u"tok"_s);
        QVERIFY(app.load());
        QTRY_VERIFY(app.h.findVisible(u"stage-selling"_s));
        QTRY_VERIFY(app.h.findVisible(u"rail-sign-out"_s));
        QVERIFY(app.h.click(u"rail-sign-out"_s));
        QTRY_VERIFY(app.h.findVisible(u"stage-signIn"_s));
        QCOMPARE(app.service.count("POST", u"auth/logout"_s), 1);
        QML_VERIFY_CLEAN(app.h);
    }

    // A secure store that cannot be read for the database key stops the load with the till's
    // sentence; once it answers again, "Try again" opens the same data with the same key.
    void failedLoadShowsItsSentenceAndStartsAgain() {
        GroundedApp app;
        const QString key = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;
        {
            auto connection = SqlConnection::open(app.ground.folder() + u"/tavrilo.db"_s);
            connection->applyKey(key.toLatin1());
            connection->execute(u"CREATE TABLE kept (a)"_s);
            connection->execute(u"INSERT INTO kept VALUES (1)"_s);
        }
        app.ground.store(u"tavrilo.db.key"_s, key);
        app.ground.secrets().failKey(InMemorySecrets::Op::Read, u"tavrilo.db.key"_s);
        QVERIFY(app.load());
        QTRY_VERIFY(app.h.findVisible(u"boot-failure"_s));
        QCOMPARE(textOf(app.h, u"boot-failure-title"_s), u"Tavrilo could not start"_s);
        QCOMPARE(textOf(app.h, u"boot-failure-message"_s), QString::fromUtf8(DatabaseKeyUnreadable().what()));
        QCOMPARE(textOf(app.h, u"boot-try-again"_s), u"Try again"_s);
        QVERIFY(!app.h.findVisible(u"boot-splash"_s));
        QVERIFY(!app.h.screenshot(u"boot-failure"_s).isEmpty());
        QCOMPARE(app.ground.secrets().values.at(u"tavrilo.db.key"_s), key);

        // The keyring is unlocked; the next generation starts from the splash with the same key.
        app.ground.secrets().clearFailures();
        QVERIFY(app.h.click(u"boot-try-again"_s));
        QTRY_COMPARE(app.root.generation(), 1);
        QTRY_VERIFY(app.h.findVisible(u"stage-pairing"_s));
        QVERIFY(!app.h.findVisible(u"boot-failure"_s));
        QCOMPARE(app.ground.secrets().values.at(u"tavrilo.db.key"_s), key);
        QML_VERIFY_CLEAN(app.h);
        // The data made with that key is still there.
        auto connection = SqlConnection::open(app.ground.folder() + u"/tavrilo.db"_s);
        connection->applyKey(key.toLatin1());
        QCOMPARE(std::get<std::int64_t>(connection->scalar(u"SELECT count(*) FROM kept"_s)), 1);
    }

    // The first start after an update brings an older file's data up to date before anything
    // shows; when that takes more than a moment, the splash says what the till is doing.
    void aLongUpgradeIsSaidOnTheSplash() {
        GroundedApp app;
        const QString key = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;
        const QString path = app.ground.folder() + u"/tavrilo.db"_s;
        {
            auto connection = SqlConnection::open(path);
            connection->applyKey(key.toLatin1());
            createSchema(*connection);
            connection->execute(u"PRAGMA user_version = 18"_s);
        }
        app.ground.store(u"tavrilo.db.key"_s, key);
        // Another connection's write holds the file: the upgrade waits for it (up to the engine's
        // five seconds), as it would behind a long one of its own.
        auto writer = SqlConnection::open(path);
        writer->applyKey(key.toLatin1());
        writer->execute(u"BEGIN IMMEDIATE"_s);
        QVERIFY(app.load());
        QTRY_VERIFY_WITH_TIMEOUT(app.h.findVisible(u"boot-upgrading"_s), 4'000);
        QVERIFY(app.h.findVisible(u"boot-spinner"_s));
        QCOMPARE(textOf(app.h, u"boot-upgrading"_s),
                 u"Tavrilo is bringing this till's data up to date after an update. This can take a few "
                 u"minutes; keep the till switched on."_s);
        QVERIFY(!app.h.screenshot(u"boot-upgrading"_s).isEmpty());

        writer->execute(u"ROLLBACK"_s);
        QTRY_VERIFY(app.h.findVisible(u"stage-pairing"_s));
        QVERIFY(!app.h.findVisible(u"boot-upgrading"_s));
        QCOMPARE(std::get<std::int64_t>(writer->scalar(u"PRAGMA user_version"_s)), schemaVersion);
        QML_VERIFY_CLEAN(app.h);
    }
};

QTEST_MAIN(TestBootScreen)
#include "tst_screen.moc"
