/*
 * Drives the dialog through a real QML window with synthetic keys, clicks and clipboard text, and
 * judges it by what the asking screen's task ends with: an approval, nothing, or an exception.
 * PinTill builds the registry with its fakes and waits for the settings bundle, Screen opens a
 * window to ask from, and askManagerPinTo or askManagerPin then returns the task that TaskWatch
 * observes while the test goes on typing. ScriptedCheck takes the place of the approval service in
 * tests that need to hold a check open or choose its outcome; OpenDialog joins these parts in the
 * order they must be built. Two data-driven tests call the controller's text functions directly
 * and open no window.
 */
#include "support/metatypes.h"
// The manager PIN dialog as a manager meets it: typing, pasting, the automatic submission at the
// PIN's length, refusals, cancelling, a busy check, failures passed to the waiting screen, and the
// dialog going away under it. Checks are either scripted in the test or the approval service on
// the fake service.

#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/auth/pin_length.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <deque>

using nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The refusal column of refusalKeepsTheDialogForAnotherTry carries a std::function, and
// QTest::addColumn rejects at compile time a type that has not been declared to the meta type
// system. The macro specialises a Qt template, so it stands outside the namespace below.
Q_DECLARE_METATYPE(std::function<Approval()>)

namespace {
// Used both as a scripted refusal and as the text expected from the till's own check in
// offlineRefusalsAndTheLockOut, so it must match the wording there to the letter.
const QString noInternetRefusal =
    u"That PIN was not accepted. With no internet, only a manager who has authorised on this till before can approve."_s;

// A till on the fake service with the bundle's settings the test gives, cheap PIN hashes and a
// guess limiter of its own.
struct PinTill {
    // Declared first and therefore destroyed last, so the service is still there while the
    // registry that calls it goes down.
    FakeService service;
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    // The registry owns the database; this is a plain pointer to it. A test that closes the
    // database itself must set this to null, or the destructor would close it a second time.
    TavriloDatabase *database = nullptr;

