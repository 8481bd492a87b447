/*
 * Holds the cart being rung as an immutable snapshot and replaces it on each edit, so a reader
 * keeps a consistent cart while newer ones appear. Edits by the cashier describe what changes and
 * pass it to change; approvals, clearing and recalls build a whole cart and pass it to publish.
 * Recalls turn an order or a parked table into lines, using this controller's line keys, and end
 * in publishRecalled. A sale's UUID ties a send to the cart it was made from, so a late answer can
 * be matched to it.
 */
#include "domain/cart_controller.h"

#include "domain/order_readback.h"

#include "core/client_uuid.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Takes its own copy to sort, so the caller's order is kept while 7,3 and 3,7 give the same text.
// Repeats stay: 3,3 differs from 3.
QString sortedIds(std::vector<std::int64_t> ids, QChar separator) {
    std::ranges::sort(ids);
    QString text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += separator;
        text += QString::number(ids[i]);
    }
    return text;
}

std::vector<std::int64_t> idsOf(const std::vector<Modifier> &modifiers) {
    std::vector<std::int64_t> ids;
    ids.reserve(modifiers.size());
    for (const Modifier &modifier : modifiers)
        ids.push_back(modifier.id);
    return ids;
}

QString optionalId(const std::optional<std::int64_t> &id) { return id ? QString::number(*id) : QString(); }

// A view of what identifies a line, so that a choice not yet in the cart and a line already in it
// go through the same signature. It holds references only and must not outlive what it was made
// from.
struct LineShape {
    const Variant &variant;
    const std::optional<Variant> &halfVariant;
    const std::vector<Modifier> &modifiers;
    const std::vector<DealPick> &dealPicks;
    const std::vector<std::vector<Modifier>> &halfModifiers;

    static LineShape of(const CartLine &line) {
        return {line.variant(), line.halfVariant(), line.modifiers(), line.dealPicks(), line.halfModifiers()};
    }

    std::optional<std::int64_t> halfVariantId() const {
        return halfVariant ? std::optional(halfVariant->id) : std::nullopt;
    }
};

// What makes two lines the same item: "12/:3,7::" for variant 12 with modifiers 7 and 3,
// "12/15:::4|" for it halved with variant 15 and modifier 4 on the first half. The products, the
// note and the typed price are no part of it.
QString signatureOf(const LineShape &line) {
    // A pick of variant 12 for deal item 5, twice, gives "5=12/x2"; halved with variant 15 it
    // gives "5=12/15x2".
    QStringList picks;
    for (const DealPick &pick : line.dealPicks)
        picks.append(QString::number(pick.dealItemId) + u'=' + QString::number(pick.variantId) + u'/' +
                     optionalId(pick.halfVariantId) + u'x' + QString::number(pick.quantity));
    // The order in which picks were made does not matter, so they are sorted. The halves below are
    // not: their position says which half a modifier is on, and "4|" is another item than "|4".
    picks.sort();
    QStringList halves;
    for (const std::vector<Modifier> &half : line.halfModifiers)
        halves.append(sortedIds(idsOf(half), u'.'));
    return QString::number(line.variant.id) + u'/' + optionalId(line.halfVariantId()) + u':' +
           sortedIds(idsOf(line.modifiers), u',') + u':' + picks.join(u',') + u':' + halves.join(u'|');
}

bool hasNote(const CartLine &line) { return line.notes() && !line.notes()->isEmpty(); }

std::vector<CartLine>::const_iterator lineWith(const std::vector<CartLine> &lines, const QString &key) {
    return std::ranges::find_if(lines, [&](const CartLine &line) { return line.key() == key; });
}
} // namespace

CartController::CartController(QObject *parent) : QObject(parent), m_cart(std::make_shared<const Cart>()) {}

// The new cart is in place before the signal goes out, so a slot that reads the controller sees
// it. Holders of the old pointer keep the old cart.
void CartController::publish(Cart next) {
    m_cart = std::make_shared<const Cart>(std::move(next));
    emit stateChanged();
}

// Clearing or recalling does not restart the number, so a key still held from an earlier cart does
// not name a line of the next one.
QString CartController::nextKey() { return u"line-"_s + QString::number(m_nextLineNumber++); }

