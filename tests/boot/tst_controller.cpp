/*
 * Runs a till's whole start against a scripted fake service and checks the stage the boot
 * controller settles on, the shared state it publishes and the requests it sends. Tests first seed
 * stored secrets, the local database and the service's answers, then construct the controller,
 * since construction alone sets the boot going. From there they play the stage screens by calling
 * the controller's callbacks, or let late answers arrive, and compare the stage with the session,
 * drawer and bundle held in the same registry. The later tests cover starts that cannot load their
 * data, a retry in a new generation, and results that arrive after the boot has ended.
 */
#include "features/boot/boot_controller.h"
#include "support/metatypes.h"

#include "core/app_restart.h"
#include "core/app_state.h"
#include "core/file_secret_backend.h"
#include "core/link_monitor.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/file_modes_bind.h"
#include "support/full_disk.h"
#include "support/test_registry.h"
#include "support/till_ground.h"

#include <QTest>

#include <QFile>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using Stage = BootController::Stage;

namespace {
// The tests write straight into the secret store, so these names have to match the ones the till
// reads. A name that drifted would make a seeded till look like a fresh one, and its boot would
// stop at pairing.
const QString kDeviceToken = u"tavrilo.terminal.device_token"_s;
const QString kDeviceKind = u"tavrilo.device.kind"_s;
const QString kSessionToken = u"tavrilo.auth.token"_s;
const QString kSession = u"tavrilo.auth.session"_s;
const QString kTerminal = u"tavrilo.terminal.info"_s;

// The role also serves as its label. Tests store this session as JSON and compare what the boot
// publishes with a freshly built one, so each field set here has to survive the round trip through
// toJson.
Session sessionOf(const QString &role, const QString &name = u"Ana"_s) {
    return Session{.userName = name,
                   .roleLabel = role,
                   .role = role,
                   .branchName = u"Harbour"_s,
                   .branchId = 3,
                   .mayOverridePrice = false,
                   .isOffline = false,
                   .email = u"ana@shop.test"_s};
}

QString text(const ordered_json &json) { return QString::fromStdString(json.dump()); }

// A failed boot stays on the checking stage, so waiting for the stage alone would run to the
// timeout on a failure.
bool settled(const BootController &boot) { return boot.stage() != Stage::checking || boot.failed(); }

// Tests that need the till to open a prepared database store this same key under tavrilo.db.key;
// the file and the stored key have to agree.
const QString kFixtureKey = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;

// A database file made with the fixture key, holding one table.
void makeDatabase(const QString &path) {
    // The key is applied before the first statement, so the table is written under it.
    auto connection = SqlConnection::open(path);
    connection->applyKey(kFixtureKey.toLatin1());
    connection->execute(u"CREATE TABLE kept (a)"_s);
}

// A file that does not exist reads as empty bytes, so a before-and-after comparison also holds for
// the runs that never have that file.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One value per row of failingLoadShowsItsSentence, whose switch prepares the broken ground and
// the sentence expected for it. A new value needs both a row and a case.
enum class LoadFault {
    keyDamaged,
    keyUnreadable,
    databaseDamaged,
    folderCannotBeMade,
    secretsFolderReadOnly,
    diskFull,
    diskRefusesWrites,
};

// A till on test ground in a registry of its own, pointed at the fake service.
struct Till {
    // Members are destroyed in reverse order, so the registry and what it holds go first, while
    // the ground and the service they use still exist. Keep the registry last.
    FakeService service;
    TillGround ground;
    TestRegistry registry;

