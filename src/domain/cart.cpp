/*
 * Makes changed copies of a cart and works out its counts and totals. copyWith first lays the
 * given values over a copy and then applies the clear flags, an order that lets a flag win over a
 * value. The original cart is left untouched, so snapshots already handed out stay valid.
 */
#include "domain/cart.h"

#include "core/money.h"

#include <algorithm>
#include <limits>

namespace {
// Both overloads skip an absent value. This one is for fields that are optional themselves, so it
// cannot empty them; that is left to the clear flags.
template <class T> void replace(std::optional<T> &field, const std::optional<T> &given) {
    if (given) field = given;
}
template <class T> void replace(T &field, const std::optional<T> &given) {
    if (given) field = *given;
}
} // namespace

Cart Cart::copyWith(const Changes &c) const {
    Cart next = *this;
    replace(next.lines, c.lines);
    // Presence alone counts: lines equal to the old ones, or an empty list, also end the sale's
    // identity.
    if (c.lines) {
        next.saleUuid.reset();
        next.saleOutcomeUnknown = false;
    }
    replace(next.orderType, c.orderType);
    replace(next.tableNumber, c.tableNumber);
    replace(next.discount, c.discount);
    replace(next.isFoc, c.isFoc);
    replace(next.focReason, c.focReason);
    replace(next.approvalToken, c.approvalToken);
    replace(next.focApprovalToken, c.focApprovalToken);
    // One approval field serves both the discount and free of charge, so clearing either must not
    // let the old approval live on under the new choice.
    if (c.clearDiscount || c.clearFoc)
        next.offlineApproval = c.offlineApproval;
    else
        replace(next.offlineApproval, c.offlineApproval);
    replace(next.campaignId, c.campaignId);
    replace(next.noOffer, c.noOffer);
    replace(next.freeVariantId, c.freeVariantId);
    replace(next.freeModifierIds, c.freeModifierIds);
    replace(next.cardBin, c.cardBin);
    replace(next.promoCode, c.promoCode);
    replace(next.customer, c.customer);
    replace(next.dispatch, c.dispatch);
    replace(next.sendToAuthority, c.sendToAuthority);
    replace(next.employeeId, c.employeeId);
    replace(next.channelId, c.channelId);
    replace(next.channelRef, c.channelRef);
    replace(next.areaId, c.areaId);
    replace(next.typedDeliveryCharge, c.typedDeliveryCharge);

    if (c.clearDiscount) {
        next.discount.reset();
        next.approvalToken.reset();
        next.approvedDiscountPercent.reset();
    }
    if (c.clearFoc) {
        next.isFoc = false;
        next.focReason.reset();
        next.focApprovalToken.reset();
        next.approvedFocTotal.reset();
    }
    if (c.clearCampaign) next.campaignId.reset();
    if (c.clearCardBin) next.cardBin.reset();
    if (c.clearPromoCode) next.promoCode.reset();
    if (c.clearCustomer) {
        next.customer.reset();
        next.dispatch = false;
    }
    if (c.clearEmployee) next.employeeId.reset();
    if (c.clearChannel) {
        next.channelId.reset();
        next.channelRef.reset();
    }
    if (c.clearArea) {
        next.areaId.reset();
        next.typedDeliveryCharge.reset();
    }
    if (c.clearDeliveryCharge) next.typedDeliveryCharge.reset();
    return next;
}

std::int64_t Cart::itemCount() const {
    // Held at the top of the range rather than wrapped, and a line counts no less than nothing,
    // whatever the lines hold.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::int64_t count = 0;
    for (const CartLine &line : lines) {
        const std::int64_t quantity = std::max<std::int64_t>(line.quantity(), 0);
        // Comparing with the room left avoids the overflow that adding first would cause: with a
        // count of most - 2, a quantity of 5 gives most.
        count = quantity > most - count ? most : count + quantity;
    }
    return count;
}

double Cart::itemsTotal() const {
    std::vector<double> subtotals;
    subtotals.reserve(lines.size());
    for (const CartLine &line : lines)
        subtotals.push_back(line.subtotal());
    return Money::sum(subtotals);
}

bool Cart::takesRounds() const {
    // The service's own word comes first, even a false for a dine-in order; the order type decides
    // only when it is absent.
    if (orderId) return serverTakesRounds.value_or(orderType == u"dine_in");
    if (!parkedUuid) return false;
    return orderType == u"dine_in";
}
