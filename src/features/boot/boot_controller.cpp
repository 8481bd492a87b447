/*
 * Takes the till from its start to a working stage and moves it between stages afterwards.
 * decide() loads what is stored, one step after another, publishes the first stage, and then
 * starts the terminal and session refreshes without waiting for them. Later events such as
 * signedIn() or signedOut() change a copy of m_state and publish it whole. On arriving at selling,
 * readGateOnArrival() watches for a menu bundle or drawer still to come, and readGateAgain() sends
 * the till to openingShift if selling turns out not to be allowed.
 */
#include "features/boot/boot_controller.h"

#include "core/app_restart.h"
#include "core/app_state.h"
#include "core/failure_sentence.h"
#include "core/link_monitor.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "domain/kept_bundle.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/auth_service.h"
#include "features/auth/session_opening.h"
#include "features/auth/sign_in_controller.h"
#include "features/outbox/outbox_notifier.h"
#include "features/pay_sheet/unknown_sales.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

namespace {
Q_LOGGING_CATEGORY(lcBoot, "tavrilo.boot")

// Work started and not awaited must not end in an exception nobody hears of.
void report(const char *what, const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        qCWarning(lcBoot) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcBoot) << what << "failed";
    }
}
} // namespace

BootController::BootController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    // Listening comes before decide(), which runs at once up to its first wait, so a sign-out
    // request during the start is heard.
    registry->listen(signOutRequestProvider, this, [this](int) { signedOut(); });
    followUpgrade();
    auto deciding = decide();
}

// Shows only an upgrade that lasts: its start arms the timer, and upgradeRan() looks when that
// fires. An upgrade that ends sooner stops the timer and never reaches the screen.
void BootController::followUpgrade() {
    m_upgrade = &m_registry->read(databaseProvider).upgradeNotice();
    m_upgradeMoment.setSingleShot(true);
    m_upgradeMoment.setInterval(upgradeMoment);
    connect(&m_upgradeMoment, &QTimer::timeout, this, &BootController::upgradeRan);
    connect(m_upgrade, &SchemaUpgradeNotice::runningChanged, this, [this] {
        if (m_upgrade && m_upgrade->running()) {
            m_upgradeMoment.start();
            return;
        }
        m_upgradeMoment.stop();
        upgradeRan();
    });
}

void BootController::upgradeRan() {
    const bool running = m_upgrade && m_upgrade->running();
    // Both the timer and the end of an upgrade come here; the end of a short one finds upgrading
    // already false and publishes nothing.
    if (running == m_state.upgrading) return;
    State next = m_state;
    next.upgrading = running;
    publish(next);
}

BootController::~BootController() = default;

QString BootController::nameOf(Stage stage) {
    switch (stage) {
    case Stage::checking:
        return QStringLiteral("checking");
    case Stage::pairing:
        return QStringLiteral("pairing");
    case Stage::signIn:
        return QStringLiteral("signIn");
    case Stage::openingShift:
        return QStringLiteral("openingShift");
    case Stage::selling:
        return QStringLiteral("selling");
    case Stage::waiting:
        return QStringLiteral("waiting");
    case Stage::riding:
        return QStringLiteral("riding");
    }
    return {};
}

void BootController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

// Leaves the stage as it was and sets the failure, which is what lets tryAgain() act.
void BootController::fail(const std::exception_ptr &failure) {
    State next = m_state;
    next.failure = failureSentence(failure, unexplainedFailure,
                                   {.doing = "loading the till", .work = FailedWork::start});
    publish(next);
}

