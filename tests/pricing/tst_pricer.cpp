/*
 * Prices carts against small menus built from JSON and compares the resulting amounts. A test
 * builds its cart with line and cartOf, gets a menu from menuWith or plainMenu, and hands both to
 * a Pricer with a fixed time and a payment mix; the Quote that comes back holds totals, lines,
 * offers and gifts. Products on cart lines are copies taken from one shared plain menu, so their
 * ids have to match the menu being priced. The later tests also call single steps directly, check
 * what the pay sheet shows, and provoke two exceptions.
 */
#include "domain/pricing/pricer.h"
#include "support/exact_double.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Burger 500 with extras (Cheese 40); Margherita 850 and Pepperoni 905, large, that pair as halves;
// Cola 120 or large 150; a Meal deal of 1200; Brunch 300 sold 08:00 to 11:00; a Pie of 500.
const char *products = R"([
  {"id": 1, "name": "Burger", "category_id": 1,
   "variants": [{"id": 10, "product_id": 1, "name": "Regular", "price": 500}],
   "modifier_groups": [
     {"id": 1, "name": "Extras", "modifiers": [
        {"id": 11, "modifier_group_id": 1, "name": "Cheese", "price_delta": 40},
        {"id": 12, "modifier_group_id": 1, "name": "Egg", "price_delta": 60}]},
     {"id": 2, "name": "Bun", "is_required": true, "modifiers": [
        {"id": 21, "modifier_group_id": 2, "name": "Plain", "price_delta": 0},
        {"id": 22, "modifier_group_id": 2, "name": "Sesame", "price_delta": 5, "is_default": true},
        {"id": 23, "modifier_group_id": 2, "name": "Brioche", "price_delta": 15, "is_default": true}]}]},
  {"id": 2, "name": "Margherita", "category_id": 2,
   "variants": [{"id": 20, "product_id": 2, "name": "Large", "price": 850, "option_value_ids": [2]}]},
  {"id": 3, "name": "Pepperoni", "category_id": 2,
   "variants": [{"id": 30, "product_id": 3, "name": "Large", "price": 905, "option_value_ids": [2]}]},
  {"id": 4, "name": "Cola", "category_id": 3,
   "variants": [{"id": 40, "product_id": 4, "name": "Regular", "price": 120},
                {"id": 41, "product_id": 4, "name": "Large", "price": 150}]},
  {"id": 5, "name": "Meal", "type": "deal", "category_id": 4,
   "variants": [{"id": 50, "product_id": 5, "name": "Meal", "price": 1200}]},
  {"id": 6, "name": "Brunch", "category_id": 3, "available_from": "08:00", "available_until": "11:00",
   "variants": [{"id": 60, "product_id": 6, "name": "Regular", "price": 300}]},
  {"id": 7, "name": "Pie", "category_id": 3,
   "variants": [{"id": 70, "product_id": 7, "name": "Regular", "price": 500}]}
])";

// Empty arguments stand for no taxes, no campaigns and no change to the settings, so a case names
// only what it is about. The products, the branch and two base settings are the same for each
// menu.
std::shared_ptr<const Menu> menuWith(const QByteArray &taxes, const QByteArray &campaigns,
                                     const QByteArray &settings) {
    Json data = Json::object();
    data["products"] = jsonOf(products);
    data["taxes"] = jsonOf(taxes.isEmpty() ? "[]" : taxes.constData());
    data["campaigns"] = jsonOf(campaigns.isEmpty() ? "[]" : campaigns.constData());
    Json shop = jsonOf(R"({"order.round_cash_total": true, "order.delivery_charge": 150})");
    // Keys given by a case replace the base ones and the others stay, so a row that sets only a
    // discount cap still has cash rounding on and a delivery charge of 150.
    if (!settings.isEmpty()) shop.update(jsonOf(settings.constData()));
    data["settings"] = shop;
    data["branch"] = jsonOf(R"({"id": 9, "city": "Lahore"})");
    return std::make_shared<const Menu>(Menu::fromBundle(data));
}

// Built once, on the first call, and kept until the program ends, which is what lets modifierOf
// hand out references into it.
const Menu &plainMenu() {
    static const auto menu = menuWith({}, {}, {});
    return *menu;
}

