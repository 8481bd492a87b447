#pragma once

// What the till's main action does around the hold service: runs a hold, a delivery or a round,
// and turns its end into the one notice the cashier sees, with the tone that says how it went. A
// round the service refuses until a manager approves taking lines off the order asks for that
// approval once and tries once more. The control itself (its busy flag, the missing table, which
// action runs, clearing the cart) stays with the main action: it clears the cart when the outcome
// says so and shows the notice, unless it has gone by then.

#include "domain/cart.h"
#include "features/auth/approvals.h"
#include "features/holds/held_order.h"
#include "features/holds/hold_service.h"
#include "screen_kit/notices/notice_tone.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ChangedElsewhere;
class QQuickItem;

struct HoldNotice {
    QString text;
    NoticeTone tone = NoticeTone::info;
    // The order went to the service or was kept on this till: the cart is done with.
    bool clearsCart = false;
    // Turned away for an order another till changed: the order as the service holds it now and
    // the cart merged with it, for the cart to take in (the text then says only that it was changed).
    std::shared_ptr<const ChangedElsewhere> changed{};

    bool operator==(const HoldNotice &) const = default;
};

// Asks a manager to approve taking lines off a placed order; nothing when the dialog was cancelled.
// The main action clears its busy flag before it opens the dialog.
using AskRemoveApproval = std::function<QCoro::Task<std::optional<Approval>>()>;

class HoldActions {
public:
    static inline const QString placedText = QStringLiteral("Order placed. The kitchen has it.");
    static inline const QString roundSentText = QStringLiteral("Sent to the kitchen. The table stays open.");
    static inline const QString removeNeedsInternetText =
        QStringLiteral("Taking items off a placed order needs the internet.");
    static inline const QString removeApprovalReason = QStringLiteral("taking items off this order");

    // Holds a new order; a refusal of the service is its message in the danger tone.
    static QCoro::Task<HoldNotice> hold(HoldService &service, Cart cart);
    static QCoro::Task<HoldNotice> placeDelivery(HoldService &service, Cart cart);
    // None when a manager was asked for and the dialog was cancelled: nothing is said, the cart stays.
    static QCoro::Task<std::optional<HoldNotice>> sendRound(HoldService &service, Cart cart,
                                                            AskRemoveApproval askApproval);

    static HoldNotice heldNotice(const HeldOrder &held);
    static HoldNotice deliveryNotice(const HeldOrder &held);
    static HoldNotice roundNotice(const HeldOrder &held);

    // The manager PIN dialog on the window of `context`, for taking lines off an order of this branch.
    static AskRemoveApproval managerPinOn(QQuickItem *context, std::int64_t branchId);
};