// Each step is awaited before the next. After every wait the controller and its generation must
// still be there, or the boot ends without another word.
QCoro::Task<> BootController::decide() {
    QPointer self(this);
    QPointer<Registry> registry = m_registry;
    // Tested after each wait, before the registry or a member is touched. It uses the local
    // QPointer because m_registry goes when the controller does.
    const auto up = [&self, &registry] { return self && registry && !registry->isTornDown(); };

    std::optional<QString> deviceToken;
    std::optional<QString> deviceKind;
    std::optional<Session> restored;
    bool signedInBefore = false;
    try {
        SecureStore &secure = registry->read(secureStoreProvider);
        auto readingBaseUrl = secure.baseUrl();
        const std::optional<QString> baseUrl = co_await readingBaseUrl;
        if (!up()) co_return;
        // Done first, so that the later steps find the stored address in the API; with none stored
        // the API keeps what it has.
        if (baseUrl) registry->read(apiProvider).setBaseUrl(*baseUrl);

        auto loadingClock = registry->read(trustedClockProvider).load();
        co_await loadingClock;
        if (!up()) co_return;

        registry->read(linkProvider).start();

        auto loadingPrinters = registry->read(localPrintersProvider).load();
        co_await loadingPrinters;
        if (!up()) co_return;

        auto loadingTerminal = registry->read(terminalProvider).loadCached();
        co_await loadingTerminal;
        if (!up()) co_return;

        auto loadingDrawer = loadCurrentDrawer();
        co_await loadingDrawer;
        if (!up()) co_return;

        // The shop's settings until the service's bundle arrives: the selling gate reads them.
        auto loadingKept = registry->read(keptBundleProvider).load();
        co_await loadingKept;
        if (!up()) co_return;

        // Recovery comes before the count and before startOutbox(), so both work on the recovered
        // store.
        auto recovering = registry->read(offlineStoreProvider).recoverInterrupted();
        co_await recovering;
        if (!up()) co_return;

        auto counting = registry->read(offlineStoreProvider).pendingCount();
        const std::int64_t pending = co_await counting;
        if (!up()) co_return;
        // The count has 64 bits and the API takes an int: 3 000 000 000 is passed as 2 147 483 647
        // instead of wrapping.
        registry->read(apiProvider)
            .setPendingSync(int(std::min<std::int64_t>(pending, std::numeric_limits<int>::max())));

        startOutbox();

        auto readingToken = secure.deviceToken();
        deviceToken = co_await readingToken;
        if (!up()) co_return;

        auto readingKind = secure.deviceKind();
        deviceKind = co_await readingKind;
        if (!up()) co_return;

        auto restoring = registry->read(authServiceProvider).restore();
        restored = co_await restoring;
        if (!up()) co_return;

        signedInBefore = restored.has_value();
        // A session token without a restorable session still counts as signed in; afterSignIn()
        // then goes by the kind of device.
        if (!signedInBefore) {
            auto readingSessionToken = secure.sessionToken();
            const std::optional<QString> sessionToken = co_await readingSessionToken;
            if (!up()) co_return;
            signedInBefore = sessionToken.has_value();
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A generation taken down mid-step fails its steps too; nobody is left to tell.
        if (!up()) co_return;
        fail(failure);
        co_return;
    }

    if (restored) {
        // Set before the stage is published, so a screen shown for that stage finds the session in
        // the registry.
        registry->set(sessionProvider, restored);
        registry->set(cashierNameProvider, std::optional<QString>(restored->userName));
    }

    State next = m_state;
    next.session = restored;
    next.waiterDevice = deviceKind == QLatin1String("waiter");
    next.riderDevice = deviceKind == QLatin1String("rider");
    // A waiter's or rider's phone skips pairing even without a device token.
    if (!deviceToken && !next.waiterDevice && !next.riderDevice)
        next.stage = Stage::pairing;
    else if (signedInBefore)
        next.stage = afterSignIn(next);
    else
        next.stage = Stage::signIn;
    publish(next);
    if (next.stage == Stage::selling) readGateOnArrival(false);

    // Started side by side and let go. Both catch what their service calls throw, so the stage
    // chosen above stands when a refresh fails.
    auto refreshingTerminal = refreshTerminal();
    auto refreshingSession = refreshSession();
}

// The session's role decides over the kind of device: a manager on a waiter's phone gets selling
// or openingShift, not waiting. The device flags count only without a session, and canSell() is
// asked only when neither waiter nor rider applies.
BootController::Stage BootController::afterSignIn(const State &state) const {
    const bool waiter = state.session ? state.session->isWaiter() : state.waiterDevice;
    if (waiter) return Stage::waiting;
    const bool rider = state.session ? state.session->isRider() : state.riderDevice;
    if (rider) return Stage::riding;
    return canSell() ? Stage::selling : Stage::openingShift;
}

QCoro::Task<> BootController::refreshTerminal() {
    QPointer<Registry> registry = m_registry;
    if (!live()) co_return;
    try {
        auto refreshing = registry->read(terminalProvider).refresh();
        co_await refreshing;
    } catch (...) {
        // A registry torn down during the wait can itself make the refresh fail, so that case is
        // not logged.
        if (registry && !registry->isTornDown()) report("the terminal refresh", std::current_exception());
    }
}

QCoro::Task<> BootController::refreshSession() {
    QPointer self(this);
    QPointer<Registry> registry = m_registry;
    if (!live()) co_return;
    // Taken before the wait, since signedOut() calls invalidate() and the check below needs the
    // ticket from before.
    const LatestAnswer::Ticket signOuts = m_signOuts.current();
    std::optional<Session> fresh;
    try {
        auto refreshing = registry->read(authServiceProvider).refresh();
        fresh = co_await refreshing;
    } catch (...) {
        if (registry && !registry->isTornDown()) report("the session refresh", std::current_exception());
        co_return;
    }
    // A sign-out since the refresh began has ended the session it refreshed.
    if (!fresh || !self || !live() || !m_signOuts.isLatest(signOuts)) co_return;

    State next = m_state;
    // Only the session changes here: a role altered on the service does not move the stage until
    // afterSignIn() runs again.
    next.session = fresh;
    publish(next);
    registry->set(sessionProvider, fresh);
    registry->set(cashierNameProvider, std::optional<QString>(fresh->userName));
}

void BootController::paired() { auto reloading = reloadAfterPairing(); }

// Repeats three of the loads decide() made before the till was paired. Sign-in is offered only
// after them, because signedIn() chooses its stage through canSell(). A failure is shown like one
// at the start.
QCoro::Task<> BootController::reloadAfterPairing() {
    QPointer self(this);
    QPointer<Registry> registry = m_registry;
    if (!live()) co_return;
    try {
        auto loadingTerminal = registry->read(terminalProvider).loadCached();
        co_await loadingTerminal;
        if (!self || !live()) co_return;

        auto loadingDrawer = loadCurrentDrawer();
        co_await loadingDrawer;
        if (!self || !live()) co_return;

        auto loadingKept = registry->read(keptBundleProvider).load();
        co_await loadingKept;
        if (!self || !live()) co_return;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || !live()) co_return;
        fail(failure);
        co_return;
    }
    show(Stage::signIn);
}

