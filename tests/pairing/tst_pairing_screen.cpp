/*
 * Loads the real pairing QML, drives it by clicks, keys and controller calls, and judges it by
 * what the window shows, what the fake service received and what the in-memory secrets hold. Each
 * test builds a Till before its Screen, because the controller reads the stored address, claim
 * secret and unsent count as it starts. A registration answered with a device token ends in the
 * paired signal; one answered with a claim secret leads to repeated claims until a token or a
 * refusal comes. Checks that nothing more happens wait a fixed time and compare the request counts
 * again.
 */
#include "support/metatypes.h"
// The pairing screen against the fake service: the form, registration at once or by approval,
// the claim poll with its in-flight guard, refusals, notes and "Start over", the server address,
// the unsent warning, the waiter's phone, the inputs' filters, and screenshots of both steps.

#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "features/pairing/pairing_controller.h"
#include "platform/device_information.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Spelled out as literals, so a key changed in the application makes a test fail instead of
// changing along with it.
const QString baseUrlKey = u"tavrilo.api.base_url"_s;
const QString claimSecretKey = u"tavrilo.terminal.claim_secret"_s;
const QString deviceTokenKey = u"tavrilo.terminal.device_token"_s;
const QString deviceKindKey = u"tavrilo.device.kind"_s;
const QString emptyMessage = u"Give the till a name and type the branch code."_s;
const QString unreachableNote = u"Tavrilo cannot be reached right now — still trying."_s;
// The part of the warning after the number; the test puts the count it expects in front, such as
// 4.
const QString unsentTail =
    u" sale(s) rung on this till have not gone up yet. Send them before pairing it to a different branch — "
    "once this till belongs somewhere else, nobody there can upload them."_s;

// A till on the fake service: its secrets in memory, its database in a temporary folder, and the
// service client pointed at the fake as the boot screen would after reading the stored address.
struct Till {
    // Members are destroyed in reverse order, so the registry and what it holds go before the
    // service they talk to.
    FakeService service;
    // Shared with the backend in the registry, so a test can plant a value before the screen
    // starts and read afterwards what was stored.
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    // Owned by the registry; valid as long as the registry lives.
    TavriloDatabase *database = nullptr;