    Till() {
        ground.prepare(registry.registry());
        ground.useService(service);
    }
    Registry &r() { return registry.registry(); }
    void store(const QString &key, const QString &value) { ground.store(key, value); }
    void paired() { store(kDeviceToken, u"device-token"_s); }
    // A stored session of this role, with its token, as an online sign-in leaves them.
    void signedInAs(const QString &role) {
        // Token and session are separate entries, and the boot needs both to restore a session: a
        // session without its token leads to sign-in, and a token without a session leads to a
        // stage with no session.
        store(kSessionToken, u"tok"_s);
        store(kSession, text(sessionOf(role).toJson()));
    }
    // The record of this till as pairing left it: "Front till" (7) at branch 3.
    void atBranch() {
        // Branch 3 and till 7 are the same numbers that keepBundle and keepDrawer save under. If
        // one changes alone, the boot no longer finds the kept bundle or drawer.
        store(kTerminal, uR"({"id":7,"name":"Front till","branch_id":3,"branch":"Harbour"})"_s);
    }
    // The menu bundle the till kept for branch 3 when it last fetched one.
    void keepBundle(const ordered_json &settings) {
        // Waits until the row is saved, so a controller built on the next line already finds it.
        // The kept bundle is v1 and the served one v2, which keeps the two apart.
        awaitTask(r().read(offlineStoreProvider).saveBundle(3, {{"version", "v1"}, {"settings", settings}}));
    }
    // The bundle the service hands out.
    void serveBundle(const ordered_json &settings) {
        service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", {{"version", "v2"}, {"settings", settings}}}});
    }
    // A drawer open on this till whose opening reached the service as drawer 41.
    LocalShift keepDrawer() {
        // The drawer belongs to branch 3 and till 7, as in atBranch. Its local identity is this
        // uuid; the service knows it as 41, the id the drawer tests put in the service's answers.
        const QString uuid = u"6f1c2d3e-0000-4000-8000-000000000041"_s;
        LocalShiftsCompanion row =
            LocalShiftsCompanion::insert(uuid, 3, 7, UtcTime::fromMilliseconds(1'700'000'000'000));
        row.status = u"open"_s;
        row.serverId = std::int64_t(41);
        row.openingFloat = 1500.0;
        row.openSynced = true;
        OfflineStore &offline = r().read(offlineStoreProvider);
        awaitTask(offline.saveShift(row));
        // Reads the row back instead of building the value by hand, so a test can compare it whole
        // with the drawer the boot loads. The dereference relies on the save just above.
        return *awaitTask(offline.shiftFor(uuid));
    }
    // The boot of this registry, run until it has chosen a stage (or failed).
    std::unique_ptr<BootController> boot() {
        // The wait keeps the event loop turning, which is what lets the boot's steps advance. A
        // timeout only warns, and the controller is returned as it stands, so the caller's own
        // check on the stage is what fails the test. Signals sent before the return are missed;
        // tests that count states construct the controller themselves.
        auto boot = std::make_unique<BootController>();
        if (!QTest::qWaitFor([&] { return settled(*boot); }, patient(10'000)))
            qWarning("the boot did not settle");
        return boot;
    }
};

} // namespace

// Lets a test data column carry the enum. It stands at global scope, outside the unnamed
// namespace, and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(LoadFault)

class TestBootController : public QObject {
    Q_OBJECT
private slots:
    // Before any thread starts: folder modes must bind this test as they bind a cashier.
    void initTestCase() { QVERIFY(makeFileModesBind()); }

    // Without a session token, a device token or a waiter or rider kind leads to sign-in, and
    // anything else to pairing. With one, the session's role picks the stage, and the device kind
    // counts only where no session could be read. So a rider signed in on a waiter device rides,
    // while a bare token on that device gives the waiting stage.
    void firstStage_data() {
        QTest::addColumn<bool>("deviceToken");
        QTest::addColumn<QString>("deviceKind");  // empty: none stored
        QTest::addColumn<QString>("sessionRole"); // empty: no stored session
        QTest::addColumn<bool>("sessionToken");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<bool>("hasSession");

        QTest::newRow("fresh till") << false << QString() << QString() << false << Stage::pairing << false;
        QTest::newRow("another device kind")
            << false << u"kiosk"_s << QString() << false << Stage::pairing << false;
        QTest::newRow("waiter device, no token")
            << false << u"waiter"_s << QString() << false << Stage::signIn << false;
        QTest::newRow("rider device, no token")
            << false << u"rider"_s << QString() << false << Stage::signIn << false;
        QTest::newRow("paired, nobody signed in")
            << true << QString() << QString() << false << Stage::signIn << false;
        QTest::newRow("session without its token")
            << true << QString() << u"cashier"_s << false << Stage::signIn << false;
        QTest::newRow("cashier") << true << QString() << u"cashier"_s << true << Stage::selling << true;
        QTest::newRow("waiter") << true << QString() << u"waiter"_s << true << Stage::waiting << true;
        QTest::newRow("rider") << true << QString() << u"rider"_s << true << Stage::riding << true;
        QTest::newRow("rider on a waiter device")
            << true << u"waiter"_s << u"rider"_s << true << Stage::riding << true;
        QTest::newRow("cashier on a waiter device")
            << true << u"waiter"_s << u"cashier"_s << true << Stage::selling << true;
        QTest::newRow("token only, waiter device")
            << true << u"waiter"_s << QString() << true << Stage::waiting << false;
        QTest::newRow("token only, rider device")
            << false << u"rider"_s << QString() << true << Stage::riding << false;
        QTest::newRow("token only") << true << QString() << QString() << true << Stage::selling << false;
        // Having a session does not replace pairing: the till stops at pairing, yet the stored
        // session is still loaded and published.
        QTest::newRow("signed in, never paired")
            << false << QString() << u"cashier"_s << true << Stage::pairing << true;
    }
    void firstStage() {
        QFETCH(bool, deviceToken);
        QFETCH(QString, deviceKind);
        QFETCH(QString, sessionRole);
        QFETCH(bool, sessionToken);
        QFETCH(Stage, stage);
        QFETCH(bool, hasSession);

        Till till;
        if (deviceToken) till.paired();
        if (!deviceKind.isEmpty()) till.store(kDeviceKind, deviceKind);
        if (!sessionRole.isEmpty()) till.store(kSession, text(sessionOf(sessionRole).toJson()));
        if (sessionToken) till.store(kSessionToken, u"tok"_s);

        auto boot = till.boot();
        QVERIFY(!boot->failed());
        QCOMPARE(boot->stage(), stage);
        QCOMPARE(boot->hasSession(), hasSession);
        QCOMPARE(boot->isWaiterDevice(), deviceKind == u"waiter");
        QCOMPARE(boot->isRiderDevice(), deviceKind == u"rider");
        // The expectation follows hasSession and not sessionRole, because the row "session without
        // its token" does store a cashier's session and the boot must still publish none.
        const auto expected = hasSession ? std::optional(sessionOf(sessionRole)) : std::nullopt;
        QCOMPARE(boot->state().session, expected);
        QCOMPARE(till.r().read(sessionProvider), expected);
        QCOMPARE(till.r().read(cashierNameProvider),
                 hasSession ? std::optional(u"Ana"_s) : std::optional<QString>());
    }

    // Every loading step reaches its service: address, clock, link, printers, terminal, outbox.
    void loadingStepsReachTheirServices() {
        Till till;
        const QString serverAt = u"2024-03-01T10:00:00.000Z"_s;
        till.store(u"tavrilo.clock.last_server_at"_s, serverAt);
        till.store(kTerminal,
                   uR"({"id":7,"name":"Front till","branch_id":3,"branch":"Harbour","company_id":2})"_s);
        till.store(u"tavrilo.printing.local_printers"_s,
                   uR"([{"id":"p1","name":"Kitchen","role":"kitchen"}])"_s);
        OfflineStore &store = till.r().read(offlineStoreProvider);
        // Two sales held a minute apart. The last one listed is then marked as being sent and the
        // first as sent, which is the state a till leaves behind when it stops halfway through an
        // upload.
        awaitTask(store.holdSale(3, u"u1"_s, u"L-1"_s, ordered_json::object(), ordered_json::object(),
                                 UtcTime::fromMilliseconds(1'700'000'000'000), std::nullopt, std::nullopt));
        awaitTask(store.holdSale(3, u"u2"_s, u"L-2"_s, ordered_json::object(), ordered_json::object(),
                                 UtcTime::fromMilliseconds(1'700'000'060'000), std::nullopt, std::nullopt));
        awaitTask(store.markSyncing(awaitTask(store.allHeld()).back().id));
        awaitTask(store.markSynced(awaitTask(store.allHeld()).front().id, u"7"_s, 70));

        auto boot = till.boot();
        // No device token was stored, so the boot ends at pairing, and still the steps checked
        // below have run: loading does not depend on the till being paired.
        QCOMPARE(boot->stage(), Stage::pairing);
        TavriloApi &api = till.r().read(apiProvider);
        QCOMPARE(api.baseUrl(), till.service.baseUrl());
        QCOMPARE(till.r().read(trustedClockProvider).newestServerTime(), parseIsoToUtc(serverAt));
        const auto &terminal = till.r().read(terminalProvider).terminal();
        QVERIFY(terminal);
        QCOMPARE(terminal->name, u"Front till"_s);
        QCOMPARE(till.r().read(localPrintersProvider).printers().size(), 1);
        // The sale left half-sent is pending again, and it alone counts as waiting to go up.
        const auto held = awaitTask(store.allHeld());
        QCOMPARE(held.back().status, u"pending"_s);
        // Of the two sales, one is synced and one went from syncing back to pending, so the count
        // is 1. Counting both would give 2, and leaving the half-sent one as it was would lose it
        // from the count.
        QCOMPARE(api.pendingSync(), std::optional(1));
        // The link monitor probes, and the terminal refreshes once the stage shows.
        QTRY_COMPARE(till.service.count("GET", u"health"_s), 1);
        QTRY_COMPARE(till.service.count("GET", u"terminals/mine"_s), 1);
        // The count of waiting sales has to be set before the terminal refresh goes out, since
        // that request reports it in its header.
        QCOMPARE(till.service.requestsTo("GET", u"terminals/mine"_s).first().header("X-Pending-Sync"), "1");
    }

    void sessionTokenWithoutReadableSessionIsFilledByTheRefresh() {
        Till till;
        till.paired();
        till.store(kSessionToken, u"tok"_s);
        // Text that does not parse is treated like a missing session. It must not fail the boot,
        // because the token is still there to fetch the session with.
        till.store(kSession, u"{not json"_s);
        till.service.on("GET", u"auth/me"_s)
            .reply(200, {{"user", {{"name", "Bo"}, {"role", "cashier"}, {"email", "bo@shop.test"}}}});

        // Built here and not through till.boot(), so the signal is connected before the event loop
        // runs the boot's steps. Going through the helper would lose the first state.
        BootController boot;
        QList<BootController::State> shown;
        connect(&boot, &BootController::stateChanged, this, [&] { shown.append(boot.state()); });
        // Exactly two states are expected: selling with no session, then selling again with the
        // session from the service. The cashier is not kept waiting for the answer, and the answer
        // does not move the stage.
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown[0].stage, Stage::selling);
        QCOMPARE(shown[0].session, std::nullopt);
        QCOMPARE(shown[1].stage, Stage::selling);
        QVERIFY(shown[1].session);
        QCOMPARE(shown[1].session->userName, u"Bo"_s);
        QCOMPARE(till.r().read(sessionProvider), shown[1].session);
        QCOMPARE(till.r().read(cashierNameProvider), std::optional(u"Bo"_s));
        QCOMPARE(till.service.last().header("Authorization"), "Bearer tok");
    }

    // The service refusing the session at start is no sign-out: the strip offers a new sign-in.
    void refusedRefreshRaisesTheFlagAndKeepsTheStage() {
        Till till;
        till.paired();
        till.signedInAs(u"cashier"_s);
        till.service.on("GET", u"auth/me"_s).reply(401, {{"message", "Unauthenticated."}});

        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::selling);
        // The refusal arrives after the stage has been chosen, so it is waited for. The stage and
        // session are then compared once more, to show that the flag alone has changed what the
        // cashier sees.
        QTRY_VERIFY(till.r().read(sessionRefusedProvider));
        // The refused token leaves the store while the session in memory stays. The open screen
        // goes on, but a paired till started again without that token shows sign-in.
        QTRY_VERIFY(!till.ground.secrets().values.contains(kSessionToken));
        QCOMPARE(boot->stage(), Stage::selling);
        QCOMPARE(boot->state().session, std::optional(sessionOf(u"cashier"_s)));
        QCOMPARE(till.r().read(sessionProvider), std::optional(sessionOf(u"cashier"_s)));
    }

