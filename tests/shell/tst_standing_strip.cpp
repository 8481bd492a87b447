// The status strip: which line it chooses, how it words a duration, what a tap does, how its
// view shows a line, and how it follows the registry: its watched values, new server times and
// time itself (a moved device clock and the strip's own timer; nothing sleeps).

#include "core/app_state.h"
#include "core/link_monitor.h"
#include "core/trusted_clock.h"
#include "features/auth/session.h"
#include "features/auth/standing_strip_controller.h"
#include "screen_kit/theme/tavrilo_tokens.h"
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
// The expected wordings are spelled out here instead of being taken from the controller, so a
// changed line fails these tests until this copy is changed with it.
const QString clockText = QStringLiteral("This device's date is behind the last time it reached Tavrilo. Set "
                                         "the date correctly, or connect it once.");
const QString resumeOffline =
    QStringLiteral("Tavrilo is reachable again. Sign in to send the sales this till is holding — tap here.");
const QString resumeRefused = QStringLiteral("Your sign-in has ended — your password or PIN was changed, or "
                                             "you signed in somewhere else. Sign in again "
                                             "to send the sales this till is holding — tap here.");

// The duration must come with its unit, such as "1 day", because only the words around it are
// added here.
QString awayText(const QString &plainly) {
    return QStringLiteral("This till has not reached Tavrilo for ") + plainly +
           QStringLiteral(". Connect it, or it will stop selling on these prices.");
}

// A cashier's offline session, online again, with an e-mail: the resume case.
StandingInputs offlineCashier() {
    // The rows below start from this case and change a field or two, so a line that goes away can
    // be put down to that change. followsTheSessionOfTheRegistry also compares it whole with what
    // the strip works out from the registry, so a field set here must be one that the registry's
    // session or link gives too.
    StandingInputs in;
    in.hasSession = true;
    in.offlineSession = true;
    in.role = QStringLiteral("cashier");
    in.email = QStringLiteral("amina@example.com");
    in.online = true;
    return in;
}

// A registry whose device clock stands still until the test moves it, with the service's time
// fed to the trusted clock as an answer would.
struct ClockGround {
    // Shared with the backend in the registry, so a test can plant a stored value here and let the
    // trusted clock load it.
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    // Borrowed: the registry is handed the clock itself, so this pointer is good only as long as
    // the registry lives.
    ManualClock *device = nullptr;

    ClockGround() {
        registry->put<SecretBackend>(secretBackendProvider, std::make_unique<InMemorySecretBackend>(secrets));
        device = &static_cast<ManualClock &>(
            registry->put<DeviceClock>(deviceClockProvider, std::make_unique<ManualClock>()));
    }
    TrustedClock &clock() { return registry->read(trustedClockProvider); }
    // Waits until the trusted clock has taken in the time. It returns false when that takes too
    // long or fails, so a caller has to check the result before relying on the new time.
    bool serverSays(UtcTime time) {
        TaskWatch<> seen(clock().sawServerTime(time));
        return QTest::qWaitFor([&] { return seen.isDone(); }, patient(5000)) && seen.succeeded();
    }
};
} // namespace

// Lets the inputs be a column of a QTest data table. It has to stand outside every namespace.
Q_DECLARE_METATYPE(StandingInputs)

class TestStandingStrip : public QObject {
    Q_OBJECT

