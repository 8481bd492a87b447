#include "features/cart/quantity_dialog_controller.h"

#include "domain/cart_line.h"
#include "screen_kit/qml_dialog.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <stdexcept>

QuantityDialogController::QuantityDialogController(int current, QObject *parent)
    : QObject(parent), m_text(QString::number(current)) {}

QString QuantityDialogController::keptDigits(const QString &edited, const QString &current) {
    QString digits;
    for (const QChar c : edited)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.size() > maxDigits) return current;
    return digits;
}

std::optional<int> QuantityDialogController::valueOf(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

void QuantityDialogController::edit(const QString &text) {
    m_text = keptDigits(text, m_text);
    // Always told, so a refused edit puts the field back to the kept text.
    emit stateChanged();
}

void QuantityDialogController::apply() {
    const std::optional<int> value = valueOf(m_text);
    if (!value || *value > CartLine::maxQuantity) return;
    m_answer.give(value);
    emit closeRequested();
}

void QuantityDialogController::cancel() {
    m_answer.give(std::nullopt);
    emit closeRequested();
}

namespace {
const QString dialogFile = QStringLiteral("features/cart/QuantityDialog.qml");

// Builds the dialog on the window of `context` and opens it. The popup belongs to the window's
// content item, so closing the window destroys it and its controller, which then answers nothing.
Completion<std::optional<int>> openDialog(QQuickItem *context, int current) {
    auto controller = std::make_unique<QuantityDialogController>(current);
    const Completion<std::optional<int>> answer = controller->answer();
    QuantityDialogController *logic = controller.get();
    QObject *dialog = openQmlDialog(context, dialogFile, std::move(controller), "the quantity dialog");
    // Closed by a tap outside or Escape: that is a cancel.
    QObject::connect(dialog, SIGNAL(closed()), logic, SLOT(cancel()));
    return answer;
}

// The stepper's callbacks, kept by the item that asked: they go with it, while its engine still
// lives, even when the dialog is still open.
class QuantityCallbacks : public QObject {
public:
    QuantityCallbacks(QQuickItem *context, QJSValue onQuantity, QJSValue onRemove)
        : QObject(context), onQuantity(std::move(onQuantity)), onRemove(std::move(onRemove)) {}

    QJSValue onQuantity;
    QJSValue onRemove;
};

// Started and not awaited.
QCoro::Task<> changeQuantity(QQuickItem *context, int current, QPointer<QuantityCallbacks> callbacks) {
    auto asking = askQuantity(context, current);
    const std::optional<int> answer = co_await asking;
    // The line's tile may have gone with its line while the dialog was open.
    if (!callbacks) co_return;
    switch (quantityChangeFor(current, answer)) {
    case QuantityChange::none:
        break;
    case QuantityChange::set:
        if (callbacks->onQuantity.isCallable()) callbacks->onQuantity.call({QJSValue(*answer)});
        break;
    case QuantityChange::remove:
        if (callbacks->onRemove.isCallable()) callbacks->onRemove.call();
        break;
    }
    if (callbacks) callbacks->deleteLater();
}
} // namespace

QCoro::Task<std::optional<int>> askQuantity(QQuickItem *context, int current) {
    auto answer = openDialog(context, current);
    co_return co_await answer;
}

QuantityChange quantityChangeFor(int current, std::optional<int> answer) {
    if (!answer || *answer == current) return QuantityChange::none;
    if (*answer == 0) return QuantityChange::remove;
    return QuantityChange::set;
}

void QuantityPrompt::change(QQuickItem *context, int current, QJSValue onQuantity, QJSValue onRemove) {
    if (!context || !context->window()) return;
    auto *callbacks = new QuantityCallbacks(context, std::move(onQuantity), std::move(onRemove));
    changeQuantity(context, current, callbacks);
}
