#pragma once

// The return dialog, "Take items back": for each returnable line of a sale, how many come back
// (steps of 1, never past what is still returnable) and in what condition, the reason, and the cash
// the chosen lines give back. It only asks; the order detail's return flow posts what it answers.
// ReturnDialog.qml is its view.

// moc cannot read the standard library headers the completion pulls in.
#ifndef Q_MOC_RUN
#include "screen_kit/dialog_answer.h"
#endif

#include "features/sales/order_fields.h"
#include "screen_kit/keyed_rows.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class QQuickItem;

// What the cashier chose: one map per line coming back ("order_item_id", "quantity" as a decimal,
// "condition"), in line order, and the trimmed reason.
struct ReturnChoice {
    std::vector<order_fields::Json> items;
    QString reason;
};

// One returnable line as the dialog shows it.
struct ReturnLineRow {
    QString key; // the line's index, as text
    std::int64_t orderItemId = 0;
    QString name;
    // The variant (unless "Regular") and "Up to <returnable>", joined by " · ".
    QString detail;
    double returnable = 0;
    double quantity = 0;
    QString condition = QStringLiteral("good");
    // What one unit of the line gives back, as the service works it out for the return itself;
    // none when the service did not say.
    std::optional<double> unitRefund;

    bool operator==(const ReturnLineRow &) const = default;

    // From one line of the service's list (keys "order_item_id", "name", "variant_name",
    // "returnable", "unit_refund"), at index `index`.
    static ReturnLineRow from(const order_fields::Json &line, int index);
};

class ReturnLinesModel : public KeyedRows<ReturnLineRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the return dialog")
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        DetailRole,
        QuantityTextRole,
        CanLessRole,
        CanMoreRole,
        ConditionRole,
    };
    using KeyedRows<ReturnLineRow>::KeyedRows;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class ReturnDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by askReturnChoice")
    Q_PROPERTY(ReturnLinesModel *lines READ lines CONSTANT)
    // {word, label} of the conditions, in the order the chips show them.
    Q_PROPERTY(QVariantList conditions READ conditions CONSTANT)
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    // "Take back": at least one quantity above 0 and a reason that is not blank.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY stateChanged)
    // What "Take back" waits for while it cannot be tapped; empty once it can.
    Q_PROPERTY(QString waitingFor READ waitingFor NOTIFY stateChanged)
    // "Give Rs 78.88 back in cash" for the lines chosen so far; empty while a chosen line has no
    // refund from the service.
    Q_PROPERTY(QString refundText READ refundText NOTIFY stateChanged)
public:
    // `lines` are the returnable lines in the service's order; `symbol` the currency's.
    explicit ReturnDialogController(const std::vector<order_fields::Json> &lines,
                                    QString symbol = QStringLiteral("Rs"), QObject *parent = nullptr);
    Completion<std::optional<ReturnChoice>> answer() const { return m_answer.completion(); }

    ReturnLinesModel *lines() { return &m_lines; }
    static QVariantList conditions();
    QString reason() const { return m_reason; }
    bool canConfirm() const;
    QString waitingFor() const;
    // The cash the chosen lines give back, rounded once over their sum in line order as the
    // service rounds the return's total; none while a chosen line has no refund.
    std::optional<double> refund() const;
    QString refundText() const;
    // What "Take back" answers now.
    ReturnChoice choice() const;

    Q_INVOKABLE void less(int index);
    Q_INVOKABLE void more(int index);
    // A word of `conditions`; anything else is ignored.
    Q_INVOKABLE void setCondition(int index, const QString &word);
    // The view reports every edit of the reason field.
    Q_INVOKABLE void edit(const QString &reason);
    // "Take back": answers the choice and closes, when it may.
    Q_INVOKABLE void confirm();

public slots:
    // "Keep it", and the dialog closed any other way.
    void cancel();

signals:
    void stateChanged();
    void closeRequested();

private:
    void change(int index, double quantity, const QString &condition);

    ReturnLinesModel m_lines;
    QString m_symbol;
    QString m_reason;
    // Answers nothing when the controller goes without having answered.
    DialogAnswer<ReturnChoice> m_answer;
};

// "Give <amount> back in cash": the dialog's figure and the sentence once the return is taken say
// it alike.
QString giveBackInCash(double amount, const QString &symbol);

// Opens the dialog on the window of `context` and waits until it closes: the choice, or nothing
// when it was left without one. Throws std::invalid_argument when `context` is not shown in a
// window. The answer arrives from the event loop, never inside the dialog's own handlers.
QCoro::Task<std::optional<ReturnChoice>>
askReturnChoice(QQuickItem *context, std::vector<order_fields::Json> lines, QString symbol);