    void signOutReturnsToSignInFromAnyStage_data() {
        QTest::addColumn<bool>("deviceToken");
        QTest::addColumn<QString>("sessionRole"); // empty: nobody signed in
        QTest::addColumn<Stage>("from");
        QTest::addColumn<bool>("byRequest"); // else the stage screen's own sign-out

        QTest::newRow("pairing, request") << false << QString() << Stage::pairing << true;
        QTest::newRow("sign-in, request") << true << QString() << Stage::signIn << true;
        QTest::newRow("selling, request") << true << u"cashier"_s << Stage::selling << true;
        QTest::newRow("waiting, request") << true << u"waiter"_s << Stage::waiting << true;
        QTest::newRow("riding, request") << true << u"rider"_s << Stage::riding << true;
        QTest::newRow("selling, screen") << true << u"cashier"_s << Stage::selling << false;
        QTest::newRow("waiting, screen") << true << u"waiter"_s << Stage::waiting << false;
    }
    void signOutReturnsToSignInFromAnyStage() {
        QFETCH(bool, deviceToken);
        QFETCH(QString, sessionRole);
        QFETCH(Stage, from);
        QFETCH(bool, byRequest);

        Till till;
        if (deviceToken) till.paired();
        if (!sessionRole.isEmpty()) till.signedInAs(sessionRole);
        auto boot = till.boot();
        QCOMPARE(boot->stage(), from);
        // Lets the start's own terminal request go out first, so it does not fall in the middle of
        // the sign-out being tested.
        QTRY_COMPARE(till.service.count("GET", u"terminals/mine"_s), 1);
        // Set by hand so that there is something to clear in each row. From pairing or sign-in
        // nobody was signed in, and the checks below would otherwise hold even if the sign-out
        // cleared nothing.
        till.r().set(sessionRefusedProvider, true);
        till.r().set(cashierNameProvider, std::optional(u"Ana"_s));
        till.r().set(sessionProvider, std::optional(sessionOf(u"cashier"_s)));
        const auto storedBefore = till.ground.secrets().values;

        // The request is a counter, so raising it by one is a change of value each time, which a
        // flag left at true would not be. Both ways out have to give the same result.
        if (byRequest)
            till.r().set(signOutRequestProvider, till.r().read(signOutRequestProvider) + 1);
        else
            boot->signedOut();

        // Compared at once, without waiting: the sign-out takes effect within the call or the
        // change of the counter.
        QCOMPARE(boot->stage(), Stage::signIn);
        QCOMPARE(boot->state().session, std::nullopt);
        QCOMPARE(till.r().read(sessionProvider), std::nullopt);
        QCOMPARE(till.r().read(cashierNameProvider), std::nullopt);
        QVERIFY(!till.r().read(sessionRefusedProvider));
        // The boot's part in a sign-out is the state in memory. It removes no stored entry,
        // neither the session token nor the device token, so the till stays paired.
        QVERIFY(till.ground.secrets().values == storedBefore);
    }

