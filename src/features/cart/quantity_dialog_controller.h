#pragma once

// The quantity dialog: a cart line's stepper awaits `askQuantity` and gets the typed whole number
// (0 to 9999), or nothing when the cashier cancels or the dialog goes. The dialog only asks; what
// the answer does to the line is `quantityChangeFor`. It is a modal popup on the window of the
// asking item.

// moc cannot read the standard library headers the completion pulls in.
#ifndef Q_MOC_RUN
#include "screen_kit/dialog_answer.h"
#endif

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

// The dialog's state and logic; QuantityDialog.qml is its view.
class QuantityDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by askQuantity")
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    // The typed number is 0: saving takes the line off the bill.
    Q_PROPERTY(bool removes READ removes NOTIFY stateChanged)
public:
    static constexpr int maxDigits = 4;

    explicit QuantityDialogController(int current, QObject *parent = nullptr);
    Completion<std::optional<int>> answer() const { return m_answer.completion(); }

    // The field's text after an edit: the digits only, at most four of them (a fifth is refused, so
    // the text stays as it was).
    static QString keptDigits(const QString &edited, const QString &current);
    // The text trimmed and read as a whole number, or none.
    static std::optional<int> valueOf(const QString &text);

    QString text() const { return m_text; }
    bool hasValue() const { return valueOf(m_text).has_value(); }
    bool removes() const { return valueOf(m_text) == 0; }

    // The view reports every edit of the field; the field then shows `text`.
    Q_INVOKABLE void edit(const QString &text);
    // Save and Enter: closes with the number when there is one below 10000.
    Q_INVOKABLE void apply();

public slots:
    // "Cancel", and the dialog closed any other way.
    void cancel();

signals:
    void stateChanged();
    void closeRequested();

private:
    QString m_text;
    // Answers nothing when the controller goes without having answered.
    DialogAnswer<int> m_answer;
};

// Opens the dialog on the window of `context` with `current` typed and selected, and waits until
// it closes. Throws std::invalid_argument when `context` is not shown in a window. The answer
// arrives from the event loop, never inside the dialog's own handlers.
QCoro::Task<std::optional<int>> askQuantity(QQuickItem *context, int current);

enum class QuantityChange { none, set, remove };

// What the stepper does with an answer: nothing for none or the same number, remove for 0, else
// set the line to the answer.
QuantityChange quantityChangeFor(int current, std::optional<int> answer);

// The stepper's way in from QML: asks, then calls `onQuantity(n)` or `onRemove()` as the answer
// says, unless `context` has gone meanwhile.
class QuantityPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void change(QQuickItem *context, int current, QJSValue onQuantity, QJSValue onRemove);
};
