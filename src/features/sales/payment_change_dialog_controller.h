#pragma once

// The change dialog, "Change how this sale was paid?": the methods the sale may be moved to, one
// chosen, and the reason. It only asks; the order detail's change flow posts what it answers.
// PaymentChangeDialog.qml is its view.

// moc cannot read the standard library headers the completion pulls in.
#ifndef Q_MOC_RUN
#include "screen_kit/dialog_answer.h"
#endif

#include "domain/pricing/payment_accounts.h"
#include "features/sales/order_fields.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class QQuickItem;

// One method the sale may be moved to.
struct PaymentMethodOption {
    std::optional<std::int64_t> accountId;
    QString label;
    QString method;

    bool operator==(const PaymentMethodOption &) const = default;
};

// What the cashier chose: the option's method word and account, and the trimmed reason.
struct PaymentMethodChoice {
    QString method;
    std::optional<std::int64_t> paymentAccountId;
    QString reason;
};

// The one method the sale was paid by: the distinct "method" texts of its "payments" with an
// amount above 0 (a missing method counts as ""); none for no such payment or several methods.
std::optional<QString> paidByOf(const order_fields::Json &order);

// The methods offered, in order: "Cash" unless the sale was paid in cash; each account whose
// method is not the one the sale was paid by, in the bundle's order; "Card" only with no accounts
// at all and a sale not paid by card.
std::vector<PaymentMethodOption> paymentMethodOptions(const std::vector<PaymentAccountOption> &accounts,
                                                      const std::optional<QString> &paidBy);

class PaymentChangeDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by askPaymentMethodChoice")
    // {label, selected}, one per option, in order.
    Q_PROPERTY(QVariantList options READ options NOTIFY stateChanged)
    Q_PROPERTY(int selected READ selected NOTIFY stateChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    // "Change": an option chosen and a reason that is not blank.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY stateChanged)
public:
    PaymentChangeDialogController(std::vector<PaymentMethodOption> options, QObject *parent = nullptr);
    Completion<std::optional<PaymentMethodChoice>> answer() const { return m_answer.completion(); }

    QVariantList options() const;
    // -1 when there is no option.
    int selected() const { return m_selected; }
    QString reason() const { return m_reason; }
    bool canConfirm() const;
    // What "Change" answers now; none without a chosen option.
    std::optional<PaymentMethodChoice> choice() const;

    // Tapping a chip, the chosen one too, chooses it.
    Q_INVOKABLE void select(int index);
    // The view reports every edit of the reason field.
    Q_INVOKABLE void edit(const QString &reason);
    // "Change": answers the choice and closes, when it may.
    Q_INVOKABLE void confirm();

public slots:
    // "Keep it", and the dialog closed any other way.
    void cancel();

signals:
    void stateChanged();
    void closeRequested();

private:
    std::vector<PaymentMethodOption> m_options;
    int m_selected = -1;
    QString m_reason;
    // Answers nothing when the controller goes without having answered.
    DialogAnswer<PaymentMethodChoice> m_answer;
};

// Opens the dialog on the window of `context` with the options for these accounts and the method
// the sale was paid by, and waits until it closes. Throws std::invalid_argument when `context` is
// not shown in a window. The answer arrives from the event loop.
QCoro::Task<std::optional<PaymentMethodChoice>>
askPaymentMethodChoice(QQuickItem *context, std::vector<PaymentAccountOption> accounts,
                       std::optional<QString> paidBy);