// Raises the quantity of an equal line or appends a new one: adding 3 to a line of 2 leaves one
// line of 5. A line with a note is passed over, since its note was meant for what it already
// holds.
void CartController::add(std::shared_ptr<const Product> product, const Variant &variant, LineChoice choice) {
    const LineShape shape{variant, choice.halfVariant, choice.modifiers, choice.dealPicks,
                          choice.halfModifiers};
    // Made before the parts of choice are moved into a new line below: shape refers to them, and
    // they would be empty by then.
    const QString signature = signatureOf(shape);
    const std::vector<CartLine> &lines = m_cart->lines;
    // Equal signatures start with equal variant ids, so only those lines need a signature made.
    const auto same = std::ranges::find_if(lines, [&](const CartLine &line) {
        if (hasNote(line) || line.variant().id != variant.id) return false;
        const LineShape other = LineShape::of(line);
        // The half variants are compared first because that is cheap; the signature is built only
        // for lines that still may match.
        return other.halfVariantId() == shape.halfVariantId() && signatureOf(other) == signature;
    });
    std::vector<CartLine> next = lines;
    if (same != lines.end()) {
        // The iterator belongs to the published lines, so its position is carried over to the
        // copy.
        CartLine &merged = next[std::size_t(same - lines.begin())];
        merged = merged.copyWith({.quantity = merged.quantity() + choice.quantity});
    } else {
        // A new line starts without a note or typed price; setNote and setPrice add them later by
        // its key.
        next.emplace_back(CartLineFields{.key = nextKey(),
                                         .product = std::move(product),
                                         .variant = variant,
                                         .quantity = choice.quantity,
                                         .modifiers = std::move(choice.modifiers),
                                         .dealPicks = std::move(choice.dealPicks),
                                         .notes = {},
                                         .typedPrice = {},
                                         .halfProduct = std::move(choice.halfProduct),
                                         .halfVariant = std::move(choice.halfVariant),
                                         .halfModifiers = std::move(choice.halfModifiers)});
    }
    change({.lines = std::move(next)});
}

// A quantity of 0 or less removes the line. An unknown key changes nothing and publishes nothing.
void CartController::setQuantity(const QString &key, std::int64_t quantity) {
    const std::vector<CartLine> &lines = m_cart->lines;
    const auto found = lineWith(lines, key);
    if (found == lines.end()) return;
    std::vector<CartLine> next = lines;
    const auto at = next.begin() + (found - lines.begin());
    if (quantity > 0)
        *at = at->copyWith({.quantity = quantity});
    else
        next.erase(at);
    change({.lines = std::move(next)});
}

void CartController::remove(const QString &key) {
    std::vector<CartLine> next = m_cart->lines;
    std::erase_if(next, [&](const CartLine &line) { return line.key() == key; });
    change({.lines = std::move(next)});
}

// Sets, replaces or removes a line's note. With justOne, a line of 3 noted "no onion" becomes a
// line of 2 as it was, followed by a new line of 1 with the note.
void CartController::setNote(const QString &key, const std::optional<QString> &note, bool justOne) {
    const std::vector<CartLine> &lines = m_cart->lines;
    const auto found = lineWith(lines, key);
    if (found == lines.end()) return;
    const QString text = note.value_or(QString()).trimmed();
    // No note, an empty one and one of blanks all take the note away.
    const CartLine noted =
        text.isEmpty() ? found->copyWith({.clearNotes = true}) : found->copyWith({.notes = text});
    std::vector<CartLine> next = lines;
    const auto at = next.begin() + (found - lines.begin());
    // Splitting needs something to leave behind and a note to tell the two lines apart; otherwise
    // the whole line takes the change, even with justOne.
    if (justOne && found->quantity() > 1 && !text.isEmpty()) {
        *at = found->copyWith({.quantity = found->quantity() - 1});
        // The split-off piece needs its own key, or later edits by key would reach both lines. The
        // insert comes last because it may invalidate `at`.
        next.insert(at + 1, noted.copyWith({.key = nextKey(), .quantity = 1}));
    } else {
        *at = noted;
    }
    change({.lines = std::move(next)});
}

void CartController::setPrice(const QString &key, std::optional<double> price) {
    std::vector<CartLine> next = m_cart->lines;
    // The test is whether a price was given, not its amount: 0 is a typed price, and only an
    // absent one goes back to the line's own.
    for (CartLine &line : next)
        if (line.key() == key)
            line = price ? line.copyWith({.typedPrice = price}) : line.copyWith({.clearTypedPrice = true});
    change({.lines = std::move(next)});
}

// Free of charge and a manual discount exclude each other, so setting one clears the other. The
// clear flag also makes the offline approval exactly the one given here, so an approval of the
// discount cannot pass for this.
void CartController::setFoc(const QString &reason, std::optional<QString> approvalToken,
                            std::optional<OfflineApproval> offlineApproval) {
    change({.isFoc = true,
            .focReason = reason,
            .focApprovalToken = std::move(approvalToken),
            .offlineApproval = std::move(offlineApproval),
            .clearDiscount = true});
}

void CartController::clearFoc() { change({.clearFoc = true}); }

void CartController::setDiscount(const ManualDiscount &discount, std::optional<QString> approvalToken,
                                 std::optional<OfflineApproval> offlineApproval) {
    change({.discount = discount,
            .approvalToken = std::move(approvalToken),
            .offlineApproval = std::move(offlineApproval),
            .clearFoc = true});
}

