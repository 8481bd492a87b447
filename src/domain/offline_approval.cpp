/*
 * Turns an approval given on the till into the JSON that goes into a request: toJson takes the
 * action's word from wireWord and the time's text from toIsoUtcText.
 */
#include "domain/offline_approval.h"

using nlohmann::ordered_json;

QString wireWord(ApprovalAction action) {
    switch (action) {
    case ApprovalAction::discount:
        return QStringLiteral("discount");
    case ApprovalAction::foc:
        return QStringLiteral("foc");
    case ApprovalAction::voidSale:
        return QStringLiteral("void");
    case ApprovalAction::creditLimit:
        return QStringLiteral("credit_limit");
    case ApprovalAction::paymentMethod:
        return QStringLiteral("payment_method");
    case ApprovalAction::openingFloat:
        return QStringLiteral("opening_float");
    case ApprovalAction::cashMovement:
        return QStringLiteral("cash_movement");
    case ApprovalAction::refund:
        return QStringLiteral("refund");
    }
    // Reached only by a value outside the enumerators, since each of them returns above; the
    // switch has no default, so a new enumerator needs its own case.
    return {};
}

ordered_json OfflineApproval::toJson() const {
    ordered_json json = ordered_json::object();
    json["action"] = wireWord(action).toStdString();
    json["approver_id"] = approverId;
    json["approved_at"] = toIsoUtcText(approvedAt).toStdString();
    return json;
}
