#pragma once

// The manager PIN dialog: a screen that needs a manager's consent awaits `askManagerPin` (or
// `askManagerPinTo` with its own check), a manager types a PIN, and the screen gets the approval,
// or nothing when the dialog was cancelled. The dialog is a modal popup on the window of the
// screen's item; a tap outside it does not close it.
//
// How it ends for the awaiting code:
// - an approval from the check closes the dialog and is given;
// - "Cancel" closes it and gives nothing;
// - a refusal (ApprovalRefused, or any ApiFailure) keeps it open, empties the field and shows the
//   refusal's message; the caller keeps waiting for another try;
// - any other failure of the check is thrown to the awaiting code at once. The dialog stays on
//   screen with the typed PIN, no longer busy, but it has given its answer: it checks no further
//   PIN (the check's captures may be gone with the caller) and only "Cancel" is left to close it;
// - the dialog destroyed without an answer (its window closed) or its registry taken down gives
//   nothing, so no caller is left waiting.
// The awaiting code always resumes from the event loop, never inside the dialog's own handlers.

#include "core/registry.h"
#include "features/auth/approvals.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

// Turns a PIN into an approval, given the registry of the dialog's generation.
using PinCheck = std::function<QCoro::Task<Approval>(Registry &registry, QString pin)>;

// What one dialog tells the code awaiting it; told once. Awaiting it resumes from the event loop
// after it is told: with the approval, with nothing, or by throwing the failure.
class ManagerPinAnswer {
public:
    ManagerPinAnswer();

    // Only the first call counts.
    void give(std::optional<Approval> approval, std::exception_ptr failure = nullptr);
    bool given() const { return m_state->given; }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    std::optional<Approval> await_resume();

private:
    struct State {
        bool given = false;
        std::optional<Approval> approval;
        std::exception_ptr failure;
        std::coroutine_handle<> waiter;
    };
    static void wake(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

// The dialog's state and logic; ManagerPinDialog.qml is its view.
class ManagerPinDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by askManagerPinTo")
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString pin READ pin NOTIFY stateChanged)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool revealed READ revealed NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool answered READ answered NOTIFY stateChanged)
public:
    struct ManagerPinDialogState {
        QString pin;
        bool busy = false;
        bool revealed = false;
        std::optional<QString> error;
    };

    ManagerPinDialogController(Registry &registry, PinCheck onPin, QString reason, QObject *parent = nullptr);
    // Gives nothing when it goes without having answered.
    ~ManagerPinDialogController() override;

    // What the awaiting code waits on.
    ManagerPinAnswer answer() const { return m_answer; }

    // The field's text after an edit: ASCII digits only, at most `pinLength` of them (an edit past
    // the length keeps a full PIN as it was, and cuts a shorter one).
    static QString keptDigits(const QString &edited, const QString &current, int length);
    // The reason a screen asks with, as one sentence: trimmed, its first letter a capital, and a
    // full stop at the end unless it ends in one already (or in "?" or "!").
    static QString shownReason(const QString &asked);

    QString reason() const { return shownReason(m_reason); }
    QString pin() const { return m_state.pin; }
    int pinLength() const { return m_pinLength; }
    bool busy() const { return m_state.busy; }
    bool revealed() const { return m_state.revealed; }
    bool hasError() const { return m_state.error.has_value(); }
    QString error() const { return m_state.error.value_or(QString()); }
    bool answered() const { return m_answer.given(); }

    // The view reports every edit of the field; the field then shows `pin`. A PIN that has just
    // reached the full length is submitted.
    Q_INVOKABLE void edit(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleRevealed();
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    // The dialog has answered with an approval or nothing and should leave the screen.
    void closeRequested();

private:
    QCoro::Task<> check(QString pin);
    void refuse(const QString &message);
    // Answers and closes.
    void finish(std::optional<Approval> approval);
    void publish(ManagerPinDialogState next);
    void followPinLength();

    QPointer<Registry> m_registry;
    PinCheck m_onPin;
    QString m_reason;
    int m_pinLength = 4;
    ManagerPinDialogState m_state;
    ManagerPinAnswer m_answer;
};

// Opens the dialog on the window of `context` and waits until it closes: the approval `onPin`
// gave, or nothing when cancelled. Throws what the check threw when it was neither a refusal nor
// an ApiFailure, and std::invalid_argument when `context` is not shown in a window.
QCoro::Task<std::optional<Approval>> askManagerPinTo(QQuickItem *context, PinCheck onPin, QString reason);

// The dialog with the approval service's check, read from the registry when the PIN is submitted.
QCoro::Task<std::optional<Approval>> askManagerPin(QQuickItem *context, ApprovalAction action,
                                                   std::int64_t branchId, QString reason,
                                                   std::optional<double> discountPercent = std::nullopt);