void CartController::clearDiscount() { change({.clearDiscount = true}); }

// Like setDiscount, but also records the percent the approval covers. Both choices are cleared
// first, so without an approval no token or figure of an earlier one remains.
void CartController::applyDiscount(const ManualDiscount &discount,
                                   const std::optional<CartApproval> &approval) {
    Cart next = m_cart->copyWith({.clearDiscount = true, .clearFoc = true});
    // Set on the copy afterwards, since clearDiscount in the same change would win over the
    // discount given.
    next.discount = discount;
    if (approval) {
        next.approvalToken = approval->token;
        next.offlineApproval = approval->offline;
        next.approvedDiscountPercent = approval->covers;
    }
    publish(std::move(next));
}

void CartController::applyFoc(const QString &reason, const std::optional<CartApproval> &approval) {
    Cart next = m_cart->copyWith({.clearDiscount = true, .clearFoc = true});
    next.isFoc = true;
    next.focReason = reason;
    if (approval) {
        next.focApprovalToken = approval->token;
        next.offlineApproval = approval->offline;
        // Here the figure covered is the items total written off, not a percent as for a discount.
        next.approvedFocTotal = approval->covers;
    }
    publish(std::move(next));
}

void CartController::setOrderType(const QString &type) {
    // "dine_in" drops the channel and the area, "takeaway" keeps the channel and drops the area,
    // and "delivery" keeps both. A typed delivery charge goes with the area.
    change({.orderType = type, .clearChannel = type == u"dine_in", .clearArea = type != u"delivery"});
}

void CartController::setTableNumber(const std::optional<QString> &table) { change({.tableNumber = table}); }

void CartController::setCustomer(const CartCustomer &customer) { change({.customer = customer}); }

void CartController::clearCustomer() { change({.clearCustomer = true}); }

void CartController::setDispatch(bool dispatch) { change({.dispatch = dispatch}); }

void CartController::setSendToAuthority(bool send) { change({.sendToAuthority = send}); }

void CartController::setPromoCode(const std::optional<QString> &code) {
    // Nothing or blanks remove the code; " save10 " is kept as "SAVE10".
    const QString trimmed = code.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        change({.clearPromoCode = true});
    else
        change({.promoCode = trimmed.toUpper()});
}

void CartController::setFreeItem(std::int64_t variantId, std::vector<std::int64_t> modifierIds) {
    change({.freeVariantId = variantId, .freeModifierIds = std::move(modifierIds)});
}

// Declining and choosing a campaign undo each other: here the chosen one is cleared, and
// setCampaign takes noOffer back.
void CartController::declineOffer() { change({.noOffer = true, .clearCampaign = true}); }

void CartController::setCampaign(std::int64_t campaignId) {
    change({.campaignId = campaignId, .noOffer = false});
}

void CartController::setCardBin(const QString &bin) {
    if (bin.isEmpty())
        change({.clearCardBin = true});
    else
        change({.cardBin = bin});
}

void CartController::setChannel(std::optional<std::int64_t> channelId) {
    if (channelId)
        change({.channelId = channelId});
    else
        change({.clearChannel = true});
}

void CartController::setChannelRef(const std::optional<QString> &ref) { change({.channelRef = ref}); }

void CartController::setEmployee(std::optional<std::int64_t> staffId) {
    if (staffId)
        change({.employeeId = staffId});
    else
        change({.clearEmployee = true});
}

void CartController::setDeliveryCharge(std::optional<double> charge) {
    // A charge of 0 is a typed one, for free delivery; only an absent value goes back to the
    // area's or the shop's charge.
    if (charge)
        change({.typedDeliveryCharge = charge});
    else
        change({.clearDeliveryCharge = true});
}

void CartController::setArea(std::optional<std::int64_t> areaId) {
    if (areaId)
        change({.areaId = areaId, .clearDeliveryCharge = true});
    else
        change({.clearArea = true});
}

// Only the order type carries over to the next cart; the table, customer, approvals and sale UUID
// all go.
void CartController::clear() {
    Cart empty;
    empty.orderType = m_cart->orderType;
    publish(std::move(empty));
}

// Gives the cart's UUID, making one at the first call; later calls return the same one until
// something drops it.
QString CartController::saleUuid() {
    if (m_cart->saleUuid) return *m_cart->saleUuid;
    Cart next = *m_cart;
    // A recalled parked table is sold under the UUID it was parked under; any other cart gets a
    // new one.
    next.saleUuid = m_cart->parkedUuid.value_or(newUuid());
    // Not published: a holder of the previous snapshot holds the same sale, told by its UUID.
    m_cart = std::make_shared<const Cart>(std::move(next));
    return *m_cart->saleUuid;
}