    // A waiter's phone signs out without ending its session on the service; a refresh answered
    // after that must not bring the session back.
    void refreshAnsweredAfterASignOutIsDropped() {
        Till till;
        till.paired();
        till.signedInAs(u"waiter"_s);
        till.service.on("GET", u"auth/me"_s)
            .reply(200, {{"user", {{"name", "Ana"}, {"role", "waiter"}}}})
            .delay(std::chrono::milliseconds(400));

        // The answer is held back for 400 ms. The boot chooses its stage from the stored session
        // well within that time, which leaves room to sign out while the refresh is still on its
        // way.
        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::waiting);
        // The sign-out has to come after the request has left; earlier, there might be no refresh
        // in flight and nothing to drop.
        QTRY_COMPARE(till.service.count("GET", u"auth/me"_s), 1);
        boot->signedOut();
        // The refresh stores what the service answered, then would hand it on.
        QTRY_COMPARE(till.ground.secrets().calls(InMemorySecrets::Op::Write, kSession), 1);
        // The session write shows that the answer has been handled. One more turn of the event
        // loop gives a late hand-over its chance to run, so the checks below would catch it.
        QTest::qWait(0);
        QCOMPARE(boot->stage(), Stage::signIn);
        QCOMPARE(boot->state().session, std::nullopt);
        QCOMPARE(till.r().read(sessionProvider), std::nullopt);
        QCOMPARE(till.r().read(cashierNameProvider), std::nullopt);
    }

    // After pairing, sign-in shows only once the cached terminal has been read again.
    void pairedReadsTheCachedTerminalBeforeSignIn() {
        Till till;
        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::pairing);
        TerminalNotifier &terminal = till.r().read(terminalProvider);
        QVERIFY(!terminal.terminal());