    // Replacements go into the registry ahead of the reads that could need them: the secret
    // backend and the clock before the secure store is read, the database before the offline
    // store. Setup failures end in qFatal because a QVERIFY here would merely return from the
    // constructor, and the test would go on with a half-built till.
    explicit PinTill(const ordered_json &settings = ordered_json::object()) {
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>(secrets)));
        // The clock starts at the machine's present time, and generated_at below is taken from the
        // same clock, so the bundle is exactly as old as the till's own now.
        registry->put<DeviceClock>(
            deviceClockProvider,
            std::make_unique<ManualClock>(UtcTime::fromMilliseconds(QDateTime::currentMSecsSinceEpoch())));
        database = &registry->put(
            databaseProvider,
            std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
        // The steady time given to the guess limiter stands still at 0 ms, so a wait that has
        // begun does not run down during a test. That is why offlineRefusalsAndTheLockOut can
        // expect exactly "30 seconds" however long the machine takes.
        registry->put(offlineCredentialsProvider,
                      std::make_unique<OfflineCredentials>(
                          registry->read(offlineStoreProvider), &registry->read(trustedClockProvider),
                          registry->read(deviceClockProvider), Argon2Params{64, 1, 1}, [] { return 0ms; }));
        if (!registry->read(apiProvider).setBaseUrl(service.baseUrl()))
            qFatal("the fake service's address was refused");
        ordered_json bundle = {
            {"version", "v1"},
            {"generated_at", toIsoUtcText(registry->read(deviceClockProvider).now()).toStdString()},
            {"settings", settings}};
        // The bundle's answer is registered and the terminal stored before loadCached runs, so
        // that loading finds both in place.
        service.on("GET", "pos/offline-bundle").reply(200, {{"data", bundle}});
        awaitTask(registry->read(secureStoreProvider).setTerminal(uR"({"id":1,"branch_id":3})"_s));
        awaitTask(registry->read(terminalProvider).loadCached());
        BundleHolder &holder = registry->read(bundleProvider);
        // Waits for the loading to end, whatever its outcome, while the event loop runs the
        // request. Without it the dialog could open before approvals.pin_length is known and take
        // the wrong number of digits.
        if (!QTest::qWaitFor([&] { return holder.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the bundle did not settle");
    }
    // Closing is a task that needs a live database, so it is awaited here, before the registry
    // member is destroyed and takes the database with it.
    ~PinTill() {
        if (database) awaitTask(database->close());
    }
};

// A check scripted by the test: each PIN takes the next outcome (an approval, or a throw), after
// the test releases it when `holding`.
class ScriptedCheck : public QObject {
    Q_OBJECT
public:
    // Holds the PINs in the order they were submitted, including those whose check has not ended.
    // Its size is how the tests prove that something was, or was not, sent.
    QStringList pins;
    std::deque<std::function<Approval()>> outcomes;
    bool holding = false;

    // The callable keeps a bare pointer to this object, which must therefore stay alive and in
    // place as long as the dialog may call it. The registry argument is ignored: no service is
    // asked.
    PinCheck check() {
        return [this](Registry &, QString pin) { return run(std::move(pin)); };
    }

signals:
    void released();

private:
    // A QCoro task runs at once up to its first suspension, so the PIN is recorded before the
    // submitting key press returns, and tests can compare pins without waiting. The outcome is
    // taken after the suspension, which gives the dialog a real busy period even without holding.
    QCoro::Task<Approval> run(QString pin) {
        pins << pin;
        if (holding) {
            // Resumes the runs already waiting here; a released() emitted while none waits is
            // lost. `holding` is read once per run, so it has to be set before the PIN is
            // submitted.
            co_await qCoro(this, &ScriptedCheck::released);
        } else {
            co_await QCoro::sleepFor(1ms);
        }
        if (outcomes.empty()) throw std::logic_error("no outcome scripted");
        // The outcome leaves the queue before it is called, because calling it may throw. Popped
        // afterwards, a refusal would stay at the front and meet the next PIN as well.
        auto outcome = std::move(outcomes.front());
        outcomes.pop_front();
        co_return outcome();
    }
};

// The token is made from the name, "Ama" giving "tok-Ama", so a test that compares both sees that
// the approval came through whole and from the expected outcome.
Approval approvalBy(const QString &name) {
    Approval approval;
    approval.approverName = name;
    approval.token = u"tok-"_s + name;
    approval.approverId = 5;
    return approval;
}

std::function<Approval()> approves(const QString &name) {
    return [name] { return approvalBy(name); };
}

// The return type is written out because the body does nothing but throw: deduced, it would be
// void and would not convert to a function returning Approval. Throwing the captured E keeps its
// exact type, by which the dialog tells a refusal from another failure.
template <class E> std::function<Approval()> throws(E failure) {
    return [failure]() -> Approval { throw failure; };
}

// The screen under the dialog.
constexpr auto screenSource = "import QtQuick\nRectangle { color: \"#e8ecef\" }\n";

// Looks controls up by name on each call instead of keeping pointers, since the dialog's items
// come and go during a test. field() and text() are meant for a dialog that is open; shown() and
// dialog() may be asked when there is none.
struct Screen {
    QmlHarness harness;
    explicit Screen(QSize size = {1366, 768}) : harness(size) {
        if (!harness.loadSource(screenSource)) qFatal("the screen did not load");
    }
    QQuickItem *item() { return harness.root(); }
    QQuickItem *field() { return harness.find(u"manager-pin-field"_s); }
    QString text() { return field()->property("text").toString(); }
    QQuickItem *control(const char *name) { return harness.find(QString::fromLatin1(name)); }
    bool shown() { return harness.findVisible(u"manager-pin-field"_s) != nullptr; }
    // Tells whether the dialog object exists at all, where shown() tells whether its field can be
    // seen. Tests wait for null here to know that a closed dialog was really destroyed.
    QObject *dialog() { return harness.view().contentItem()->findChild<QObject *>(u"manager-pin-dialog"_s); }
    ManagerPinDialogController *controller() {
        QObject *popup = dialog();
        return popup ? popup->property("controller").value<ManagerPinDialogController *>() : nullptr;
    }
    // Keys go to the window, not to the field, so they land where the focus is and a disabled
    // field receives nothing. Characters outside Latin-1 become 0 in toLatin1, so this suits plain
    // digits and letters.
    void type(const QString &keys) {
        for (const QChar key : keys)
            QTest::keyClick(&harness.view(), key.toLatin1());
    }
    // Replaces the content of the application's clipboard and then presses Ctrl+V, so the text
    // takes the same way in as a user's paste.
    void paste(const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&harness.view(), Qt::Key_V, Qt::ControlModifier);
    }
};

// The dialog open over a screen, with a scripted check; the test sets the check's outcomes.
struct OpenDialog {
    PinTill till;
    Screen screen;
    ScriptedCheck check;
    // Must stay the last member: its initialiser asks for the dialog, and members are initialised
    // in the order they are declared, so the till, the screen and the check exist by then.
    TaskWatch<std::optional<Approval>> watch;

    explicit OpenDialog(const QString &reason = u"refund"_s,
                        const ordered_json &settings = ordered_json::object(), QSize size = {1366, 768})
        : till(settings), screen(size), watch(askManagerPinTo(screen.item(), check.check(), reason)) {
        if (!QTest::qWaitFor([this] { return screen.shown(); }, patient(5'000)))
            qFatal("the dialog did not open");
    }
};
} // namespace

class TestManagerPin : public QObject {
    Q_OBJECT
private slots:
    void keptDigits_data() {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a digit") << "1"
                                 << "" << 4 << "1";
        QTest::newRow("a letter is dropped") << "12a"
                                             << "12" << 4 << "12";
        QTest::newRow("pasted with others") << " 1-2 a3"
                                            << "" << 4 << "123";
        // The middle two characters are an Arabic-Indic and a Devanagari digit. A Unicode digit
        // test would let them in, but a PIN is made of 0 to 9, so "13" is left.
        QTest::newRow("other scripts' digits") << u"1\u0662\u09693"_s << "" << 4 << "13";
        // A 5 typed into the middle of a full field. Cutting "12534" to four digits would give
        // "1253" and silently change the PIN, so the current text wins when it is already full.
        QTest::newRow("full field keeps its PIN") << "12534"
                                                  << "1234" << 4 << "1234";
        QTest::newRow("a long paste is cut") << "987654"
                                             << "" << 4 << "9876";
        // Letters go first and the cut comes second: "9a8b7c6d5" becomes "98765" and then "9876".
        // Cut first, "9a8b" would leave just "98".
        QTest::newRow("cut after filtering") << "9a8b7c6d5"
                                             << "1" << 4 << "9876";
        QTest::newRow("six digits") << "123456"
                                    << "12345" << 6 << "123456";
        QTest::newRow("emptied") << ""
                                 << "12" << 4 << "";
    }
    void keptDigits() {
        QFETCH(QString, edited);
        QFETCH(QString, current);
        QFETCH(int, length);
        QFETCH(QString, kept);
        QCOMPARE(ManagerPinDialogController::keptDigits(edited, current, length), kept);
    }

    // Every screen asks with its own words; the dialog shows each as one sentence, so the reasons
    // read alike whichever screen asked.
    void theReasonReadsAsASentence_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a sentence already")
            << u"Taking 20% off this bill."_s << u"Taking 20% off this bill."_s;
        QTest::newRow("no full stop")
            << u"Taking items back off this sale"_s << u"Taking items back off this sale."_s;
        QTest::newRow("lower case") << u"taking items off this order"_s << u"Taking items off this order."_s;
        // Trimming comes before the capital and the full stop, and the rest of the sentence keeps
        // its own capitals, as "Table 4" shows.
        QTest::newRow("spaces around") << u"  dropping Table 4 "_s << u"Dropping Table 4."_s;
        QTest::newRow("a question") << u"Void it?"_s << u"Void it?"_s;
        // A blank reason stays empty and does not turn into a lone full stop.
        QTest::newRow("nothing") << u" "_s << QString();
    }
    void theReasonReadsAsASentence() {
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        QCOMPARE(ManagerPinDialogController::shownReason(asked), shown);
    }

    // The field takes the bundle's number of digits and submits on the last one by itself; while
    // the check runs nothing more can be typed and both buttons wait.
    void submitsItselfAtThePinLength_data() {
        QTest::addColumn<ordered_json>("settings");
        QTest::addColumn<QString>("pin");
        // The leading zero matters: a PIN is handled as text, and read as a number "0420" would
        // lose a digit.
        QTest::newRow("no setting: 4") << ordered_json::object() << "0420";
        QTest::newRow("text \"6\": 6") << ordered_json{{"approvals.pin_length", "6"}} << "042011";
    }
    void submitsItselfAtThePinLength() {
        QFETCH(ordered_json, settings);
        QFETCH(QString, pin);
        OpenDialog d(u"Taking 10% off this bill."_s, settings);
        d.check.holding = true;
        d.check.outcomes.push_back(approves(u"Ama"_s));
        QVERIFY(d.screen.field()->hasActiveFocus());
        QCOMPARE(d.screen.controller()->pinLength(), pin.size());

        // One digit short, "042" of "0420", nothing may be sent. The last digit alone then sets
        // off the check, which is compared straight after the key press, with no wait.
        d.screen.type(pin.chopped(1));
        QCOMPARE(d.screen.text(), pin.chopped(1));
        QVERIFY(d.check.pins.isEmpty());
        d.screen.type(pin.right(1));
        QCOMPARE(d.check.pins, QStringList{pin});

        // Checking: the field and both buttons wait; a further digit or Enter goes nowhere.
        QVERIFY(!d.screen.field()->isEnabled());
        QVERIFY(!d.screen.control("manager-pin-approve")->isEnabled());
        QVERIFY(!d.screen.control("manager-pin-cancel")->isEnabled());
        QCOMPARE(d.screen.control("manager-pin-approve")->property("text").toString(), u"Checking…"_s);
        d.screen.type(u"7"_s);
        QTest::keyClick(&d.screen.harness.view(), Qt::Key_Return);
        QCOMPARE(d.screen.text(), pin);
        QCOMPARE(d.check.pins.size(), 1);
        QVERIFY(!d.watch.isDone());

        emit d.check.released();
        QTRY_VERIFY(d.watch.isDone());
        QCOMPARE(d.watch.value()->approverName, u"Ama"_s);
        QCOMPARE(d.watch.value()->token, u"tok-Ama"_s);
        // The task may end before the dialog object has been destroyed, so its going is waited for
        // separately.
        QTRY_VERIFY(!d.screen.dialog());
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    // Pasted text keeps its ASCII digits up to the PIN's length; a paste that fills it submits.
    void pastedTextKeepsItsDigits_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("submitted");
        QTest::newRow("some digits") << "1a-2 b"
                                     << "12" << false;
        QTest::newRow("no digits") << "PIN: none"
                                   << "" << false;
        QTest::newRow("a whole PIN among others") << " 04-2 0 "
                                                  << "0420" << true;
        // Seven digits are cut to "0420" and submitted once; the surplus "999" is neither kept nor
        // carried into another try.
        QTest::newRow("more than a PIN") << "0420999"
                                         << "0420" << true;
    }
    void pastedTextKeepsItsDigits() {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, submitted);
        OpenDialog d;
        d.check.holding = true;
        d.check.outcomes.push_back(approves(u"Ama"_s));
        d.screen.paste(pasted);
        QCOMPARE(d.screen.text(), shown);
        QCOMPARE(d.screen.controller()->pin(), shown);
        QCOMPARE(d.check.pins, submitted ? QStringList{shown} : QStringList{});
        emit d.check.released();
        // For rows that do not submit this holds at the first look, since the task is still open.
        // The proof that nothing was sent is the comparison of pins above.
        QTRY_COMPARE(d.watch.isDone(), submitted);
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    void enterAndApproveSubmitWhatWasTyped_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter") << true;
        QTest::newRow("Approve") << false;
    }
    void enterAndApproveSubmitWhatWasTyped() {
        QFETCH(bool, byEnter);
        OpenDialog d;
        d.check.outcomes.push_back(approves(u"Kofi"_s));
        // Nothing typed: nothing is sent.
        QTest::keyClick(&d.screen.harness.view(), Qt::Key_Return);
        QVERIFY(d.screen.harness.click(u"manager-pin-approve"_s));
        QVERIFY(d.check.pins.isEmpty());

        // Two digits are below the default length of four, so nothing goes by itself and the
        // submission can be laid to the key or the button. A short PIN is still passed to the
        // check, which has the say. Return is tried on the empty field and the keypad's Enter on
        // the filled one.
        d.screen.type(u"12"_s);
        if (byEnter)
            QTest::keyClick(&d.screen.harness.view(), Qt::Key_Enter);
        else
            QVERIFY(d.screen.harness.click(u"manager-pin-approve"_s));
        QCOMPARE(d.check.pins, QStringList{u"12"_s});
        QTRY_VERIFY(d.watch.isDone());
        QCOMPARE(d.watch.value()->approverName, u"Kofi"_s);
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    // A refusal empties the field and shows its sentence; the dialog stays for another try.
    void refusalKeepsTheDialogForAnotherTry_data() {
        QTest::addColumn<std::function<Approval()>>("refusal");
        QTest::addColumn<QString>("message");
        // Two exception types count as refusals and are shown in the dialog: ApprovalRefused, and
        // an ApiFailure of the kind notAllowed. Compare the runtime_error in
        // otherFailureReachesTheWaitingScreen, which ends the task.
        QTest::newRow("refused on the till")
            << throws(ApprovalRefused(noInternetRefusal)) << noInternetRefusal;
        QTest::newRow("refused by the service")
            << throws(ApiFailure(ApiFailureKind::notAllowed, u"This manager cannot approve refunds."_s))
            << u"This manager cannot approve refunds."_s;
    }
    void refusalKeepsTheDialogForAnotherTry() {
        QFETCH(std::function<Approval()>, refusal);
        QFETCH(QString, message);
        OpenDialog d;
        d.check.outcomes = {refusal, approves(u"Esi"_s)};
        QVERIFY(!d.screen.harness.findVisible(u"manager-pin-error"_s));

        d.screen.type(u"1111"_s);
        QTRY_VERIFY(d.screen.harness.findVisible(u"manager-pin-error"_s));
        QCOMPARE(d.screen.control("manager-pin-error")->property("message").toString(), message);
        QCOMPARE(d.screen.text(), QString());
        QVERIFY(d.screen.shown());
        QVERIFY(!d.watch.isDone());
        QVERIFY(d.screen.field()->isEnabled());
        // The field was disabled during the check, and a disabled item cannot hold the active
        // focus. It has to get the focus back, or the second PIN would be typed into nothing.
        QVERIFY(d.screen.field()->hasActiveFocus());

        d.screen.type(u"2222"_s);
        QCOMPARE(d.check.pins, (QStringList{u"1111"_s, u"2222"_s}));
        QTRY_VERIFY(d.watch.isDone());
        QCOMPARE(d.watch.value()->approverName, u"Esi"_s);
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    void cancelGivesNothing() {
        OpenDialog d;
        d.screen.type(u"12"_s);
        QVERIFY(d.screen.harness.click(u"manager-pin-cancel"_s));
        QTRY_VERIFY(d.watch.isDone());
        // Cancelling is an ordinary end of the task with an empty optional, not an exception, so
        // the asking screen must look at the value before using it.
        QVERIFY(!d.watch.value());
        QVERIFY(d.check.pins.isEmpty());
        QTRY_VERIFY(!d.screen.dialog());
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    // A tap on the dimmed screen around the card leaves the dialog as it is.
    void tapOutsideDoesNotClose() {
        OpenDialog d;
        QTest::mouseClick(&d.screen.harness.view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // Gives a close set off by the tap time to happen; looking at once could pass too early.
        QTest::qWait(20);
        QVERIFY(d.screen.shown());
        QVERIFY(!d.watch.isDone());
    }

    void revealShowsTheDigits() {
        OpenDialog d;
        // Two digits do not fill the field, so no check starts and the field stays in use while
        // its display is switched. displayText is what the user sees; the text underneath is
        // unchanged.
        d.screen.type(u"42"_s);
        QQuickItem *reveal = d.screen.control("manager-pin-reveal");
        QCOMPARE(d.screen.field()->property("displayText").toString(), u"••"_s);
        QCOMPARE(reveal->property("tooltip").toString(), u"Show"_s);
        QVERIFY(d.screen.harness.click(u"manager-pin-reveal"_s));
        QCOMPARE(d.screen.field()->property("displayText").toString(), u"42"_s);
        QCOMPARE(reveal->property("tooltip").toString(), u"Hide"_s);
        QVERIFY(d.screen.harness.click(u"manager-pin-reveal"_s));
        QCOMPARE(d.screen.field()->property("displayText").toString(), u"••"_s);
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    // A failure that is not a refusal reaches the waiting screen at once; the dialog stays with the
    // PIN, no longer busy, checks nothing more, and "Cancel" still closes it.
    void otherFailureReachesTheWaitingScreen() {
        OpenDialog d;
        // The second outcome would let a further check succeed. None may be made, because the
        // asking screen already has its answer and a later approval would reach nobody.
        d.check.outcomes = {throws(std::runtime_error("the approver could not be remembered")),
                            approves(u"late"_s)};
        d.screen.type(u"1234"_s);
        QTRY_VERIFY(d.watch.isDone());
        QVERIFY(d.watch.failedWith<std::runtime_error>());

        QVERIFY(d.screen.shown());
        QVERIFY(!d.screen.controller()->busy());
        QCOMPARE(d.screen.text(), u"1234"_s);
        QVERIFY(!d.screen.harness.findVisible(u"manager-pin-error"_s));
        QVERIFY(!d.screen.control("manager-pin-approve")->isEnabled());
        QTest::keyClick(&d.screen.harness.view(), Qt::Key_Return);
        // Calls the controller past the disabled button, so the rule that nothing more is checked
        // must hold in the controller and not just in the QML.
        d.screen.controller()->submit();
        QCOMPARE(d.check.pins.size(), 1);

        QVERIFY(d.screen.harness.click(u"manager-pin-cancel"_s));
        QTRY_VERIFY(!d.screen.dialog());
        QML_VERIFY_CLEAN(d.screen.harness);
    }

    // The window closing or the registry being taken down answers the waiting screen with nothing,
    // also in the middle of a check, whose late result is then dropped.
    void dialogGoingAwayGivesNothing_data() {
        QTest::addColumn<bool>("windowCloses");
        QTest::addColumn<bool>("checking");
        QTest::newRow("window closed") << true << false;
        QTest::newRow("window closed while checking") << true << true;
        QTest::newRow("registry taken down") << false << false;
        QTest::newRow("registry taken down while checking") << false << true;
    }
    void dialogGoingAwayGivesNothing() {
        QFETCH(bool, windowCloses);
        QFETCH(bool, checking);
        PinTill till;
        // Held by pointer so that the window can be destroyed in the middle of the test, while the
        // till, the check and the watch live on.
        auto screen = std::make_unique<Screen>();
        ScriptedCheck check;
        check.holding = true;
        check.outcomes.push_back(approves(u"gone"_s));
        TaskWatch watch(askManagerPinTo(screen->item(), check.check(), u"refund"_s));
        QTRY_VERIFY(screen->shown());
        if (checking) screen->type(u"1234"_s);
        if (windowCloses) {
            screen.reset();
        } else {
            // The database is closed before the teardown that takes the registry's objects down,
            // and the pointer is cleared so that ~PinTill does not use it afterwards.
            awaitTask(till.database->close());
            till.database = nullptr;
            till.registry->teardown();
            QTRY_VERIFY(!screen->dialog());
        }
        QTRY_VERIFY(watch.isDone());
        QVERIFY(!watch.value());
        // Lets the held check finish after its dialog has gone. The approval by "gone" must
        // neither touch the destroyed dialog nor alter the empty answer already given; the short
        // wait lets the resumed check run out.
        emit check.released();
        QTest::qWait(5);
        QCOMPARE(check.pins.size(), checking ? 1 : 0);
    }

    void needsAnItemInAWindow() {
        PinTill till;
        ScriptedCheck check;
        // An item that was never put into a window has nowhere to show a dialog. The error comes
        // through the task, so the caller meets it where it awaits.
        QQuickItem loose;
        TaskWatch watch(askManagerPinTo(&loose, check.check(), u"refund"_s));
        QTRY_VERIFY(watch.isDone());
        QVERIFY(watch.failedWith<std::invalid_argument>());
    }

    // The approval service behind the dialog: a wrong PIN is refused with the service's sentence,
    // the next try is approved and its approver remembered for approvals on the till.
    void askManagerPinAsksTheService() {
        PinTill till;
        Screen screen;
        int answers = 0;
        till.service.on("POST", "approvals").handle([&](const ReceivedRequest &) {
            // The first request gets a 422 and later ones an approval, so the same PIN dialog goes
            // through a refusal and a success.
            if (answers++ == 0) return FakeReply::json(422, {{"message", "That PIN is not a manager's."}});
            return FakeReply::json(
                200, {{"data", {{"token", "ap-1"}, {"approver", {{"id", 41}, {"name", "Mo"}}}}}});
        });
        TaskWatch watch(
            askManagerPin(screen.item(), ApprovalAction::discount, 3, u"Taking 10% off this bill."_s, 10.0));
        QTRY_VERIFY(screen.shown());
        QCOMPARE(screen.control("manager-pin-reason")->property("text").toString(),
                 u"Taking 10% off this bill."_s);

        screen.type(u"9999"_s);
        QTRY_VERIFY(screen.harness.findVisible(u"manager-pin-error"_s));
        QCOMPARE(screen.control("manager-pin-error")->property("message").toString(),
                 u"That PIN is not a manager's."_s);
        QCOMPARE(screen.text(), QString());

        screen.type(u"0420"_s);
        QTRY_VERIFY(watch.isDone());
        const auto requests = till.service.requestsTo("POST", u"approvals"_s);
        QCOMPARE(requests.size(), 2);
        for (int i = 0; i < 2; ++i)
            COMPARE_JSON(requests[i].json, (ordered_json{{"action", "discount"},
                                                         {"pin", i == 0 ? "9999" : "0420"},
                                                         {"branch_id", 3},
                                                         {"discount_percent", 10.0}}));
        const Approval approval = *watch.value();
        QCOMPARE(approval.approverName, u"Mo"_s);
        QCOMPARE(approval.token, u"ap-1"_s);
        QCOMPARE(approval.approverId, 41);
        QVERIFY(!approval.grantedOnTill);
        // The row is looked up under the approver's id from the reply, 41, which shows that the
        // service's approval left a credential on this till.
        QVERIFY(awaitTask(till.registry->read(offlineStoreProvider).credentialForUser(41)));
        QTRY_VERIFY(!screen.dialog());
        QML_VERIFY_CLEAN(screen.harness);
    }

    // Without the service the till judges; after five misses the guess limiter's sentence refuses.
    void offlineRefusalsAndTheLockOut() {
        PinTill till;
        Screen screen;
        till.service.on("POST", "approvals").drop();
        TaskWatch watch(
            askManagerPin(screen.item(), ApprovalAction::voidSale, 3, u"taking items off this order"_s));
        QTRY_VERIFY(screen.shown());
        for (int miss = 1; miss <= 6; ++miss) {
            screen.type(u"1357"_s);
            // The fourth digit disables the field and the end of the check enables it again, so an
            // enabled field means this try is over and the message belongs to it.
            QTRY_VERIFY(screen.field()->isEnabled());
            // Tries one to five are judged and counted. The sixth is refused by the limiter before
            // the PIN is looked at, so the count stays at min(6, 5) = 5.
            QCOMPARE(till.registry->read(offlineCredentialsProvider).guesses().misses(), std::min(miss, 5));
            const QString expected =
                miss <= 5 ? noInternetRefusal : u"Too many wrong tries. Wait 30 seconds and try again."_s;
            QCOMPARE(screen.control("manager-pin-error")->property("message").toString(), expected);
            QCOMPARE(screen.text(), QString());
        }
        QVERIFY(!watch.isDone());
        QML_VERIFY_CLEAN(screen.harness);
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1366x768 idle") << QSize(1366, 768) << false;
        QTest::newRow("1366x768 refused") << QSize(1366, 768) << true;
        QTest::newRow("800x600 idle") << QSize(800, 600) << false;
        QTest::newRow("800x600 refused") << QSize(800, 600) << true;
    }
    void screenshots() {
        QFETCH(QSize, window);
        QFETCH(bool, refused);
        OpenDialog d(u"Taking 10% off this bill."_s, ordered_json::object(), window);
        d.check.outcomes.push_back(throws(ApprovalRefused(noInternetRefusal)));
        if (refused) {
            d.screen.type(u"1234"_s);
            QTRY_VERIFY(d.screen.harness.findVisible(u"manager-pin-error"_s));
            // Two digits show a part-filled field after the refusal without starting a second
            // check, for which no outcome is scripted.
            d.screen.type(u"12"_s);
        }
        QQuickItem *card = d.screen.control("manager-pin-card");
        QVERIFY(card->width() <= 420);
        QVERIFY(card->height() <= window.height());
        QCOMPARE(d.screen.control("manager-pin-approve")->height(), 56.0);
        // The two arg calls fill the size and leave %3 for the state, giving for example
        // "manager-pin-800x600-idle".
        const QString name = u"manager-pin-%1x%2-%3"_s.arg(window.width()).arg(window.height());
        QVERIFY(!d.screen.harness.screenshot(name.arg(refused ? u"refused"_s : u"idle"_s)).isEmpty());
        QML_VERIFY_CLEAN(d.screen.harness);
    }
};

// Makes the GUI application that the window and the clipboard need. The .moc include after it is
// required because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestManagerPin)
#include "tst_manager_pin.moc"