// A late answer about a sale the cart no longer carries must not mark the one now being rung. A
// repeated value sends no signal.
void CartController::setSaleOutcomeUnknown(const QString &uuid, bool unknown) {
    if (!carries(uuid) || m_cart->saleOutcomeUnknown == unknown) return;
    Cart next = *m_cart;
    next.saleOutcomeUnknown = unknown;
    publish(std::move(next));
}

// False means the cart was left alone, as when its lines changed after the send and it lost the
// UUID.
bool CartController::clearSale(const QString &uuid) {
    if (!carries(uuid)) return false;
    clear();
    return true;
}

// Recalls end here. They are handed the current cart, so a sale UUID that came along is dropped
// before publishing: the recalled order is another sale.
RecallCounts CartController::publishRecalled(Recalled recalled) {
    recalled.cart.saleUuid.reset();
    publish(std::move(recalled.cart));
    return recalled.counts;
}

// The recall is worked out in full before anything is published, so an exception from it leaves
// the current cart in place.
RecallCounts CartController::loadHeld(const nlohmann::ordered_json &order,
                                      const std::shared_ptr<const Menu> &menu) {
    return publishRecalled(
        recallHeld(order, {.menu = menu, .current = *m_cart, .nextKey = [this] { return nextKey(); }}));
}

// Recalls an order so that its lines add up to `merged`. If the order has 2 of A and 1 of B, and
// merged has 3 of A and 1 of C, the cart gets A 2, then A 1 and C 1 as additions; B is left out.
RecallCounts CartController::loadHeldMerged(const nlohmann::ordered_json &order,
                                            const std::shared_ptr<const Menu> &menu,
                                            const nlohmann::ordered_json &merged) {
    Recalled recalled =
        recallHeld(order, {.menu = menu, .current = *m_cart, .nextKey = [this] { return nextKey(); }});
    // The order's own lines stay as it lists them, as far as the merge keeps them; what the merge
    // has more of follows, as this till's lines still to send.
    order_readback::Counts wanted = order_readback::countsOf(merged);
    std::vector<CartLine> lines;
    for (const CartLine &line : recalled.cart.lines) {
        Cart one;
        one.lines = {line};
        // The line goes through a one-line cart's payload so that it is identified in the same
        // form as the merged items. Only the item is read, so the branch given does not matter. An
        // item the merge lacks starts at 0.
        double &left = wanted[order_readback::identityOf(one.toPayload(0)["items"][0])];
        const auto kept = std::min<std::int64_t>(line.quantity(), std::int64_t(std::llround(left)));
        if (kept <= 0) continue;
        lines.push_back(kept == line.quantity() ? line : line.copyWith({.quantity = kept}));
        // Lines of the same identity share one count: two lines of 2 with 3 wanted keep 2 and 1.
        left -= double(kept);
    }
    for (const nlohmann::ordered_json &item : merged) {
        double &left = wanted[order_readback::identityOf(item)];
        // Less than a half would round to a quantity of 0.
        if (left < 0.5) continue;
        nlohmann::ordered_json more = item;
        more["quantity"] = std::llround(left);
        // The first item of an identity takes all that is left, so an equal item later in the list
        // does not add it again.
        left = 0;
        for (CartLine &line : linesOf(nlohmann::ordered_json::array({more}), menu))
            lines.push_back(std::move(line));
    }
    recalled.cart.lines = std::move(lines);
    // The recall counted the order's lines before the merge; this counts the lines now in the
    // cart, not their pieces.
    recalled.counts.loaded = int(recalled.cart.lines.size());
    return publishRecalled(std::move(recalled));
}

// Wraps the items as a parked payload so that recallParked does the reading, then keeps only the
// lines. Nothing is published, but the new lines do use up keys.
std::vector<CartLine> CartController::linesOf(const nlohmann::ordered_json &items,
                                              const std::shared_ptr<const Menu> &menu) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["items"] = items;
    return recallParked(payload, QString(),
                        {.menu = menu, .current = *m_cart, .nextKey = [this] { return nextKey(); }})
        .cart.lines;
}

// The parked UUID goes into the recall because saleUuid later sells the table under it.
RecallCounts CartController::loadParked(const nlohmann::ordered_json &payload,
                                        const std::shared_ptr<const Menu> &menu, const QString &parkedUuid) {
    return publishRecalled(recallParked(
        payload, parkedUuid, {.menu = menu, .current = *m_cart, .nextKey = [this] { return nextKey(); }}));
}

RecallCounts CartController::loadHeldWithRound(const nlohmann::ordered_json &order,
                                               const nlohmann::ordered_json &round,
                                               const QString &linesVersion,
                                               const std::shared_ptr<const Menu> &menu) {
    return publishRecalled(
        recallHeldWithRound(order, round, linesVersion,
                            {.menu = menu, .current = *m_cart, .nextKey = [this] { return nextKey(); }}));
}
