/*
 * Holds a window open while sales are unsent and carries the user's answer back to it. requestExit
 * either lets the close through or publishes the question. The answers end in answer(), which
 * clears the state and, for an exit, emits exitApproved. The sync answer first awaits one pass in
 * a coroutine, with the question still up. What was read from a registry generation is used only
 * after live() has passed.
 */
#include "features/outbox/exit_guard_controller.h"

#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"

#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcExitGuard, "tavrilo.exitguard")

ExitGuardController::ExitGuardController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    m_fromRegistry = true;
    m_outbox = &registry->read(outboxProvider);
    m_background = &registry->read(backgroundSyncProvider);
}

ExitGuardController::ExitGuardController(OutboxNotifier &outbox, BackgroundSync &background, QObject *parent)
    : QObject(parent), m_outbox(&outbox), m_background(&background) {}

QString ExitGuardController::titleFor(int count) {
    if (count == 1) return u"1 sale has not gone up yet"_s;
    return QString::number(count) + u" sales have not gone up yet"_s;
}

void ExitGuardController::publish(State next) {
    m_state = next;
    emit stateChanged();
}

bool ExitGuardController::requestExit() {
    if (m_approved) return true;
    // Without an outbox (its generation has gone) nothing here can be waiting.
    if (!live()) return true;
    if (m_background->sendsInBackground()) return true;
    const int pending = m_outbox->pending();
    if (pending == 0) return true;
    // The open question is left as published: a repeat request must not reset the syncing flag or
    // the count.
    if (m_state.asking) return false;
    publish({.asking = true, .count = pending});
    return false;
}

bool ExitGuardController::live() const {
    if (!m_outbox || !m_background) return false;
    return !m_fromRegistry || (m_registry && !m_registry->isTornDown());
}

void ExitGuardController::stayOpen() {
    if (m_state.syncing) return;
    answer(false);
}

void ExitGuardController::closeAnyway() {
    if (m_state.syncing) return;
    answer(true);
}

void ExitGuardController::syncThenClose() {
    if (!m_state.asking || m_state.syncing) return;
    if (!live()) {
        answer(true);
        return;
    }
    syncFirst();
}

QCoro::Task<> ExitGuardController::syncFirst() {
    // The controller can be destroyed while the pass is awaited, so members are touched again only
    // after this pointer is checked.
    QPointer self(this);
    State running = m_state;
    running.syncing = true;
    publish(running);
    bool failed = false;
    try {
        // A pass already running makes this return at once: the count at that moment decides.
        auto syncing = m_outbox->sync();
        co_await syncing;
    } catch (const std::exception &e) {
        failed = true;
        qCWarning(lcExitGuard) << "the pass before closing failed:" << e.what();
    } catch (...) {
        failed = true;
        qCWarning(lcExitGuard) << "the pass before closing failed";
    }
    if (!self) co_return;
    // A failed pass or a sale still pending closes the question without approval; the next request
    // asks again with a fresh count.
    answer(!failed && live() && m_outbox->pending() == 0);
}

void ExitGuardController::answer(bool exit) {
    publish({});
    if (!exit) return;
    // Set before the signal, because a handler may close the window at once and requestExit must
    // already find the approval.
    m_approved = true;
    emit exitApproved();
}