void BootController::waiterDevice() { setUpAs(&State::waiterDevice); }

void BootController::riderDevice() { setUpAs(&State::riderDevice); }

// `kind` points at the flag to set, so both kinds of phone share this path; the other flag is left
// as it was.
void BootController::setUpAs(bool State::*kind) {
    if (!live()) return;
    State next = m_state;
    next.*kind = true;
    next.stage = Stage::signIn;
    publish(next);
}

void BootController::signedIn(const Session &session) {
    if (!live()) return;
    openSession(*m_registry, session);
    State next = m_state;
    next.session = session;
    next.stage = afterSignIn(next);
    // Without a session the boot could not ask the service about the drawer kept on the till; a
    // drawer closed there since must not be sold on.
    const bool settling =
        next.stage == Stage::selling && m_registry->read(currentShiftProvider).settleAgainIfUnasked();
    publish(next);
    // The drawer is watched only when settleAgainIfUnasked() answered true; a bundle still loading
    // is watched in either case.
    if (next.stage == Stage::selling) readGateOnArrival(settling);
}

void BootController::signedInWith(SignInController *screen) {
    if (screen && screen->session()) signedIn(*screen->session());
}

void BootController::unpaired() {
    if (live()) show(Stage::pairing);
}

void BootController::opened() {
    if (live()) show(Stage::selling);
}

