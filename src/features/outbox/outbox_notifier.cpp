#include "features/outbox/outbox_notifier.h"

#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "features/auth/session.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/sync_service.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcOutbox, "tavrilo.outbox")

OutboxNotifier::OutboxNotifier(SyncService &sync, OfflineStore &store, BackgroundSync &background,
                               Sources sources, QObject *parent)
    : QObject(parent), m_sync(sync), m_store(store), m_background(background), m_sources(std::move(sources)),
      m_timer(m_sources.timer.get()) {}

OutboxNotifier::~OutboxNotifier() { dispose(); }

void OutboxNotifier::publish(OutboxState next) {
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<> OutboxNotifier::load() {
    if (m_disposed) co_return;
    listen();
    if (!m_lifecycleFollowed && m_sources.lifecycle) {
        connect(m_sources.lifecycle.get(), &LifecycleSource::stateChanged, this,
                &OutboxNotifier::didChangeAppLifecycleState);
        m_lifecycleFollowed = true;
    }
    QPointer self(this);
    auto reading = readPicture(m_store, m_listed);
    OutboxState next = co_await reading;
    if (!self) co_return;
    next.syncing = m_state.syncing;
    next.lastReport = m_state.lastReport;
    publish(std::move(next));
    auto reporting = m_sync.reportDepth();
    co_await reporting;
    if (!self) co_return;
    schedule();
}

QCoro::Task<> OutboxNotifier::sync() {
    if (m_disposed) co_return;
    if (m_state.syncing || m_sync.isRunning()) {
        // What asked may have been held or sent again after this pass went by it.
        m_passAsked = true;
        co_return;
    }
    m_passAsked = false;
    QPointer self(this);
    OutboxState running = m_state;
    running.syncing = true;
    publish(std::move(running));

    const std::optional<QString> parked =
        m_sources.parkedInCart ? m_sources.parkedInCart() : std::optional<QString>();
    std::exception_ptr error;
    std::optional<SyncReport> report;
    try {
        auto passing = m_sync.run(parked);
        report = co_await passing;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;

    // Read again even after a failed pass, so the picture shows what the pass left behind.
    std::optional<OutboxState> read;
    try {
        auto reading = readPicture(m_store, m_listed);
        read = co_await reading;
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    if (!self) co_return;

    OutboxState done = read.value_or(m_state);
    done.syncing = false;
    done.lastReport = m_state.lastReport;
    if (report) done.lastReport = report;
    publish(std::move(done));
    if (std::exchange(m_passAsked, false)) {
        startSync();
    } else {
        // A pass that took its most leaves the rest of a long backlog to the next, which goes at
        // once; a failed one waits its minute.
        schedule(!error && report && report->full && !report->reason);
    }
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> OutboxNotifier::retry(std::int64_t id) {
    QPointer self(this);
    auto retrying = m_store.retry(id);
    co_await retrying;
    if (!self) co_return;
    auto syncing = sync();
    co_await syncing;
}

QCoro::Task<> OutboxNotifier::retryRound(std::int64_t orderId) {
    QPointer self(this);
    auto retrying = m_store.retryRound(orderId);
    co_await retrying;
    if (!self) co_return;
    auto syncing = sync();
    co_await syncing;
}

QCoro::Task<> OutboxNotifier::dropRound(std::int64_t orderId) {
    QPointer self(this);
    auto dropping = m_store.dropRound(orderId);
    co_await dropping;
    if (!self) co_return;
    auto reading = m_store.pendingRounds();
    std::vector<PendingRound> rounds = co_await reading;
    if (!self) co_return;
    OutboxState next = m_state;
    next.rounds = std::move(rounds);
    publish(std::move(next));
}

QCoro::Task<OutboxState> OutboxNotifier::readPicture(OfflineStore &store, std::int64_t listed) {
    // All three are asked before the first wait: the store may be gone once this resumes (the
    // registry taken down meanwhile), and the database answers them in this order.
    auto counting = store.outboxCounts();
    auto listing = store.heldPage(listed);
    auto readingRounds = store.pendingRounds();
    OutboxState read;
    read.counts = co_await counting;
    read.held = co_await listing;
    read.rounds = co_await readingRounds;
    co_return read;
}

QCoro::Task<> OutboxNotifier::listOlder() {
    if (m_disposed || !m_state.hasOlder()) co_return;
    QPointer self(this);
    const std::int64_t listed = std::int64_t(m_state.held.size()) + listPage;
    auto listing = m_store.heldPage(listed);
    std::vector<OutboxOrder> held = co_await listing;
    if (!self) co_return;
    m_listed = std::max(m_listed, listed);
    OutboxState next = m_state;
    next.held = std::move(held);
    publish(std::move(next));
}

void OutboxNotifier::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) startSync();
}

void OutboxNotifier::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    if (m_timer) m_timer->cancel();
    if (m_sources.connectivity) {
        disconnect(m_sources.connectivity.get(), nullptr, this, nullptr);
        if (m_listening) m_sources.connectivity->unsubscribe();
    }
    if (m_sources.lifecycle) disconnect(m_sources.lifecycle.get(), nullptr, this, nullptr);
    m_lifecycleFollowed = false;
    m_listening = false;
}

void OutboxNotifier::schedule(bool atOnce) {
    if (m_disposed) return;
    m_timer->cancel();
    if (m_state.pending() != 0) {
        auto scheduling = m_background.schedule();
        m_timer->start(atOnce ? std::chrono::milliseconds(0) : retryAfter, [this] { startSync(); });
    } else {
        auto cancelling = m_background.cancel();
    }
}

void OutboxNotifier::listen() {
    if (m_listening || !m_sources.connectivity) return;
    ConnectivitySource *source = m_sources.connectivity.get();
    connect(source, &ConnectivitySource::changed, this, [this](const QList<ConnectionKind> &kinds) {
        if (std::ranges::any_of(kinds, [](ConnectionKind k) { return k != ConnectionKind::none; }))
            startSync();
    });
    // Without notices the other triggers still send the outbox.
    m_listening = source->subscribe();
    if (!m_listening) disconnect(source, nullptr, this, nullptr);
}

void OutboxNotifier::startSync() {
    if (m_disposed) return;
    runLogged(QPointer(this), false);
}

void OutboxNotifier::startLoadThenSync() {
    if (m_disposed) return;
    runLogged(QPointer(this), true);
}

void OutboxNotifier::startLoad() {
    if (m_disposed) return;
    loadLogged(QPointer(this));
}

QCoro::Task<> OutboxNotifier::loadLogged(QPointer<OutboxNotifier> self) {
    try {
        auto loading = self->load();
        co_await loading;
    } catch (const std::exception &e) {
        qCWarning(lcOutbox) << "the outbox could not be read again:" << e.what();
    }
}

QCoro::Task<> OutboxNotifier::runLogged(QPointer<OutboxNotifier> self, bool loadFirst) {
    try {
        if (loadFirst) {
            auto loading = self->load();
            co_await loading;
            if (!self) co_return;
        }
        auto syncing = self->sync();
        co_await syncing;
    } catch (const std::exception &e) {
        qCWarning(lcOutbox) << "a sync pass failed:" << e.what();
    } catch (...) {
        qCWarning(lcOutbox) << "a sync pass failed";
    }
}

std::unique_ptr<OutboxNotifier> buildOutboxNotifier(Registry &registry) {
    QPointer<Registry> owner(&registry);
    OutboxNotifier::Sources sources;
    sources.connectivity = std::make_unique<NetworkInformationSource>();
    sources.lifecycle = std::make_unique<ApplicationLifecycleSource>();
    sources.parkedInCart = [owner]() -> std::optional<QString> {
        if (!owner || owner->isTornDown()) return std::nullopt;
        return owner->read(cartProvider).cart().parkedUuid;
    };
    auto notifier = std::make_unique<OutboxNotifier>(
        registry.read(syncServiceProvider), registry.read(offlineStoreProvider),
        registry.read(backgroundSyncProvider), std::move(sources));
    // The service answering again after an outage is the link coming back even when the platform
    // saw no network change (a dead router, the service restarted). A parked table counts as
    // nothing pending, so without this pass it would wait for the next sign-in or start.
    QObject::connect(&registry.read(linkProvider), &LinkMonitor::onlineChanged, notifier.get(),
                     [n = notifier.get()](bool online) {
                         if (online) n->startSync();
                     });
    // An online till session sends up what the till holds, at sign-in and when the resume sheet
    // brings an offline session back online; a rider's or a waiter's phone sends no till sales.
    // A session opened before the outbox was first read is heard at once.
    registry.listen(
        sessionProvider, notifier.get(),
        [n = notifier.get()](const std::optional<Session> &session) {
            if (session && !session->isOffline && !session->isRider() && !session->isWaiter()) n->startSync();
        },
        ListenNow::Yes);
    registry.onDispose([n = QPointer(notifier.get())] {
        if (n) n->dispose();
    });
    return notifier;
}
