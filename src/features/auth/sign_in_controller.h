#pragma once

// The sign-in screen's logic. Staff sign in with an e-mail and a password (or PIN); a till that
// remembers a PIN e-mail asks for the PIN alone. Four PINs refused by the service send the cashier
// back to the e-mail and password. The controller publishes nothing to the registry: on
// `signedIn` the boot screen takes `session()` and opens it.

#include "core/registry.h"
#include "features/auth/session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class SignInController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The two fields' texts: the view writes what is typed, the controller empties the secret.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // The secret shows "•" for each character.
    Q_PROPERTY(bool hidden READ hidden NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool pinMode READ pinMode NOTIFY stateChanged)
    Q_PROPERTY(QString pinEmail READ pinEmail NOTIFY stateChanged)
    // The till's name, branch and version for the brand pane.
    Q_PROPERTY(QString aside READ aside NOTIFY stateChanged)
public:
    struct State {
        QString email;
        QString secret;
        bool busy = false;
        bool hidden = true;
        QString error;
        // Set means PIN mode.
        std::optional<QString> pinEmail;
        // PINs the service refused on this screen.
        int refusedPins = 0;
        QString aside;
    };

    static inline const QString emptyFieldsMessage = QStringLiteral("Enter your email and PIN or password.");
    static inline const QString emptyPinMessage = QStringLiteral("Enter your PIN.");
    static inline const QString fourRefusalsMessage =
        QStringLiteral("That PIN was not accepted four times. Sign in with your email and password.");

    // Reads the stored PIN e-mail from the current registry and switches to PIN mode when one is set.
    explicit SignInController(QObject *parent = nullptr);
    ~SignInController() override;

    const State &state() const { return m_state; }
    QString email() const { return m_state.email; }
    void setEmail(const QString &email) { change(&State::email, email); }
    QString secret() const { return m_state.secret; }
    void setSecret(const QString &secret) { change(&State::secret, secret); }
    bool busy() const { return m_state.busy; }
    bool hidden() const { return m_state.hidden; }
    QString error() const { return m_state.error; }
    bool pinMode() const { return m_state.pinEmail.has_value(); }
    QString pinEmail() const { return m_state.pinEmail.value_or(QString()); }
    QString aside() const { return m_state.aside; }

    // The session of the last successful sign-in; set before `signedIn` is emitted.
    const std::optional<Session> &session() const { return m_session; }

    // Ignored while busy; empty fields are refused here and nothing is sent.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleHidden();
    // "Sign in with email instead": leaves PIN mode for this screen only; nothing stored changes.
    Q_INVOKABLE void useEmailInstead();

signals:
    void stateChanged();
    void signedIn();
    // The service no longer knows this till; the boot screen goes back to pairing.
    void unpaired();

private:
    QCoro::Task<> readPinEmail();
    QCoro::Task<> signIn(bool withPin, QString email, QString secret);
    // Leaves PIN mode with an empty secret and `because` as the error (none without one).
    void usePassword(const QString &because);
    void followTerminal();
    void publish(State next);
    // Publishes a copy with one field changed; nothing when it already holds the value.
    template <class T> void change(T State::*field, const T &value) {
        if (m_state.*field == value) return;
        State next = m_state;
        next.*field = value;
        publish(std::move(next));
    }

    QPointer<Registry> m_registry;
    State m_state;
    std::optional<Session> m_session;
};
