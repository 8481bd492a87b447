#include "features/sales/order_returns.h"

#include "core/money.h"
#include "core/tavrilo_api.h"
#include "features/auth/manager_pin.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"

#include <utility>

namespace order_returns {

std::vector<order_fields::Json> returnableLines(const order_fields::Json &answer) {
    std::vector<order_fields::Json> lines;
    for (order_fields::Json &line :
         order_fields::maps(order_fields::at(order_fields::at(answer, "data"), "lines")))
        if (order_fields::number(order_fields::at(line, "returnable")) > 0) lines.push_back(std::move(line));
    return lines;
}

order_fields::Json returnBody(const ReturnChoice &choice, const std::optional<QString> &approvalToken) {
    order_fields::Json body = order_fields::Json::object();
    body["items"] = order_fields::Json::array();
    for (const order_fields::Json &item : choice.items)
        body["items"].push_back(item);
    body["reason"] = choice.reason.toStdString();
    if (approvalToken) body["approval_token"] = approvalToken->toStdString();
    return body;
}

QString takenBackSentence(const order_fields::Json &answer, const QString &symbol) {
    const order_fields::Json &data = order_fields::at(answer, "data");
    return QStringLiteral("Taken back (") + order_fields::text(order_fields::at(data, "return_no")) +
           QStringLiteral("). Give ") +
           Money::format(order_fields::number(order_fields::at(data, "total")), symbol) +
           QStringLiteral(" back in cash.");
}

} // namespace order_returns

namespace {

// Posts one return; a first refusal for want of a manager asks for the PIN once and posts again
// with the token.
QCoro::Task<> sendReturn(GenerationGuard alive, QPointer<OrderDetailState> state,
                         QPointer<QQuickItem> context, ReturnChoice choice,
                         std::optional<QString> approvalToken) {
    state->beginAction();
    Registry &registry = alive.registry();
    const std::int64_t orderId = state->orderId();
    const QString symbol = state->symbol();
    std::optional<order_fields::Json> answer;
    std::optional<ApiFailure> refusal;
    std::optional<QString> sentence;
    try {
        auto posting = registry.read(apiProvider)
                           .post(order_actions::orderPath(orderId, u"till-returns"),
                                 order_returns::returnBody(choice, approvalToken));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        refusal.emplace(failure);
    } catch (const std::exception &error) {
        sentence = order_actions::unexpectedFailure("taking items back", error);
    }
    if (!state || !alive) co_return;

    if (refusal && !approvalToken && order_actions::wantsApprovalToken(*refusal)) {
        state->setBusy(false);
        if (!context) co_return;
        std::optional<Approval> approval;
        try {
            auto asking = askManagerPin(context, ApprovalAction::refund, order_actions::branchIdFor(registry),
                                        order_returns::approvalReason);
            approval = co_await asking;
        } catch (const std::exception &error) {
            if (state && alive)
                state->setMessage(order_actions::unexpectedFailure("asking a manager", error));
            co_return;
        }
        if (!state || !alive || !approval) co_return;
        if (!approval->token) {
            state->setMessage(order_returns::needsInternetSentence);
            co_return;
        }
        co_await sendReturn(alive, state, context, std::move(choice), approval->token);
        co_return;
    }
    if (refusal) sentence = order_actions::failureSentence(*refusal, order_returns::needsInternetSentence);

    if (answer) {
        sentence = order_returns::takenBackSentence(*answer, symbol);
        // The order as the service now has it, with the new return; the sentence stands without it.
        try {
            auto reading = registry.read(apiProvider).get(order_actions::orderPath(orderId));
            const order_fields::Json fresh = co_await reading;
            if (!state || !alive) co_return;
            state->merge(order_fields::at(fresh, "data"));
        } catch (const ApiFailure &) {
        } catch (const std::exception &error) {
            qCWarning(lcOrderActions) << "the order could not be read again after a return:" << error.what();
        }
        if (!state || !alive) co_return;
    }
    state->finishAction(std::move(sentence));
}

} // namespace

QCoro::Task<> returnOrderItems(QPointer<OrderDetailState> state, QPointer<QQuickItem> context) {
    Registry *registry = Registry::currentOrNull();
    if (!state || !registry || registry->isTornDown()) co_return;
    const GenerationGuard alive(*registry);
    state->beginAction();
    std::vector<order_fields::Json> lines;
    std::optional<QString> failed;
    try {
        auto reading = registry->read(apiProvider)
                           .getObject(order_actions::orderPath(state->orderId(), u"till-returnable"));
        lines = order_returns::returnableLines(co_await reading);
    } catch (const ApiFailure &failure) {
        failed = order_actions::failureSentence(failure, order_returns::needsInternetSentence);
    } catch (const std::exception &error) {
        failed = order_actions::unexpectedFailure("reading the returnable lines", error);
    }
    if (!state || !alive) co_return;
    if (failed) {
        state->finishAction(std::move(failed));
        co_return;
    }
    if (lines.empty()) {
        state->finishAction(order_returns::allReturnedSentence);
        co_return;
    }
    state->setBusy(false);
    if (!context) co_return;

    std::optional<ReturnChoice> choice;
    try {
        auto asking = askReturnChoice(context, std::move(lines));
        choice = co_await asking;
    } catch (const std::exception &error) {
        if (state && alive) state->setMessage(order_actions::unexpectedFailure("the return dialog", error));
        co_return;
    }
    if (!choice || !state || !alive) co_return;
    co_await sendReturn(alive, state, context, std::move(*choice), std::nullopt);
}
