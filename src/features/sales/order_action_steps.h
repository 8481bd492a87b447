#pragma once

// Steps the order detail's service actions share: the path of an action on one order, the
// sentence of a failure, the refusal that wants a manager, and the branch a manager approves for.

#include "app/registry.h"
#include "core/api_failure.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcOrderActions)

namespace order_actions {

// Shown for a failure that is not the service's (its technical text goes to the log only).
inline const QString unexpectedSentence = QStringLiteral("Something went wrong.");

// "orders/<id>" followed by "/" and `tail` when it is not empty. The id is written as a decimal
// integer, so nothing but a number ever stands in the path.
QString orderPath(std::int64_t orderId, QStringView tail = {});

// The action's own sentence that it needs the internet for kind offline; the failure's message
// otherwise.
QString failureSentence(const ApiFailure &failure, const QString &needsInternet);

// The service refused for want of a manager: its field errors name "approval_token".
bool wantsApprovalToken(const ApiFailure &failure);

// The branch of this till's record; 0 when there is none.
std::int64_t branchIdFor(Registry &registry);

// Logs a failure that is not the service's and answers the sentence the cashier sees for it.
QString unexpectedFailure(const char *action, const std::exception &error);

} // namespace order_actions
