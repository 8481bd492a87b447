#pragma once

// Steps the order detail's service actions share: the path of an action on one order, a post that
// may want a manager's PIN, and the branch a manager approves for.

#include "core/registry.h"
#include "features/auth/approvals.h"
#include "features/sales/order_detail_state.h"
#include "features/sales/order_fields.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcOrderActions)

namespace order_actions {

// "orders/<id>" followed by "/" and `tail` when it is not empty. The id is written as a decimal
// integer, so nothing but a number ever stands in the path.
QString orderPath(std::int64_t orderId, QStringView tail = {});

// The branch of this till's record; 0 when there is none.
std::int64_t branchIdFor(Registry &registry);

// One post of an action that the service may refuse for want of a manager.
struct ApprovedPost {
    // For the log line ("taking items back").
    const char *doing;
    // After "orders/<id>/".
    QString tail;
    // The body, with the manager's token on the second try.
    std::function<order_fields::Json(const std::optional<QString> &approvalToken)> body;
    ApprovalAction action;
    // The reason the PIN dialog gives.
    QString reason;
    // Said when the service cannot be reached, or a manager approved offline (no token to send).
    QString needsInternet;
    // An action whose outcome the caller reads back from the service when no answer says it (no
    // answer came, the service failed, or its answer was no JSON object): such an outcome is handed
    // back unsaid, the state still busy.
    bool readsBack = false;
};

// How an approved post ended.
struct ApprovedPostEnd {
    // The service's answer, when it took the post.
    std::optional<order_fields::Json> answer{};
    // For a post that reads back: the service may have taken it, and nothing was said yet.
    bool unknown = false;
};

// Posts `post`; when the service's field errors name "approval_token", asks a manager's PIN once and
// posts again with the token. The answer when the service took the post; an unknown outcome of a
// post that reads back. Otherwise neither, and the state already says what happened: the failure's
// sentence, the internet sentence for an approval without a token, or nothing for a dialog dismissed
// (or a state or generation that has gone).
QCoro::Task<ApprovedPostEnd> postWithApproval(GenerationGuard alive, QPointer<OrderDetailState> state,
                                              QPointer<QQuickItem> context, ApprovedPost post);

} // namespace order_actions
