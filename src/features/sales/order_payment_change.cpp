/*
 * Changes the payment method of a sale: the cashier picks a method in a dialog, the choice is
 * posted, and the shown order is updated from the answer or, when that holds no order, from a
 * second read. The closing sentence takes its amount from the merged order. Both coroutines hold
 * the state weakly and test it together with the generation guard after each wait, because the
 * page or the registry may be gone by then.
 */
#include "features/sales/order_payment_change.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "domain/menu_bundle.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"

#include <utility>

namespace order_payment_change {

order_fields::Json methodBody(const PaymentMethodChoice &choice,
                              const std::optional<QString> &approvalToken) {
    // Optional keys are left out rather than sent as null. A choice of cash without an account and
    // without a token gives just "method" and "reason".
    order_fields::Json body = order_fields::Json::object();
    body["method"] = choice.method.toStdString();
    if (choice.paymentAccountId) body["payment_account_id"] = *choice.paymentAccountId;
    body["reason"] = choice.reason.toStdString();
    if (approvalToken) body["approval_token"] = approvalToken->toStdString();
    return body;
}

QString newTotalSentence(const order_fields::Json &order, const QString &symbol) {
    return QStringLiteral("Changed. The sale now comes to ") +
           Money::format(order_fields::number(order_fields::at(order, "total")), symbol) + u'.';
}

} // namespace order_payment_change

namespace {

// Posts one change (with a manager's PIN when the service asks for one) and says what it now comes to.
QCoro::Task<> sendMethod(GenerationGuard alive, QPointer<OrderDetailState> state,
                         QPointer<QQuickItem> context, PaymentMethodChoice choice) {
    // The body is a function of the token, so the same choice can be built with or without an
    // approval. It captures `choice` by value and does not depend on this frame.
    auto posting =
        order_actions::postWithApproval(alive, state, context,
                                        {.doing = "changing the payment method",
                                         .tail = QStringLiteral("payment-method"),
                                         .body =
                                             [choice](const std::optional<QString> &token) {
                                                 return order_payment_change::methodBody(choice, token);
                                             },
                                         .action = ApprovalAction::paymentMethod,
                                         .reason = order_payment_change::approvalReason,
                                         .needsInternet = order_payment_change::needsInternetSentence});
    const std::optional<order_fields::Json> answer = (co_await posting).answer;
    if (!answer || !state || !alive) co_return;

    QString sentence;
    // `data` points into `answer`, which stays in the coroutine frame, so the reference holds
    // until the end.
    const order_fields::Json &data = order_fields::at(*answer, "data");
    if (data.is_object()) {
        state->merge(data);
        // The total is read from the state after the merge, not from `data`, so the sentence uses
        // the same order the page holds.
        sentence = order_payment_change::newTotalSentence(state->order(), state->symbol());
    } else {
        // Without the order in the answer the shown total is the old one: read the sale again
        // for the total it now comes to, and say no amount when that read fails too.
        sentence = order_payment_change::changedSentence;
        // The change has already been accepted here, so a failed read must not be reported as a
        // failed change: the handlers leave the plain "Changed." in place.
        try {
            auto reading = alive.registry().read(apiProvider).get(order_actions::orderPath(state->orderId()));
            const order_fields::Json fresh = co_await reading;
            if (!state || !alive) co_return;
            const order_fields::Json &order = order_fields::at(fresh, "data");
            if (order.is_object()) {
                state->merge(order);
                sentence = order_payment_change::newTotalSentence(state->order(), state->symbol());
            }
        } catch (const ApiFailure &) {
        } catch (const std::exception &error) {
            qCWarning(lcOrderActions) << "the order could not be read again after a change:" << error.what();
        }
        // A read that throws skips the check inside the try block, so the state is tested again
        // before it is used.
        if (!state || !alive) co_return;
    }
    state->finishAction(std::move(sentence));
}

} // namespace

QCoro::Task<> changeOrderPaymentMethod(QPointer<OrderDetailState> state, QPointer<QQuickItem> context) {
    Registry *registry = Registry::currentOrNull();
    if (!state || !context || !registry || registry->isTornDown()) co_return;
    const GenerationGuard alive(*registry);
    const auto bundle = registry->read(bundleProvider).value();
    // Without a loaded bundle the accounts are built from a null pointer instead of dereferencing
    // an empty value.
    std::vector<PaymentAccountOption> accounts =
        PaymentAccountOption::fromBundle(bundle ? &bundle->data : nullptr);

    std::optional<PaymentMethodChoice> choice;
    try {
        // The method the sale was paid with goes along so that the dialog can leave it out of the
        // options.
        auto asking = askPaymentMethodChoice(context, std::move(accounts), paidByOf(state->order()));
        choice = co_await asking;
    } catch (...) {
        if (state && alive)
            state->setMessage(failureSentence(std::current_exception(), unexpectedFailureSentence,
                                              {.doing = "the payment change dialog"}));
        co_return;
    }
    // An empty choice means the dialog was cancelled, and nothing is posted.
    if (!choice || !state || !alive) co_return;
    co_await sendMethod(alive, state, context, std::move(*choice));
}
