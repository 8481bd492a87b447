#pragma once

// The resume sheet's logic: the signed-in user types their PIN and signs in again online, so the
// sales the till holds can go up. Opened from the status strip, either after an offline sign-in
// once the service answers again, or after the service ended the sign-in (`refused`). A success
// opens the new session and asks the sheet to close.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class ResumeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Given by the opener: the session's e-mail, and whether the service ended the sign-in.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
    Q_PROPERTY(bool refused READ refused WRITE setRefused NOTIFY stateChanged)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
public:
    struct State {
        QString email;
        bool refused = false;
        QString pin;
        bool busy = false;
        QString error;
    };

    static inline const QString emptyPinMessage = QStringLiteral("Enter your PIN.");

    explicit ResumeController(QObject *parent = nullptr);
    ~ResumeController() override;

    const State &state() const { return m_state; }
    QString email() const { return m_state.email; }
    void setEmail(const QString &email) { change(&State::email, email); }
    bool refused() const { return m_state.refused; }
    void setRefused(bool refused) { change(&State::refused, refused); }
    QString pin() const { return m_state.pin; }
    void setPin(const QString &pin) { change(&State::pin, pin); }
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error; }
    QString title() const;
    QString message() const;

    // Ignored while busy. An empty PIN is refused here: the service would only refuse it too, and
    // offline it would count as a wrong guess.
    Q_INVOKABLE void submit();

signals:
    void stateChanged();
    // The new session is open; the sheet closes.
    void resumed();

private:
    QCoro::Task<> signIn(QString email, QString pin);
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
};
