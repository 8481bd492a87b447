#pragma once

// Taking items back off a finished sale: what the flow reads from the service's answers and what
// it sends. The flow itself is `returnOrderItems` (order_actions.h).

#include "features/sales/order_fields.h"
#include "features/sales/return_dialog_controller.h"

#include <QString>

#include <optional>
#include <vector>

namespace order_returns {

inline const QString needsInternetSentence =
    QStringLiteral("Taking items back needs the internet. Try again once the till is back online.");
inline const QString allReturnedSentence =
    QStringLiteral("Everything on this sale has already been taken back.");
// After a return whose outcome no answer gave, read back from the service.
inline const QString notTakenBackSentence =
    QStringLiteral("Not taken back: the service did not record the return. Give no cash back; try again.");
inline const QString unknownReturnSentence = QStringLiteral(
    "Not known yet whether the items were taken back: the service did not answer. Give no cash back "
    "until this sale shows the return; open it again once the till is back online.");
inline const QString approvalReason = QStringLiteral("Taking items back off this sale");

// The lines of the "till-returnable" answer that may still come back (returnable above 0), in order.
std::vector<order_fields::Json> returnableLines(const order_fields::Json &answer);
// The body of "till-returns": "items", "reason", then "approval_token" when there is one.
order_fields::Json returnBody(const ReturnChoice &choice, const std::optional<QString> &approvalToken);
// "Taken back (<return_no>). Give <total> back in cash." from the answer's "data".
QString takenBackSentence(const order_fields::Json &answer, const QString &symbol);

} // namespace order_returns