        // What the pairing screen leaves behind.
        SecureStore &secure = till.r().read(secureStoreProvider);
        // Written after the boot has already read the store, so the terminal can appear only if
        // paired() reads it again.
        awaitTask(secure.setDeviceToken(u"device-token"_s));
        awaitTask(secure.setTerminal(uR"({"id":9,"name":"Bar till","branch_id":3,"branch":"Harbour"})"_s));
        // The terminal as it stood when sign-in first showed.
        std::optional<std::optional<QString>> terminalAtSignIn;
        // Recorded inside the signal, because a check after the wait would also accept a terminal
        // that loaded just after sign-in appeared. The outer optional says whether sign-in has
        // shown, the inner one whether there was a terminal then; once filled, it is not
        // overwritten.
        connect(boot.get(), &BootController::stateChanged, this, [&] {
            if (boot->stage() != Stage::signIn || terminalAtSignIn) return;
            terminalAtSignIn.emplace(terminal.terminal() ? std::optional(terminal.terminal()->name)
                                                         : std::nullopt);
        });
        boot->paired();
        QTRY_COMPARE(boot->stage(), Stage::signIn);
        QVERIFY(terminalAtSignIn);
        QCOMPARE(*terminalAtSignIn, std::optional(u"Bar till"_s));
    }

    void callbacksOfTheStageScreens() {
        Till till;
        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::pairing);

        // Each callback is followed by a plain comparison, so the stage has to change within the
        // call itself.
        boot->waiterDevice();
        QCOMPARE(boot->stage(), Stage::signIn);
        QVERIFY(boot->isWaiterDevice());
        QVERIFY(!boot->isRiderDevice());

        // Going back to pairing resets the stage but not the device kind, which is why the waiter
        // flag is still up after riderDevice() below.
        boot->unpaired();
        QCOMPARE(boot->stage(), Stage::pairing);
        boot->riderDevice();
        QCOMPARE(boot->stage(), Stage::signIn);
        QVERIFY(boot->isRiderDevice());
        QVERIFY(boot->isWaiterDevice()); // nothing lowers either

        boot->opened();
        QCOMPARE(boot->stage(), Stage::selling);
    }

    // At a sign-in the role decides, whatever the device kind: a cashier on a waiter device sells.
    // Roles other than waiter and rider lead to selling, as the owner on a rider device shows.
    void signedInChoosesTheStage_data() {
        QTest::addColumn<QString>("deviceKind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<Stage>("stage");

        QTest::newRow("cashier") << QString() << u"cashier"_s << Stage::selling;
        QTest::newRow("waiter") << QString() << u"waiter"_s << Stage::waiting;
        QTest::newRow("rider") << QString() << u"rider"_s << Stage::riding;
        QTest::newRow("cashier on a waiter device") << u"waiter"_s << u"cashier"_s << Stage::selling;
        QTest::newRow("owner on a rider device") << u"rider"_s << u"company_owner"_s << Stage::selling;
    }
    void signedInChoosesTheStage() {
        QFETCH(QString, deviceKind);
        QFETCH(QString, role);
        QFETCH(Stage, stage);

        Till till;
        till.paired();
        if (!deviceKind.isEmpty()) till.store(kDeviceKind, deviceKind);
        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::signIn);

        const Session session = sessionOf(role);
        boot->signedIn(session);
        QCOMPARE(boot->stage(), stage);
        QCOMPARE(boot->state().session, std::optional(session));
        QCOMPARE(boot->cashierName(), u"Ana"_s);
    }

    // After a restart with a stored session the service's bundle is still on its way when the
    // stage is chosen: the bundle kept for the branch speaks for the shop.
    void firstStageReadsTheKeptBundle_data() {
        // The optional separates a kept bundle that says no drawer is needed from no bundle at
        // all. Both lead to selling, but the second is a till that knows nothing yet and is let
        // through.
        QTest::addColumn<std::optional<bool>>("keptRequires"); // none: no bundle kept
        QTest::addColumn<bool>("drawerOpen");
        QTest::addColumn<Stage>("stage");
        QTest::newRow("drawer required, none open") << std::optional(true) << false << Stage::openingShift;
        QTest::newRow("drawer required, one open") << std::optional(true) << true << Stage::selling;
        QTest::newRow("drawer not required") << std::optional(false) << false << Stage::selling;
        QTest::newRow("nothing kept") << std::optional<bool>() << false << Stage::selling;
    }
    void firstStageReadsTheKeptBundle() {
        QFETCH(std::optional<bool>, keptRequires);
        QFETCH(bool, drawerOpen);
        QFETCH(Stage, stage);
        Till till;
        till.paired();
        till.atBranch();
        till.signedInAs(u"cashier"_s);
        if (keptRequires) till.keepBundle({{"shifts.required", *keptRequires}});
        if (drawerOpen) till.keepDrawer();
        // The service never answers, so the bundle stays in its loading state and the stage can
        // come only from what was kept. The last check confirms that it was indeed still loading.
        till.service.on("GET", u"pos/offline-bundle"_s).hang();

        auto boot = till.boot();
        QVERIFY(!boot->failed());
        QCOMPARE(boot->stage(), stage);
        QCOMPARE(till.r().read(bundleProvider).status(), LoadStatus::loading);
    }

    // The bundle that was still loading when the selling stage was chosen is read once more when it
    // arrives: where the shop requires a drawer and none is open, the open-drawer screen comes
    // before any sale. After that, the stage no longer follows the gate.
    void arrivingBundleReadsTheGateAgain_data() {
        QTest::addColumn<bool>("restart"); // a stored session; else a sign-in
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("drawerOpen");
        QTest::addColumn<Stage>("stage");
        QTest::newRow("sign-in, drawer required") << false << true << false << Stage::openingShift;
        QTest::newRow("sign-in, drawer open") << false << true << true << Stage::selling;
        QTest::newRow("sign-in, not required") << false << false << false << Stage::selling;
        QTest::newRow("restart, drawer required") << true << true << false << Stage::openingShift;
        QTest::newRow("restart, drawer open") << true << true << true << Stage::selling;
    }
    void arrivingBundleReadsTheGateAgain() {
        QFETCH(bool, restart);
        QFETCH(bool, required);
        QFETCH(bool, drawerOpen);
        QFETCH(Stage, stage);
        Till till;
        till.paired();
        till.atBranch();
        if (restart) till.signedInAs(u"cashier"_s);
        if (drawerOpen) till.keepDrawer();
        till.serveBundle({{"shifts.required", required}});

        // Constructed directly so the list of stages is complete from the first one; the order in
        // which they appear is what this test is about.
        BootController boot;
        QList<Stage> shown;
        connect(&boot, &BootController::stateChanged, this, [&] { shown.append(boot.stage()); });
        QTRY_VERIFY_WITH_TIMEOUT(boot.stage() != Stage::checking, 10'000);
        if (!restart) {
            QCOMPARE(boot.stage(), Stage::signIn);
            boot.signedIn(sessionOf(u"cashier"_s));
        }
        BundleHolder &bundle = till.r().read(bundleProvider);
        QTRY_VERIFY_WITH_TIMEOUT(bundle.status() != LoadStatus::loading, 10'000);
        QCOMPARE(bundle.status(), LoadStatus::value);
        CurrentShift &current = till.r().read(currentShiftProvider);
        // The gate depends on both the bundle and the drawer, so both have to come to rest before
        // the list of stages is final.
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);
        // Nothing was kept for the branch, so the gate let the cashier through at first.
        QList<Stage> expected = {Stage::selling};
        if (stage != Stage::selling) expected.append(stage);
        // A sign-in start shows the sign-in stage first, and that entry is skipped. With a drawer
        // required and none open, the list is signIn, selling, openingShift, and from index 1 it
        // equals the expected pair; a restart has no such entry and is compared whole.
        QCOMPARE(shown.mid(restart ? 0 : 1), expected);
        if (stage != Stage::selling) return;

        // Takes the drawer away once the gate has been read for the second time. The stage has to
        // stay on selling, so a cashier in the middle of a sale is not thrown out to the opening
        // screen.
        current.replace(std::nullopt);
        QCOMPARE(boot.stage(), Stage::selling);
    }

    // Nobody was signed in when the boot settled the drawer, so the service could not be asked
    // about it; after a sign-in it is asked, and a drawer it has closed is not sold on.
    void signInSettlesTheDrawerTheBootCouldNotAsk_data() {
        // The kept drawer is number 41 on the service. A null answer means it was closed there, so
        // the till must ask for a new one; 41 confirms it; 52 means another drawer is open, and
        // the till takes that one over.
        QTest::addColumn<ordered_json>("shift"); // the service's current drawer
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<std::optional<std::int64_t>>("serverId"); // of the current drawer after
        QTest::newRow("closed on the service")
            << ordered_json(nullptr) << Stage::openingShift << std::optional<std::int64_t>();
        QTest::newRow("still open there") << ordered_json{{"id", 41}, {"opening_float", 1500}}
                                          << Stage::selling << std::optional<std::int64_t>(41);
        QTest::newRow("another one open there")
            << ordered_json{{"id", 52}, {"opening_float", 800}, {"opened_at", "2024-03-05T09:07:00Z"}}
            << Stage::selling << std::optional<std::int64_t>(52);
    }
    void signInSettlesTheDrawerTheBootCouldNotAsk() {
        QFETCH(ordered_json, shift);
        QFETCH(Stage, stage);
        QFETCH(std::optional<std::int64_t>, serverId);
        Till till;
        till.paired();
        till.atBranch();
        till.keepBundle({{"shifts.required", true}});
        const LocalShift kept = till.keepDrawer();
        // The service answers about drawers only within a session.
        till.service.on("GET", u"shifts/current"_s).handle([shift](const ReceivedRequest &request) {
            // The boot's question carries no session and gets 401. That must not count as "no
            // drawer open", or the kept drawer would be lost before anyone signed in.
            if (!request.hasHeader("Authorization"))
                return FakeReply::json(401, {{"message", "Unauthenticated."}});
            return FakeReply::json(200, {{"shift", shift}});
        });

        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::signIn);
        CurrentShift &current = till.r().read(currentShiftProvider);
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);
        // With the question refused, the local drawer stands exactly as it was saved.
        QCOMPARE(current.state(), std::optional(kept));

        // What a sign-in leaves in the store before the boot hears of it.
        awaitTask(till.r().read(secureStoreProvider).setSessionToken(u"tok"_s));
        boot->signedIn(sessionOf(u"cashier"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(till.r().read(bundleProvider).status() != LoadStatus::loading, 10'000);
        const auto asked = till.service.requestsTo("GET", u"shifts/current"_s);
        // One question from the boot and one from the sign-in. The second carries the token, and
        // its answer is the one that counts.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().header("Authorization"), "Bearer tok");
        QCOMPARE(boot->stage(), stage);
        QCOMPARE(current.state() ? current.state()->serverId : std::nullopt, serverId);
        // The drawer in memory and the one open in the database for till 7 have to agree, so a
        // restart goes on with the same drawer, or with none.
        QCOMPARE(current.state(), awaitTask(till.r().read(offlineStoreProvider).openShift(7)));
    }

    // A till whose boot asked the service within a session is not asked again at a sign-in.
    void signInAfterAnAskedSettlingAsksNothingMore() {
        Till till;
        till.paired();
        till.atBranch();
        till.signedInAs(u"cashier"_s);
        till.keepDrawer();
        till.service.on("GET", u"shifts/current"_s).reply(200, {{"shift", {{"id", 41}}}});
        auto boot = till.boot();
        QCOMPARE(boot->stage(), Stage::selling);
        CurrentShift &current = till.r().read(currentShiftProvider);
        QTRY_VERIFY_WITH_TIMEOUT(!current.isSettling(), 10'000);

        boot->signedOut();
        boot->signedIn(sessionOf(u"cashier"_s));
        // Checked straight after the sign-in, without waiting: a new settling would show here even
        // before its request reached the service, where the count below could not yet see it.
        QVERIFY(!current.isSettling());
        QCOMPARE(till.service.count("GET", u"shifts/current"_s), 1);
        QCOMPARE(boot->stage(), Stage::selling);
    }

    // What keeps this till's data from loading stops the boot with a sentence a cashier can act
    // on, not an endless spinner nor the engine's words; and nothing stored is touched.
    void failingLoadShowsItsSentence_data() {
        QTest::addColumn<LoadFault>("fault");
        QTest::newRow("database key damaged") << LoadFault::keyDamaged;
        QTest::newRow("database key cannot be read") << LoadFault::keyUnreadable;
        QTest::newRow("database damaged") << LoadFault::databaseDamaged;
        QTest::newRow("database folder cannot be made") << LoadFault::folderCannotBeMade;
        QTest::newRow("secrets folder takes no writes") << LoadFault::secretsFolderReadOnly;
        QTest::newRow("disk full") << LoadFault::diskFull;
        QTest::newRow("disk refuses writes") << LoadFault::diskRefusesWrites;
    }
    void failingLoadShowsItsSentence() {
        QFETCH(LoadFault, fault);
        // Does without the Till helper, because the secret backend and the database folder differ
        // from row to row and have to be in the registry before anything reads them.
        FakeService service;
        TillGround ground;
        TestRegistry registry;
        const QString file = ground.folder() + u"/tavrilo.db"_s;
        const QString secretsFolder = registry.tempPath() + u"/secure"_s;
        QString sentence;
        QString dataFolder = ground.folder();
        std::optional<FullDisk> disk;
        switch (fault) {
        case LoadFault::keyDamaged:
            ground.store(u"tavrilo.db.key"_s, u"not a key"_s);
            sentence = QString::fromUtf8(DatabaseKeyDamaged().what());
            break;
        case LoadFault::keyUnreadable:
            makeDatabase(file);
            ground.store(u"tavrilo.db.key"_s, kFixtureKey);
            // Only the read of the database key fails, while a database made with that key exists.
            // The boot has to tell this from a missing key: a newly made key could not open the
            // file.
            ground.secrets().failKey(InMemorySecrets::Op::Read, u"tavrilo.db.key"_s);
            sentence = QString::fromUtf8(DatabaseKeyUnreadable().what());
            break;
        case LoadFault::databaseDamaged: {
            // The key itself is good, so the failure can come only from the file's contents. The
            // braces close the file, which puts the bytes on disk before they are read back for
            // the comparison.
            ground.store(u"tavrilo.db.key"_s, kFixtureKey);
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(8192, 'x'));
            sentence = QString::fromUtf8(DatabaseDamaged().what());
            break;
        }
        case LoadFault::folderCannotBeMade: {
            // An ordinary file stands where a parent folder would be, so creating the data folder
            // beneath it fails whatever the permissions are.
            QFile blocker(ground.folder() + u"/blocker"_s);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            dataFolder = blocker.fileName() + u"/data"_s;
            sentence = folderNotWritableSentence(dataFolder);
            break;
        }
        case LoadFault::secretsFolderReadOnly: {
            FileSecretBackend secrets(secretsFolder + u"/secrets.json"_s);
            // The address is written while the folder still takes writes. Reading goes on working
            // afterwards, so the start fails on its first write and not on a missing entry.
            awaitTask(secrets.write(u"tavrilo.api.base_url"_s, service.baseUrl()));
            QVERIFY(QFile::setPermissions(secretsFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            sentence = folderNotWritableSentence(secretsFolder);
            break;
        }
        case LoadFault::diskFull:
        case LoadFault::diskRefusesWrites:
            // A file of an older build: the start writes the schema into it.
            makeDatabase(file);
            ground.store(u"tavrilo.db.key"_s, kFixtureKey);
            disk.emplace(fault == LoadFault::diskFull ? FullDisk::Refusal::noRoom
                                                      : FullDisk::Refusal::writeError);
            // The disk is filled only once the database is in place, as making it needs room. Both
            // kinds of refusal expect the same sentence, the one for failed work at the start.
            disk->fill();
            sentence = diskFailedSentence(FailedWork::start);
            break;
        }
        // Taken after the ground has been broken and before the boot runs, so a difference later
        // on is the boot's doing.
        const QByteArray secretsBefore = contentsOf(secretsFolder + u"/secrets.json"_s);
        const QByteArray databaseBefore = contentsOf(file);
        if (fault == LoadFault::secretsFolderReadOnly)
            registry->put<SecretBackend>(secretBackendProvider, std::make_unique<FileSecretBackend>(
                                                                    secretsFolder + u"/secrets.json"_s));
        else
            registry->put<SecretBackend>(secretBackendProvider,
                                         std::make_unique<InMemorySecretBackend>(ground.sharedSecrets()));
        // Put in explicitly so that it opens dataFolder, which in one row lies beneath the
        // blocking file. The secret backend goes in first, because this line already reads the
        // secure store.
        registry->put(databaseProvider,
                      std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), dataFolder));
        ground.useService(service);
        const std::map<QString, QString> storedBefore = ground.secrets().values;

        BootController boot;
        QTRY_VERIFY(boot.failed());
        QCOMPARE(boot.failureText(), sentence);
        // A failure is told by failed() and its text; the stage itself stays on checking, so no
        // screen that needs loaded data is shown.
        QCOMPARE(boot.stage(), Stage::checking);
        // Shows that a write really was refused, so the sentence comes from the disk and not from
        // some other failure.
        if (disk) QVERIFY(disk->refusedWrites() > 0);
        // The database is closed before its file is compared, so nothing is still at work on it.
        // The folder then gets its write permission back, which the removal of the temporary
        // folder needs.
        awaitTask(registry->read(databaseProvider).close());
        if (fault == LoadFault::secretsFolderReadOnly)
            QVERIFY(QFile::setPermissions(secretsFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner));
        QCOMPARE(ground.secrets().values, storedBefore);
        QCOMPARE(contentsOf(secretsFolder + u"/secrets.json"_s), secretsBefore);
        QCOMPARE(contentsOf(file), databaseBefore);
    }

    void tryAgainStartsANewGeneration() {
        FakeService service;
        TillGround ground;
        // The restart root owns the registry here, as a retry replaces the whole registry and not
        // just the controller.
        AppRestart root(nullptr);
        ground.follow(root);
        ground.useService(service);
        ground.store(u"tavrilo.db.key"_s, u"not a key"_s);

        BootController failed;
        QTRY_VERIFY(failed.failed());
        // A guarded pointer turns null when the old registry is destroyed, which is how the test
        // knows that the first generation has really gone and was not merely replaced.
        QPointer<Registry> first(&root.registry());
        // Someone mends the store; the next generation makes a new key and a new database.
        ground.secrets().values.erase(u"tavrilo.db.key"_s);
        failed.tryAgain();
        QTRY_COMPARE(root.generation(), 1);
        QVERIFY(first.isNull());
        QCOMPARE(root.registry().generation(), 1);
        // The old screen stays as it was; the new generation's boot starts from the beginning.
        QVERIFY(failed.failed());
        // Built only after the new generation is in place, so it works with the new registry and
        // reads the mended store.
        BootController again;
        QTRY_COMPARE(again.stage(), Stage::pairing);
        QVERIFY(!again.failed());
    }

    // Whatever a boot learns after its generation or its screen has gone is dropped.
    void resultsAfterTheEndAreDropped_data() {
        QTest::addColumn<bool>("generationGoes"); // else the controller goes
        QTest::newRow("generation taken down") << true;
        QTest::newRow("controller destroyed") << false;
    }
    void resultsAfterTheEndAreDropped() {
        QFETCH(bool, generationGoes);
        Till till;
        till.paired();
        till.signedInAs(u"cashier"_s);
        // Held reads stop the boot partway through loading, which gives a fixed point at which to
        // take its generation or its controller away.
        till.ground.secrets().hold(InMemorySecrets::Op::Read);
        auto boot = std::make_unique<BootController>();
        QTRY_VERIFY(till.ground.secrets().isHolding());

        if (generationGoes)
            till.r().teardown();
        else
            boot.reset();
        till.ground.secrets().release();
        // Time for the next steps, had the boot gone on: the clock's read would come next.
        QTest::qWait(50);
        // The clock's stored time is read after the step being held, so a count of zero shows that
        // the boot did not go on once the read was released.
        QCOMPARE(till.ground.secrets().calls(InMemorySecrets::Op::Read, u"tavrilo.clock.last_server_at"_s),
                 0);
        if (boot) {
            QCOMPARE(boot->stage(), Stage::checking);
            QVERIFY(!boot->failed());
            // Callbacks are ignored as well once the generation has gone: a sign-out would
            // otherwise move the stage to sign-in.
            boot->signedOut();
            QCOMPARE(boot->stage(), Stage::checking);
        } else {
            // In this row the registry outlives the controller, so it can still be asked, and the
            // stored session must not have reached it.
            QCOMPARE(till.r().read(sessionProvider), std::nullopt);
        }
    }
};

QTEST_MAIN(TestBootController)
#include "tst_controller.moc"
