// Sending a sale to the tax authority from the order detail: one post, no approval.

#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"

#include <optional>

namespace {
const QString fiscalNeedsInternet =
    QStringLiteral("Sending to the authority needs the internet. Try again once the till is back online.");

// The authority's word for the cashier when the answer carries one beside "data", else "Sent.".
QString fiscalSentence(const order_fields::Json &answer) {
    const order_fields::Json &message = order_fields::at(order_fields::at(answer, "fiscal"), "message");
    return message.is_null() ? QStringLiteral("Sent.") : order_fields::text(message);
}
} // namespace

QCoro::Task<> sendOrderToAuthority(QPointer<OrderDetailState> state) {
    Registry *registry = Registry::currentOrNull();
    if (!state || !registry || registry->isTornDown()) co_return;
    const GenerationGuard alive(*registry);
    state->beginAction();
    const QString path = order_actions::orderPath(state->orderId(), u"fiscal/send");
    std::optional<QString> sentence;
    try {
        auto posting = registry->read(apiProvider).post(path);
        const order_fields::Json answer = co_await posting;
        if (!state || !alive) co_return;
        state->merge(order_fields::at(answer, "data"));
        sentence = fiscalSentence(answer);
    } catch (...) {
        sentence = failureSentence(std::current_exception(), unexpectedFailureSentence,
                                   {.doing = "sending to the authority", .offline = fiscalNeedsInternet});
    }
    if (!state || !alive) co_return;
    state->finishAction(std::move(sentence));
}
