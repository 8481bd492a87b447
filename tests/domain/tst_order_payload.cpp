/*
 * Checks the JSON text that Cart::toPayload produces, byte for byte, so key order and number
 * format count as much as the values. Each data row pairs a cart with its expected text, and both
 * test bodies serialise the cart for branch 4 and compare. orderKeys covers the keys of the order
 * itself, with carts that have no lines, while items covers what stands inside the items array.
 * The builders start from defaults, so that a row shows just the fields it is about.
 */
#include "domain/cart.h"
#include "domain/cart_shelf.h"
#include "support/metatypes.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

namespace {
// Starts from a default Cart, whose payload is the one in the row for an empty cart, and lets the
// callback change it in place. A further key in a row's expected text is therefore caused by the
// fields that row sets.
Cart cartWith(const std::function<void(Cart &)> &change) {
    Cart cart;
    change(cart);
    return cart;
}

Cart oneLine(const std::function<void(CartLineFields &)> &change) {
    CartLineFields fields = plain(margherita, 0);
    change(fields);
    return Cart{.lines = {CartLine(fields)}};
}

// An empty item gives the same text as an empty cart, so orderKeys passes "" wherever the field it
// sets must leave no trace in the payload.
QByteArray withItem(const char *item) {
    return R"({"branch_id":4,"type":"takeaway","items":[)" + QByteArray(item) + "]}";
}
// The keys land between type and items, where most of the order's optional keys go. order_id comes
// before type, so the row that has it spells out the whole text instead.
QByteArray withKeys(const char *keys) {
    return R"({"branch_id":4,"type":"takeaway",)" + QByteArray(keys) + R"(,"items":[]})";
}
} // namespace

