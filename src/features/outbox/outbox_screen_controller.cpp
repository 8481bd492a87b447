#include "features/outbox/outbox_screen_controller.h"

#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcOutboxScreen, "tavrilo.outbox.screen")

OutboxScreenController::OutboxScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    m_fromRegistry = true;
    m_outbox = &registry->read(outboxProvider);
    m_background = &registry->read(backgroundSyncProvider);
    follow();
}

OutboxScreenController::OutboxScreenController(OutboxNotifier &outbox, BackgroundSync &background,
                                               QObject *parent)
    : QObject(parent), m_outbox(&outbox), m_background(&background) {
    follow();
}

void OutboxScreenController::follow() {
    connect(m_outbox, &OutboxNotifier::stateChanged, this, &OutboxScreenController::refresh);
    refresh();
}

void OutboxScreenController::refresh() {
    if (!m_outbox) return;
    const OutboxState &state = m_outbox->state();
    m_cards.replace(outboxCardsOf(state));
    m_summary = outboxSummaryOf(state);
    emit stateChanged();
}

bool OutboxScreenController::live() const {
    if (!m_outbox || !m_background) return false;
    return !m_fromRegistry || (m_registry && !m_registry->isTornDown());
}

bool OutboxScreenController::syncing() const { return m_outbox && m_outbox->syncing(); }

bool OutboxScreenController::isEmpty() const { return !m_outbox || m_outbox->state().isEmpty(); }

bool OutboxScreenController::foregroundOnly() const {
    return live() && m_outbox->pending() > 0 && !m_background->sendsInBackground();
}

QCoro::Task<> OutboxScreenController::runLogged(QCoro::Task<> action) {
    try {
        co_await std::move(action);
    } catch (const std::exception &error) {
        qCWarning(lcOutboxScreen) << "an outbox action failed:" << error.what();
    }
}

void OutboxScreenController::load() {
    if (live()) runLogged(m_outbox->load());
}

void OutboxScreenController::sync() {
    if (live() && !m_outbox->syncing()) runLogged(m_outbox->sync());
}

void OutboxScreenController::retry(qint64 id) {
    if (live()) runLogged(m_outbox->retry(id));
}

void OutboxScreenController::retryRound(qint64 orderId) {
    if (live()) runLogged(m_outbox->retryRound(orderId));
}

void OutboxScreenController::dropRound(qint64 orderId) {
    if (live()) runLogged(m_outbox->dropRound(orderId));
}