    Till() {
        // The in-memory backend goes in before the secure store is first read for the database
        // below, so the store never starts on the platform's own secrets.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>(secrets)));
        database = &registry->put(
            databaseProvider,
            std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
        if (!api().setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }
    // Runs before the members are destroyed, so the database has finished closing while the
    // registry still holds it.
    ~Till() { awaitTask(database->close()); }

    TavriloApi &api() { return registry->read(apiProvider); }
    // What the secure store holds under `key`.
    std::optional<QString> stored(const QString &key) const {
        // Looks in the map itself, past the secure store. A missing key gives nullopt, which stays
        // distinct from a stored empty text.
        const auto found = secrets->values.find(key);
        return found == secrets->values.end() ? std::nullopt : std::optional(found->second);
    }
    // A till that registered earlier and waits for approval from the fake service.
    void waitingForApproval() {
        // Call this before building a Screen: the claim secret is picked up at start-up. The
        // address is stored with it so that the start-up read finds the fake service and not the
        // built-in address.
        secrets->values[baseUrlKey] = service.baseUrl();
        secrets->values[claimSecretKey] = u"claim-1"_s;
    }
    // Counts requests that reached the service, answered or not, so a hung or dropped claim is
    // included.
    qsizetype claims() const { return service.count("POST", u"terminals/claim"_s); }
};

// The pairing screen in a window of `size`.
struct Screen {
    QmlHarness h;
    // Belongs to the loaded screen, so it must not be used once `h` is gone.
    PairingController *controller = nullptr;

    explicit Screen(QSize size = {1366, 768}) : h(size) {
        // Failures here are fatal because QVERIFY in a constructor would merely return from it,
        // and the test would go on with a null controller.
        if (!h.load(u"features/pairing/PairingScreen.qml"_s)) qFatal("the pairing screen did not load");
        controller = h.find<PairingController>(u"pairing-controller"_s);
        if (!controller) qFatal("the pairing screen has no controller");
        // The address field is filled first when the screen starts; a test types over it after that.
        if (!QTest::qWaitFor([this] { return !controller->server().isEmpty(); }, patient(5000)))
            qFatal("the pairing screen did not start");
    }

    bool shown(const QString &name) const { return h.findVisible(name) != nullptr; }
    // Reads hidden items too, so it can't prove that something is on screen; a missing item gives
    // an empty text.
    QString text(const QString &name) const {
        auto *item = h.find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Looks at visible items alone and gives an empty text otherwise, so a match on the message
    // also proves that the notice is shown.
    QString notice(const QString &name) const {
        auto *item = h.findVisible(name);
        return item ? item->property("message").toString() : QString();
    }
    // The label the register button shows.
    QString submitLabel() const {
        auto *submit = h.find(u"pairing-register"_s);
        // The label is a descendant of the button, found by its object name; an empty text means
        // there is none.
        for (auto *child : submit->findChildren<QQuickItem *>())
            if (child->objectName() == u"setup-submit-label"_s) return child->property("text").toString();
        return {};
    }
    // Sets the values through the controller, so the keyboard filters of the inputs are not
    // involved. A null `server` leaves the address as the screen filled it, while a text of spaces
    // is not null and counts as typed.
    void fill(const QString &name, const QString &code, const QString &server) {
        controller->setName(name);
        controller->setCode(code);
        if (!server.isNull()) {
            h.click(u"pairing-change-server"_s);
            controller->setServer(server);
        }
    }
    // Sends real key events to the window, so the field must hold the focus first. Keys go through
    // toLatin1, which limits `keys` to Latin-1 characters.
    void type(const QString &field, const QString &keys) {
        auto *input = h.find(field);
        input->forceActiveFocus();
        for (const QChar key : keys)
            QTest::keyClick(&h.view(), key.toLatin1());
    }
};

// Claims answered in turn by `answers`; the last one repeats.
std::function<FakeReply(const ReceivedRequest &)> inTurn(QList<FakeReply> answers) {
    // The position is shared, so copies of the returned function keep counting together. With
    // three answers the calls get numbers 0, 1, 2, 2 and so on; the list needs at least one.
    auto next = std::make_shared<qsizetype>(0);
    return [answers, next](const ReceivedRequest &) {
        return answers.at(std::min((*next)++, answers.size() - 1));
    };
}
} // namespace

class TestPairingScreen : public QObject {
    Q_OBJECT
private slots:
    void emptyNameOrCodeSendsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("no name") << ""
                                 << "ABC123";
        QTest::newRow("name of spaces") << "   "
                                        << "ABC123";
        QTest::newRow("no code") << "Front"
                                 << "";
        // Three characters, but none that a code keeps, so this counts as no code at all.
        QTest::newRow("code of dropped characters") << "Front"
                                                    << " - ";
    }
    void emptyNameOrCodeSendsNothing() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        Till till;
        Screen s;
        s.fill(name, code, till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(s.notice(u"pairing-error"_s), emptyMessage);
        QVERIFY(!s.controller->busy());
        // Gives a request sent by mistake time to arrive. The address must stay unstored as well,
        // so the check for empty fields has to come before the address is kept.
        QTest::qWait(50);
        QCOMPARE(till.service.requests().size(), 0);
        QVERIFY(!till.stored(baseUrlKey));
        QML_VERIFY_CLEAN(s.h);
    }

    void registrationHandingBackATokenPairs() {
        Till till;
        Screen s;
        QSignalSpy paired(s.h.root(), SIGNAL(paired()));
        // The delay holds the answer back long enough for the busy state to be seen below.
        till.service.on("POST", u"terminals/register"_s)
            .reply(200, {{"device_token", "device-1"}, {"terminal", {{"id", 5}}}})
            .delay(300ms);
        // The address as a person types it: spaces around, no final "/".
        QString typed = u"  "_s + till.service.baseUrl();
        typed.chop(1);
        s.fill(u"Front Till"_s, u"ab12"_s, typed);
        QVERIFY(s.h.click(u"pairing-register"_s));

        // Busy: the button works and says so, the other choice waits, the fields stay open.
        QTRY_VERIFY(s.controller->busy());
        QCOMPARE(s.submitLabel(), u"Registering…"_s);
        QVERIFY(!s.h.find(u"pairing-register"_s)->isEnabled());
        QVERIFY(!s.h.find(u"pairing-waiter"_s)->isEnabled());
        QVERIFY(s.h.find(u"pairing-name"_s)->isEnabled());
        QVERIFY(s.h.find(u"pairing-code"_s)->isEnabled());

        QTRY_COMPARE(paired.count(), 1);
        // The signal may arrive before the busy state is lifted, so this waits instead of checking
        // once.
        QTRY_VERIFY(!s.controller->busy());
        QCOMPARE(s.submitLabel(), u"Register this till"_s);
        const ReceivedRequest &sent = till.service.last();
        QCOMPARE(sent.path, u"terminals/register"_s);
        // The code typed as ab12 goes out in capitals, the name exactly as given.
        QCOMPARE(sent.json.value("pairing_code", ""), "AB12");
        QCOMPARE(sent.json.value("name", ""), "Front Till");
        // The stored address and the one the client uses are both the tidied form: the spaces are
        // gone and the final slash is back.
        QCOMPARE(till.stored(baseUrlKey), till.service.baseUrl());
        QCOMPARE(till.api().baseUrl(), till.service.baseUrl());
        QCOMPARE(till.stored(deviceTokenKey), u"device-1"_s);
        QVERIFY(!s.controller->awaitingApproval());
        QVERIFY(!s.shown(u"pairing-unsent"_s));
        // A token handed over at once needs no claim; the pause would let a stray one show up.
        QTest::qWait(100);
        QCOMPARE(till.claims(), 0);
        QML_VERIFY_CLEAN(s.h);
    }

    void failedRegistrationKeepsTheForm_data() {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused code")
            << FakeReply::json(422, {{"message", "That code has expired."}}) << u"That code has expired."_s;
        // A success status is not enough: with neither a token nor a claim secret in the answer
        // there is nothing to go on with, so it counts as a failure.
        QTest::newRow("no token, no secret")
            << FakeReply::json(200)
            << u"The server did not hand back a claim secret. Try registering again."_s;
        // Dropping the connection gives no answer at all, so the message is the application's own
        // and not one from the server.
        FakeReply dropped;
        dropped.action = FakeReply::Action::drop;
        QTest::newRow("unreachable")
            << dropped
            << u"No connection. The sale is kept on this device and will go up when the network is back."_s;
    }
    void failedRegistrationKeepsTheForm() {
        QFETCH(FakeReply, answer);
        QFETCH(QString, message);
        Till till;
        Screen s;
        QSignalSpy paired(s.h.root(), SIGNAL(paired()));
        // A handler is used because a row may ask for a dropped connection as well as for a status
        // and body.
        till.service.on("POST", u"terminals/register"_s).handle([answer](const ReceivedRequest &) {
            return answer;
        });
        s.fill(u"Front"_s, u"ABC"_s, till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(s.notice(u"pairing-error"_s), message);
        QTRY_VERIFY(!s.controller->busy());
        QVERIFY(s.shown(u"pairing-form-step"_s));
        QCOMPARE(s.text(u"pairing-name"_s), u"Front"_s);
        QCOMPARE(s.text(u"pairing-code"_s), u"ABC"_s);
        // The address stays chosen for the next try.
        QCOMPARE(till.stored(baseUrlKey), till.service.baseUrl());
        QCOMPARE(paired.count(), 0);

        // Correcting the code is a new try: the message goes.
        s.type(u"pairing-code"_s, u"D"_s);
        // The key was added after the kept ABC, so the field and the controller still agree after
        // the failed try.
        QCOMPARE(s.controller->code(), u"ABCD"_s);
        QVERIFY(!s.controller->hasError());
        QVERIFY(!s.shown(u"pairing-error"_s));
        QML_VERIFY_CLEAN(s.h);
    }

    void claimSecretLeadsToTheWaitingStepAndThePoll_data() {
        QTest::addColumn<bool>("pairedBefore");
        QTest::newRow("a new till") << false;
        // Its old device token is still stored while the new registration waits.
        QTest::newRow("a till paired before") << true;
    }
    void claimSecretLeadsToTheWaitingStepAndThePoll() {
        QFETCH(bool, pairedBefore);
        Till till;
        // Planted before the screen starts. The old token must not be taken as the answer to the
        // new registration, so the checks below are the same in both rows.
        if (pairedBefore) till.secrets->values[deviceTokenKey] = u"old-device"_s;
        Screen s;
        QSignalSpy paired(s.h.root(), SIGNAL(paired()));
        till.service.on("POST", u"terminals/register"_s).reply(200, {{"claim_secret", "claim-9"}});
        // Two empty successes mean not approved yet; the third answer carries the token.
        till.service.on("POST", u"terminals/claim"_s)
            .handle(inTurn({FakeReply::json(200), FakeReply::json(200),
                            FakeReply::json(200, {{"device_token", "device-9"}})}));
        // With a minute between ticks, the first claim counted below can't have come from the
        // timer.
        s.controller->setPollInterval(60'000);
        s.fill(u"Front"_s, u"ABC"_s, till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));

        // The first claim goes at once, not after a whole interval.
        QTRY_COMPARE(till.claims(), 1);
        // The claim is counted when it reaches the service, which may be before the window has
        // changed.
        QTRY_VERIFY(s.shown(u"pairing-waiting-step"_s));
        QVERIFY(!s.shown(u"pairing-form-step"_s));
        QVERIFY(s.shown(u"pairing-start-over"_s));
        QCOMPARE(s.text(u"setup-title"_s), u"Waiting to be approved"_s);
        QVERIFY(s.controller->details().isEmpty());
        QCOMPARE(till.service.last().json.value("claim_secret", ""), "claim-9");
        QCOMPARE(paired.count(), 0);

        // The new interval has to take effect on the poll already running: otherwise the next
        // claim would come after a minute, long past the wait below.
        s.controller->setPollInterval(40);
        QTRY_COMPARE(paired.count(), 1);
        // One claim at once and two from ticks, matching the three answers.
        QCOMPARE(till.claims(), 3);
        QCOMPARE(till.stored(deviceTokenKey), u"device-9"_s);
        QVERIFY(!s.controller->polling());
        // Five intervals of 40 ms: the token must have stopped the timer, and paired must not be
        // signalled twice.
        QTest::qWait(200);
        QCOMPARE(till.claims(), 3);
        QCOMPARE(paired.count(), 1);
        QML_VERIFY_CLEAN(s.h);
    }

    // Register pressed while the screen still reads what the till holds: the claim secret that
    // read then finds is the one this registration stored, and its poll already runs.
    void registrationDuringTheStartUpReadPollsOnce() {
        Till till;
        OfflineStore &store = till.registry->read(offlineStoreProvider);
        // One unsent sale, so the count going from 0 to 1 shows when the start-up read got
        // through.
        awaitTask(store.holdSale(3, u"s1"_s, u"L-1"_s, {{"n", 1}}, {{"total", 1}},
                                 UtcTime::fromMilliseconds(1'700'000'000'000), std::nullopt, std::nullopt));
        // The database is busy until the test lets it go: the screen's count of unsent sales waits.
        QSemaphore busy;
        // The job waits in acquire() away from the test's thread, so the window keeps running
        // while later database work queues behind it.
        TaskWatch<> holding(till.database->run([&busy](SqlSession &) { busy.acquire(); }));
        till.service.on("POST", u"terminals/register"_s).reply(200, {{"claim_secret", "claim-9"}});
        till.service.on("POST", u"terminals/claim"_s).reply(200);
        Screen s;
        // No tick falls within the test, so a second claim could come only from the start-up read.
        s.controller->setPollInterval(600'000);
        s.fill(u"Front"_s, u"ABC"_s, till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(till.claims(), 1);
        QTRY_VERIFY(s.shown(u"pairing-waiting-step"_s));
        // Zero here means not counted yet: the sale is stored, but its count is still held up.
        QCOMPARE(s.controller->unsent(), 0);

        // The start-up read now goes on and finds claim-9 in the store. It must see that this poll
        // is already running and not begin another.
        busy.release();
        QTRY_VERIFY(holding.isDone());
        QTRY_COMPARE(s.controller->unsent(), 1);
        QTest::qWait(200);
        QCOMPARE(till.claims(), 1);
        QVERIFY(s.shown(u"pairing-waiting-step"_s));
        QML_VERIFY_CLEAN(s.h);
    }

    void storedClaimSecretOpensWaitingAndClaimsAtOnce() {
        Till till;
        till.waitingForApproval();
        till.service.on("POST", u"terminals/claim"_s).reply(200);
        Screen s;
        // Checks the interval the screen starts with, before the test replaces it.
        QCOMPARE(s.controller->pollInterval(), 5000);
        // With no tick for ten minutes, any claim is the one made at once.
        s.controller->setPollInterval(600'000);
        // The wait is longer than usual but far short of the ten-minute interval, so a late pass
        // still proves an immediate claim.
        QTRY_COMPARE_WITH_TIMEOUT(till.claims(), 1, 20'000);
        QVERIFY(s.shown(u"pairing-waiting-step"_s));
        QVERIFY(!s.shown(u"pairing-form-step"_s));
        QCOMPARE(till.service.last().json.value("claim_secret", ""), "claim-1");
        QML_VERIFY_CLEAN(s.h);
    }

    void hungClaimKeepsLaterTicksIdle() {
        Till till;
        till.waitingForApproval();
        // The hung claim gives up after three seconds without an answer. That outlasts the
        // one-second pause below, so the claim is still open when the count is checked, and it
        // ends early enough for the retry to be seen.
        till.api().setTimeouts({.connect = 12'000ms, .receive = 3'000ms});
        till.service.on("POST", u"terminals/claim"_s).hang();
        Screen s;
        s.controller->setPollInterval(50);
        QTRY_COMPARE(till.claims(), 1);
        QVERIFY(s.controller->claimInFlight());
        // About twenty ticks fall into the wait; none of them asks.
        QTest::qWait(1'000);
        QCOMPARE(till.claims(), 1);
        // The ticks are skipped while a claim is open, but the timer itself keeps running; that is
        // how the retry comes about.
        QVERIFY(s.controller->polling());

        // The time-out ends the attempt; the ticks ask again.
        till.service.on("POST", u"terminals/claim"_s).reply(200);
        // At least two, not exactly two: the poll goes on every 50 ms once answers come.
        QTRY_VERIFY(till.claims() >= 2);
        QML_VERIFY_CLEAN(s.h);
    }

    void unreachableClaimKeepsPollingWithANote_data() {
        QTest::addColumn<FakeReply>("failure");
        FakeReply dropped;
        dropped.action = FakeReply::Action::drop;
        QTest::newRow("dropped connection") << dropped;
        QTest::newRow("server error") << FakeReply::json(500, {{"message", "boom"}});
        // A 401 is treated like an outage and the wait goes on, unlike the 403 and 422 answers in
        // refusedClaimReturnsToTheForm, which end it.
        QTest::newRow("session refused") << FakeReply::json(401, {{"message", "Unauthenticated."}});
    }
    void unreachableClaimKeepsPollingWithANote() {
        QFETCH(FakeReply, failure);
        Till till;
        till.waitingForApproval();
        // Shared with the handler, so the test can switch from failing to answering midway without
        // replacing it.
        auto failing = std::make_shared<bool>(true);
        till.service.on("POST", u"terminals/claim"_s).handle([failure, failing](const ReceivedRequest &) {
            return *failing ? failure : FakeReply::json(200);
        });
        Screen s;
        s.controller->setPollInterval(60);
        QTRY_COMPARE(s.notice(u"pairing-poll-note"_s), unreachableNote);
        QVERIFY(s.shown(u"pairing-waiting-step"_s));
        // A failed poll is a note beside the wait, kept apart from the error that belongs to the
        // form.
        QVERIFY(!s.controller->hasError());
        const qsizetype before = till.claims();
        // Two more claims are asked for, because one may already have been under way when the
        // count was taken.
        QTRY_VERIFY(till.claims() > before + 1);
        QCOMPARE(s.notice(u"pairing-poll-note"_s), unreachableNote);

        // The next attempt that gets an answer clears the note; the wait goes on.
        *failing = false;
        QTRY_VERIFY(!s.shown(u"pairing-poll-note"_s));
        QVERIFY(s.controller->polling());
        QVERIFY(s.shown(u"pairing-waiting-step"_s));
        QML_VERIFY_CLEAN(s.h);
    }

    void refusedClaimReturnsToTheForm_data() {
        QTest::addColumn<FakeReply>("refusal");
        QTest::addColumn<QString>("message");
        // Each of these refusals ends the wait and shows the server's own message; the extra
        // terminal_status in the last row makes no difference here.
        QTest::newRow("422 refused") << FakeReply::json(422,
                                                        {{"message", "This registration was turned down."}})
                                     << u"This registration was turned down."_s;
        QTest::newRow("403 not allowed")
            << FakeReply::json(403, {{"message", "Not allowed."}}) << u"Not allowed."_s;
        QTest::newRow("403 unpaired")
            << FakeReply::json(403, {{"message", "Unknown terminal."}, {"terminal_status", "unpaired"}})
            << u"Unknown terminal."_s;
    }
    void refusedClaimReturnsToTheForm() {
        QFETCH(FakeReply, refusal);
        QFETCH(QString, message);
        Till till;
        {
            // Scoped so that this screen is gone before the second one starts on the same till.
            Screen s;
            till.service.on("POST", u"terminals/register"_s).reply(200, {{"claim_secret", "claim-1"}});
            // Not approved yet, then an outage, then the refusal. The outage in the middle raises
            // the poll note, so the check below proves that the refusal takes it away.
            till.service.on("POST", u"terminals/claim"_s)
                .handle(inTurn({FakeReply::json(200), FakeReply::json(500), refusal}));
            s.controller->setPollInterval(40);
            s.fill(u"Front"_s, u"ABC"_s, till.service.baseUrl());
            QVERIFY(s.h.click(u"pairing-register"_s));
            QTRY_COMPARE(s.notice(u"pairing-error"_s), message);
            QVERIFY(s.shown(u"pairing-form-step"_s));
            QVERIFY(!s.shown(u"pairing-waiting-step"_s));
            QVERIFY(!s.controller->hasPollNote());
            QVERIFY(!s.controller->polling());
            QCOMPARE(s.text(u"pairing-name"_s), u"Front"_s);
            QCOMPARE(s.text(u"pairing-code"_s), u"ABC"_s);
            QCOMPARE(s.text(u"setup-title"_s), u"Set this device up"_s);
            const qsizetype claims = till.claims();
            // One claim for each of the three answers: the refusal is the last one asked for.
            QCOMPARE(claims, 3);
            QTest::qWait(200);
            QCOMPARE(till.claims(), claims);
            QML_VERIFY_CLEAN(s.h);
        }
        // The refusal leaves the claim secret: the next start waits and claims with it again.
        QCOMPARE(till.stored(claimSecretKey), u"claim-1"_s);
        // Replaces the sequence, whose last answer would have refused the next claim as well.
        till.service.on("POST", u"terminals/claim"_s).reply(200);
        Screen again;
        // The three earlier claims plus the one made at once by the new screen, whose next tick is
        // five seconds off.
        QTRY_COMPARE(till.claims(), 4);
        QVERIFY(again.shown(u"pairing-waiting-step"_s));
    }

    void startOverClearsTheClaimSecret() {
        Till till;
        till.waitingForApproval();
        till.service.on("POST", u"terminals/claim"_s).reply(200);
        {
            Screen s;
            s.controller->setPollInterval(40);
            // Two claims show that the poll is really running before it is stopped.
            QTRY_VERIFY(till.claims() >= 2);
            QVERIFY(s.h.click(u"pairing-start-over"_s));
            QTRY_VERIFY(s.shown(u"pairing-form-step"_s));
            QVERIFY(!s.shown(u"pairing-start-over"_s));
            QVERIFY(!till.stored(claimSecretKey));
            QVERIFY(!s.controller->polling());
            // A claim sent just before the press may still be arriving; it is let in before the
            // count that must then stand still.
            QTest::qWait(50);
            const qsizetype claims = till.claims();
            QTest::qWait(200);
            QCOMPARE(till.claims(), claims);
            QML_VERIFY_CLEAN(s.h);
        }
        // A restart now opens the form.
        const qsizetype claims = till.claims();
        Screen again;
        // The form alone doesn't show that start-up is over. The serial is filled in during
        // start-up, and the further 100 ms give a wrongly made claim time to be counted.
        QTRY_VERIFY(!again.controller->serialText().isEmpty());
        QTest::qWait(100);
        QVERIFY(again.shown(u"pairing-form-step"_s));
        QCOMPARE(till.claims(), claims);
    }

    void closingTheScreenStopsThePoll() {
        Till till;
        till.waitingForApproval();
        // The answer takes much longer than the 40 ms tick, so the claim is still open when the
        // screen is closed.
        till.service.on("POST", u"terminals/claim"_s).reply(200).delay(1'500ms);
        // Held by pointer so that the test can destroy the screen in the middle of a claim.
        auto s = std::make_unique<Screen>();
        s->controller->setPollInterval(40);
        QTRY_COMPARE(till.claims(), 1);
        s.reset();
        // The answer arrives for a screen that has gone; nothing asks again.
        QTest::qWait(2'000);
        QCOMPARE(till.claims(), 1);
    }

    void serverFieldOnlyForAnotherService_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("shown");
        const QString builtIn = TavriloApi::builtInBaseUrl();
        QString withoutSlash = builtIn;
        withoutSlash.chop(1);
        QTest::newRow("nothing stored") << std::optional<QString>() << false;
        // The built-in address counts as itself without its final slash or with spaces around it,
        // so these spellings must not bring up the field.
        QTest::newRow("built-in") << std::optional(builtIn) << false;
        QTest::newRow("no final slash") << std::optional(withoutSlash) << false;
        QTest::newRow("spaces around") << std::optional(u"  "_s + builtIn + u" "_s) << false;
        QTest::newRow("another service") << std::optional(u"https://other.example/api/v1/"_s) << true;
    }
    void serverFieldOnlyForAnotherService() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, shown);
        Till till;
        // Stored before the screen starts, since the choice between the field and the button is
        // made from it.
        if (stored) till.secrets->values[baseUrlKey] = *stored;
        Screen s;
        // The field holds the address just as stored, with its spaces or missing slash; tidying
        // applies to the comparison, not to this text.
        QTRY_COMPARE(s.text(u"pairing-server"_s), stored.value_or(TavriloApi::builtInBaseUrl()));
        QCOMPARE(s.shown(u"pairing-server-field"_s), shown);
        // Either the field or the button that opens it is on screen, not both.
        QCOMPARE(s.shown(u"pairing-change-server"_s), !shown);
        if (!shown) {
            QVERIFY(s.h.click(u"pairing-change-server"_s));
            QTRY_VERIFY(s.shown(u"pairing-server-field"_s));
            QVERIFY(!s.shown(u"pairing-change-server"_s));
        }
        QML_VERIFY_CLEAN(s.h);
    }

    void refusedServerAddressStoresNothing_data() {
        QTest::addColumn<QString>("address");
        // Plain http is turned down for another host, while waiterPhoneStoresItsKindAndAddress
        // accepts it for localhost.
        QTest::newRow("plain http to another host") << u"http://192.168.1.20/api/v1/"_s;
        QTest::newRow("another scheme") << u"ftp://tavrilo.example/api/v1/"_s;
        QTest::newRow("no host") << u"https:///api/v1/"_s;
        QTest::newRow("not an address") << u"tavrilo"_s;
        // Spaces alone are refused like a wrong address; they don't fall back to the built-in one.
        QTest::newRow("empty") << u"  "_s;
    }
    void refusedServerAddressStoresNothing() {
        QFETCH(QString, address);
        Till till;
        Screen s;
        QSignalSpy waiter(s.h.root(), SIGNAL(waiterDevice()));
        s.fill(u"Front"_s, u"ABC"_s, address);
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(s.text(u"pairing-server-error"_s), PairingController::refusedAddressMessage);
        QVERIFY(s.shown(u"pairing-server-error"_s));
        QVERIFY(s.shown(u"pairing-server-field"_s));
        QVERIFY(!s.controller->busy());
        // The message about the address has its own place under the field, apart from the form's
        // general error.
        QVERIFY(!s.controller->hasError());

        // The waiter choice goes through the same address check, so it neither signals nor stores
        // a device kind.
        QVERIFY(s.h.click(u"pairing-waiter"_s));
        QTest::qWait(100);
        QCOMPARE(waiter.count(), 0);
        QCOMPARE(till.service.requests().size(), 0);
        QVERIFY(!till.stored(baseUrlKey));
        QVERIFY(!till.stored(deviceKindKey));
        // The client still has the address the Till gave it: a refused one is not applied even for
        // a moment that would last.
        QCOMPARE(till.api().baseUrl(), till.service.baseUrl());

        // An address the till may use clears the message and goes through.
        till.service.on("POST", u"terminals/register"_s).reply(200, {{"device_token", "device-1"}});
        s.controller->setServer(till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(till.stored(deviceTokenKey), u"device-1"_s);
        QVERIFY(!s.shown(u"pairing-server-error"_s));
        QML_VERIFY_CLEAN(s.h);
    }

    void unsentSalesAndHoldsAreCounted() {
        Till till;
        OfflineStore &store = till.registry->read(offlineStoreProvider);
        const UtcTime at = UtcTime::fromMilliseconds(1'700'000'000'000);
        // Each write is awaited, so the screen finds the complete set when it counts.
        for (const QString &uuid : {u"s1"_s, u"s2"_s, u"s3"_s})
            awaitTask(store.holdSale(3, uuid, u"L-"_s + uuid, {{"n", 1}}, {{"total", 1}}, at, std::nullopt,
                                     std::nullopt));
        for (const QString &uuid : {u"open"_s, u"closed"_s})
            awaitTask(store.parkTable(3, std::nullopt, uuid, at, u"P-"_s + uuid, u"dine_in"_s, {{"n", 1}},
                                      {{"total", 1}}, std::nullopt, u"4"_s));
        // A closed hold no longer counts: three sales and two holds, less this one, make 4.
        awaitTask(store.closeHold(u"closed"_s));

        Screen s;
        QTRY_COMPARE(s.notice(u"pairing-unsent"_s), u"4"_s + unsentTail);
        QCOMPARE(s.controller->unsent(), 4);
        // It takes its place in the form, between the fields and the button, across the width.
        auto *notice = s.h.findVisible(u"pairing-unsent"_s);
        auto *submit = s.h.findVisible(u"pairing-register"_s);
        auto *change = s.h.findVisible(u"pairing-change-server"_s);
        // Measured in scene coordinates, because the items may sit in different parents.
        const auto top = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); };
        // The notice appears after the form has been laid out, so its place is waited for; the
        // checks after it rely on the settled layout.
        QTRY_VERIFY(top(notice) >= top(change) + change->height());
        QVERIFY(top(notice) + notice->height() <= top(submit));
        QCOMPARE(notice->width(), submit->width());
        // Only a warning: registering stays possible.
        QVERIFY(s.h.find(u"pairing-register"_s)->isEnabled());
        QML_VERIFY_CLEAN(s.h);
    }

    void waiterPhoneStoresItsKindAndAddress_data() {
        QTest::addColumn<std::optional<QString>>("storedUrl");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field never shown, nothing stored")
            << std::optional<QString>() << QString() << TavriloApi::builtInBaseUrl();
        // The stored address lacks its final slash and is written back with it, although nobody
        // touched the field.
        QTest::newRow("another service stored") << std::optional(u"https://other.example/api/v1"_s)
                                                << QString() << u"https://other.example/api/v1/"_s;
        QTest::newRow("typed address") << std::optional<QString>() << u" http://localhost:8787/api/v1 "_s
                                       << u"http://localhost:8787/api/v1/"_s;
    }
    void waiterPhoneStoresItsKindAndAddress() {
        QFETCH(std::optional<QString>, storedUrl);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Till till;
        if (storedUrl) till.secrets->values[baseUrlKey] = *storedUrl;
        Screen s;
        QSignalSpy waiter(s.h.root(), SIGNAL(waiterDevice()));
        QSignalSpy paired(s.h.root(), SIGNAL(paired()));
        // Name and code stay empty in each row: a waiter's phone needs neither.
        if (!typed.isNull()) s.fill(QString(), QString(), typed);
        QVERIFY(s.h.click(u"pairing-waiter"_s));
        QTRY_COMPARE(waiter.count(), 1);
        QCOMPARE(till.stored(deviceKindKey), u"waiter"_s);
        QCOMPARE(till.stored(baseUrlKey), expected);
        QCOMPARE(till.api().baseUrl(), expected);
        // The choice is kept on the device: nothing is sent, no device token appears and paired
        // stays silent, so the two outcomes can't be mistaken for each other.
        QCOMPARE(till.service.requests().size(), 0);
        QVERIFY(!till.stored(deviceTokenKey));
        QCOMPARE(paired.count(), 0);
        QML_VERIFY_CLEAN(s.h);
    }

    void inputsFilterWhatIsTypedAndPasted() {
        Till till;
        Screen s;
        // The hyphen and the space are dropped as they are typed, leaving six characters.
        s.type(u"pairing-code"_s, u"ab-12 cd"_s);
        QCOMPARE(s.text(u"pairing-code"_s), u"ab12cd"_s);
        QCOMPARE(s.controller->code(), u"ab12cd"_s);

        // Of the pasted text 9, Z, z and 7 remain. The accented letter goes too, so being a letter
        // is not enough. Six characters and four make ten.
        QGuiApplication::clipboard()->setText(u"é9 -Z.z_7"_s);
        QTest::keySequence(&s.h.view(), QKeySequence::Paste);
        QCOMPARE(s.text(u"pairing-code"_s), u"ab12cd9Zz7"_s);
        // Two more fit; a thirteenth does not.
        s.type(u"pairing-code"_s, u"xyQ"_s);
        QCOMPARE(s.text(u"pairing-code"_s), u"ab12cd9Zz7xy"_s);
        QCOMPARE(s.controller->code(), u"ab12cd9Zz7xy"_s);

        // The name keeps its letters' case as typed.
        s.type(u"pairing-name"_s, u"iPad bar 2"_s);
        QCOMPARE(s.text(u"pairing-name"_s), u"iPad bar 2"_s);
        QCOMPARE(s.controller->name(), u"iPad bar 2"_s);

        // What is sent is upper-cased by the service call.
        till.service.on("POST", u"terminals/register"_s).reply(200, {{"device_token", "d"}});
        // Without an address given here the registration would go to the built-in one that the
        // field was filled with.
        s.h.click(u"pairing-change-server"_s);
        s.controller->setServer(till.service.baseUrl());
        QVERIFY(s.h.click(u"pairing-register"_s));
        QTRY_COMPARE(till.service.count("POST", u"terminals/register"_s), 1);
        // The field and the controller keep the mixed case; capitals appear only in the request.
        QCOMPARE(till.service.last().json.value("pairing_code", ""), "AB12CD9ZZ7XY");
        QCOMPARE(till.service.last().json.value("name", ""), "iPad bar 2");
        QML_VERIFY_CLEAN(s.h);
    }

    void detailsNameTheDevice() {
        Till till;
        Screen s;
        // The serial is settled during start-up, so its stored value is awaited first and then
        // used as the expected one.
        QTRY_VERIFY(till.stored(u"tavrilo.terminal.serial"_s));
        const QString serial = *till.stored(u"tavrilo.terminal.serial"_s);
        QTRY_COMPARE(s.controller->serialText(), serial);
        // The name depends on the machine running the test, so it is read and trimmed here too; a
        // blank one gives the fixed fallback below.
        const QString name = HostDeviceInformation().computerName().trimmed();
        QVariantList expected;
        // The order counts in this comparison: device, serial, build. The build text is a literal
        // and has to follow a change of version.
        expected << QVariantMap{{u"label"_s, u"Device"_s},
                                {u"value"_s, name.isEmpty() ? u"Linux PC"_s : name}}
                 << QVariantMap{{u"label"_s, u"Serial"_s}, {u"value"_s, serial}}
                 << QVariantMap{{u"label"_s, u"Build"_s}, {u"value"_s, u"v1.0.48 (49)"_s}};
        QCOMPARE(s.controller->details(), expected);
        QML_VERIFY_CLEAN(s.h);
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void screenshots() {
        QFETCH(QSize, size);
        Till till;
        OfflineStore &store = till.registry->read(offlineStoreProvider);
        // One unsent sale brings the warning into the picture of the form.
        awaitTask(store.holdSale(3, u"s1"_s, u"L-1"_s, {{"n", 1}}, {{"total", 1}},
                                 UtcTime::fromMilliseconds(1'700'000'000'000), std::nullopt, std::nullopt));
        till.service.on("POST", u"terminals/register"_s).reply(200, {{"claim_secret", "claim-1"}});
        // Dropped claims make the waiting step show its poll note, so the second picture includes
        // it.
        till.service.on("POST", u"terminals/claim"_s).drop();
        Screen s(size);
        // After the first claim nothing is sent for a minute, so the note stays as it is while the
        // picture is taken.
        s.controller->setPollInterval(60'000);
        // The warning and the serial arrive on their own time; waiting for both keeps them from
        // being missing in some runs.
        QTRY_VERIFY(s.shown(u"pairing-unsent"_s));
        QTRY_VERIFY(!s.controller->serialText().isEmpty());
        s.type(u"pairing-name"_s, u"front counter"_s);
        s.type(u"pairing-code"_s, u"hq7k2m"_s);
        // Takes the focus away from the code field, so its text cursor is not in the picture.
        s.h.view().contentItem()->forceActiveFocus();
        // The size is part of the file name, such as pairing-form-800x600, so the rows don't
        // overwrite each other's pictures.
        const QString tag = u"%1x%2"_s.arg(size.width()).arg(size.height());
        QVERIFY(!s.h.screenshot(u"pairing-form-"_s + tag).isEmpty());

        // Set after the first picture and without opening the field, so the form is shown as a new
        // till has it.
        s.controller->setServer(till.service.baseUrl());
        // Below the fold of the small window, where a person would scroll to it.
        s.controller->registerPressed();
        // The note appears once the claim has failed, so the waiting step is complete by then.
        QTRY_COMPARE(s.notice(u"pairing-poll-note"_s), unreachableNote);
        QVERIFY(!s.h.screenshot(u"pairing-waiting-"_s + tag).isEmpty());
        QML_VERIFY_CLEAN(s.h);
    }
};

// The window and the clipboard need a GUI application, so the variant without one won't do here.
QTEST_MAIN(TestPairingScreen)
#include "tst_pairing_screen.moc"
