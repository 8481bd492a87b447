/*
 * Drives AppRestart through its wipe and start-again paths, partly under the real QML root and
 * partly on a bare root. A wipe takes the current registry down before its callback runs, leaves a
 * message when it ends, and the next generation's registry is built only once startAgain() is
 * called. Where a test must look at the state in between, it holds the wipe open with a release
 * flag. Registry::currentOrNull() tells the tests whether a registry is up at all.
 */
#include "core/app_restart.h"
#include "core/secure_store.h"
#include "screen_kit/theme/tavrilo_tokens.h"
#include "support/in_memory_secret_backend.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/till_ground.h"

#include <QColor>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

namespace {
// Set to 41 before a restart, so that reading 0 afterwards proves the value comes from a new
// registry and not the old one.
inline const StateProvider<int> markProvider{"mark", 0};

// Gives an empty string when no visible item has the name, so a QTRY_COMPARE on it keeps polling
// until the item appears.
QString textOf(QmlHarness &h, const QString &name) {
    auto *item = h.findVisible(name);
    return item ? item->property("text").toString() : QString();
}
} // namespace

class TestAppRestart : public QObject {
    Q_OBJECT
private slots:
    void startsAtGenerationZeroShowingTheApplication() {
        GroundedApp app;
        AppRestart &root = app.root;
        QmlHarness &h = app.h;
        QVERIFY(h.load(QStringLiteral("app/AppRoot.qml")));
        QCOMPARE(root.generation(), 0);
        QVERIFY(!root.wiping());
        QVERIFY(h.findVisible(QStringLiteral("tavrilo-app")));
        QVERIFY(!h.find(QStringLiteral("reset-frame")));
        QML_VERIFY_CLEAN(h);
    }

    void wipeShowsTheResetFrameThenBuildsTheNextGeneration_data() {
        QTest::addColumn<bool>("outcome");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        const QString ok = QStringLiteral("This till is new again, and the old one has been switched off. "
                                          "Pair it with the branch code.");
        // In this computer's words: no other platform is named.
        const QString stuck =
            QStringLiteral("This till could not be wiped — this computer would not let go of its "
                           "database. Close Tavrilo, open it again and reset once more.");
        QTest::newRow("wiped") << true << false << ok << QStringLiteral("Pair this till");
        QTest::newRow("refused") << false << false << stuck << QStringLiteral("Start Tavrilo again");
        // outcome is true here so that only the throw can account for the failure message.
        QTest::newRow("threw") << true << true << stuck << QStringLiteral("Start Tavrilo again");
    }

