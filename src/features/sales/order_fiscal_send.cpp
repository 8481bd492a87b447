// Sending a sale to the tax authority from the order detail: one post, no approval. A bodyless
// answer is no word of the authority's: the sale is read back to see what it says.

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "domain/order_lines.h"
#include "features/sales/order_action_steps.h"
#include "features/sales/order_actions.h"

#include <optional>

namespace {
const QString fiscalNeedsInternet =
    QStringLiteral("Sending to the authority needs the internet. Try again once the till is back online.");

const QString fiscalUnknown =
    QStringLiteral("Whether the authority has this sale is not known yet. Open it again in a moment to see.");

// The authority's word for the cashier when the answer carries one beside "data", else "Sent.".
QString fiscalSentence(const order_fields::Json &answer) {
    const order_fields::Json &message = order_fields::at(order_fields::at(answer, "fiscal"), "message");
    return message.is_null() ? QStringLiteral("Sent.") : order_fields::text(message);
}

// A bodyless answer says the service took the send, not what became of it: the sale as the service
// now has it tells, its invoice number standing for the authority's word.
QCoro::Task<QString> readBackSent(Registry &registry, QPointer<OrderDetailState> state) {
    order_fields::Json order;
    try {
        auto reading = readHeldOrder(registry.read(apiProvider), state->orderId());
        order = co_await reading;
    } catch (const ApiFailure &) {
        co_return fiscalUnknown;
    }
    if (!state) co_return fiscalUnknown;
    state->merge(order);
    if (order_fields::text(order_fields::at(order, "fiscal_invoice_no")).isEmpty()) co_return fiscalUnknown;
    co_return QStringLiteral("Sent.");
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
        auto posting = registry->read(apiProvider).postWithStatus(path, std::nullopt);
        const ApiAnswer answer = co_await posting;
        if (!state || !alive) co_return;
        if (answer.kind == AnswerBody::stray) throw TavriloApi::strayAnswer();
        if (answer.kind == AnswerBody::none) {
            auto reading = readBackSent(alive.registry(), state);
            sentence = co_await reading;
            if (!state || !alive) co_return;
        } else {
            state->merge(order_fields::at(answer.body, "data"));
            sentence = fiscalSentence(answer.body);
        }
    } catch (...) {
        sentence = failureSentence(std::current_exception(), unexpectedFailureSentence,
                                   {.doing = "sending to the authority", .offline = fiscalNeedsInternet});
    }
    if (!state || !alive) co_return;
    state->finishAction(std::move(sentence));
}