void BootController::show(Stage stage) {
    State next = m_state;
    next.stage = stage;
    publish(next);
}

void BootController::signedOut() {
    if (!live()) return;
    // Makes a session refresh still under way out of date, so its answer cannot put the old user
    // back.
    m_signOuts.invalidate();
    // Watches set up for this user's selling stage must not last into the next sign-in, which sets
    // its own.
    forgetGate();
    m_registry->set(cashierNameProvider, std::optional<QString>());
    m_registry->set(sessionProvider, std::optional<Session>());
    m_registry->set(sessionRefusedProvider, false);
    State next = m_state;
    next.session.reset();
    next.stage = Stage::signIn;
    publish(next);
}

void BootController::tryAgain() {
    // Acts only once fail() has set a failure, so a stray call cannot restart a working till.
    if (!m_state.failure) return;
    if (AppRestart *root = AppRestart::current()) root->startAgain();
}

// ---- the drawer, the selling gate and the outbox ----------------------------------------------

// Awaited so that `canSell` sees this till's open drawer; its reconcile with the service goes on in
// the background.
QCoro::Task<> BootController::loadCurrentDrawer() {
    auto loading = m_registry->read(currentShiftProvider).load();
    co_await loading;
}

void BootController::startOutbox() {
    // The first stage does not wait for the outbox: its load and first pass run beside it.
    m_registry->read(outboxProvider).startLoadThenSync();
    // A sale charged before a stop whose answer was lost is settled under its own key.
    m_registry->read(unknownSalesProvider).settleSoon();
}

// Read without waiting for the menu bundle: until it arrives, the one kept for the branch speaks
// for the shop.
bool BootController::canSell() const { return m_registry->read(canSellProvider).value(); }

// Watches only what is still under way: the bundle if it is loading, the drawer if
// `drawerSettling` is true. With neither pending nothing is connected, and the stage stands as
// chosen.
void BootController::readGateOnArrival(bool drawerSettling) {
    // Old watches go first; otherwise a second arrival could overwrite a handle and leave its
    // connection with no way to drop it.
    forgetGate();
    BundleHolder &bundle = m_registry->read(bundleProvider);
    if (bundle.status() == LoadStatus::loading) {
        m_bundleArrival = connect(&bundle, &BundleHolder::changed, this, [this, &bundle] {
            // The signal can come while the bundle is still loading; the watch then stays and
            // waits for the end of loading, whatever the outcome.
            if (bundle.status() == LoadStatus::loading) return;
            disconnect(m_bundleArrival);
            readGateAgain();
        });
    }
    if (drawerSettling) {
        CurrentShift &drawer = m_registry->read(currentShiftProvider);
        m_drawerSettled = connect(&drawer, &CurrentShift::settled, this, [this, &drawer] {
            if (drawer.isSettling()) return;
            disconnect(m_drawerSettled);
            readGateAgain();
        });
    }
}

// Only what was still to come when the stage was chosen moves the till: a drawer closed while
// selling leaves it on the selling stage.
void BootController::readGateAgain() {
    // When selling is still allowed the other watch stays alive: the bundle may arrive and change
    // nothing, and the drawer may then settle as closed and move the till.
    if (!live() || m_state.stage != Stage::selling || canSell()) return;
    forgetGate();
    show(Stage::openingShift);
}

void BootController::forgetGate() {
    disconnect(m_bundleArrival);
    disconnect(m_drawerSettled);
}
