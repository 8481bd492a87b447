/*
 * Turns each picture the outbox owner publishes into cards and a summary, and passes the cashier's
 * taps back to it. Once the outbox is known, follow() subscribes and refresh() rebuilds what the
 * screen shows. A tap goes through live() first, then runs as a coroutine under runLogged(), which
 * nobody waits for. "Sync now" may look at the link before its pass, and syncing() covers both
 * stages.
 */
#include "features/outbox/outbox_screen_controller.h"

#include "core/json_values.h"
#include "core/link_monitor.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"
#include "features/outbox/sync_service.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcOutboxScreen, "tavrilo.outbox.screen")

OutboxScreenController::OutboxScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // Without a usable registry the pointers stay null: live() is false, so taps do nothing, and
    // the screen reads as empty.
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    // Tells live() that a null m_registry means the registry is gone, not that the outbox was
    // handed in directly.
    m_fromRegistry = true;
    m_outbox = &registry->read(outboxProvider);
    m_background = &registry->read(backgroundSyncProvider);
    m_link = &registry->read(linkProvider);
    follow();
}

OutboxScreenController::OutboxScreenController(OutboxNotifier &outbox, BackgroundSync &background,
                                               LinkMonitor *link, QObject *parent)
    : QObject(parent), m_outbox(&outbox), m_background(&background), m_link(link) {
    follow();
}

void OutboxScreenController::follow() {
    connect(m_outbox, &OutboxNotifier::stateChanged, this, &OutboxScreenController::refresh);
    // The signal reports later changes only, so the picture already held is taken here.
    refresh();
}

void OutboxScreenController::refresh() {
    if (!m_outbox) return;
    const OutboxState &state = m_outbox->state();
    // A running pass outdates the "no connection" notice, so stoppedText() goes back to what the
    // outbox reports.
    if (state.syncing) m_noConnection = false;
    m_cards.replace(outboxCardsOf(state));
    m_summary = outboxSummaryOf(state);
    emit stateChanged();
}

bool OutboxScreenController::live() const {
    if (!m_outbox || !m_background) return false;
    // m_background is a plain pointer and cannot show that its object is gone, so the registry's
    // state answers for it.
    return !m_fromRegistry || (m_registry && !m_registry->isTornDown());
}

bool OutboxScreenController::syncing() const { return m_checking || (m_outbox && m_outbox->syncing()); }

bool OutboxScreenController::isEmpty() const { return !m_outbox || m_outbox->state().isEmpty(); }

bool OutboxScreenController::foregroundOnly() const {
    return live() && m_outbox->pending() > 0 && !m_background->sendsInBackground();
}

QString OutboxScreenController::stoppedText() const {
    if (m_noConnection) return SyncService::connectionReason;
    return m_outbox ? outboxStoppedText(m_outbox->state()) : QString();
}

QCoro::Task<> OutboxScreenController::runLogged(QCoro::Task<> action) {
    try {
        // The task is held by value in this coroutine's frame, which keeps it alive until it
        // finishes.
        co_await std::move(action);
    } catch (const std::exception &error) {
        qCWarning(lcOutboxScreen) << "an outbox action failed:" << error.what();
    }
}

void OutboxScreenController::load() {
    if (live()) runLogged(m_outbox->load());
}

void OutboxScreenController::listOlder() {
    if (live()) runLogged(m_outbox->listOlder());
}

void OutboxScreenController::sync() {
    if (live() && !syncing()) runLogged(syncWhenOnline());
}

QCoro::Task<> OutboxScreenController::syncWhenOnline() {
    QPointer self(this);
    if (m_link && !m_link->online()) {
        // The flag may be behind a network that just came back: one look before saying there is
        // none.
        m_checking = true;
        // syncing() is true from here until the look ends, so a second tap is turned away by
        // sync().
        emit stateChanged();
        std::exception_ptr failed;
        try {
            auto probing = m_link->probe();
            co_await probing;
        } catch (...) {
            failed = std::current_exception();
        }
        // The screen may have closed during the wait, so no member is touched before this check.
        if (!self) co_return;
        m_checking = false;
        if (failed || !m_link || !m_link->online()) {
            m_noConnection = true;
            emit stateChanged();
            if (failed) std::rethrow_exception(failed);
            co_return;
        }
        emit stateChanged();
    }
    // Asked again because the wait may have outlasted the registry, or another trigger may have
    // begun a pass. Calling the owner's sync() during a pass would queue one more after it.
    if (!live() || m_outbox->syncing()) co_return;
    auto syncing = m_outbox->sync();
    co_await syncing;
}

void OutboxScreenController::retry(const QString &id) {
    const std::optional<std::int64_t> row = json_values::wholeId(id);
    if (row && live()) runLogged(m_outbox->retry(*row));
}

void OutboxScreenController::retryRound(const QString &orderId) {
    const std::optional<std::int64_t> order = json_values::wholeId(orderId);
    if (order && live()) runLogged(m_outbox->retryRound(*order));
}

void OutboxScreenController::dropRound(const QString &orderId) {
    const std::optional<std::int64_t> order = json_values::wholeId(orderId);
    if (order && live()) runLogged(m_outbox->dropRound(*order));
}
