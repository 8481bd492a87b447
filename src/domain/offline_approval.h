#pragma once

// The record of a manager's approval granted on the till without the service. It travels inside
// orders and other requests, so it stands apart from the approval service itself.

#include "core/date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

enum class ApprovalAction {
    discount,
    foc,
    voidSale,
    creditLimit,
    paymentMethod,
    openingFloat,
    cashMovement,
    refund
};

// The word the service knows the action by ("void" for voidSale).
QString wireWord(ApprovalAction action);

struct OfflineApproval {
    ApprovalAction action = ApprovalAction::discount;
    std::int64_t approverId = 0;
    UtcTime approvedAt;

    // "action", "approver_id", "approved_at" (UTC, ISO-8601).
    nlohmann::ordered_json toJson() const;
    bool operator==(const OfflineApproval &) const = default;
};
