#pragma once

// The order being rung: its lines and the order-level choices made for it. A cart is a value: the
// cart controller publishes a new one on every change and nobody changes a published one. Copies
// are cheap, since lines share their fields.
//
// A cart is a new order, a held order recalled from the service (`orderId`, with `sentLines` the
// kitchen already has) or a table parked on this till that was recalled (`parkedUuid`).

#include "domain/cart_customer.h"
#include "domain/cart_line.h"
#include "domain/manual_discount.h"
#include "domain/offline_approval.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

struct Cart {
    std::vector<CartLine> lines{};
    QString orderType = QStringLiteral("takeaway");
    std::optional<QString> tableNumber{};
    std::optional<ManualDiscount> discount{};
    bool isFoc = false;
    std::optional<QString> focReason{};
    // Manager approval of the manual discount, and of free of charge.
    std::optional<QString> approvalToken{};
    std::optional<QString> focApprovalToken{};
    // A manager approval granted on the till without the service.
    std::optional<OfflineApproval> offlineApproval{};
    // What the manager approved, so that a cart changed since can be judged again: the discount's
    // percent of the items total, and the items total written off. None for an approval that
    // came without its figure.
    std::optional<double> approvedDiscountPercent{};
    std::optional<double> approvedFocTotal{};
    // The campaign the customer chose among several offers.
    std::optional<std::int64_t> campaignId{};
    // The customer declined every campaign offer.
    bool noOffer = false;
    // A campaign's free gift and the modifiers chosen for it.
    std::optional<std::int64_t> freeVariantId{};
    std::vector<std::int64_t> freeModifierIds{};
    // First digits of the paying card, for card offers.
    std::optional<QString> cardBin{};
    // Trimmed and upper-cased.
    std::optional<QString> promoCode{};
    std::optional<CartCustomer> customer{};
    // The goods of an on-account sale go out with the van instead of being handed over now.
    bool dispatch = false;
    // Absent: the pay sheet's default applies.
    std::optional<bool> sendToAuthority{};
    // The staff member of a staff meal.
    std::optional<std::int64_t> employeeId{};
    std::optional<std::int64_t> channelId{};
    // The channel's own reference of the order.
    std::optional<QString> channelRef{};
    std::optional<std::int64_t> areaId{};
    // Typed by the cashier instead of the area's or the shop's charge.
    std::optional<double> typedDeliveryCharge{};
    // What a recalled order brings along; `copyWith` always carries these over.
    std::optional<std::int64_t> orderId{};
    std::optional<QString> orderNo{};
    std::vector<CartLine> sentLines{};
    std::optional<QString> clientUuid{};
    std::optional<QString> parkedUuid{};
    std::optional<QString> linesVersion{};
    // The recalled order's own word on whether it takes further kitchen rounds.
    std::optional<bool> serverTakesRounds{};
    // The client UUID this cart's sale or order goes up under, from its first attempt to send it
    // until its lines change: every later attempt (after a lost answer, a closed sheet, a second
    // tap) carries the same one, so the service takes it once. It is also how the end of a send
    // knows the cart still holds what it sent, whatever else was changed on it meanwhile. A
    // cleared or recalled cart has none.
    std::optional<QString> saleUuid{};
    // The service may have taken the sale sent under `saleUuid` though no answer said so: leaving
    // the cart warns that it may already be paid. Dropped with the UUID.
    bool saleOutcomeUnknown = false;

    // A given value replaces its field and an absent one keeps it, so only the clear flags empty a
    // field; a clear flag wins over a value given for the same field. Lines given make the cart
    // another sale: it loses its sale UUID.
    struct Changes {
        std::optional<std::vector<CartLine>> lines{};
        std::optional<QString> orderType{};
        std::optional<QString> tableNumber{};
        std::optional<ManualDiscount> discount{};
        std::optional<bool> isFoc{};
        std::optional<QString> focReason{};
        std::optional<QString> approvalToken{};
        std::optional<QString> focApprovalToken{};
        // With clearDiscount or clearFoc the field becomes exactly this, absent included.
        std::optional<OfflineApproval> offlineApproval{};
        std::optional<std::int64_t> campaignId{};
        std::optional<bool> noOffer{};
        std::optional<std::int64_t> freeVariantId{};
        std::optional<std::vector<std::int64_t>> freeModifierIds{};
        std::optional<QString> cardBin{};
        std::optional<QString> promoCode{};
        std::optional<CartCustomer> customer{};
        std::optional<bool> dispatch{};
        std::optional<bool> sendToAuthority{};
        std::optional<std::int64_t> employeeId{};
        std::optional<std::int64_t> channelId{};
        std::optional<QString> channelRef{};
        std::optional<std::int64_t> areaId{};
        std::optional<double> typedDeliveryCharge{};

        // discount, approvalToken and approvedDiscountPercent
        bool clearDiscount = false;
        // isFoc (false), focReason, focApprovalToken and approvedFocTotal
        bool clearFoc = false;
        bool clearCampaign = false;
        bool clearCardBin = false;
        bool clearPromoCode = false;
        // customer, and dispatch (false)
        bool clearCustomer = false;
        bool clearEmployee = false;
        // channelId and channelRef
        bool clearChannel = false;
        // areaId and typedDeliveryCharge
        bool clearArea = false;
        bool clearDeliveryCharge = false;
    };
    Cart copyWith(const Changes &changes) const;

    bool isEmpty() const { return lines.empty(); }
    std::int64_t itemCount() const;
    // The cart's own display total: the lines' subtotals added up. A sale's totals come from the
    // pricer or the service's quote.
    double itemsTotal() const;
    // Whether a further kitchen round may be sent: a recalled held order as it says (dine-in when
    // it says nothing), a recalled parked table when dine-in, a new order never.
    bool takesRounds() const;

    // The order as the service reads it, keys in their fixed order and each only when it says
    // something; prices only where the cashier typed them.
    nlohmann::ordered_json toPayload(std::int64_t branchId) const;
};