    void wipeShowsTheResetFrameThenBuildsTheNextGeneration() {
        QFETCH(bool, outcome);
        QFETCH(bool, throws);
        QFETCH(QString, message);
        QFETCH(QString, button);

        GroundedApp app;
        AppRestart &root = app.root;
        QmlHarness &h = app.h;
        QVERIFY(h.load(QStringLiteral("app/AppRoot.qml")));
        root.registry().set(markProvider, 41);
        // A QPointer turns null once the registry is destroyed, so the test can watch it go
        // without keeping it alive.
        QPointer<Registry> before(&root.registry());

        bool registryWasDownDuringWipe = false;
        bool release = false;
        auto wipe = [&]() -> QCoro::Task<bool> {
            // Sampled as the callback starts: by then the old registry must be destroyed and no
            // other be current, or the wipe would run beneath live services.
            registryWasDownDuringWipe = before.isNull() && Registry::currentOrNull() == nullptr;
            // Holds the wipe open, yielding to the event loop for 5 ms at a time, so the test can
            // look at the running frame before there is an outcome.
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (throws) throw std::runtime_error("disk");
            co_return outcome;
        };
        const QString okText =
            QStringLiteral("This till is new again, and the old one has been switched off. "
                           "Pair it with the branch code.");
        auto task = root.wipeAndRestart(okText, wipe);

        QTRY_COMPARE(textOf(h, QStringLiteral("reset-running")), QStringLiteral("Resetting this till…"));
        QVERIFY(!h.findVisible(QStringLiteral("tavrilo-app")));
        QVERIFY(!h.findVisible(QStringLiteral("restart-continue")));
        QTRY_VERIFY(before.isNull());
        release = true;

        QTRY_COMPARE(textOf(h, QStringLiteral("reset-message")), message);
        // Drawn in the till's own look, though no registry is up to give it.
        QCOMPARE(h.find(QStringLiteral("reset-frame"))->property("color").value<QColor>(),
                 TavriloTokens::light.background);
        QVERIFY(h.findVisible(QStringLiteral("reset-card")));
        QVERIFY(h.findVisible(QStringLiteral("restart-continue"))->property("filled").toBool());
        QVERIFY(!h.screenshot(QStringLiteral("reset-frame-") + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QVERIFY(registryWasDownDuringWipe);
        QVERIFY(!h.findVisible(QStringLiteral("reset-running")));
        QCOMPARE(textOf(h, QStringLiteral("restart-continue")), button);
        // A wipe counts only when the callback returned true without throwing: of the three rows,
        // just the first gives true.
        QCOMPARE(root.wiped(), outcome && !throws);
        // The outcome alone does not advance the generation; that waits for the button press
        // below.
        QCOMPARE(root.generation(), 0);

        QVERIFY(h.click(QStringLiteral("restart-continue")));
        QTRY_VERIFY(h.findVisible(QStringLiteral("tavrilo-app")));
        QCOMPARE(root.generation(), 1);
        QVERIFY(!root.wiping());
        QCOMPARE(Registry::currentOrNull(), &root.registry());
        QCOMPARE(root.registry().generation(), 1);
        QCOMPARE(root.registry().read(markProvider), 0);
        QML_VERIFY_CLEAN(h);
    }

    // From the application itself (a boot that could not load): its screens leave before its
    // registry goes, and the next generation's application takes their place.
    void startAgainFromTheApplicationBuildsTheNextGeneration() {
        GroundedApp app;
        AppRestart &root = app.root;
        QmlHarness &h = app.h;
        QVERIFY(h.load(QStringLiteral("app/AppRoot.qml")));
        root.registry().set(markProvider, 41);
        QPointer<QQuickItem> before(h.find(QStringLiteral("tavrilo-app")));
        QVERIFY(before);
        bool screensGoneFirst = false;
        // The pointer is sampled at the signal itself, since a check after the restart could not
        // tell which of the two went first.
        connect(&root.registry(), &Registry::tornDown, this, [&] { screensGoneFirst = before.isNull(); });

        bool sawRestarting = false;
        connect(&root, &AppRestart::stateChanged, this, [&] {
            // startAgain() is called from inside stateChanged, so the flag is set before that call
            // and this test stops a nested signal from pressing again.
            if (!root.restarting() || sawRestarting) return;
            sawRestarting = true;
            root.startAgain(); // a second press while it restarts changes nothing
        });

        // Pressed as a button is, from the event loop.
        QMetaObject::invokeMethod(&root, &AppRestart::startAgain, Qt::QueuedConnection);
        QTRY_COMPARE(root.generation(), 1);
        QVERIFY(sawRestarting);
        QVERIFY(screensGoneFirst);
        QVERIFY(!root.restarting());
        QVERIFY(!root.wiping());
        QCOMPARE(root.registry().read(markProvider), 0);
        QTRY_VERIFY(h.findVisible(QStringLiteral("tavrilo-app")));
        QVERIFY(!h.find(QStringLiteral("reset-frame")));
        // Read again once the new application is up: a second press that had counted would have
        // taken the generation to 2.
        QCOMPARE(root.generation(), 1);
        QML_VERIFY_CLEAN(h);
    }

    void startAgainWaitsForARunningWipe() {
        AppRestart root(nullptr);
        bool release = false;
        auto task = root.wipeAndRestart(QStringLiteral("done"), [&]() -> QCoro::Task<bool> {
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return true;
        });
        // Waits until the wipe has taken the registry down, so the next call surely lands in the
        // middle of it.
        QTRY_VERIFY(!Registry::currentOrNull());
        root.startAgain();
        QVERIFY(root.wiping());
        QVERIFY(!root.restarting());
        QCOMPARE(root.generation(), 0);
        release = true;
        // The message marks the end of the wipe; from here startAgain() is accepted, where the
        // call above changed nothing.
        QTRY_VERIFY(root.hasMessage());
        root.startAgain();
        QCOMPARE(root.generation(), 1);
    }

    void eachStartAgainAddsExactlyOne() {
        AppRestart root(nullptr);
        for (int expected = 1; expected <= 3; ++expected) {
            auto task =
                root.wipeAndRestart(QStringLiteral("done"), []() -> QCoro::Task<bool> { co_return true; });
            QTRY_VERIFY(root.hasMessage());
            root.startAgain();
            QCOMPARE(root.generation(), expected);
            QCOMPARE(root.registry().generation(), expected);
        }
    }

    void nextGenerationStartsWithFreshServices() {
        AppRestart root(nullptr);
        // Each generation gets its own in-memory store, the way a real one gets the platform store.
        auto secrets = std::make_shared<InMemorySecrets>();
        // Both generations' backends share one InMemorySecrets, so whatever a wipe left in it
        // would be visible to the next generation's store.
        auto putBackend = [&] {
            root.registry().put<SecretBackend>(secretBackendProvider,
                                               std::make_unique<InMemorySecretBackend>(secrets));
        };
        // The signal can only reach registries made after this connection, so the first one gets
        // its backend from the direct call that follows.
        connect(&root, &AppRestart::registryReplaced, this, putBackend);
        putBackend();

        SecureStore *first = &root.registry().read(secureStoreProvider);
        TaskWatch<> written(first->setSessionToken(QStringLiteral("token-0")));
        QTRY_VERIFY(written.succeeded());
        // No reads so far means the single read counted at the end must come from the second
        // store.
        QCOMPARE(secrets->calls(InMemorySecrets::Op::Read), 0);

        auto wipe = [secrets]() -> QCoro::Task<bool> {
            secrets->values.clear();
            co_return true;
        };
        auto task = root.wipeAndRestart(QStringLiteral("done"), wipe);
        QTRY_VERIFY(root.hasMessage());
        root.startAgain();

        SecureStore &second = root.registry().read(secureStoreProvider);
        TaskWatch<std::optional<QString>> token(second.sessionToken());
        QTRY_VERIFY(token.isDone());
        QCOMPARE(token.value(), std::optional<QString>());
        // The new store knew nothing and had to ask the (wiped) platform store.
        QCOMPARE(secrets->calls(InMemorySecrets::Op::Read, QStringLiteral("tavrilo.auth.token")), 1);
    }

    void outcomeIsDroppedWhenTheRootIsGone() {
        auto root = std::make_unique<AppRestart>(nullptr);
        bool wipeRan = false;
        auto task = root->wipeAndRestart(QStringLiteral("done"), [&]() -> QCoro::Task<bool> {
            wipeRan = true;
            co_return true;
        });
        // The root goes before the event loop turns again, and the wipe that was asked for must
        // then never be called.
        root.reset();
        // Nothing is expected to happen, so there is no condition to poll; the fixed wait gives a
        // late callback 400 ms to show itself.
        QTest::qWait(400);
        QVERIFY(!wipeRan);
        QVERIFY(!Registry::currentOrNull());
    }
};

QTEST_MAIN(TestAppRestart)
#include "tst_app_restart.moc"
