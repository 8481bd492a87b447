/*
 * Drives CartController through sequences of calls and checks the resulting lines, order fields,
 * sale UUID and number of stateChanged signals. The tables hold functions: a row's steps run on a
 * fresh controller, and the outcome is written as short texts by linesOf() or changedFields(). The
 * second part covers the order type a branch's settings give a new cart, first as the plain
 * function branchOrderTypeFor() and then through CartDefaults, which applies it when a bundle
 * arrives and does so on a later turn of the event loop. Those last tests get their bundle from a
 * fake service, so they must wait for it to load before they look at the cart.
 */
#include "domain/cart_controller.h"
#include "domain/cart_fields.h"
#include "domain/cart_shelf.h"
#include "domain/menu.h"
#include "features/cart/cart_defaults.h"
#include "support/fake_service_till.h"
#include "support/metatypes.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace Qt::StringLiterals;
using namespace cart_shelf;
using cart_fields::changedFields;
using nlohmann::ordered_json;

using Steps = std::function<void(CartController &)>;

namespace {
// "line-0 v100 x2", then the modifiers ("m7,8"), the note ('well done') and a typed price (@400).
QStringList linesOf(const Cart &cart) {
    // The texts keep the cart's line order, so a row checks where a line stands as well as what it
    // holds.
    QStringList lines;
    for (const CartLine &line : cart.lines) {
        QString text = line.key() + u" v"_s + QString::number(line.variant().id);
        // The second half's variant follows a slash. "v101/111" is Margherita first and Pepperoni
        // second, and swapping the halves gives another text.
        if (line.halfVariant()) text += u'/' + QString::number(line.halfVariant()->id);
        text += u" x"_s + QString::number(line.quantity());
        if (!line.modifiers().empty()) {
            QStringList ids;
            for (const Modifier &modifier : line.modifiers())
                ids.append(QString::number(modifier.id));
            // The ids are joined in the line's own order and not sorted, which lets a row check
            // whose order a merged line keeps.
            text += u" m"_s + ids.join(u',');
        }
        if (line.notes()) text += u" '"_s + *line.notes() + u"'"_s;
        // QString::number gives a double up to six significant digits and no trailing zeros, so
        // 400 prints as "400" and 99.5 as "99.5". A longer price in a new row would be cut.
        if (line.typedPrice()) text += u" @"_s + QString::number(*line.typedPrice());
        lines.append(text);
    }
    return lines;
}

// variantAt is a position in the product's variants, not an id: for margherita, 0 gives variant
// 100 and 1 gives variant 101.
void addPlain(CartController &cart, const std::shared_ptr<const Product> &product, std::size_t variantAt,
              std::int64_t quantity = 1) {
    cart.add(product, variant(product, variantAt), {.quantity = quantity});
}

// Both halves use the variant at position 1, so margherita with pepperoni becomes 101/111. The
// order of the two arguments matters, since the first product becomes the line's own and the
// second its half.
void addHalves(CartController &cart, const std::shared_ptr<const Product> &first,
               const std::shared_ptr<const Product> &second,
               std::vector<std::vector<Modifier>> halfModifiers = {}) {
    cart.add(first, variant(first, 1),
             {.halfProduct = second,
              .halfVariant = variant(second, 1),
              .halfModifiers = std::move(halfModifiers)});
}

// Sets no price difference, as these rows check merging and not prices.
DealPick pick(std::int64_t item, std::int64_t variantId, std::int64_t quantity = 1) {
    return {.dealItemId = item, .variantId = variantId, .quantity = quantity};
}

// Used with discounts as well as with free of charge. The rows look at whether an approval is kept
// or dropped, and it shows as "foc 4" in both cases.
const OfflineApproval byManager{.action = ApprovalAction::foc, .approverId = 4, .approvedAt = {}};

// A delivery for a known customer over a channel, with an area, a typed charge, a discount and
// every payment-time choice made.
void everythingChosen(CartController &cart) {
    addPlain(cart, margherita, 0);
    cart.setOrderType(u"delivery"_s);
    cart.setTableNumber(u"T4"_s);
    cart.setChannel(3);
    cart.setChannelRef(u"FP-1"_s);
    // The area has to come before the charge, because choosing an area drops a charge typed
    // earlier.
    cart.setArea(6);
    cart.setDeliveryCharge(150);
    // Setting free of charge as well would drop this discount again, so this cart has a discount
    // only and the list for clear() names no free-of-charge field.
    cart.setDiscount({.type = u"percent"_s, .value = 10, .reason = std::nullopt}, u"tok-d"_s);
    cart.setCustomer({.id = 5, .name = u"Ali"_s, .phone = {}, .address = {}});
    cart.setDispatch(true);
    cart.setSendToAuthority(true);
    cart.setPromoCode(u"spring"_s);
    cart.setFreeItem(200, {7});
    // A campaign also takes back a declined offer, so noOffer stays false here and does not show
    // up as a change when the cart is cleared.
    cart.setCampaign(8);
    cart.setCardBin(u"123456"_s);
    cart.setEmployee(12);
}

// Shapes the settings as the data of a bundle reply, with the version beside them.
ordered_json bundleWith(const ordered_json &settings) { return {{"version", "v1"}, {"settings", settings}}; }
} // namespace