    // Lets the strip's armed timer go off now, as if its wait had passed.
    static bool goesOff(StandingStripController &strip) {
        // A timer that is not running means the strip waits for nothing. Starting it here would
        // hide that, so the caller gets false instead.
        if (!strip.m_boundary.isActive()) return false;
        // The spy listens before the timer is restarted with no wait. Only the timer is hurried:
        // the device clock stays where the test put it, and the strip works its line out from that
        // time.
        QSignalSpy fired(&strip.m_boundary, &QTimer::timeout);
        strip.m_boundary.start(0);
        return fired.wait(patient(5'000));
    }

private slots:
    void choosesTheFirstMatchingLine_data() {
        QTest::addColumn<StandingInputs>("inputs");
        // An empty name stands for no line at all: the test derives the expected shown() from it.
        QTest::addColumn<QString>("say");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");

        StandingInputs none;
        QTest::newRow("never reached the service") << none << ""
                                                   << "" << false;

        // One variable is carried from row to row, so each row keeps what the rows before it set
        // until the variable is assigned afresh. Moving a row can change what it tests.
        StandingInputs in = none;
        in.awayFor = 23h + 59min;
        QTest::newRow("23 h 59 min away") << in << ""
                                          << "" << false;
        // The limit belongs to the line: at 23 h 59 min there is none, at exactly 24 h it is
        // there.
        in.awayFor = 24h;
        QTest::newRow("exactly 24 h away") << in << "away" << awayText("1 day") << false;
        // Days are cut down, not rounded: 49 h is two days and one hour, and reads "2 days".
        in.awayFor = 49h;
        QTest::newRow("49 h away") << in << "away" << awayText("2 days") << false;
        // One microsecond short of three days is still "2 days" and not urgent; the next row, at
        // exactly 72 h, changes both the words and the urgency.
        in.awayFor = 72h - 1us;
        QTest::newRow("just under 72 h") << in << "away" << awayText("2 days") << false;
        in.awayFor = 72h;
        QTest::newRow("exactly 72 h away") << in << "away" << awayText("3 days") << true;

        in = offlineCashier();
        QTest::newRow("offline session online again") << in << "resume" << resumeOffline << false;
        // A hundred hours away would be urgent on the away line. The expected false shows that
        // urgency goes with the line chosen, not with the hours.
        in.awayFor = 100h;
        QTest::newRow("resume goes before away") << in << "resume" << resumeOffline << false;
        // The resume case and the 100 hours are still set, so the clock line has to win over both.
        in.rolledBack = true;
        QTest::newRow("clock goes before everything") << in << "clock" << clockText << true;

        in = offlineCashier();
        // An online session gets the resume line only through the refusal, and then with the other
        // wording and as urgent. The next row takes the refusal away and the line goes with it.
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
        // The offline flag, role and e-mail are still set and the refusal is added, so only the
        // missing session can keep the line away.
        in.hasSession = false;
        in.sessionRefused = true;
        QTest::newRow("no session, as on the sign-in screen") << in << ""
                                                              << "" << false;
        in = offlineCashier();
        in.online = false;
        QTest::newRow("offline link hides resume") << in << ""
                                                   << "" << false;
        // The offline session is still there, but without a link the resume line is out and the
        // choice falls through to the hours: 30 h is "1 day".
        in.awayFor = 30h;
        QTest::newRow("away shows in its place") << in << "away" << awayText("1 day") << false;
    }
    void choosesTheFirstMatchingLine() {
        QFETCH(StandingInputs, inputs);
        QFETCH(QString, say);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        // No registry is set up for this test; the line is judged on the inputs handed over in the
        // next statement.
        StandingStripController strip;
        strip.setInputs(inputs);
        QCOMPARE(strip.shown(), !say.isEmpty());
        QCOMPARE(strip.sayName(), say);
        QCOMPARE(strip.text(), text);
        QCOMPARE(strip.urgent(), urgent);
    }

    // The rows fix three rules: under 24 hours the words count hours, from 24 hours on they count
    // days, and the remainder is dropped. So 90 minutes is "1 hour" and 25 hours is "1 day". Only
    // a count of one is singular; nothing at all reads "0 hours".
    void plainly_data() {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "0 hours";
        QTest::newRow("59 min") << qint64(59 * 60'000'000LL) << "0 hours";
        QTest::newRow("90 min") << qint64(90 * 60'000'000LL) << "1 hour";
        QTest::newRow("2 h") << qint64(2 * 3'600'000'000LL) << "2 hours";
        // A day is 86,400,000,000 microseconds. One less still counts in hours, and gives 23, not
        // 24.
        QTest::newRow("just under a day") << qint64(86'400'000'000LL - 1) << "23 hours";
        QTest::newRow("24 h") << qint64(86'400'000'000LL) << "1 day";
        QTest::newRow("25 h") << qint64(25 * 3'600'000'000LL) << "1 day";
        QTest::newRow("49 h") << qint64(49 * 3'600'000'000LL) << "2 days";
        // There is no unit above days, so a long absence stays a plain count of them.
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
        // The second argument of the signal, which tells a sign-in that was refused from an
        // offline session. It is looked at only where a tap opens something.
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
        // Eighty hours is an urgent away line, so this row also shows that urgency does not make a
        // line answer a tap.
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
        // Without a signal there is no first entry to read, so the arguments are looked at only
        // when one is expected. Both opening rows are built from offlineCashier, hence the one
        // e-mail.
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
        // The view's own controller is taken, so the inputs set below drive the very strip that is
        // drawn.
        auto *strip = view->property("controller").value<StandingStripController *>();
        QVERIFY(strip);
        QVERIFY(!view->isVisible());
        // A Column leaves invisible children out of its layout, so the item below sitting at 0
        // shows that the hidden strip takes no room.
        QCOMPARE(h.find(QStringLiteral("below"))->y(), 0.0);

        StandingInputs in = offlineCashier();
        in.offlineSession = false;
        in.sessionRefused = true;
        strip->setInputs(in);
        QVERIFY(view->isVisible());
        auto *text = h.find(QStringLiteral("standing-strip-text"));
        QCOMPARE(text->property("text").toString(), resumeRefused);
        // As plain text, characters that look like markup are shown as they are.
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(view->property("color").value<QColor>(), TavriloTokens::light.dangerSoft);
        // The Column places its children in a later layout pass, so the new position is waited
        // for, while the properties above can be read at once.
        QTRY_VERIFY(h.find(QStringLiteral("below"))->y() >= view->height());

        QSignalSpy resume(strip, &StandingStripController::resumeRequested);
        QVERIFY(h.click(QStringLiteral("standing-strip-tap")));
        QCOMPARE(resume.size(), 1);

        // The refusal stays set. Taking the link away rules the resume line out, and 30 h gives
        // the away line, which is not urgent and so has the warning colour.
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
        // The service's time is the device's own at this moment, so every later offset from it is
        // exactly how far the device is ahead or behind.
        const UtcTime served = device.now();
        TaskWatch<> seen(registry->read(trustedClockProvider).sawServerTime(served));
        QTRY_VERIFY(seen.isDone());

        // Being behind is tolerated up to 10 minutes; 11 is past that. The device is moved before
        // the strip is made, because a strip reads the clock when it is built and moving the clock
        // tells it nothing.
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
        // No session was set, so the refused flag brings no line of its own. The urgency can come
        // only from the clock having been read again, now at 73 h.
        QVERIFY(away.urgent());
        registry->read(linkProvider).saw(false);
        QVERIFY(!away.inputs().online);
    }

    // Time alone changes the line: the strip's timer wakes it at the next moment that can, and a
    // moment earlier changes nothing.
    void timeAloneChangesTheLine_data() {
        QTest::addColumn<qint64>("start"); // device minus the newest server time, in microseconds
        QTest::addColumn<qint64>("wait");  // microseconds until the line changes
        QTest::addColumn<QString>("textBefore");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("urgentAfter");
        const auto us = [](Microseconds d) { return qint64(d.count()); };
        // After the 20 seconds the device is exactly 10 minutes behind, which is already allowed.
        // A microsecond before that the clock line still stands.
        QTest::newRow("the device catches up with the service")
            << -us(10min + 20s) << us(20s) << clockText << QString() << false;
        QTest::newRow("a day away") << us(24h - 30s) << us(30s) << QString() << awayText("1 day") << false;
        // The line stays the same here and only its count of days changes, so the strip has to
        // wake for each new day too.
        QTest::newRow("the second day")
            << us(48h - 10s) << us(10s) << awayText("1 day") << awayText("2 days") << false;
        QTest::newRow("urgent from the third day")
            << us(72h - 500ms) << us(500ms) << awayText("2 days") << awayText("3 days") << true;
        // The shortest wait the clock can express: here the first step of the test moves the
        // device by nothing, and the timer is still set to a whole millisecond.
        QTest::newRow("a wait under a millisecond")
            << us(24h - 1us) << qint64(1) << QString() << awayText("1 day") << false;
    }
    void timeAloneChangesTheLine() {
        QFETCH(qint64, start);
        QFETCH(qint64, wait);
        QFETCH(QString, textBefore);
        QFETCH(QString, textAfter);
        QFETCH(bool, urgentAfter);
        ClockGround ground;
        const UtcTime served = ground.device->now();
        QVERIFY(ground.serverSays(served));
        // Set before the strip is built, so the strip's first reading already has this distance
        // and its first wait is the row's.
        ground.device->set(served + Microseconds(start));
        StandingStripController strip;
        QCOMPARE(strip.text(), textBefore);
        QVERIFY(strip.m_boundary.isActive());
        // The timer counts whole milliseconds, so the wait is rounded up: 1 microsecond gives 1,
        // and 20 s gives exactly 20,000. Rounding down would wake the strip before the line can
        // change. Every row waits less than the one-minute limit checked in
        // followsTheNewestServerTime.
        QCOMPARE(strip.m_boundary.interval(), int((wait + 999) / 1000));

        // Stops one microsecond short of the change. The strip wakes, finds the same line and has
        // to arm itself again.
        ground.device->advance(Microseconds(wait - 1));
        QVERIFY(goesOff(strip));
        QCOMPARE(strip.text(), textBefore);
        // goesOff had set the interval to 0, so a 1 here was set by the strip itself for the
        // microsecond that is left.
        QCOMPARE(strip.m_boundary.interval(), 1);

        ground.device->advance(1us);
        QVERIFY(goesOff(strip));
        QCOMPARE(strip.text(), textAfter);
        QCOMPARE(strip.urgent(), urgentAfter);
    }

    // A server time seen or loaded works the strip out again at once.
    void followsTheNewestServerTime() {
        ClockGround ground;
        const UtcTime start = ground.device->now();
        // Planted in the store only. The strip below shows nothing until the trusted clock has
        // loaded it.
        ground.secrets->values[QStringLiteral("tavrilo.clock.last_server_at")] = toIsoUtcText(start - 30h);
        StandingStripController strip;
        QVERIFY(!strip.shown());
        // Never in touch with the service: nothing for time to change.
        QVERIFY(!strip.m_boundary.isActive());

        TaskWatch<> loading(ground.clock().load());
        QTRY_VERIFY(loading.isDone());
        // The timer was not running before the load, so the strip learnt of the stored time from
        // the trusted clock: 30 h is "1 day".
        QCOMPARE(strip.text(), awayText("1 day"));

        // The service's time is 11 minutes ahead of the device.
        QVERIFY(ground.serverSays(start + 11min));
        QCOMPARE(strip.sayName(), QStringLiteral("clock"));

        // The date is set right a day later; the strip sees it when it next looks.
        ground.device->set(start + 11min + 25h);
        // Moving the device clock sends the strip no word, so the timer has to be running while
        // the clock line shows. goesOff fails if it is not.
        QVERIFY(goesOff(strip));
        QCOMPARE(strip.text(), awayText("1 day"));

        // The till reaches the service again: the line goes, and the strip looks again within a
        // minute, however far the next day is.
        QVERIFY(ground.serverSays(ground.device->now()));
        QVERIFY(!strip.shown());
        QVERIFY(strip.m_boundary.isActive());
        // The next change is a day off, which would be 86,400,000 ms. The shorter wait limits how
        // long a line can stay wrong after the device clock is moved.
        QCOMPARE(strip.m_boundary.interval(), 60'000);
    }

    // The session of the registry is followed: signing in offline, changing user and signing out.
    void followsTheSessionOfTheRegistry() {
        TestRegistry registry;
        registry->put<SecretBackend>(secretBackendProvider, std::make_unique<InMemorySecretBackend>());
        // Built before there is a session, so what it shows further down must have reached it
        // through changes of the registry.
        StandingStripController strip;
        QVERIFY(!strip.shown());

        Session session;
        session.role = QStringLiteral("cashier");
        session.isOffline = true;
        session.email = QStringLiteral("amina@example.com");
        registry->set(sessionProvider, std::optional(session));
        // Compares every input, so it also holds that the link counts as online before anything
        // was heard of it, and that no refusal, clock trouble or time away is made up.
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
        // A session without an e-mail gives empty text in the inputs, and that rules the resume
        // line out.
        session.email.reset();
        registry->set(sessionProvider, std::optional(session));
        QVERIFY(!strip.shown());
        QVERIFY(strip.inputs().email.isEmpty());

        // The refusal is set first and stays set through the sign-out, so the strip has to drop
        // the session while the flag still stands.
        registry->set(sessionRefusedProvider, true);
        registry->set(sessionProvider, std::optional<Session>());
        QVERIFY(!strip.inputs().hasSession);
        QVERIFY(!strip.shown());
    }
};

QTEST_MAIN(TestStandingStrip)
#include "tst_standing_strip.moc"
