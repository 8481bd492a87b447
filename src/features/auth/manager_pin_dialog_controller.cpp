#include "features/auth/manager_pin_dialog_controller.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "features/auth/pin_length.h"
#include "screen_kit/qml_dialog.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <stdexcept>
#include <utility>

ManagerPinAnswer::ManagerPinAnswer() : m_state(std::make_shared<State>()) {}

void ManagerPinAnswer::give(std::optional<Approval> approval, std::exception_ptr failure) {
    if (m_state->given) return;
    m_state->given = true;
    m_state->approval = std::move(approval);
    m_state->failure = std::move(failure);
    wake(m_state);
}

void ManagerPinAnswer::await_suspend(std::coroutine_handle<> waiter) {
    m_state->waiter = waiter;
    wake(m_state);
}

std::optional<Approval> ManagerPinAnswer::await_resume() {
    if (m_state->failure) std::rethrow_exception(m_state->failure);
    return m_state->approval;
}

void ManagerPinAnswer::wake(const std::shared_ptr<State> &state) {
    if (!state->given || !state->waiter) return;
    // The answer is often given inside a handler of the dialog, or while it is being destroyed;
    // the awaiting code must not run there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state] {
            if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
        },
        Qt::QueuedConnection);
}

QString ManagerPinDialogController::shownReason(const QString &asked) {
    QString sentence = asked.trimmed();
    if (sentence.isEmpty()) return sentence;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(u'.') && !sentence.endsWith(u'?') && !sentence.endsWith(u'!'))
        sentence.append(u'.');
    return sentence;
}

ManagerPinDialogController::ManagerPinDialogController(Registry &registry, PinCheck onPin, QString reason,
                                                       QObject *parent)
    : QObject(parent), m_registry(&registry), m_onPin(std::move(onPin)), m_reason(std::move(reason)) {
    if (registry.isTornDown()) {
        m_answer.give(std::nullopt);
        return;
    }
    // A dialog of a gone generation has nothing left to approve for.
    connect(&registry, &Registry::tornDown, this, [this] { finish(std::nullopt); });
    followPinLength();
}

ManagerPinDialogController::~ManagerPinDialogController() { m_answer.give(std::nullopt); }

void ManagerPinDialogController::followPinLength() {
    DerivedValue<int> &length = m_registry->read(pinLengthProvider);
    m_pinLength = length.value();
    connect(&length, &DerivedValueBase::changed, this, [this, &length] {
        m_pinLength = length.value();
        emit stateChanged();
    });
}

QString ManagerPinDialogController::keptDigits(const QString &edited, const QString &current, int length) {
    QString digits;
    digits.reserve(edited.size());
    for (const QChar c : edited)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.size() <= length) return digits;
    return current.size() == length ? current : digits.left(length);
}

void ManagerPinDialogController::edit(const QString &text) {
    ManagerPinDialogState next = m_state;
    if (!m_state.busy && !answered()) next.pin = keptDigits(text, m_state.pin, m_pinLength);
    const bool changed = next.pin != m_state.pin;
    // Published even when unchanged, so the field drops what it was not allowed to take.
    publish(std::move(next));
    if (changed && m_state.pin.size() == m_pinLength) submit();
}

void ManagerPinDialogController::submit() {
    if (m_state.busy || answered() || !m_registry || m_registry->isTornDown()) return;
    const QString pin = m_state.pin.trimmed();
    if (pin.isEmpty()) return;
    check(pin);
}

QCoro::Task<> ManagerPinDialogController::check(QString pin) {
    QPointer self(this);
    ManagerPinDialogState busy = m_state;
    busy.busy = true;
    busy.error.reset();
    publish(std::move(busy));

    // The check is kept by this frame, so its captures outlive a dialog that goes meanwhile.
    const PinCheck onPin = m_onPin;
    Registry &registry = *m_registry;
    std::optional<Approval> approval;
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        auto checking = onPin(registry, pin);
        approval = co_await checking;
    } catch (const ApprovalRefused &refused) {
        refusal = refused.message;
    } catch (const ApiFailure &apiFailure) {
        refusal =
            failureSentence(apiFailure, unexpectedFailureSentence, {.doing = "checking a manager's PIN"});
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog is gone, or answered while it waited (its registry was taken down).
    if (!self || answered()) co_return;

    ManagerPinDialogState idle = m_state;
    idle.busy = false;
    publish(std::move(idle));
    if (approval) {
        finish(std::move(approval));
    } else if (refusal) {
        refuse(*refusal);
    } else {
        // Passed on to the awaiting code now; the dialog stays with the PIN as typed.
        m_answer.give(std::nullopt, failure);
        emit stateChanged();
    }
}

void ManagerPinDialogController::refuse(const QString &message) {
    ManagerPinDialogState next = m_state;
    next.pin.clear();
    next.error = message;
    publish(std::move(next));
}

void ManagerPinDialogController::toggleRevealed() {
    ManagerPinDialogState next = m_state;
    next.revealed = !next.revealed;
    publish(std::move(next));
}

void ManagerPinDialogController::cancel() {
    if (m_state.busy) return;
    if (answered()) {
        emit closeRequested();
        return;
    }
    finish(std::nullopt);
}

void ManagerPinDialogController::finish(std::optional<Approval> approval) {
    if (answered()) return;
    m_answer.give(std::move(approval));
    emit stateChanged();
    emit closeRequested();
}

void ManagerPinDialogController::publish(ManagerPinDialogState next) {
    m_state = std::move(next);
    emit stateChanged();
}

namespace {
const QString dialogFile = QStringLiteral("features/auth/ManagerPinDialog.qml");

// Builds the dialog on the window of `context` and opens it. The popup belongs to the window's
// content item, so closing the window destroys it and its controller, which then gives nothing.
ManagerPinAnswer openDialog(QQuickItem *context, PinCheck onPin, QString reason) {
    if (!context || !context->window() || !qmlEngine(context))
        throw std::invalid_argument("the manager PIN dialog needs an item of a QML scene shown in a window");

    auto controller = std::make_unique<ManagerPinDialogController>(Registry::current(), std::move(onPin),
                                                                   std::move(reason));
    const ManagerPinAnswer answer = controller->answer();
    if (answer.given()) return answer;
    openQmlDialog(context, dialogFile, std::move(controller), "the manager PIN dialog");
    return answer;
}
} // namespace

QCoro::Task<std::optional<Approval>> askManagerPinTo(QQuickItem *context, PinCheck onPin, QString reason) {
    ManagerPinAnswer answer = openDialog(context, std::move(onPin), std::move(reason));
    co_return co_await answer;
}

QCoro::Task<std::optional<Approval>> askManagerPin(QQuickItem *context, ApprovalAction action,
                                                   std::int64_t branchId, QString reason,
                                                   std::optional<double> discountPercent) {
    // Read at submission, so the service of the registry the dialog belongs to is asked.
    PinCheck approve = [action, branchId, discountPercent](Registry &registry, QString pin) {
        return registry.read(approvalServiceProvider)
            .approve(action, branchId, discountPercent, std::move(pin));
    };
    auto asking = askManagerPinTo(context, std::move(approve), std::move(reason));
    co_return co_await asking;
}
