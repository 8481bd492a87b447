/*
 * Runs one sign-in screen, with an e-mail and a secret or, while pinEmail is set, with the PIN
 * alone. The constructor follows the terminal for the brand pane and starts reading the stored PIN
 * e-mail, whose arrival switches the mode. submit() refuses empty fields, then starts signIn(),
 * which keeps the session in m_session or publishes an error. The first three refused PINs show an
 * error; the fourth leaves PIN mode through usePassword().
 */
#include "features/auth/sign_in_controller.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/secure_store.h"
#include "domain/terminal_notifier.h"
#include "features/auth/auth_service.h"

#include <QStringList>

#include <exception>

namespace {
// The version the brand pane names; the same as the installer's.
const QString versionText = QStringLiteral("v" TAVRILO_VERSION);

QString asideFor(const std::optional<TerminalInfo> &terminal) {
    QStringList parts;
    if (terminal) parts << terminal->name << terminal->branch;
    parts << versionText;
    // Drops empty parts so that no separator stands alone: the name "Bar" with an empty branch
    // gives "BAR" and the version with one dot between them.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · ")).toUpper();
}
} // namespace

SignInController::SignInController(QObject *parent) : QObject(parent) {
    // Set before the registry check, so the version shows even without a registry.
    m_state.aside = asideFor(std::nullopt);
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    connect(&registry->read(terminalProvider), &TerminalNotifier::stateChanged, this,
            &SignInController::followTerminal);
    followTerminal();
    auto reading = readPinEmail();
}

SignInController::~SignInController() = default;

void SignInController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void SignInController::followTerminal() {
    if (!m_registry || m_registry->isTornDown()) return;
    State next = m_state;
    next.aside = asideFor(m_registry->read(terminalProvider).terminal());
    // The terminal can change in ways the aside does not show; those send no signal.
    if (next.aside != m_state.aside) publish(std::move(next));
}

QCoro::Task<> SignInController::readPinEmail() {
    QPointer self(this);
    GenerationGuard guard(*m_registry);
    auto reading = m_registry->read(secureStoreProvider).pinEmail();
    const std::optional<QString> stored = co_await reading;
    // Without a stored e-mail the screen stays in e-mail mode.
    if (!self || !guard || !stored || stored->isEmpty()) co_return;
    State next = m_state;
    next.pinEmail = *stored;
    publish(std::move(next));
}

void SignInController::toggleHidden() {
    State next = m_state;
    next.hidden = !m_state.hidden;
    publish(std::move(next));
}

void SignInController::useEmailInstead() {
    // Refused while busy, because the signIn() under way was started for the PIN and counts its
    // refusals in that mode.
    if (m_state.busy || !pinMode()) return;
    usePassword(QString());
}

void SignInController::usePassword(const QString &because) {
    State next = m_state;
    next.pinEmail.reset();
    next.secret.clear();
    next.error = because;
    publish(std::move(next));
}

void SignInController::submit() {
    if (m_state.busy) return;
    const bool withPin = pinMode();
    // An e-mail of spaces counts as empty; a password of spaces does not.
    if (!withPin && (m_state.email.trimmed().isEmpty() || m_state.secret.isEmpty())) {
        State next = m_state;
        next.error = emptyFieldsMessage;
        publish(std::move(next));
        return;
    }
    if (withPin && m_state.secret.isEmpty()) {
        State next = m_state;
        next.error = emptyPinMessage;
        publish(std::move(next));
        return;
    }
    if (!m_registry || m_registry->isTornDown()) return;
    // The service gets the e-mail as typed (it trims it itself) and the secret untouched.
    auto signingIn = signIn(withPin, withPin ? *m_state.pinEmail : m_state.email, m_state.secret);
}

QCoro::Task<> SignInController::signIn(bool withPin, QString email, QString secret) {
    QPointer self(this);
    State busy = m_state;
    busy.busy = true;
    busy.error.clear();
    publish(std::move(busy));

    std::exception_ptr unexpected;
    try {
        AuthService &auth = m_registry->read(authServiceProvider);
        auto signing = withPin ? auth.signInWithPin(email, secret) : auth.signIn(email, secret);
        Session session = co_await signing;
        if (self) {
            // Stored before the signal, since a receiver reads session(). The receiver may also
            // delete this controller, which is why self is tested again below.
            m_session = std::move(session);
            emit signedIn();
        }
    } catch (const ApiFailure &failure) {
        if (failure.kind == ApiFailureKind::unpaired) {
            if (self) emit unpaired();
        } else if (self) {
            // Only the service's refusals count: a PIN the till itself turned down offline does not.
            if (withPin && pinMode() && failure.kind == ApiFailureKind::refused &&
                m_state.refusedPins + 1 >= 4) {
                // Reached with refusedPins at 3: it becomes 4, then usePassword() clears the PIN
                // e-mail and the secret and sets the message.
                State next = m_state;
                next.refusedPins += 1;
                publish(std::move(next));
                usePassword(fourRefusalsMessage);
            } else {
                State next = m_state;
                // Failures of another kind show their sentence but do not bring the fourth refusal
                // nearer.
                if (withPin && failure.kind == ApiFailureKind::refused) next.refusedPins += 1;
                next.error = failureSentence(failure, unexpectedFailureSentence, {.doing = "signing in"});
                publish(std::move(next));
            }
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        // busy stays true through the handlers above, so a second submit() cannot start before
        // this point.
        State idle = m_state;
        idle.busy = false;
        publish(std::move(idle));
    }
    if (unexpected) std::rethrow_exception(unexpected);
}
