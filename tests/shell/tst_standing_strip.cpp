// The status strip: which line it chooses, how it words a duration, what a tap does, and how its
// view shows a line.

#include "app/app_state.h"
#include "app/theme/tavrilo_tokens.h"
#include "core/link_monitor.h"
#include "core/trusted_clock.h"
#include "features/auth/session.h"
#include "features/shell/standing_strip.h"
#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString clockText = QStringLiteral("This device's date is behind the last time it reached Tavrilo. Set "
                                         "the date correctly, or connect it once.");
const QString resumeOffline =
    QStringLiteral("Tavrilo is reachable again. Sign in to send the sales this till is holding — tap here.");
const QString resumeRefused = QStringLiteral("Your sign-in has ended — your password or PIN was changed, or "
                                             "you signed in somewhere else. Sign in again "
                                             "to send the sales this till is holding — tap here.");

QString awayText(const QString &plainly) {
    return QStringLiteral("This till has not reached Tavrilo for ") + plainly +
           QStringLiteral(". Connect it, or it will stop selling on these prices.");
}

// A cashier's offline session, online again, with an e-mail: the resume case.
StandingInputs offlineCashier() {
    StandingInputs in;
    in.hasSession = true;
    in.offlineSession = true;
    in.role = QStringLiteral("cashier");
    in.email = QStringLiteral("amina@example.com");
    in.online = true;
    return in;
}
} // namespace

Q_DECLARE_METATYPE(StandingInputs)

class TestStandingStrip : public QObject {
    Q_OBJECT
private slots:
    void choosesTheFirstMatchingLine_data() {
        QTest::addColumn<StandingInputs>("inputs");
        QTest::addColumn<QString>("say");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");

        StandingInputs none;
        QTest::newRow("never reached the service") << none << ""
                                                   << "" << false;

        StandingInputs in = none;
        in.awayFor = 23h + 59min;
        QTest::newRow("23 h 59 min away") << in << ""
                                          << "" << false;
        in.awayFor = 24h;
        QTest::newRow("exactly 24 h away") << in << "away" << awayText("1 day") << false;
        in.awayFor = 49h;
        QTest::newRow("49 h away") << in << "away" << awayText("2 days") << false;
        in.awayFor = 72h - 1us;
        QTest::newRow("just under 72 h") << in << "away" << awayText("2 days") << false;
        in.awayFor = 72h;
        QTest::newRow("exactly 72 h away") << in << "away" << awayText("3 days") << true;

        in = offlineCashier();
        QTest::newRow("offline session online again") << in << "resume" << resumeOffline << false;
        in.awayFor = 100h;
        QTest::newRow("resume goes before away") << in << "resume" << resumeOffline << false;
        in.rolledBack = true;
        QTest::newRow("clock goes before everything") << in << "clock" << clockText << true;

        in = offlineCashier();
        in.offlineSession = false;
        in.sessionRefused = true;
        QTest::newRow("refused session") << in << "resume" << resumeRefused << true;
        in.sessionRefused = false;
        QTest::newRow("online session not refused") << in << ""
                                                    << "" << false;

        in = offlineCashier();
        in.role = QStringLiteral("waiter");
        QTest::newRow("a waiter never resumes") << in << ""
                                                << "" << false;
        in = offlineCashier();
        in.email.clear();
        QTest::newRow("no e-mail never resumes") << in << ""
                                                 << "" << false;
        in = offlineCashier();
        in.hasSession = false;
        in.sessionRefused = true;
        QTest::newRow("no session, as on the sign-in screen") << in << ""
                                                              << "" << false;
        in = offlineCashier();
        in.online = false;
        QTest::newRow("offline link hides resume") << in << ""
                                                   << "" << false;
        in.awayFor = 30h;
        QTest::newRow("away shows in its place") << in << "away" << awayText("1 day") << false;
    }
    void choosesTheFirstMatchingLine() {
        QFETCH(StandingInputs, inputs);
        QFETCH(QString, say);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        StandingStripController strip;
        strip.setInputs(inputs);
        QCOMPARE(strip.shown(), !say.isEmpty());
        QCOMPARE(strip.sayName(), say);
        QCOMPARE(strip.text(), text);
        QCOMPARE(strip.urgent(), urgent);
    }

