/*
 * Turns a cart into a map from field name to text, then compares two such maps to list what
 * changed between them. The `text` overloads give each kind of field one spelling, with `none` for
 * an absent optional, and `fieldsOf` uses them for the fields it names. `changedFields` sees a
 * cart only through that map, so a field left out of `fieldsOf` can change without showing up in
 * its result.
 */
#pragma once

// Every field of a cart as text, so a test can see which ones an operation touched.

#include "domain/cart.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace cart_fields {
using namespace Qt::StringLiterals;

// The quotes keep values apart that would otherwise read alike: an empty string gives '' and the
// word none gives 'none', while an absent value gives none without quotes.
inline QString text(const std::optional<QString> &value) {
    return value ? u"'"_s + *value + u"'"_s : u"none"_s;
}
template <class T> inline QString text(const std::optional<T> &value) {
    return value ? QString::number(*value) : u"none"_s;
}
// Being no template, this is chosen over the one above for an optional bool, which would otherwise
// come out as 1 or 0.
inline QString text(const std::optional<bool> &value) {
    return value ? (*value ? u"true"_s : u"false"_s) : u"none"_s;
}
inline QString text(bool value) { return value ? u"true"_s : u"false"_s; }

// Every order-level field as text, to see which ones a change touched.
inline QMap<QString, QString> fieldsOf(const Cart &cart) {
    // A line counts only through its `key()`, in cart order, so swapping two lines with different
    // keys is a change too.
    QStringList keys;
    for (const CartLine &line : cart.lines)
        keys.append(line.key());
    QStringList sent;
    for (const CartLine &line : cart.sentLines)
        sent.append(line.key());
    QStringList freeIds;
    for (std::int64_t id : cart.freeModifierIds)
        freeIds.append(QString::number(id));
    const auto &d = cart.discount;
    const auto &a = cart.offlineApproval;
    const auto &c = cart.customer;
    // Of the offline approval only the action and the approver's id are written; a change
    // elsewhere in it does not show.
    return {
        {u"lines"_s, keys.join(u',')},
        {u"orderType"_s, cart.orderType},
        {u"tableNumber"_s, text(cart.tableNumber)},
        {u"discount"_s, d ? d->type + u' ' + QString::number(d->value) + u' ' + text(d->reason) : u"none"_s},
        {u"isFoc"_s, text(cart.isFoc)},
        {u"focReason"_s, text(cart.focReason)},
        {u"approvalToken"_s, text(cart.approvalToken)},
        {u"focApprovalToken"_s, text(cart.focApprovalToken)},
        {u"offlineApproval"_s, a ? wireWord(a->action) + u' ' + QString::number(a->approverId) : u"none"_s},
        {u"approvedDiscountPercent"_s, text(cart.approvedDiscountPercent)},
        {u"approvedFocTotal"_s, text(cart.approvedFocTotal)},
        {u"campaignId"_s, text(cart.campaignId)},
        {u"noOffer"_s, text(cart.noOffer)},
        {u"freeVariantId"_s, text(cart.freeVariantId)},
        {u"freeModifierIds"_s, freeIds.join(u',')},
        {u"cardBin"_s, text(cart.cardBin)},
        {u"promoCode"_s, text(cart.promoCode)},
        {u"customer"_s, c ? QString::fromStdString(c->toJson().dump()) : u"none"_s},
        {u"dispatch"_s, text(cart.dispatch)},
        {u"sendToAuthority"_s, text(cart.sendToAuthority)},
        {u"employeeId"_s, text(cart.employeeId)},
        {u"channelId"_s, text(cart.channelId)},
        {u"channelRef"_s, text(cart.channelRef)},
        {u"areaId"_s, text(cart.areaId)},
        {u"typedDeliveryCharge"_s, text(cart.typedDeliveryCharge)},
        {u"orderId"_s, text(cart.orderId)},
        {u"orderNo"_s, text(cart.orderNo)},
        {u"sentLines"_s, sent.join(u',')},
        {u"clientUuid"_s, text(cart.clientUuid)},
        {u"parkedUuid"_s, text(cart.parkedUuid)},
        {u"linesVersion"_s, text(cart.linesVersion)},
        {u"serverTakesRounds"_s, text(cart.serverTakesRounds)},
    };
}

// "field: value" for each field that differs between the two carts, by field name.
inline QStringList changedFields(const Cart &before, const Cart &after) {
    const QMap<QString, QString> was = fieldsOf(before);
    const QMap<QString, QString> now = fieldsOf(after);
    QStringList differences;
    // Both maps hold the same keys, so walking one is enough. `QMap` sorts them: campaignId comes
    // before isFoc, whichever was set first.
    for (auto field = now.cbegin(); field != now.cend(); ++field)
        if (was.value(field.key()) != field.value())
            differences.append(field.key() + u": "_s + field.value());
    return differences;
}

} // namespace cart_fields
