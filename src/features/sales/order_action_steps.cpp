/*
 * Builds the service path for an action on an order, and posts such an action with a manager's
 * approval when the service demands one. The post runs in a loop of at most two passes: the first
 * goes without a token, and a refusal that names the token leads to the PIN dialog and a second
 * pass. After each wait the state and the generation are checked again, since either may be gone
 * by then.
 */
#include "features/sales/order_action_steps.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"

Q_LOGGING_CATEGORY(lcOrderActions, "tavrilo.sales.order_actions")

namespace order_actions {

QString orderPath(std::int64_t orderId, QStringView tail) {
    QString path = QStringLiteral("orders/") + QString::number(orderId);
    // The slash comes only with a tail: 12 alone gives "orders/12", and 12 with "refund" gives
    // "orders/12/refund".
    if (!tail.isEmpty()) path += u'/' + tail.toString();
    return path;
}

std::int64_t branchIdFor(Registry &registry) {
    const auto &terminal = registry.read(terminalProvider).terminal();
    return terminal ? terminal->branchId : 0;
}

QCoro::Task<ApprovedPostEnd> postWithApproval(GenerationGuard alive, QPointer<OrderDetailState> state,
                                              QPointer<QQuickItem> context, ApprovedPost post) {
    // Also records which pass is running: empty on the first, set on the second.
    std::optional<QString> token;
    for (;;) {
        state->beginAction();
        Registry &registry = alive.registry();
        bool wantsManager = false;
        std::exception_ptr failure;
        try {
            auto posting =
                registry.read(apiProvider).post(orderPath(state->orderId(), post.tail), post.body(token));
            order_fields::Json answer = co_await posting;
            if (!state || !alive) co_return {};
            co_return {.answer = std::move(answer)};
        } catch (const ApiFailure &refusal) {
            wantsManager = refusal.fieldErrors.contains(QStringLiteral("approval_token"));
            // The exception is kept for later because a coroutine may not wait inside a catch
            // block, and the PIN dialog has to be awaited.
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!state || !alive) co_return {};
        // Tested before any sentence is set: the action may have taken effect, so calling it
        // failed could be untrue. The busy state stays on for the caller's read-back.
        if (post.readsBack && outcomeUnknown(failure)) co_return {.unknown = true};
        // The second try never asks again: whatever it ends in is said.
        if (!wantsManager || token) {
            state->finishAction(failureSentence(failure, unexpectedFailureSentence,
                                                {.doing = post.doing, .offline = post.needsInternet}));
            co_return {};
        }

        // Released before the dialog opens, so the ways out below leave the order usable; a second
        // pass begins the action anew.
        state->setBusy(false);
        if (!context) co_return {};
        std::optional<Approval> approval;
        try {
            auto asking = askManagerPin(context, post.action, branchIdFor(registry), post.reason);
            approval = co_await asking;
        } catch (...) {
            if (state && alive)
                state->setMessage(failureSentence(std::current_exception(), unexpectedFailureSentence,
                                                  {.doing = "asking a manager"}));
            co_return {};
        }
        // A dismissed dialog gives no approval and ends the action without a message.
        if (!state || !alive || !approval) co_return {};
        if (!approval->token) {
            state->setMessage(post.needsInternet);
            co_return {};
        }
        // The next pass hands this token to post.body, which builds the request again with it.
        token = approval->token;
    }
}

} // namespace order_actions
