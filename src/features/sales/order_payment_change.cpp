#include "features/sales/order_payment_change.h"

#include "core/money.h"
#include "core/tavrilo_api.h"
#include "domain/menu_bundle.h"
#include "features/auth/manager_pin.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"

#include <utility>

namespace order_payment_change {

order_fields::Json methodBody(const PaymentMethodChoice &choice,
                              const std::optional<QString> &approvalToken) {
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

// Posts one change; a first refusal for want of a manager asks for the PIN once and posts again
// with the token.
QCoro::Task<> sendMethod(GenerationGuard alive, QPointer<OrderDetailState> state,
                         QPointer<QQuickItem> context, PaymentMethodChoice choice,
                         std::optional<QString> approvalToken) {
    state->beginAction();
    Registry &registry = alive.registry();
    const std::int64_t orderId = state->orderId();
    std::optional<order_fields::Json> answer;
    std::optional<ApiFailure> refusal;
    std::optional<QString> sentence;
    try {
        auto posting = registry.read(apiProvider)
                           .post(order_actions::orderPath(orderId, u"payment-method"),
                                 order_payment_change::methodBody(choice, approvalToken));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        refusal.emplace(failure);
    } catch (const std::exception &error) {
        sentence = order_actions::unexpectedFailure("changing the payment method", error);
    }
    if (!state || !alive) co_return;

    if (refusal && !approvalToken && order_actions::wantsApprovalToken(*refusal)) {
        state->setBusy(false);
        if (!context) co_return;
        std::optional<Approval> approval;
        try {
            auto asking =
                askManagerPin(context, ApprovalAction::paymentMethod, order_actions::branchIdFor(registry),
                              order_payment_change::approvalReason);
            approval = co_await asking;
        } catch (const std::exception &error) {
            if (state && alive)
                state->setMessage(order_actions::unexpectedFailure("asking a manager", error));
            co_return;
        }
        if (!state || !alive || !approval) co_return;
        if (!approval->token) {
            state->setMessage(order_payment_change::needsInternetSentence);
            co_return;
        }
        co_await sendMethod(alive, state, context, std::move(choice), approval->token);
        co_return;
    }
    if (refusal)
        sentence = order_actions::failureSentence(*refusal, order_payment_change::needsInternetSentence);

    if (answer) {
        const order_fields::Json &data = order_fields::at(*answer, "data");
        if (data.is_object()) {
            state->merge(data);
            sentence = order_payment_change::newTotalSentence(state->order(), state->symbol());
        } else {
            // Without the order in the answer the shown total is the old one: read the sale again
            // for the total it now comes to, and say no amount when that read fails too.
            sentence = order_payment_change::changedSentence;
            try {
                auto reading = registry.read(apiProvider).get(order_actions::orderPath(orderId));
                const order_fields::Json fresh = co_await reading;
                if (!state || !alive) co_return;
                const order_fields::Json &order = order_fields::at(fresh, "data");
                if (order.is_object()) {
                    state->merge(order);
                    sentence = order_payment_change::newTotalSentence(state->order(), state->symbol());
                }
            } catch (const ApiFailure &) {
            } catch (const std::exception &error) {
                qCWarning(lcOrderActions)
                    << "the order could not be read again after a change:" << error.what();
            }
            if (!state || !alive) co_return;
        }
    }
    state->finishAction(std::move(sentence));
}

} // namespace

QCoro::Task<> changeOrderPaymentMethod(QPointer<OrderDetailState> state, QPointer<QQuickItem> context) {
    Registry *registry = Registry::currentOrNull();
    if (!state || !context || !registry || registry->isTornDown()) co_return;
    const GenerationGuard alive(*registry);
    const auto bundle = registry->read(bundleProvider).value();
    std::vector<PaymentAccountOption> accounts =
        PaymentAccountOption::fromBundle(bundle ? &bundle->data : nullptr);

    std::optional<PaymentMethodChoice> choice;
    try {
        auto asking = askPaymentMethodChoice(context, std::move(accounts), paidByOf(state->order()));
        choice = co_await asking;
    } catch (const std::exception &error) {
        if (state && alive)
            state->setMessage(order_actions::unexpectedFailure("the payment change dialog", error));
        co_return;
    }
    if (!choice || !state || !alive) co_return;
    co_await sendMethod(alive, state, context, std::move(*choice), std::nullopt);
}