// Each call copies the product, so a cart line has one of its own. An unknown id gives a null
// pointer, and line below dereferences the result, so tests have to use ids from the list above.
std::shared_ptr<const Product> productOf(std::int64_t id) {
    for (const Product &product : plainMenu().products)
        if (product.id == id) return std::make_shared<const Product>(product);
    return {};
}

// The variant is a position in the product's list, not an id: line(4, 1, 1) would be the large
// Cola, and at() throws when there is no such position. The key is made from the product id, so
// two lines of one product would get the same key. The callback runs last and can change what was
// set before it.
CartLine line(std::int64_t productId, std::size_t variant, std::int64_t quantity,
              std::function<void(CartLineFields &)> more = {}) {
    CartLineFields fields{
        .key = u"line-%1"_s.arg(productId), .product = productOf(productId), .quantity = quantity};
    fields.variant = fields.product->variants.at(variant);
    if (more) more(fields);
    return CartLine(std::move(fields));
}

Cart cartOf(std::vector<CartLine> lines, std::function<void(Cart &)> more = {}) {
    Cart cart;
    cart.lines = std::move(lines);
    if (more) more(cart);
    return cart;
}

// Only the first product, the Burger, is searched, since the others have no modifier groups.
// qFatal ends the program, so no value is needed after the loop.
const Modifier &modifierOf(std::int64_t id) {
    for (const ModifierGroup &group : plainMenu().products.front().modifierGroups)
        for (const Modifier &modifier : group.modifiers)
            if (modifier.id == id) return modifier;
    qFatal("no modifier %lld", static_cast<long long>(id));
}

UtcTime atIso(QStringView text) { return *parseIsoToUtc(text); }

// A single entry of 1.0 is a weight and not money: the whole bill is paid that way, whatever it
// comes to.
const PaymentAmounts cash{{u"cash"_s, 1.0}};
const PaymentAmounts card{{u"card"_s, 1.0}};

const QByteArray gst16 =
    R"([{"id": 1, "name": "GST", "rate_cash": 16, "rate_card": 16, "applies_to": "all"}])";
const QByteArray gst16Inclusive =
    R"([{"id": 1, "name": "GST", "rate_cash": 16, "rate_card": 16, "is_inclusive": true, "applies_to": "all"}])";
// The text holds one closing bracket and no other, which the row with two offers relies on when it
// joins this array with freeDelivery.
const QByteArray lunch20 = R"([{"id": 3, "name": "Lunch", "scope": "all", "reward_type": "discount",
    "discount_type": "percent", "discount_value": 20, "starts_at_time": "11:00", "ends_at_time": "15:00"}])";
const QByteArray freePie =
    R"([{"id": 4, "name": "Pie on us", "scope": "all", "reward_type": "free_item",
    "free_quantity": 1, "reward_variant_ids": [70]}])";
const QByteArray freeDelivery =
    R"([{"id": 5, "name": "Free ride", "scope": "all", "reward_type": "free_delivery"}])";
// Noon lies inside the Lunch hours of 11:00 to 15:00 and outside Brunch, which ends at 11:00.
const QString noon = u"2024-03-04T12:00:00Z"_s;
} // namespace

