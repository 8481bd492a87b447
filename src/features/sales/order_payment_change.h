#pragma once

// Changing how a finished sale was paid: what the flow sends and the sentences it ends with. The
// flow itself is `changeOrderPaymentMethod` (order_actions.h).

#include "features/sales/order_fields.h"
#include "features/sales/payment_change_dialog_controller.h"

#include <QString>

#include <optional>

namespace order_payment_change {

inline const QString needsInternetSentence = QStringLiteral(
    "Changing how a sale was paid needs the internet. Try again once the till is back online.");
inline const QString approvalReason = QStringLiteral("Changing how this sale was paid");
// Accepted, but the new total could not be read.
inline const QString changedSentence = QStringLiteral("Changed.");

// The body of "payment-method": "method", "payment_account_id" with an account, "reason", then
// "approval_token" when there is one.
order_fields::Json methodBody(const PaymentMethodChoice &choice, const std::optional<QString> &approvalToken);
// "Changed. The sale now comes to <total>." for the order's "total".
QString newTotalSentence(const order_fields::Json &order, const QString &symbol);

} // namespace order_payment_change