class TestOrderPayload : public QObject {
    Q_OBJECT
private slots:
    void orderKeys_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("an empty cart")
            << Cart{} << QByteArray(R"({"branch_id":4,"type":"takeaway","items":[]})");
        // is_foc brings foc_reason with it even when there is none: the key is then null, not left
        // out.
        QTest::newRow("free of charge without a reason")
            << cartWith([](Cart &c) { c.isFoc = true; }) << withKeys(R"("is_foc":true,"foc_reason":null)");
        QTest::newRow("free of charge with a reason") << cartWith([](Cart &c) {
            c.isFoc = true;
            c.focReason = u"Spilt"_s;
        }) << withKeys(R"("is_foc":true,"foc_reason":"Spilt")");
        QTest::newRow("a BIN of 6") << cartWith([](Cart &c) { c.cardBin = u"123456"_s; })
                                    << withKeys(R"("card_bin":"123456")");
        // Of the three lengths tried, 4, 6 and 8 digits, just the 6 goes out; the others drop the
        // key.
        QTest::newRow("a BIN of 4") << cartWith([](Cart &c) { c.cardBin = u"1234"_s; }) << withItem("");
        QTest::newRow("a BIN of 8") << cartWith([](Cart &c) { c.cardBin = u"12345678"_s; }) << withItem("");
        QTest::newRow("blank texts") << cartWith([](Cart &c) {
            c.promoCode = u""_s;
            c.channelRef = u""_s;
            c.tableNumber = u""_s;
        }) << withItem("");
        // A single space is a value here and is sent as it is, while the same space as a
        // customer's name further down counts as blank.
        QTest::newRow("a table number is not trimmed")
            << cartWith([](Cart &c) { c.tableNumber = u" "_s; }) << withKeys(R"("table_number":" ")");
        QTest::newRow("gift modifiers without a gift")
            << cartWith([](Cart &c) { c.freeModifierIds = {7}; }) << withItem("");
        QTest::newRow("a gift without modifiers")
            << cartWith([](Cart &c) { c.freeVariantId = 200; }) << withKeys(R"("free_variant_id":200)");
        // The charge is dropped because the default type is takeaway. The last row sets the same
        // 150 on a delivery and gets "delivery_charge":150.0.
        QTest::newRow("a typed charge on a takeaway")
            << cartWith([](Cart &c) { c.typedDeliveryCharge = 150; }) << withItem("");
        // A value of 0 drops the whole discount, reason included, whereas a blank reason on a
        // discount of 50 drops the reason key alone.
        QTest::newRow("a discount of 0") << cartWith([](Cart &c) {
            c.discount = ManualDiscount{.type = u"flat"_s, .value = 0, .reason = u"Regular"_s};
        }) << withItem("");
        QTest::newRow("a discount with a blank reason") << cartWith([](Cart &c) {
            c.discount = ManualDiscount{.type = u"flat"_s, .value = 50, .reason = u""_s};
        }) << withKeys(R"("discount":{"type":"flat","value":50.0})");
        QTest::newRow("an empty customer")
            << cartWith([](Cart &c) { c.customer = CartCustomer{.name = u" "_s}; }) << withItem("");
        // The phone is enough to send the customer, and name then goes along as an empty text. id
        // and address, being unset, have no key.
        QTest::newRow("a customer with a phone alone")
            << cartWith([](Cart &c) { c.customer = CartCustomer{.phone = u"0300"_s}; })
            << withKeys(R"("customer":{"name":"","phone":"0300"})");
        QTest::newRow("flags that are off") << cartWith([](Cart &c) {
            c.noOffer = false;
            c.dispatch = false;
            c.sendToAuthority = false;
        }) << withItem("");
        QTest::newRow("every key, in its order")
            << cartWith([](Cart &c) {
                   c.orderType = u"delivery"_s;
                   c.tableNumber = u"T1"_s;
                   c.discount = ManualDiscount{.type = u"percent"_s, .value = 10, .reason = u"Regular"_s};
                   c.isFoc = true;
                   c.focReason = u"Spilt"_s;
                   c.approvalToken = u"tok-d"_s;
                   c.focApprovalToken = u"tok-f"_s;
                   // 1714824000000 ms after the epoch is 2024-05-04 12:00 UTC, and the payload
                   // writes it with milliseconds and a Z.
                   c.offlineApproval =
                       OfflineApproval{.action = ApprovalAction::discount,
                                       .approverId = 3,
                                       .approvedAt = UtcTime::fromMilliseconds(1714824000000)};
                   c.campaignId = 8;
                   c.noOffer = true;
                   c.freeVariantId = 200;
                   // The payload keeps 9 before 7: the ids are not sorted.
                   c.freeModifierIds = {9, 7};
                   c.cardBin = u"123456"_s;
                   c.promoCode = u"SPRING"_s;
                   c.customer =
                       CartCustomer{.id = 5, .name = u"Ali"_s, .phone = {}, .address = u"12 Mall Rd"_s};
                   c.dispatch = true;
                   c.sendToAuthority = true;
                   c.employeeId = 12;
                   c.channelId = 3;
                   c.channelRef = u"FP-1"_s;
                   c.areaId = 6;
                   c.typedDeliveryCharge = 150;
                   c.orderId = 900;
                   c.orderNo = u"A-17"_s;
                   // clientUuid and linesVersion are set too, but the expected text has no key for
                   // them: toPayload must leave both out.
                   c.clientUuid = u"held-uuid"_s;
                   c.linesVersion = u"v3"_s;
               })
            << QByteArray(
                   R"({"branch_id":4,"order_id":900,"type":"delivery","table_number":"T1",)"
                   R"("discount":{"type":"percent","value":10.0,"reason":"Regular"},)"
                   R"("is_foc":true,"foc_reason":"Spilt","approval_token":"tok-d","foc_approval_token":"tok-f",)"
                   R"("offline_approval":{"action":"discount","approver_id":3,)"
                   R"("approved_at":"2024-05-04T12:00:00.000Z"},)"
                   R"("campaign_id":8,"no_offer":true,"free_variant_id":200,"free_modifier_ids":[9,7],)"
                   R"("card_bin":"123456","promo_code":"SPRING",)"
                   R"("customer":{"id":5,"name":"Ali","address":"12 Mall Rd"},"dispatch":true,)"
                   R"("send_to_authority":true,"employee_id":12,"channel_id":3,"channel_ref":"FP-1",)"
                   R"("area_id":6,"delivery_charge":150.0,"items":[]})");
    }
    void orderKeys() {
        QFETCH(Cart, cart);
        QTEST(QByteArray::fromStdString(cart.toPayload(4).dump()), "payload");
    }

    void items_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("a plain line")
            << oneLine([](auto &f) { f.quantity = 2; }) << withItem(R"({"variant_id":100,"quantity":2})");
        QTest::newRow("modifiers in the line's order") << oneLine([](auto &f) {
            f.modifiers = {chilli, olives};
        }) << withItem(R"({"variant_id":100,"quantity":1,"modifier_ids":[9,7]})");
        QTest::newRow("halves without modifiers")
            << Cart{.lines = {CartLine(halves())}}
            << withItem(R"({"variant_id":101,"half_variant_id":111,"quantity":1})");
        // Both halves keep their place, so an empty list stands for the first: [[],[7]]. With no
        // modifiers on either half, as in the row above, the key is left out.
        QTest::newRow("modifiers on the second half only")
            << Cart{.lines = {CartLine(halves({{}, {olives}}))}}
            << withItem(
                   R"({"variant_id":101,"half_variant_id":111,"half_modifier_ids":[[],[7]],"quantity":1})");
        QTest::newRow("deal picks")
            << oneLine([](auto &f) {
                   // priceDelta is 2 here yet has no key in the expected text, and the second
                   // pick, without a half, has no half_variant_id.
                   f.dealPicks = {{.dealItemId = 1,
                                   .variantId = 101,
                                   .halfVariantId = 111,
                                   .quantity = 1,
                                   .priceDelta = 2},
                                  {.dealItemId = 2, .variantId = 200, .quantity = 2}};
               })
            << withItem(R"({"variant_id":100,"quantity":1,"deal_selections":[)"
                        R"({"deal_item_id":1,"product_variant_id":101,"half_variant_id":111,"quantity":1},)"
                        R"({"deal_item_id":2,"product_variant_id":200,"quantity":2}]})");
        QTest::newRow("a blank note")
            << oneLine([](auto &f) { f.notes = u""_s; }) << withItem(R"({"variant_id":100,"quantity":1})");
        // A typed price is sent when it differs enough from the variant's own. These two rows fix
        // the limit from both sides: 10.004 against 10 is taken as the same price, 9.995 against
        // 10 goes out as unit_price.
        QTest::newRow("a typed price 0.004 away") << oneLine([](auto &f) {
            f.variant.price = 10;
            f.typedPrice = 10.004;
        }) << withItem(R"({"variant_id":100,"quantity":1})");
        QTest::newRow("a typed price 0.005 away") << oneLine([](auto &f) {
            f.variant.price = 10;
            f.typedPrice = 9.995;
        }) << withItem(R"({"variant_id":100,"quantity":1,"unit_price":9.995})");
        // Sets the optional keys of a line together to fix their order, with quantity between the
        // half keys and modifier_ids. The cola line after it checks that nothing carries over to
        // the next line and that lines keep the cart's order.
        CartLineFields everything = halves({{chilli}, {}});
        everything.quantity = 2;
        everything.modifiers = {cheese};
        everything.dealPicks = {{.dealItemId = 1, .variantId = 200, .quantity = 1}};
        everything.notes = u"crisp"_s;
        everything.typedPrice = 800;
        QTest::newRow("every key, in its order, and lines in theirs")
            << Cart{.lines = {CartLine(everything), CartLine(plain(cola, 0))}}
            << withItem(
                   R"({"variant_id":101,"half_variant_id":111,"half_modifier_ids":[[9],[]],"quantity":2,)"
                   R"("modifier_ids":[8],"deal_selections":[{"deal_item_id":1,"product_variant_id":200,)"
                   R"("quantity":1}],"notes":"crisp","unit_price":800.0},{"variant_id":200,"quantity":1})");
    }
    void items() {
        QFETCH(Cart, cart);
        QTEST(QByteArray::fromStdString(cart.toPayload(4).dump()), "payload");
    }
};

QTEST_GUILESS_MAIN(TestOrderPayload)
#include "tst_order_payload.moc"