class TestPricer : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order of the columns: taxes, campaigns, settings, cart, time and
    // payments, then the seven expected amounts. In each row the total is net plus tax plus
    // delivery, rounded to a whole unit where cash rounding applies. A waived delivery charge has
    // already been left out of delivery, so it is not subtracted again.
    void golden_data() {
        QTest::addColumn<QByteArray>("taxes");
        QTest::addColumn<QByteArray>("campaigns");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<QString>("now");
        QTest::addColumn<PaymentAmounts>("payments");
        QTest::addColumn<double>("itemsTotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("delivery");
        QTest::addColumn<double>("waived");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        const QByteArray none;
        const Cart burger = cartOf({line(1, 0, 1)});
        // The typed 150.5 takes the place of the shop's 150, and its half unit makes cash rounding
        // visible in the total.
        const auto delivery = [](Cart &cart) {
            cart.orderType = u"delivery"_s;
            cart.typedDeliveryCharge = 150.5;
        };

        // Nothing to price: the total is the delivery charge, rounded for a cash sale.
        QTest::newRow("empty delivery cart, cash")
            << none << lunch20 << none << cartOf({}, delivery) << noon << cash << 0.0 << 0.0 << 150.5 << 0.0
            << 0.0 << 0.0 << 151.0;
        QTest::newRow("empty delivery cart, card")
            << none << none << none << cartOf({}, delivery) << noon << card << 0.0 << 0.0 << 150.5 << 0.0
            << 0.0 << 0.0 << 150.5;
        // round((850 + 905) / 2) = 878 a unit.
        QTest::newRow("halves of 850 and 905")
            << none << none << none
            << cartOf({line(2, 0, 1,
                            [](CartLineFields &f) {
                                // The half variant is read from the half product, so the product
                                // has to be set first.
                                f.halfProduct = productOf(3);
                                f.halfVariant = f.halfProduct->variants[0];
                            })})
            << noon << card << 878.0 << 0.0 << 0.0 << 0.0 << 878.0 << 0.0 << 878.0;
        // (40 + 450) × 2: a typed price keeps the modifiers on top.
        QTest::newRow("typed price with cheese, two units")
            << none << none << none
            << cartOf({line(1, 0, 2,
                            [](CartLineFields &f) {
                                f.typedPrice = 450;
                                f.modifiers = {modifierOf(11)};
                            })})
            << noon << card << 980.0 << 0.0 << 0.0 << 0.0 << 980.0 << 0.0 << 980.0;
        // (1200 + 151) × 2: an upgraded pick counts per unit of the deal.
        QTest::newRow("deal upgrade, two meals")
            << none << none << none
            << cartOf({line(5, 0, 2,
                            [](CartLineFields &f) {
                                // The 905 of variant 30 itself plays no part: only the 151 given
                                // on the pick is added to the meal's 1200.
                                f.dealPicks = {
                                    {.dealItemId = 1, .variantId = 30, .quantity = 1, .priceDelta = 151}};
                            })})
            << noon << card << 2702.0 << 0.0 << 0.0 << 0.0 << 2702.0 << 0.0 << 2702.0;
        // Three units of 3.335: 10.005 unrounded, which as a double sits just below the half cent.
        QTest::newRow("a tie below the half cent")
            << none << none << none
            << cartOf({line(1, 0, 3, [](CartLineFields &f) { f.typedPrice = 3.335; })}) << noon << card
            << 10.0 << 0.0 << 0.0 << 0.0 << 10.0 << 0.0 << 10.0;
        // 0.125 is exact: 12.5 cents rounds away from zero to 0.13; 16% of it is 0.0208 → 0.02.
        QTest::newRow("an exact half cent rounds away from zero")
            << gst16 << none << none
            << cartOf({line(1, 0, 1, [](CartLineFields &f) { f.typedPrice = 0.125; })}) << noon << card
            << 0.13 << 0.0 << 0.0 << 0.0 << 0.13 << 0.02 << 0.15;

        // The two carts lie on either side of the rounding point: 1234.5 goes up to 1235 and
        // 1234.49 down to 1234. Only the total is rounded; the items and the net keep their cents.
        const Cart typed = cartOf({line(1, 0, 1, [](CartLineFields &f) { f.typedPrice = 1234.5; })});
        const Cart typed49 = cartOf({line(1, 0, 1, [](CartLineFields &f) { f.typedPrice = 1234.49; })});
        QTest::newRow("cash share rounds up") << none << none << none << typed << noon << cash << 1234.5
                                              << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1235.0;
        QTest::newRow("cash rounds down") << none << none << none << typed49 << noon << cash << 1234.49 << 0.0
                                          << 0.0 << 0.0 << 1234.49 << 0.0 << 1234.0;
        // A card entry of 0 does not make the payment mixed, so the total is still rounded as
        // cash.
        QTest::newRow("cash with a card part of 0")
            << none << none << none << typed << noon << PaymentAmounts{{u"cash"_s, 500}, {u"card"_s, 0}}
            << 1234.5 << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1235.0;
        QTest::newRow("cash and card")
            << none << none << none << typed << noon << PaymentAmounts{{u"cash"_s, 500}, {u"card"_s, 734.5}}
            << 1234.5 << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1234.5;
        // A cart with a channel id is not rounded even when it is paid in cash.
        QTest::newRow("cash on a channel order")
            << none << none << none << cartOf(typed.lines, [](Cart &c) { c.channelId = 3; }) << noon << cash
            << 1234.5 << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1234.5;
        // The text "true" replaces the base setting and is not taken for the boolean true, so
        // rounding is off and the total stays at 1234.5.
        QTest::newRow("cash with rounding off")
            << none << none << QByteArray(R"({"order.round_cash_total": "true"})") << typed << noon << cash
            << 1234.5 << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1234.5;
        // An empty payment list is not treated as cash, so nothing is rounded before a method is
        // known.
        QTest::newRow("nothing paid yet") << none << none << none << typed << noon << PaymentAmounts{}
                                          << 1234.5 << 0.0 << 0.0 << 0.0 << 1234.5 << 0.0 << 1234.5;

        // Written off whole: no tax, and the delivery charge alone remains, never cash-rounded,
        // and no campaign waives it.
        QTest::newRow("free of charge")
            << gst16 << freeDelivery << none
            << cartOf({line(1, 0, 1), line(4, 0, 1)},
                      [&](Cart &c) {
                          delivery(c);
                          c.isFoc = true;
                      })
            << noon << cash << 620.0 << 620.0 << 150.5 << 0.0 << 0.0 << 0.0 << 150.5;
        // 10% of 620 is 62, shared 50 and 12; taxed on 450 and 108: 72 + 17.28.
        QTest::newRow("manual 10% under 16% on top")
            << gst16 << none << none
            << cartOf({line(1, 0, 1), line(4, 0, 1)},
                      [](Cart &c) { c.discount = ManualDiscount{.type = u"percent"_s, .value = 10}; })
            << noon << card << 620.0 << 62.0 << 0.0 << 0.0 << 558.0 << 89.28 << 647.28;
        // 20% of 1000 cut to the cap of 15%: 150.
        QTest::newRow("campaign held to the company cap")
            << none << lunch20 << QByteArray(R"({"discounts.max_discount_percent": 15})")
            << cartOf({line(1, 0, 2)}) << noon << card << 1000.0 << 150.0 << 0.0 << 0.0 << 850.0 << 0.0
            << 850.0;
        // This row and the next two pin both ends of the hours: 10:59:59 is too early, while
        // 11:00:00 and 15:00:00 both get the 20%, which is 100 of 500.
        QTest::newRow("campaign a minute before its hours")
            << none << lunch20 << none << burger << u"2024-03-04T10:59:59Z"_s << card << 500.0 << 0.0 << 0.0
            << 0.0 << 500.0 << 0.0 << 500.0;
        QTest::newRow("campaign at its first minute")
            << none << lunch20 << none << burger << u"2024-03-04T11:00:00Z"_s << card << 500.0 << 100.0 << 0.0
            << 0.0 << 400.0 << 0.0 << 400.0;
        QTest::newRow("campaign at its last second")
            << none << lunch20 << none << burger << u"2024-03-04T15:00:00Z"_s << card << 500.0 << 100.0 << 0.0
            << 0.0 << 400.0 << 0.0 << 400.0;
        // Cola 120 taxed 19.20. The gift pie is taxed on its 500 (80) but only the tax is paid:
        // its net 500 comes off the net and the total.
        QTest::newRow("free gift, tax charged on top")
            << gst16 << freePie << QByteArray(R"({"discounts.free_item_tax": "charged"})")
            << cartOf({line(4, 0, 1)}) << noon << card << 120.0 << 0.0 << 0.0 << 0.0 << 120.0 << 99.2
            << 219.2;
        // Without the setting the gift adds no tax, so only the Cola's 19.20 remains; the pie
        // shows in neither the items total nor the net.
        QTest::newRow("free gift, tax not charged")
            << gst16 << freePie << none << cartOf({line(4, 0, 1)}) << noon << card << 120.0 << 0.0 << 0.0
            << 0.0 << 120.0 << 19.2 << 139.2;
        // Cola 120 inclusive: 16.55 and 103.45. The gift: 500 × 16 / 116 = 68.97, net 431.03 taken off.
        QTest::newRow("free gift, tax charged inclusive")
            << gst16Inclusive << freePie << QByteArray(R"({"discounts.free_item_tax": "charged"})")
            << cartOf({line(4, 0, 1)}) << noon << card << 120.0 << 0.0 << 0.0 << 0.0 << 103.45 << 85.52
            << 188.97;
        // No charge is typed, so the shop's 150 applies. It moves from delivery to waived, because
        // a lone running campaign is applied without a choice.
        QTest::newRow("free delivery")
            << none << freeDelivery << none
            << cartOf({line(1, 0, 1)}, [](Cart &c) { c.orderType = u"delivery"_s; }) << noon << cash << 500.0
            << 0.0 << 0.0 << 150.0 << 500.0 << 0.0 << 500.0;
        QTest::newRow("shop delivery charge")
            << none << none << none << cartOf({line(1, 0, 1)}, [](Cart &c) { c.orderType = u"delivery"_s; })
            << noon << cash << 500.0 << 0.0 << 150.0 << 0.0 << 500.0 << 0.0 << 650.0;
        // The two arrays are joined into one: the closing bracket of the first becomes a comma and
        // the opening one of the second is cut off. Both campaigns run at noon, and with no choice
        // made neither is applied: there is no discount and the 150 is still charged.
        QTest::newRow("two offers wait for a choice")
            << none << QByteArray(lunch20).replace("]", ",") + freeDelivery.mid(1) << none
            << cartOf({line(1, 0, 1)}, [](Cart &c) { c.orderType = u"delivery"_s; }) << noon << card << 500.0
            << 0.0 << 150.0 << 0.0 << 500.0 << 0.0 << 650.0;
        // 16 cash and 5 card paid 600 : 400 → 11.6% of 500 = 58.
        QTest::newRow("tax by payment mix")
            << QByteArray(R"([{"id": 1, "name": "GST", "rate_cash": 16, "rate_card": 5}])") << none << none
            << burger << noon << PaymentAmounts{{u"cash"_s, 600}, {u"card"_s, 400}} << 500.0 << 0.0 << 0.0
            << 0.0 << 500.0 << 58.0 << 558.0;
    }
    void golden() {
        QFETCH(QByteArray, taxes);
        QFETCH(QByteArray, campaigns);
        QFETCH(QByteArray, settings);
        QFETCH(Cart, cart);
        QFETCH(QString, now);
        QFETCH(PaymentAmounts, payments);
        QFETCH(double, itemsTotal);
        QFETCH(double, discount);
        QFETCH(double, delivery);
        QFETCH(double, waived);
        QFETCH(double, net);
        QFETCH(double, tax);
        QFETCH(double, total);

        const auto menu = menuWith(taxes, campaigns, settings);
        const Quote quote = Pricer(*menu, 9).price(cart, atIso(now), payments);
        COMPARE_EXACT(quote.itemsTotal, itemsTotal);
        COMPARE_EXACT(quote.discountAmount, discount);
        COMPARE_EXACT(quote.deliveryCharge, delivery);
        COMPARE_EXACT(quote.deliveryWaived, waived);
        COMPARE_EXACT(quote.netTotal, net);
        COMPARE_EXACT(quote.taxTotal, tax);
        COMPARE_EXACT(quote.total, total);
    }

    // Lines carry their share of the discount, their taxes and the unit price the receipt prints.
    void pricedLines() {
        const auto menu = menuWith(gst16, {}, {});
        const Cart cart =
            cartOf({line(1, 0, 3,
                         [](CartLineFields &f) {
                             f.typedPrice = 10.004;
                             f.modifiers = {modifierOf(11)};
                         }),
                    line(4, 0, 1)},
                   [](Cart &c) { c.discount = ManualDiscount{.type = u"flat"_s, .value = 100}; });
        const Quote quote = Pricer(*menu, 9).price(cart, atIso(noon), card);
        QCOMPARE(quote.lines.size(), 2u);
        const QuotedLine &burger = quote.lines[0];
        QCOMPARE(burger.name, u"Burger"_s);
        QCOMPARE(burger.variantId, 10);
        QCOMPARE(burger.categoryId, 1);
        COMPARE_EXACT(burger.basePrice, 10.004);
        // 40 + 10.004 = 50.004 → 50.00 a unit; (50.004) × 3 = 150.012 → 150.01 for the line, a cent
        // above three rounded units.
        COMPARE_EXACT(burger.unitPrice, 50.0);
        // Modifiers are totalled over the quantity, 40 × 3, whereas basePrice and unitPrice are
        // for one unit.
        COMPARE_EXACT(burger.modifiersTotal, 120.0);
        COMPARE_EXACT(burger.grossAmount, 150.01);
        // 100 over 150.01 and 120 (270.01): 55.5572… → 55.56, and the last line 44.44.
        COMPARE_EXACT(burger.discountAmount, 55.56);
        // The last line takes what is left of the 100, so the shares add up to the discount
        // exactly, however the first one was rounded.
        COMPARE_EXACT(quote.lines[1].discountAmount, 44.44);
        // Taxed on 94.45: 15.112 → 15.11.
        COMPARE_EXACT(burger.netAmount, 94.45);
        COMPARE_EXACT(burger.taxAmount, 15.11);
        COMPARE_EXACT(burger.lineTotal, 109.56);
        QCOMPARE(burger.taxSnapshot.size(), 1u);
        QCOMPARE(burger.taxSnapshot[0]["name"].get<std::string>(), std::string("GST"));
        // The list of modifiers stays empty on an ordinary line, even with cheese on it; the
        // cheese shows only in the amounts.
        QVERIFY(!burger.freeOffer && !burger.freeUnitValue && burger.modifiers.empty());
        QCOMPARE(quote.taxBreakdown.size(), 1u);
    }

    // The gift is its own line: its modifiers (the chosen ones, then the required defaults) are
    // paid, the gift itself is not.
    void freeGiftLine() {
        const auto menu = menuWith(gst16, R"([{"id": 4, "name": "Burger on us", "scope": "all",
            "reward_type": "free_item", "free_quantity": 2, "reward_variant_ids": [10, 99]}])",
                                   {});
        // Egg is chosen, and 99 is no modifier of the Burger, so it is skipped without an error,
        // just as reward variant 99 is.
        const Cart cart = cartOf({line(4, 0, 1)}, [](Cart &c) { c.freeModifierIds = {12, 99}; });
        const Quote quote = Pricer(*menu, 9).price(cart, atIso(noon), card);
        QCOMPARE(quote.lines.size(), 2u);
        const QuotedLine &gift = quote.lines[1];
        QCOMPARE(gift.productId, 1);
        QCOMPARE(gift.variantId, 10);
        COMPARE_EXACT(gift.quantity, 2.0);
        COMPARE_EXACT(gift.basePrice, 0.0);
        COMPARE_EXACT(gift.unitPrice, 0.0);
        // Egg 60 as chosen, then Sesame 5 as the bun's first default: 65 a unit, 130 for two.
        QCOMPARE(gift.modifiers.size(), 2u);
        QCOMPARE(gift.modifiers[0].id, 12);
        // Sesame and Brioche are both marked as default, but the required group is filled with the
        // first one only.
        QCOMPARE(gift.modifiers[1].id, 22);
        COMPARE_EXACT(gift.modifiersTotal, 130.0);
        COMPARE_EXACT(gift.grossAmount, 130.0);
        COMPARE_EXACT(*gift.freeUnitValue, 500.0);
        // The text can be compared as a whole because ordered_json writes its keys in the order
        // they were added.
        QCOMPARE(gift.freeOffer->dump(), R"({"source":"campaign","id":4,"name":"Burger on us"})");
        // 130 taxed 20.80; Cola 120 taxed 19.20.
        COMPARE_EXACT(gift.lineTotal, 150.8);
        // This is 120 for the Cola and 130 for the paid modifiers; with 16% of 250, which is 40,
        // the total is 290.
        COMPARE_EXACT(quote.itemsTotal, 250.0);
        COMPARE_EXACT(quote.total, 290.0);
        QVERIFY(quote.freeGift);
        QCOMPARE(quote.freeGift->options.size(), 1u); // variant 99 is not on the menu
        QCOMPARE(quote.offers.size(), 1u);
        // The pay sheet shows the gift line as the campaign's free line.
        QCOMPARE(quote.freeLines.size(), 1u);
        // Only the product name is shown here, though the variant is called Regular, while
        // theChoicesShown expects Cola · Large for a large one.
        QCOMPARE(quote.freeLines[0].title, u"Burger"_s);
        QCOMPARE(quote.freeLines[0].offerName, u"Burger on us"_s);
        COMPARE_EXACT(quote.freeLines[0].quantity, 2.0);
        COMPARE_EXACT(quote.freeLines[0].lineTotal, 150.8);
    }

    void freeItemModifiers_data() {
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<QList<qint64>>("modifiers");
        QTest::newRow("nothing chosen: the required group's first default")
            << QList<qint64>{} << QList<qint64>{22};
        QTest::newRow("a chosen bun fills the group") << QList<qint64>{21} << QList<qint64>{21};
        // Egg stays before Cheese as chosen, 7 is dropped, and because both are Extras the Bun
        // group still gets its default at the end.
        QTest::newRow("chosen order kept, unknown ids skipped")
            << QList<qint64>{12, 7, 11} << QList<qint64>{12, 11, 22};
    }
    void freeItemModifiers() {
        QFETCH(QList<qint64>, chosen);
        QFETCH(QList<qint64>, modifiers);
        const Product &burger = plainMenu().products.front();
        const auto result =
            Pricer::freeItemModifiers(burger, burger.variants.front(), {chosen.begin(), chosen.end()});
        QList<qint64> ids;
        for (const Modifier &modifier : result)
            ids.append(modifier.id);
        QCOMPARE(ids, modifiers);
    }

    void freeOptionsLeaveOutClosedProducts() {
        const auto menu =
            menuWith({}, R"([{"id": 4, "name": "Treat", "scope": "all", "reward_type": "free_item",
            "reward_variant_ids": [60, 41]}])",
                     {});
        // Brunch is sold 08:00 to 11:00: at noon only the large cola is offered.
        const Quote quote = Pricer(*menu, 9).price(cartOf({line(1, 0, 1)}), atIso(noon), card);
        QVERIFY(quote.freeGift);
        // The ordinary Cola is missing because the campaign lists only variant 41 of its two. The
        // option carries the menu price of 150, not 0.
        QCOMPARE(quote.freeGift->options, (std::vector<FreeOption>{{41, u"Cola — Large"_s, 150}}));
        const Quote morning =
            Pricer(*menu, 9).price(cartOf({line(1, 0, 1)}), atIso(u"2024-03-04T09:00:00Z"), card);
        // At nine both options are open and keep the order of the campaign's ids, 60 before 41, so
        // Brunch is first and a choice is needed.
        QCOMPARE(morning.freeGift->options.front(), (FreeOption{60, u"Brunch"_s, 300}));
        QVERIFY(morning.freeGift->needsChoice);
    }

    void writeOffCarriesItsOwnReason() {
        // Both a write-off and a manual discount are set, and the write-off wins: the line loses
        // its full 500 rather than the 25 that 5% would take, and the reason comes from focReason.
        const Cart cart = cartOf({line(1, 0, 1)}, [](Cart &c) {
            c.isFoc = true;
            c.focReason = u"Spilt order"_s;
            c.discount = ManualDiscount{.type = u"percent"_s, .value = 5, .reason = u"Regular"_s};
        });
        const Quote quote = Pricer(plainMenu(), 9).price(cart, atIso(noon), cash);
        QCOMPARE(quote.discount.reason, u"Spilt order"_s);
        COMPARE_EXACT(quote.lines[0].discountAmount, 500.0);
        COMPARE_EXACT(quote.total, 0.0);
    }

    // What the pay sheet shows of a priced quote: the offers, the choice, the applied campaign, the
    // free lines with their modifiers' shown names, and the card offer, whose card is named only
    // when that campaign is the one applied.
    void theChoicesShown_data() {
        QTest::addColumn<std::optional<std::int64_t>>("applied");
        QTest::addColumn<std::optional<QString>>("bin");
        QTest::newRow("the card campaign applied")
            << std::optional<std::int64_t>(8) << std::optional(u"411111"_s);
        QTest::newRow("another campaign applied")
            << std::optional<std::int64_t>(5) << std::optional<QString>();
        QTest::newRow("no campaign") << std::optional<std::int64_t>() << std::optional<QString>();
    }
    void theChoicesShown() {
        QFETCH(std::optional<std::int64_t>, applied);
        QFETCH(std::optional<QString>, bin);
        // The menu and the quote are filled by hand here, so showChoices is tested without any
        // pricing before it.
        Menu menu;
        menu.campaigns = {
            Campaign{.id = 5, .name = u"Lunch"_s, .rewardType = u"free_item"_s},
            Campaign{
                .id = 8, .name = u"Card Tuesday"_s, .rewardType = u"discount"_s, .cardBins = {u"411111"_s}}};
        Cart cart;
        cart.cardBin = u"411111"_s;
        Quote quote;
        quote.itemsTotal = 1000;
        quote.discountAmount = 100;
        quote.taxTotal = 144;
        quote.total = 1044;
        quote.deliveryCharge = 0;
        quote.deliveryWaived = 150;
        quote.discount.campaignId = applied;
        quote.discount.needsChoice = true;
        // The amount is 0 and the value 120, which tells the two apart: the shown worth comes from
        // the value.
        quote.discount.offers = {CampaignOffer{.campaign = menu.campaigns[0], .amount = 0, .value = 120}};
        // Only the Cola carries a freeOffer, so the Burger must stay out of the free lines.
        quote.lines = {
            QuotedLine{.name = u"Burger"_s, .variantName = u"Regular"_s, .quantity = 1, .lineTotal = 1000},
            QuotedLine{.name = u"Cola"_s,
                       .variantName = u"Large"_s,
                       .quantity = 1,
                       .lineTotal = 0,
                       .freeOffer = Json{{"source", "campaign"}, {"id", 5}, {"name", "Lunch"}},
                       .modifiers = {Modifier{.name = u"Ice"_s, .rawDisplayName = u" Lots of ice "_s},
                                     Modifier{.name = u"Lemon"_s, .rawDisplayName = u"  "_s}}}};

        Pricer(menu, 9).showChoices(quote, cart);
        // The totals stay as priced.
        QCOMPARE(quote.total, 1044.0);
        QCOMPARE(quote.taxTotal, 144.0);
        QCOMPARE(quote.deliveryWaived, 150.0);
        QCOMPARE(quote.offers,
                 (std::vector<Offer>{{.id = 5, .name = u"Lunch"_s, .reward = u"free_item"_s, .worth = 120}}));
        QVERIFY(quote.requiresCampaignChoice);
        QCOMPARE(quote.campaignId, applied);
        // A shown modifier name is trimmed, and one that is blank after that gives way to the
        // plain name, which is how Lemon appears.
        QCOMPARE(quote.freeLines, (std::vector<FreeLine>{{.title = u"Cola · Large"_s,
                                                          .quantity = 1,
                                                          .lineTotal = 0,
                                                          .offerName = u"Lunch"_s,
                                                          .modifiers = {u"Lots of ice"_s, u"Lemon"_s}}}));
        // The offer counts as running in all three rows; only the bin depends on the campaign
        // applied.
        QVERIFY(quote.cardOfferRunning);
        QCOMPARE(quote.cardOfferBin, bin);
        QVERIFY(!quote.promoApplied && !quote.salaryAllowed && !quote.prepaid);
        QVERIFY(!quote.channel && !quote.credit && !quote.staffMealCovered);
    }

    // An amount discount typed on a bigger bill: the bill shrank below it, and the cap of 50%
    // now refuses it with the sentence the cashier sees.
    void refusedDiscountReachesTheCaller() {
        // A discount of 100 on the Cola's 120 is more than 83%, well over the cap. A campaign
        // above the cap is cut down to it, as in the golden row, but this typed discount is
        // refused with an exception.
        const auto menu = menuWith({}, {}, R"({"discounts.max_discount_percent": 50})");
        const Cart cart = cartOf(
            {line(4, 0, 1)}, [](Cart &c) { c.discount = ManualDiscount{.type = u"flat"_s, .value = 100}; });
        try {
            Pricer(*menu, 9).price(cart, atIso(noon), cash);
            QFAIL("priced");
        } catch (const DiscountRefused &refused) {
            QCOMPARE(refused.message(), u"This company caps discounts at 50%."_s);
        }
    }

    void lineOffTheMenu() {
        // The menu is copied because plainMenu is shared by the other tests. Its first product,
        // the Burger, is removed from the copy, while line still finds it in the plain menu, so
        // the cart holds something the priced menu lacks.
        Menu menu = plainMenu();
        menu.products.erase(menu.products.begin());
        QVERIFY_THROWS_EXCEPTION(LineNotOnMenu,
                                 Pricer(menu, 9).price(cartOf({line(1, 0, 1)}), atIso(noon), cash));
        // The check above ends the slot if nothing is thrown, so this second run is only there to
        // read the message.
        try {
            Pricer(menu, 9).price(cartOf({line(1, 0, 1)}), atIso(noon), cash);
        } catch (const LineNotOnMenu &error) {
            // The number in the message is the variant id, 10, not the product id, which is 1.
            QCOMPARE(QString::fromUtf8(error.what()), u"Line 10 is not on this menu."_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestPricer)
#include "tst_pricer.moc"
