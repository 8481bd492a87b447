/*
 * Lets the cashier choose another payment method and give a reason. The options are worked out
 * from the payment accounts and the method already used, then a controller holds the selection and
 * the reason while the dialog is open. Confirming or cancelling completes an answer that the
 * opening coroutine awaits, and asks the dialog to close. An empty answer means the payment stays
 * as it was.
 */
#include "features/sales/payment_change_dialog_controller.h"

#include "screen_kit/qml_dialog.h"

#include <QVariantMap>

#include <memory>
#include <set>
#include <utility>

// Gives a method only when all payments above zero share it. Cash 10 and cash 5 give "cash"; cash
// 10 and card 5 give nothing, as does an order without such payments. A payment of 0 is ignored.
std::optional<QString> paidByOf(const order_fields::Json &order) {
    std::set<QString> methods;
    for (const order_fields::Json &payment : order_fields::maps(order_fields::at(order, "payments")))
        if (order_fields::number(order_fields::at(payment, "amount")) > 0)
            methods.insert(order_fields::text(order_fields::at(payment, "method")));
    if (methods.size() != 1) return std::nullopt;
    return *methods.begin();
}

std::vector<PaymentMethodOption> paymentMethodOptions(const std::vector<PaymentAccountOption> &accounts,
                                                      const std::optional<QString> &paidBy) {
    const QString cash = QStringLiteral("cash");
    const QString card = QStringLiteral("card");
    std::vector<PaymentMethodOption> options;
    // An empty `paidBy` differs from every method, so a sale with mixed payments is offered all of
    // them, cash first.
    if (paidBy != cash)
        options.push_back({.accountId = std::nullopt, .label = QStringLiteral("Cash"), .method = cash});
    for (const PaymentAccountOption &account : accounts)
        if (account.method != paidBy)
            options.push_back({.accountId = account.id, .label = account.name, .method = account.method});
    // The plain card option stands in only when there are no accounts at all, not when the filter
    // above removed them. With no accounts, a sale paid in cash is offered just "Card", and one
    // paid by card just "Cash".
    if (accounts.empty() && paidBy != card)
        options.push_back({.accountId = std::nullopt, .label = QStringLiteral("Card"), .method = card});
    return options;
}

// The first option starts selected; -1 marks an empty list, for which canConfirm() stays false and
// choice() gives nothing.
PaymentChangeDialogController::PaymentChangeDialogController(std::vector<PaymentMethodOption> options,
                                                             QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_selected(m_options.empty() ? -1 : 0) {}

QVariantList PaymentChangeDialogController::options() const {
    QVariantList list;
    for (std::size_t at = 0; at < m_options.size(); ++at)
        list.append(QVariantMap{{QStringLiteral("label"), m_options[at].label},
                                {QStringLiteral("selected"), int(at) == m_selected}});
    return list;
}

bool PaymentChangeDialogController::canConfirm() const {
    // A reason of spaces alone does not count, and choice() trims the text in the same way before
    // it is sent.
    return m_selected >= 0 && !m_reason.trimmed().isEmpty();
}

std::optional<PaymentMethodChoice> PaymentChangeDialogController::choice() const {
    if (m_selected < 0) return std::nullopt;
    const PaymentMethodOption &option = m_options[std::size_t(m_selected)];
    return PaymentMethodChoice{
        .method = option.method, .paymentAccountId = option.accountId, .reason = m_reason.trimmed()};
}

void PaymentChangeDialogController::select(int index) {
    // An index outside the list is ignored, which keeps `m_selected` valid for the lookup in
    // choice(). Selecting the current option again emits no signal.
    if (index < 0 || index >= int(m_options.size()) || index == m_selected) return;
    m_selected = index;
    emit stateChanged();
}

void PaymentChangeDialogController::edit(const QString &reason) {
    m_reason = reason;
    emit stateChanged();
}

void PaymentChangeDialogController::confirm() {
    // A second confirm after an answer has been given does nothing.
    if (m_answer.given() || !canConfirm()) return;
    m_answer.give(choice());
    emit closeRequested();
}

void PaymentChangeDialogController::cancel() {
    m_answer.give(std::nullopt);
    emit closeRequested();
}

namespace {
const QString paymentChangeDialogFile = QStringLiteral("features/sales/PaymentChangeDialog.qml");
} // namespace

QCoro::Task<std::optional<PaymentMethodChoice>>
askPaymentMethodChoice(QQuickItem *context, std::vector<PaymentAccountOption> accounts,
                       std::optional<QString> paidBy) {
    auto controller = std::make_unique<PaymentChangeDialogController>(paymentMethodOptions(accounts, paidBy));
    // The answer and the raw pointer are taken before the controller is moved into the dialog,
    // because `controller` is empty afterwards.
    const Completion<std::optional<PaymentMethodChoice>> answer = controller->answer();
    PaymentChangeDialogController *logic = controller.get();
    QObject *dialog =
        openQmlDialog(context, paymentChangeDialogFile, std::move(controller), "the payment change dialog");
    // Closed by a tap outside or Escape: that is "Keep it".
    QObject::connect(dialog, SIGNAL(closed()), logic, SLOT(cancel()));
    co_return co_await answer;
}