class TestCartController : public QObject {
    Q_OBJECT
private slots:
    // The last column counts the stateChanged signals over all steps of a row. It tells calls that
    // publish from calls that leave the cart alone, which the line texts cannot show.
    void lineEdits_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("published");

        QTest::newRow("the same item twice merges") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            addPlain(c, margherita, 0);
        }) << QStringList{u"line-0 v100 x2"_s} << 2;
        // The added quantity is summed, 2 + 3 = 5, and does not replace the earlier one.
        QTest::newRow("the units added are added") << Steps([](CartController &c) {
            addPlain(c, cola, 0, 2);
            addPlain(c, cola, 0, 3);
        }) << QStringList{u"line-0 v200 x5"_s} << 2;
        QTest::newRow("another variant is another line") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            addPlain(c, margherita, 1);
        }) << QStringList{u"line-0 v100 x1"_s, u"line-1 v101 x1"_s}
                                                         << 2;
        // Modifiers are compared without regard to order, and the merged line keeps the order of
        // the first add, 7 before 8.
        QTest::newRow("modifiers chosen in another order merge, in the first order")
            << Steps([](CartController &c) {
                   c.add(margherita, variant(margherita, 0), {.modifiers = {olives, cheese}});
                   c.add(margherita, variant(margherita, 0), {.modifiers = {cheese, olives}});
               })
            << QStringList{u"line-0 v100 x2 m7,8"_s} << 2;
        // One list containing the other is not enough to merge: olives alone, olives with cheese,
        // and no modifiers make three lines.
        QTest::newRow("other modifiers do not merge") << Steps([](CartController &c) {
            c.add(margherita, variant(margherita, 0), {.modifiers = {olives}});
            c.add(margherita, variant(margherita, 0), {.modifiers = {olives, cheese}});
            addPlain(c, margherita, 0);
        }) << QStringList{u"line-0 v100 x1 m7"_s, u"line-1 v100 x1 m7,8"_s, u"line-2 v100 x1"_s}
                                                      << 3;
        // A note concerns the units it was written for, so the second add opens line-1. The third
        // finds that line without a note and merges there, which gives x2.
        QTest::newRow("a noted line takes no more units") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            c.setNote(u"line-0"_s, u"no basil"_s);
            addPlain(c, margherita, 0);
            addPlain(c, margherita, 0);
        }) << QStringList{u"line-0 v100 x1 'no basil'"_s, u"line-1 v100 x2"_s}
                                                          << 4;
        // Unlike a note, a typed price does not stop merging. The two units added later take on
        // the 400 as well.
        QTest::newRow("a line with a typed price merges and keeps it") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            c.setPrice(u"line-0"_s, 400);
            addPlain(c, margherita, 0, 2);
        }) << QStringList{u"line-0 v100 x3 @400"_s} << 3;
        QTest::newRow("the same halves merge") << Steps([](CartController &c) {
            addHalves(c, margherita, pepperoni);
            addHalves(c, margherita, pepperoni);
        }) << QStringList{u"line-0 v101/111 x2"_s}
                                               << 2;
        // The first half is the line's own product, so the same two pizzas the other way round
        // count as a different item.
        QTest::newRow("swapped halves do not merge") << Steps([](CartController &c) {
            addHalves(c, margherita, pepperoni);
            addHalves(c, pepperoni, margherita);
        }) << QStringList{u"line-0 v101/111 x1"_s, u"line-1 v111/101 x1"_s}
                                                     << 2;
        // Both lines have variant 101 as their own, so the half variant has to be part of the
        // comparison. Without it the half-and-half would become a second whole Margherita.
        QTest::newRow("a half-and-half never merges with its whole first half")
            << Steps([](CartController &c) {
                   addPlain(c, margherita, 1);
                   addHalves(c, margherita, pepperoni);
               })
            << QStringList{u"line-0 v101 x1"_s, u"line-1 v101/111 x1"_s} << 2;
        // Half modifiers are compared half by half. The third add matches line-0 although line-1
        // lies between them, so the search covers the whole cart and not just the last line.
        QTest::newRow("a modifier on the other half does not merge") << Steps([](CartController &c) {
            addHalves(c, margherita, pepperoni, {{olives}, {}});
            addHalves(c, margherita, pepperoni, {{}, {olives}});
            addHalves(c, margherita, pepperoni, {{olives}, {}});
        }) << QStringList{u"line-0 v101/111 x2"_s, u"line-1 v101/111 x1"_s}
                                                                     << 3;
        // As with modifiers, the same picks in another order make the same deal.
        QTest::newRow("deal picks in another order merge") << Steps([](CartController &c) {
            c.add(margherita, variant(margherita, 0), {.dealPicks = {pick(1, 200), pick(2, 110)}});
            c.add(margherita, variant(margherita, 0), {.dealPicks = {pick(2, 110), pick(1, 200)}});
        }) << QStringList{u"line-0 v100 x2"_s} << 2;
        // Both deals hold two units of variant 200 for item 1, but one pick of two is not the same
        // as two picks of one: the picks are compared entry by entry, not by their total.
        QTest::newRow("a pick of another count does not merge") << Steps([](CartController &c) {
            c.add(margherita, variant(margherita, 0), {.dealPicks = {pick(1, 200, 2)}});
            c.add(margherita, variant(margherita, 0), {.dealPicks = {pick(1, 200), pick(1, 200)}});
        }) << QStringList{u"line-0 v100 x1"_s, u"line-1 v100 x1"_s}
                                                                << 2;

        QTest::newRow("a quantity replaces") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.setQuantity(u"line-0"_s, 4);
        }) << QStringList{u"line-0 v200 x4"_s}
                                             << 2;
        // The remaining line keeps its key line-1. Keys are not renumbered, so a key held by a
        // caller goes on naming the same line.
        QTest::newRow("quantity 0 removes the line") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            addPlain(c, margherita, 0);
            c.setQuantity(u"line-0"_s, 0);
        }) << QStringList{u"line-1 v100 x1"_s} << 3;
        QTest::newRow("a negative quantity removes the line") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.setQuantity(u"line-0"_s, -2);
        }) << QStringList{} << 2;
        // An unknown key makes setQuantity() return without a signal, so the one signal counted
        // comes from the add.
        QTest::newRow("a quantity for no line publishes nothing") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.setQuantity(u"line-7"_s, 3);
        }) << QStringList{u"line-0 v200 x1"_s} << 1;
        QTest::newRow("remove keeps the order of the rest") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            addPlain(c, margherita, 0);
            addPlain(c, pepperoni, 0);
            c.remove(u"line-1"_s);
        }) << QStringList{u"line-0 v200 x1"_s, u"line-2 v110 x1"_s}
                                                            << 4;
        // Unlike setQuantity(), remove() publishes even when no line has the key, so a listener
        // can get a signal with nothing changed.
        QTest::newRow("removing no line still publishes") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.remove(u"line-7"_s);
        }) << QStringList{u"line-0 v200 x1"_s} << 2;
        // The next key is not worked out from the lines present. The cart is empty before the
        // second add, and still the new line is line-1, so an old key cannot come to mean another
        // item.
        QTest::newRow("removed keys are not given again") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.remove(u"line-0"_s);
            addPlain(c, cola, 0);
        }) << QStringList{u"line-1 v200 x1"_s} << 3;

        // With justOne set, line-0 goes from three units to two and keeps "crisp", while one unit
        // moves to a new line with the trimmed note. The new line has the newest key, line-2, but
        // stands right behind the line it came from, ahead of the cola. The split publishes once,
        // although two lines change.
        QTest::newRow("a note on one unit of three splits it off") << Steps([](CartController &c) {
            addPlain(c, margherita, 0, 3);
            c.setNote(u"line-0"_s, u"crisp"_s);
            addPlain(c, cola, 0);
            c.setNote(u"line-0"_s, u" no basil "_s, true);
        }) << QStringList{u"line-0 v100 x2 'crisp'"_s, u"line-2 v100 x1 'no basil'"_s, u"line-1 v200 x1"_s}
                                                                   << 4;
        // With a single unit there is nothing to split off, so the line itself gets the note and
        // keeps its key.
        QTest::newRow("a note on one unit of one notes the line") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            c.setNote(u"line-0"_s, u"crisp"_s, true);
        }) << QStringList{u"line-0 v100 x1 'crisp'"_s} << 2;
        QTest::newRow("a note without justOne notes every unit") << Steps([](CartController &c) {
            addPlain(c, margherita, 0, 3);
            c.setNote(u"line-0"_s, u"crisp"_s);
        }) << QStringList{u"line-0 v100 x3 'crisp'"_s} << 2;
        // A blank note splits nothing off, even with justOne set. It clears the note of all three
        // units, and they stay one line.
        QTest::newRow("a blank note with justOne clears every unit's note") << Steps([](CartController &c) {
            addPlain(c, margherita, 0, 3);
            c.setNote(u"line-0"_s, u"crisp"_s);
            c.setNote(u"line-0"_s, u"  "_s, true);
        }) << QStringList{u"line-0 v100 x3"_s} << 3;
        // Clearing leaves no note at all on the line, so it matches a plain add again and takes
        // the second unit.
        QTest::newRow("no note clears it and the line merges again") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            c.setNote(u"line-0"_s, u"crisp"_s);
            c.setNote(u"line-0"_s, std::nullopt);
            addPlain(c, margherita, 0);
        }) << QStringList{u"line-0 v100 x2"_s} << 4;
        // A note for an unknown key changes nothing and sends no signal, as setQuantity() does.
        QTest::newRow("a note for no line publishes nothing") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            c.setNote(u"line-3"_s, u"crisp"_s, true);
        }) << QStringList{u"line-0 v100 x1"_s} << 1;

        QTest::newRow("a typed price only on its line") << Steps([](CartController &c) {
            addPlain(c, margherita, 0);
            addPlain(c, cola, 0);
            c.setPrice(u"line-1"_s, 99.5);
        }) << QStringList{u"line-0 v100 x1"_s, u"line-1 v200 x1 @99.5"_s}
                                                        << 3;
        QTest::newRow("no price clears the typed one") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.setPrice(u"line-0"_s, 99.5);
            c.setPrice(u"line-0"_s, std::nullopt);
        }) << QStringList{u"line-0 v200 x1"_s} << 3;
        // setPrice() sides with remove() here: an unknown key changes no line, but the signal is
        // still sent.
        QTest::newRow("a price for no line still publishes") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            c.setPrice(u"line-5"_s, 1);
        }) << QStringList{u"line-0 v200 x1"_s} << 2;

        // clear() empties the lines and leaves the key counter alone, so the first line of the
        // next order is line-2.
        QTest::newRow("after clearing, the keys count on") << Steps([](CartController &c) {
            addPlain(c, cola, 0);
            addPlain(c, margherita, 0);
            c.clear();
            addPlain(c, cola, 0);
        }) << QStringList{u"line-2 v200 x1"_s} << 4;
    }
    void lineEdits() {
        QFETCH(Steps, steps);
        CartController cart;
        // The spy must be connected before the steps run, or the signals of the first calls would
        // be missed.
        QSignalSpy published(&cart, &CartController::stateChanged);
        steps(cart);
        QTEST(linesOf(cart.cart()), "lines");
        // The count is cast to int to match the column's type, as the comparison needs the same
        // type on both sides.
        QTEST(int(published.count()), "published");
    }

    // Each row first brings a cart into some state, then makes the call under test and lists every
    // field that call changed, in alphabetical order. Giving no value does not mean the same in
    // every setter: for the area, channel, charge, promo code and staff member it clears the
    // field, while for the table number and the channel reference it keeps it.
    void orderFields_data() {
        QTest::addColumn<Steps>("before");
        QTest::addColumn<Steps>("operation");
        QTest::addColumn<QStringList>("changed");
        const Steps newOrder = [](CartController &) {};
        const Steps deliveryWithChannel = [](CartController &c) {
            c.setOrderType(u"delivery"_s);
            c.setChannel(3);
            c.setChannelRef(u"FP-1"_s);
            c.setArea(6);
            c.setDeliveryCharge(150);
        };
        // Carries a token and an offline approval together, so the rows can show that a later call
        // may keep the one and drop the other.
        const Steps discounted = [](CartController &c) {
            c.setDiscount({.type = u"flat"_s, .value = 50, .reason = std::nullopt}, u"tok-d"_s, byManager);
        };
        const Steps freeOfCharge = [](CartController &c) { c.setFoc(u"Spilt"_s, u"tok-f"_s, byManager); };

        // Dine-in loses the channel, its reference, the area and the charge. The takeaway row
        // below loses just the area and its charge.
        QTest::newRow("dine-in drops the channel and the area")
            << deliveryWithChannel << Steps([](CartController &c) { c.setOrderType(u"dine_in"_s); })
            << QStringList{u"areaId: none"_s, u"channelId: none"_s, u"channelRef: none"_s,
                           u"orderType: dine_in"_s, u"typedDeliveryCharge: none"_s};
        QTest::newRow("takeaway drops the area and keeps the channel")
            << deliveryWithChannel << Steps([](CartController &c) { c.setOrderType(u"takeaway"_s); })
            << QStringList{u"areaId: none"_s, u"orderType: takeaway"_s, u"typedDeliveryCharge: none"_s};
        // The area may be chosen while the cart is still takeaway. Changing to delivery then
        // leaves both the area and the charge of 150 in place.
        QTest::newRow("delivery keeps an area chosen before") << Steps([](CartController &c) {
            c.setArea(6);
            c.setDeliveryCharge(150);
        }) << Steps([](CartController &c) { c.setOrderType(u"delivery"_s); })
                                                              << QStringList{u"orderType: delivery"_s};
        // The 150 was typed for area 6, so it does not move along to area 7.
        QTest::newRow("a new area drops the typed charge")
            << deliveryWithChannel << Steps([](CartController &c) { c.setArea(7); })
            << QStringList{u"areaId: 7"_s, u"typedDeliveryCharge: none"_s};
        QTest::newRow("no area drops the area and its charge")
            << deliveryWithChannel << Steps([](CartController &c) { c.setArea(std::nullopt); })
            << QStringList{u"areaId: none"_s, u"typedDeliveryCharge: none"_s};
        QTest::newRow("no typed charge keeps the area")
            << deliveryWithChannel << Steps([](CartController &c) { c.setDeliveryCharge(std::nullopt); })
            << QStringList{u"typedDeliveryCharge: none"_s};
        // Changing from channel 3 to 4 leaves the reference FP-1 in place; it goes when the
        // channel is taken away, as the next row shows.
        QTest::newRow("a channel keeps the reference")
            << deliveryWithChannel << Steps([](CartController &c) { c.setChannel(4); })
            << QStringList{u"channelId: 4"_s};
        QTest::newRow("no channel drops the reference")
            << deliveryWithChannel << Steps([](CartController &c) { c.setChannel(std::nullopt); })
            << QStringList{u"channelId: none"_s, u"channelRef: none"_s};
        QTest::newRow("no reference keeps the reference")
            << deliveryWithChannel << Steps([](CartController &c) { c.setChannelRef(std::nullopt); })
            << QStringList{};

        QTest::newRow("a promo code is trimmed and upper-cased")
            << newOrder << Steps([](CartController &c) { c.setPromoCode(u"  summer "_s); })
            << QStringList{u"promoCode: 'SUMMER'"_s};
        QTest::newRow("a blank promo code clears it")
            << Steps([](CartController &c) { c.setPromoCode(u"summer"_s); })
            << Steps([](CartController &c) { c.setPromoCode(u"   "_s); })
            << QStringList{u"promoCode: none"_s};
        QTest::newRow("no promo code clears it")
            << Steps([](CartController &c) { c.setPromoCode(u"summer"_s); })
            << Steps([](CartController &c) { c.setPromoCode(std::nullopt); })
            << QStringList{u"promoCode: none"_s};

        // A cart is either discounted or free of charge. setFoc() takes away the discount with its
        // token, and the offline approval goes too because this call gives no new one.
        QTest::newRow("free of charge drops the discount and its token")
            << discounted << Steps([](CartController &c) { c.setFoc(u"Spilt"_s); })
            << QStringList{u"approvalToken: none"_s, u"discount: none"_s, u"focReason: 'Spilt'"_s,
                           u"isFoc: true"_s, u"offlineApproval: none"_s};
        QTest::newRow("free of charge takes the tokens given")
            << newOrder << freeOfCharge
            << QStringList{u"focApprovalToken: 'tok-f'"_s, u"focReason: 'Spilt'"_s, u"isFoc: true"_s,
                           u"offlineApproval: foc 4"_s};
        // The two kinds of approval behave differently when a call leaves them out: tok-f is kept
        // and the offline approval is dropped. Only the reason is replaced with it.
        QTest::newRow("free of charge again without a token keeps the token, not the approval")
            << freeOfCharge << Steps([](CartController &c) { c.setFoc(u"Cold"_s); })
            << QStringList{u"focReason: 'Cold'"_s, u"offlineApproval: none"_s};
        // The same rule from the other side: a discount removes the free-of-charge flag, its
        // reason, its token and the approval.
        QTest::newRow("a discount drops free of charge")
            << freeOfCharge << Steps([](CartController &c) {
                   c.setDiscount({.type = u"percent"_s, .value = 5, .reason = {}});
               })
            << QStringList{u"discount: percent 5 none"_s, u"focApprovalToken: none"_s, u"focReason: none"_s,
                           u"isFoc: false"_s, u"offlineApproval: none"_s};
        // tok-d stays although the discount goes from a flat 50 to 5 percent, because a call
        // without a token leaves the earlier one standing. The offline approval does not stay.
        QTest::newRow("a discount without a token keeps the discount's token")
            << discounted << Steps([](CartController &c) {
                   c.setDiscount({.type = u"percent"_s, .value = 5, .reason = {}});
               })
            << QStringList{u"discount: percent 5 none"_s, u"offlineApproval: none"_s};
        QTest::newRow("clearing the discount drops its token and approval")
            << discounted << Steps([](CartController &c) { c.clearDiscount(); })
            << QStringList{u"approvalToken: none"_s, u"discount: none"_s, u"offlineApproval: none"_s};
        QTest::newRow("clearing free of charge")
            << freeOfCharge << Steps([](CartController &c) { c.clearFoc(); })
            << QStringList{u"focApprovalToken: none"_s, u"focReason: none"_s, u"isFoc: false"_s,
                           u"offlineApproval: none"_s};

        QTest::newRow("clearing the customer stops the dispatch") << Steps([](CartController &c) {
            c.setCustomer({.id = 5, .name = u"Ali"_s, .phone = {}, .address = {}});
            c.setDispatch(true);
        }) << Steps([](CartController &c) {
            c.clearCustomer();
        }) << QStringList{u"customer: none"_s, u"dispatch: false"_s};
        // Declining and choosing a campaign exclude each other. Each call undoes the other, as
        // this row and the next show.
        QTest::newRow("declining the offers drops the campaign")
            << Steps([](CartController &c) { c.setCampaign(8); })
            << Steps([](CartController &c) { c.declineOffer(); })
            << QStringList{u"campaignId: none"_s, u"noOffer: true"_s};
        QTest::newRow("a campaign undoes declining") << Steps([](CartController &c) { c.declineOffer(); })
                                                     << Steps([](CartController &c) { c.setCampaign(8); })
                                                     << QStringList{u"campaignId: 8"_s, u"noOffer: false"_s};
        // Unlike a promo code, the BIN is stored without being rewritten.
        QTest::newRow("a card BIN is kept as given")
            << newOrder << Steps([](CartController &c) { c.setCardBin(u"4242"_s); })
            << QStringList{u"cardBin: '4242'"_s};
        QTest::newRow("an empty card BIN clears it")
            << Steps([](CartController &c) { c.setCardBin(u"424242"_s); })
            << Steps([](CartController &c) { c.setCardBin(QString()); }) << QStringList{u"cardBin: none"_s};
        QTest::newRow("no table number keeps it")
            << Steps([](CartController &c) { c.setTableNumber(u"T4"_s); })
            << Steps([](CartController &c) { c.setTableNumber(std::nullopt); }) << QStringList{};
        QTest::newRow("no staff member ends the staff meal")
            << Steps([](CartController &c) { c.setEmployee(12); })
            << Steps([](CartController &c) { c.setEmployee(std::nullopt); })
            << QStringList{u"employeeId: none"_s};

        // The list leaves out orderType, so delivery is still set for the next order. Everything
        // else that everythingChosen() set is back to its starting value.
        QTest::newRow("clearing keeps the order type only")
            << Steps(everythingChosen) << Steps([](CartController &c) { c.clear(); })
            << QStringList{u"approvalToken: none"_s,
                           u"areaId: none"_s,
                           u"campaignId: none"_s,
                           u"cardBin: none"_s,
                           u"channelId: none"_s,
                           u"channelRef: none"_s,
                           u"customer: none"_s,
                           u"discount: none"_s,
                           u"dispatch: false"_s,
                           u"employeeId: none"_s,
                           u"freeModifierIds: "_s,
                           u"freeVariantId: none"_s,
                           u"lines: "_s,
                           u"promoCode: none"_s,
                           u"sendToAuthority: none"_s,
                           u"tableNumber: none"_s,
                           u"typedDeliveryCharge: none"_s};
    }
    void orderFields() {
        QFETCH(Steps, before);
        QFETCH(Steps, operation);
        CartController cart;
        before(cart);
        // The snapshot keeps the state from before the call, so it can be compared with the cart
        // the controller holds afterwards.
        const std::shared_ptr<const Cart> was = cart.snapshot();
        // Connected after the first steps, so their signals are not counted.
        QSignalSpy published(&cart, &CartController::stateChanged);
        operation(cart);
        // Each of these calls publishes exactly once. That holds for a call that touches several
        // fields, such as setFoc() dropping a discount, and also for one that changes nothing,
        // such as a table number left out.
        QCOMPARE(published.count(), 1);
        QTEST(changedFields(*was, cart.cart()), "changed");
    }

    // An answer is the type the cart should change to, and no answer means that it keeps its own.
    // A type the branch offers is left alone; otherwise the default is taken if it is offered, and
    // if not, the first one offered.
    void branchOrderType_data() {
        QTest::addColumn<std::optional<ordered_json>>("settings");
        QTest::addColumn<Steps>("cart");
        QTest::addColumn<std::optional<QString>>("type");
        using Type = std::optional<QString>;
        using Settings = std::optional<ordered_json>;
        const Steps emptyTakeaway = [](CartController &) {};
        const ordered_json dineInFirst = {{"order.enabled_types", {"dine_in", "takeaway"}},
                                          {"order.default_type", "dine_in"}};
        // The inner braces make a JSON list with one entry. The same name as a bare string is the
        // "types not in a list" row, which gives no answer.
        const ordered_json dineInOnly = {{"order.enabled_types", {"dine_in"}}};

        // The default is dine-in, but the cart's takeaway is offered too, and that comes before
        // the default.
        QTest::newRow("takeaway is offered: it stays") << Settings(dineInFirst) << emptyTakeaway << Type();
        QTest::newRow("only dine-in") << Settings(dineInOnly) << emptyTakeaway << Type(u"dine_in"_s);
        QTest::newRow("a default not offered gives the first offered")
            << Settings(ordered_json{{"order.enabled_types", {"retail", "delivery"}},
                                     {"order.default_type", "dine_in"}})
            << emptyTakeaway << Type(u"retail"_s);
        // Delivery stands second in the list, so this answer has to come from the default and not
        // from the list's order.
        QTest::newRow("the default when it is offered")
            << Settings(ordered_json{{"order.enabled_types", {"retail", "delivery"}},
                                     {"order.default_type", "delivery"}})
            << emptyTakeaway << Type(u"delivery"_s);
        // An entry that is not a string is turned into text, so the number 1 gives the type "1".
        QTest::newRow("types as their text") << Settings(ordered_json{{"order.enabled_types", {1, "retail"}}})
                                             << emptyTakeaway << Type(u"1"_s);
        QTest::newRow("nothing offered")
            << Settings(ordered_json{{"order.enabled_types", ordered_json::array()}}) << emptyTakeaway
            << Type();
        QTest::newRow("types not in a list")
            << Settings(ordered_json{{"order.enabled_types", "dine_in"}}) << emptyTakeaway << Type();
        QTest::newRow("no settings") << Settings() << emptyTakeaway << Type();
        QTest::newRow("settings not an object") << Settings(ordered_json::array()) << emptyTakeaway << Type();
        // A line shows that the order has been started. Its type stays takeaway although the
        // branch offers dine-in only.
        QTest::newRow("a cart with lines keeps its type")
            << Settings(dineInOnly) << Steps([](CartController &c) { addPlain(c, cola, 0); }) << Type();
        // A recalled order has no lines here, as its payload and the menu hold none. It is the
        // held order itself that keeps the type, not the lines.
        QTest::newRow("a recalled held order keeps its type")
            << Settings(dineInOnly) << Steps([](CartController &c) {
                   c.loadHeld({{"id", 9}, {"type", "takeaway"}}, std::make_shared<const Menu>());
               })
            << Type();
        QTest::newRow("a recalled parked table keeps its type")
            << Settings(dineInOnly) << Steps([](CartController &c) {
                   c.loadParked({{"type", "takeaway"}}, std::make_shared<const Menu>(), u"parked-1"_s);
               })
            << Type();
        QTest::newRow("a payload recalled without a parked table is a new order")
            << Settings(dineInOnly) << Steps([](CartController &c) {
                   c.loadParked({{"type", "takeaway"}}, std::make_shared<const Menu>(), QString());
               })
            << Type(u"dine_in"_s);
    }
    void branchOrderType() {
        QFETCH(std::optional<ordered_json>, settings);
        QFETCH(Steps, cart);
        CartController controller;
        cart(controller);
        CachedMenuBundle bundle;
        // Without settings the key is left out of the bundle altogether, which is a different case
        // from settings of the wrong kind.
        if (settings) bundle.data["settings"] = *settings;
        QTEST(branchOrderTypeFor(controller.cart(), &bundle), "type");
        // No bundle at all gives no answer, whatever the cart holds, so every row checks this too.
        QCOMPARE(branchOrderTypeFor(controller.cart(), nullptr), std::nullopt);
    }

    void defaultsFollowTheBundle() {
        FakeServiceTill till;
        // Pairs the till and prepares the reply before the bundle is first read, since reading the
        // provider is what starts the load.
        till.pair(ordered_json{{"id", 7}, {"branch_id", 3}});
        till.service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", bundleWith({{"order.enabled_types", {"dine_in"}}})}});
        CartController &cart = till.registry->read(cartProvider);
        BundleHolder &bundle = till.registry->read(bundleProvider);
        // The reply comes through the event loop, and the macro keeps that loop running until the
        // bundle has loaded or the time is up.
        QTRY_COMPARE(bundle.status(), LoadStatus::value);

        // Nothing happens before the defaults are first watched; then once, after their maker.
        QCOMPARE(cart.cart().orderType, u"takeaway"_s);
        // Reading the provider creates the defaults. The check right after it still finds takeaway
        // and the one after that waits, because the change comes on a later turn of the event loop
        // and not during this call.
        till.registry->read(cartDefaultsProvider);
        QCOMPARE(cart.cart().orderType, u"takeaway"_s);
        QTRY_COMPARE(cart.cart().orderType, u"dine_in"_s);

        // Every new bundle applies again to an empty new cart.
        cart.setOrderType(u"takeaway"_s);
        // The new list offers neither takeaway nor dine-in, and its default is not its first
        // entry. Arriving at delivery therefore shows that the new bundle was read and its default
        // used.
        till.service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", bundleWith({{"order.enabled_types", {"retail", "delivery"}},
                                              {"order.default_type", "delivery"}})}});
        bundle.refresh();
        QTRY_COMPARE(cart.cart().orderType, u"delivery"_s);
    }

    // A cart keeps the sale UUID of its first attempt through every choice but its lines: an
    // order sent again is the same order, and the end of a send finds its cart whatever object
    // now carries it. Other lines, a cleared cart or a recalled order are another sale.
    void theSaleOutlivesChoicesButNotLines_data() {
        QTest::addColumn<Steps>("meanwhile");
        QTest::addColumn<bool>("same");
        QTest::newRow("nothing") << Steps([](CartController &) {}) << true;
        // Several of these calls change the cart's fields and publish, so the sale cannot be tied
        // to the cart object or to the absence of signals. It is tied to the lines.
        QTest::newRow("payment-time choices") << Steps([](CartController &c) {
            c.setSendToAuthority(true);
            c.setSendToAuthority(true);
            c.setDispatch(true);
            c.setCampaign(8);
            c.declineOffer();
            c.setPromoCode(u"spring"_s);
            c.setFreeItem(200, {7});
            c.setCardBin(u"123456"_s);
            c.setDiscount({.type = u"percent"_s, .value = 10, .reason = std::nullopt}, u"tok-d"_s);
            c.setTableNumber(u"4"_s);
        }) << true;
        // Any change to a line ends the sale, even one to its note, which leaves the price as it
        // was.
        QTest::newRow("a line added") << Steps([](CartController &c) { addPlain(c, cola, 0); }) << false;
        QTest::newRow("a quantity") << Steps([](CartController &c) { c.setQuantity(u"line-0"_s, 3); })
                                    << false;
        QTest::newRow("a line's note")
            << Steps([](CartController &c) { c.setNote(u"line-0"_s, u"hot"_s); }) << false;
        QTest::newRow("a typed price")
            << Steps([](CartController &c) { c.setPrice(u"line-0"_s, 400); }) << false;
        QTest::newRow("cleared") << Steps([](CartController &c) { c.clear(); }) << false;
        QTest::newRow("an order recalled") << Steps([](CartController &c) {
            c.loadHeld({{"id", 9}, {"type", "takeaway"}}, std::make_shared<const Menu>());
        }) << false;
    }
    void theSaleOutlivesChoicesButNotLines() {
        QFETCH(Steps, meanwhile);
        QFETCH(bool, same);
        CartController cart;
        addPlain(cart, margherita, 0);
        QSignalSpy published(&cart, &CartController::stateChanged);
        // The first call makes the UUID and the later one returns the same. Asking for it
        // publishes nothing, so a listener is not told of a change that is none.
        const QString sale = cart.saleUuid();
        QCOMPARE(QUuid::fromString(sale).version(), QUuid::Random);
        QCOMPARE(published.count(), 0);
        QCOMPARE(cart.saleUuid(), sale);
        QVERIFY(cart.carries(sale));

        meanwhile(cart);
        // Must come before the next check, because saleUuid() gives a cart without a sale a new
        // one.
        QCOMPARE(cart.carries(sale), same);
        QCOMPARE(cart.saleUuid() == sale, same);
        // Read before clearSale(), which may empty the cart.
        const std::size_t lines = cart.cart().lines.size();
        // clearSale() acts only for the sale the cart still carries and says whether it did. The
        // end of an earlier send therefore cannot wipe an order that has changed in the meantime.
        QCOMPARE(cart.clearSale(sale), same);
        // The cart is empty if the sale was cleared, or if it had no lines to begin with, as after
        // clear() or the recall. In the other rows the lines must still be there.
        QCOMPARE(cart.cart().isEmpty(), same || lines == 0);
        QVERIFY(!cart.carries(QString()));
    }

    // A recalled parked order goes up under the UUID it was parked with.
    void aParkedOrderKeepsItsOwnUuid() {
        CartController cart;
        cart.loadParked({{"type", "takeaway"}}, std::make_shared<const Menu>(), u"parked-1"_s);
        // Adding a line would end the sale of a new order, but the parked UUID stays, so the
        // extended order still goes under the name it was parked with.
        addPlain(cart, cola, 0);
        QCOMPARE(cart.saleUuid(), u"parked-1"_s);
        QVERIFY(cart.carries(u"parked-1"_s));
    }

    void defaultsGoneBeforeTheirFirstTurnApplyNothing() {
        FakeServiceTill till;
        till.pair(ordered_json{{"id", 7}, {"branch_id", 3}});
        till.service.on("GET", u"pos/offline-bundle"_s)
            .reply(200, {{"data", bundleWith({{"order.enabled_types", {"dine_in"}}})}});
        BundleHolder &bundle = till.registry->read(bundleProvider);
        QTRY_COMPARE(bundle.status(), LoadStatus::value);
        CartController cart;
        // Creates the defaults and destroys them at once, before the event loop has had a turn.
        // Whatever they had planned for that turn must go with them, as it would otherwise work on
        // a destroyed object.
        delete new CartDefaults(cart, bundle);
        // Gives the event loop time to run anything still pending. Without this wait the check
        // below would pass even if a late change were on its way; the bundle offers dine-in only,
        // so such a change would show.
        QTest::qWait(20);
        QCOMPARE(cart.cart().orderType, u"takeaway"_s);
    }
};

QTEST_MAIN(TestCartController)
#include "tst_cart_controller.moc"
