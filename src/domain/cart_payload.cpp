// The order payload: one object that describes the cart to the service and that the till keeps
// when it cannot send it. Callers add their own keys to a copy; the keys here keep their order.

#include "domain/cart.h"

using nlohmann::ordered_json;

namespace {
std::string utf8(const QString &text) { return text.toStdString(); }

// An empty text counts as absent, so a key guarded by this is left out rather than sent as "".
bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// Builds one entry of "items". A plain line gives only variant_id and quantity; every other key
// appears only when the line has something for it. recallParked, lineOf and parkedPick read these
// same key names back, so a renamed key has to change there too.
ordered_json itemOf(const CartLine &line) {
    ordered_json item = ordered_json::object();
    item["variant_id"] = line.variant().id;
    if (line.isHalfAndHalf()) {
        item["half_variant_id"] = line.halfVariant()->id;
        if (const auto ids = line.halfModifierIds()) item["half_modifier_ids"] = *ids;
    }
    item["quantity"] = line.quantity();
    if (!line.modifiers().empty()) {
        ordered_json ids = ordered_json::array();
        for (const Modifier &modifier : line.modifiers())
            ids.push_back(modifier.id);
        item["modifier_ids"] = std::move(ids);
    }
    if (!line.dealPicks().empty()) {
        ordered_json selections = ordered_json::array();
        for (const DealPick &pick : line.dealPicks()) {
            ordered_json selection = ordered_json::object();
            selection["deal_item_id"] = pick.dealItemId;
            selection["product_variant_id"] = pick.variantId;
            if (pick.halfVariantId) selection["half_variant_id"] = *pick.halfVariantId;
            selection["quantity"] = pick.quantity;
            selections.push_back(std::move(selection));
        }
        item["deal_selections"] = std::move(selections);
    }
    if (hasText(line.notes())) item["notes"] = utf8(*line.notes());
    // Written only for an overridden price, because recallParked takes a numeric "unit_price" as a
    // price typed by hand. Sending the menu price here would bring an ordinary line back as an
    // overridden one.
    if (line.isOverridden()) item["unit_price"] = *line.typedPrice();
    return item;
}
} // namespace

// Keys are added in a fixed order and an optional one is skipped when unset, so a reader has to
// treat a missing key as "not chosen".
ordered_json Cart::toPayload(std::int64_t branchId) const {
    ordered_json payload = ordered_json::object();
    payload["branch_id"] = branchId;
    if (orderId) payload["order_id"] = *orderId;
    payload["type"] = utf8(orderType);
    if (hasText(tableNumber)) payload["table_number"] = utf8(*tableNumber);
    if (discount && !discount->isEmpty()) {
        ordered_json off = ordered_json::object();
        off["type"] = utf8(discount->type);
        off["value"] = discount->value;
        if (hasText(discount->reason)) off["reason"] = utf8(*discount->reason);
        payload["discount"] = std::move(off);
    }
    if (isFoc) {
        payload["is_foc"] = true;
        // Without a reason the key is still sent, as null: a default-made ordered_json is null.
        payload["foc_reason"] = focReason ? ordered_json(utf8(*focReason)) : ordered_json();
    }
    if (approvalToken) payload["approval_token"] = utf8(*approvalToken);
    if (focApprovalToken) payload["foc_approval_token"] = utf8(*focApprovalToken);
    if (offlineApproval) payload["offline_approval"] = offlineApproval->toJson();
    if (campaignId) payload["campaign_id"] = *campaignId;
    if (noOffer) payload["no_offer"] = true;
    if (freeVariantId) {
        payload["free_variant_id"] = *freeVariantId;
        // The gift's modifiers go out only together with a gift variant.
        if (!freeModifierIds.empty()) payload["free_modifier_ids"] = freeModifierIds;
    }
    // A BIN is the card's first six digits; anything else would match no card offer.
    if (cardBin && cardBin->size() == 6) payload["card_bin"] = utf8(*cardBin);
    if (hasText(promoCode)) payload["promo_code"] = utf8(*promoCode);
    if (customer && customer->isNotEmpty()) payload["customer"] = customer->toJson();
    if (dispatch) payload["dispatch"] = true;
    // Unset and false both leave the key out.
    if (sendToAuthority == true) payload["send_to_authority"] = true;
    if (employeeId) payload["employee_id"] = *employeeId;
    if (channelId) payload["channel_id"] = *channelId;
    if (hasText(channelRef)) payload["channel_ref"] = utf8(*channelRef);
    if (areaId) payload["area_id"] = *areaId;
    // A charge typed while the order was a delivery is not sent once the type changes. Only its
    // presence is tested, so a typed 0 is sent as 0.
    if (orderType == u"delivery" && typedDeliveryCharge) payload["delivery_charge"] = *typedDeliveryCharge;
    ordered_json items = ordered_json::array();
    for (const CartLine &line : lines)
        items.push_back(itemOf(line));
    // Present even for a cart without lines, as an empty list.
    payload["items"] = std::move(items);
    return payload;
}
