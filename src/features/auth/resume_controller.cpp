/*
 * Signs the user in again with a PIN and opens the session that comes back. submit() checks the
 * state and starts signIn(), which runs on its own and reports through m_state and the signals.
 * Changes are made on a copy of the state and handed to publish(), so the view sees whole states.
 */
#include "features/auth/resume_controller.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "features/auth/auth_service.h"
#include "features/auth/session_opening.h"

#include <exception>

ResumeController::ResumeController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (registry && !registry->isTornDown()) m_registry = registry;
}

ResumeController::~ResumeController() = default;

void ResumeController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

QString ResumeController::title() const {
    return m_state.refused ? QStringLiteral("Sign in again") : QStringLiteral("Tavrilo is reachable again");
}

QString ResumeController::message() const {
    if (m_state.refused)
        return QStringLiteral("Your sign-in was ended because your password or PIN was changed, or you "
                              "signed in somewhere else. Nothing rung is lost — enter your PIN and the "
                              "sales this till is holding go up.");
    return QStringLiteral(
        "This till has been selling on its own since the connection went. Enter your PIN and today’s "
        "sales go up.");
}

void ResumeController::submit() {
    if (m_state.busy) return;
    if (m_state.pin.isEmpty()) {
        State next = m_state;
        next.error = emptyPinMessage;
        publish(std::move(next));
        return;
    }
    // Checked after the empty PIN, so that message shows even without a registry; a typed PIN then
    // goes nowhere.
    if (!m_registry || m_registry->isTornDown()) return;
    auto signingIn = signIn(m_state.email, m_state.pin);
}

// Takes copies of the e-mail and PIN, because m_state can change or be destroyed while the
// coroutine waits.
QCoro::Task<> ResumeController::signIn(QString email, QString pin) {
    QPointer self(this);
    GenerationGuard guard(*m_registry);
    State busy = m_state;
    busy.busy = true;
    busy.error.clear();
    publish(std::move(busy));

    std::exception_ptr unexpected;
    bool done = false;
    try {
        auto signing = m_registry->read(authServiceProvider).signInWithPin(email, pin);
        const Session session = co_await signing;
        // A sheet dismissed meanwhile opens nothing: the next start restores the stored sign-in.
        if (self && guard) {
            openSession(guard.registry(), session);
            done = true;
        }
    } catch (const ApiFailure &failure) {
        if (self) {
            State next = m_state;
            next.error = failureSentence(failure, unexpectedFailureSentence, {.doing = "signing in again"});
            // The PIN goes as the error comes, so another submit() needs it typed again.
            next.pin.clear();
            publish(std::move(next));
        }
    } catch (...) {
        // Held back so that busy is cleared before the exception leaves the coroutine.
        unexpected = std::current_exception();
    }
    if (self) {
        // Copied from m_state afresh, so the error set above and anything typed during the wait
        // stay.
        State idle = m_state;
        idle.busy = false;
        publish(std::move(idle));
        if (done) emit resumed();
    }
    if (unexpected) std::rethrow_exception(unexpected);
}