    void plainly_data() {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "0 hours";
        QTest::newRow("59 min") << qint64(59 * 60'000'000LL) << "0 hours";
        QTest::newRow("90 min") << qint64(90 * 60'000'000LL) << "1 hour";
        QTest::newRow("2 h") << qint64(2 * 3'600'000'000LL) << "2 hours";
        QTest::newRow("just under a day") << qint64(86'400'000'000LL - 1) << "23 hours";
        QTest::newRow("24 h") << qint64(86'400'000'000LL) << "1 day";
        QTest::newRow("25 h") << qint64(25 * 3'600'000'000LL) << "1 day";
        QTest::newRow("49 h") << qint64(49 * 3'600'000'000LL) << "2 days";
        QTest::newRow("400 days") << qint64(400 * 86'400'000'000LL) << "400 days";
    }
    void plainly() {
        QFETCH(qint64, microseconds);
        QFETCH(QString, words);
        QCOMPARE(StandingStripController::plainly(Microseconds(microseconds)), words);
    }

    void onlyTheResumeLineAnswersATap_data() {
        QTest::addColumn<StandingInputs>("inputs");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("refused");
        QTest::newRow("offline session: refused not set") << offlineCashier() << true << false;
        StandingInputs in = offlineCashier();
        in.offlineSession = false;
        in.sessionRefused = true;
        QTest::newRow("ended sign-in: refused set") << in << true << true;
        in = StandingInputs();
        in.rolledBack = true;
        QTest::newRow("clock") << in << false << false;
        in = StandingInputs();
        in.awayFor = 80h;
        QTest::newRow("away") << in << false << false;
        QTest::newRow("empty") << StandingInputs() << false << false;
    }
    void onlyTheResumeLineAnswersATap() {
        QFETCH(StandingInputs, inputs);
        QFETCH(bool, opens);
        QFETCH(bool, refused);
        StandingStripController strip;
        strip.setInputs(inputs);
        QSignalSpy resume(&strip, &StandingStripController::resumeRequested);
        strip.tap();
        QCOMPARE(resume.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(resume.at(0).at(0).toString(), QStringLiteral("amina@example.com"));
            QCOMPARE(resume.at(0).at(1).toBool(), refused);
        }
    }

    void theViewTakesNoSpaceWithoutALineAndPassesTapsOn() {
        QmlHarness h({800, 600});
        QVERIFY(h.loadSource(R"(
import QtQuick
import Tavrilo
Column {
    width: 800
    StandingStrip { objectName: "strip"; width: parent.width }
    Rectangle { objectName: "below"; width: 10; height: 10 }
}
)"));
        auto *view = h.find(QStringLiteral("strip"));
        QVERIFY(view);
        auto *strip = view->property("controller").value<StandingStripController *>();
        QVERIFY(strip);
        QVERIFY(!view->isVisible());
        QCOMPARE(h.find(QStringLiteral("below"))->y(), 0.0);

        StandingInputs in = offlineCashier();
        in.offlineSession = false;
        in.sessionRefused = true;
        strip->setInputs(in);
        QVERIFY(view->isVisible());
        auto *text = h.find(QStringLiteral("standing-strip-text"));
        QCOMPARE(text->property("text").toString(), resumeRefused);
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(view->property("color").value<QColor>(), TavriloTokens::light.dangerSoft);
        QTRY_VERIFY(h.find(QStringLiteral("below"))->y() >= view->height());

        QSignalSpy resume(strip, &StandingStripController::resumeRequested);
        QVERIFY(h.click(QStringLiteral("standing-strip-tap")));
        QCOMPARE(resume.size(), 1);

        in.awayFor = 30h;
        in.online = false;
        strip->setInputs(in);
        QCOMPARE(view->property("color").value<QColor>(), TavriloTokens::light.warningSoft);
        QCOMPARE(text->property("text").toString(), awayText("1 day"));
        QML_VERIFY_CLEAN(h);
    }

    void readsTheClockTheRefusedFlagAndTheLinkOfTheRegistry() {
        using namespace std::chrono_literals;
        TestRegistry registry;
        registry->put<SecretBackend>(secretBackendProvider, std::make_unique<InMemorySecretBackend>());
        auto &device = static_cast<ManualClock &>(
            registry->put<DeviceClock>(deviceClockProvider, std::make_unique<ManualClock>()));
        const UtcTime served = device.now();
        TaskWatch<> seen(registry->read(trustedClockProvider).sawServerTime(served));
        QTRY_VERIFY(seen.isDone());

        device.set(served - 11min);
        StandingStripController behind;
        QCOMPARE(behind.sayName(), QStringLiteral("clock"));

        device.set(served + 25h);
        StandingStripController away;
        QCOMPARE(away.sayName(), QStringLiteral("away"));
        QVERIFY(away.text().contains(QStringLiteral("for 1 day.")));
        QVERIFY(!away.inputs().sessionRefused);
        QVERIFY(away.inputs().online);

        // A change of the watched values works the strip out again, the clock included.
        device.set(served + 73h);
        registry->set(sessionRefusedProvider, true);
        QVERIFY(away.inputs().sessionRefused);
        QVERIFY(away.urgent());
        registry->read(linkProvider).saw(false);
        QVERIFY(!away.inputs().online);
    }

    // The session of the registry is followed: signing in offline, changing user and signing out.
    void followsTheSessionOfTheRegistry() {
        TestRegistry registry;
        registry->put<SecretBackend>(secretBackendProvider, std::make_unique<InMemorySecretBackend>());
        StandingStripController strip;
        QVERIFY(!strip.shown());

        Session session;
        session.role = QStringLiteral("cashier");
        session.isOffline = true;
        session.email = QStringLiteral("amina@example.com");
        registry->set(sessionProvider, std::optional(session));
        QCOMPARE(strip.inputs(), offlineCashier());
        QCOMPARE(strip.sayName(), QStringLiteral("resume"));
        QSignalSpy resume(&strip, &StandingStripController::resumeRequested);
        strip.tap();
        QCOMPARE(resume.size(), 1);
        QCOMPARE(resume.at(0).at(0).toString(), QStringLiteral("amina@example.com"));
        QCOMPARE(resume.at(0).at(1).toBool(), false);

        session.role = QStringLiteral("waiter");
        registry->set(sessionProvider, std::optional(session));
        QVERIFY(!strip.shown());
        session.role = QStringLiteral("cashier");
        session.email.reset();
        registry->set(sessionProvider, std::optional(session));
        QVERIFY(!strip.shown());
        QVERIFY(strip.inputs().email.isEmpty());

        registry->set(sessionRefusedProvider, true);
        registry->set(sessionProvider, std::optional<Session>());
        QVERIFY(!strip.inputs().hasSession);
        QVERIFY(!strip.shown());
    }
};

QTEST_MAIN(TestStandingStrip)
#include "tst_standing_strip.moc"
