/*
 * Checks the foot of the cart on three levels, each with a cart of its own. The words and flags
 * come straight from cartTotalsOf, given a cart, the price rights and a currency symbol.
 * CartTotalsController is then driven over a bare CartController, counting its stateChanged
 * signals as the cart and the rights change. Last, the QML item is loaded beside a till whose cart
 * is already filled, then watched as a held order replaces that cart and is left again. The goods
 * are worth 1,000.00 in the first and last level, so percentages and amounts are easy to compare.
 */
#include "support/metatypes.h"
// The foot of the cart panel: what it says of the cart (settling, sale details, the amount to pay,
// the discount or write-off, the typed-price warning), that it follows every change of the cart,
// and how it lays out on roomy and compact windows.

#include "domain/cart_controller.h"
#include "domain/cart_shelf.h"
#include "features/cart/cart_totals_controller.h"
#include "shifts/shift_till.h"
#include "support/qml_harness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace cart_shelf;

namespace {
// 1,000.00 of goods: 8 colas of 120 and a Margherita at a typed 40.
Cart goodsOf1000() {
    // The lines are built without a controller, so they get their distinct keys by hand.
    CartLineFields colas = plain(cola, 0, 8);
    colas.key = u"line-1"_s;
    CartLineFields pizza = plain(margherita, 0, 1);
    pizza.key = u"line-2"_s;
    // The sum has to use this price and not the menu's: 8 × 120 = 960, and 960 + 40 = 1,000.
    pizza.typedPrice = 40;
    return Cart{.lines = {CartLine(colas), CartLine(pizza)}};
}

// The panel is 420 wide in both windows, so a difference between the layouts cannot come from the
// width the foot itself is given. Both actions are empty functions: calling them leaves the cart
// alone.
const QByteArray totalsScene = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    Rectangle {
        anchors.right: parent.right
        width: 420
        height: parent.height
        color: TavriloTheme.tokens.surface
        CartTotals {
            objectName: "totals"
            anchors.bottom: parent.bottom
            width: parent.width
            saleDetailsAction: () => {}
            discountAction: () => {}
        }
    }
}
)";
} // namespace

class TestCartTotals : public QObject {
    Q_OBJECT
private slots:
    // The first two columns go into cartTotalsOf and the rest is what must come out. An empty
    // string means that the part is not shown, and for settling it also means that the flag is
    // false.
    void whatTheFootSays_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<bool>("needsNetwork");
        QTest::addColumn<QString>("settling");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<bool>("warning");

        // The rows below change copies of this cart, so no row carries over a field set by
        // another.
        const Cart goods = goodsOf1000();
        QTest::newRow("goods only") << goods << false << QString() << QString() << QString() << false
                                    << false;
        QTest::newRow("10 percent off 1,000.00")
            << goods.copyWith({.discount = ManualDiscount{.type = u"percent"_s, .value = 10}}) << false
            << QString() << QString() << u"10% off"_s << false << false;
        QTest::newRow("12.5 percent")
            << goods.copyWith({.discount = ManualDiscount{.type = u"percent"_s, .value = 12.5}}) << false
            << QString() << QString() << u"12.5% off"_s << false << false;
        // The strip names what is really taken off: 5,000 typed on 1,000.00 of goods reads as
        // 1,000.00.
        QTest::newRow("an amount above the goods takes the goods")
            << goods.copyWith({.discount = ManualDiscount{.type = u"flat"_s, .value = 5000}}) << false
            << QString() << QString() << u"Rs 1,000.00 off"_s << false << false;
        // A discount and a write-off have separate tokens. This row sets approvalToken, the next
        // focApprovalToken, and either one must turn the approved mark on.
        QTest::newRow("approved by a manager")
            << goods.copyWith(
                   {.discount = ManualDiscount{.type = u"flat"_s, .value = 150}, .approvalToken = u"tok"_s})
            << false << QString() << QString() << u"Rs 150.00 off"_s << true << false;
        QTest::newRow("written off")
            << goods.copyWith({.isFoc = true, .focReason = u"Staff party"_s, .focApprovalToken = u"tok"_s})
            << false << QString() << QString() << u"Written off — Staff party"_s << true << false;
        // The cart does hold a discount here, so its presence alone must not bring up the strip.
        QTest::newRow("a discount of nothing shows no strip")
            << goods.copyWith({.discount = ManualDiscount{.type = u"percent"_s, .value = 0}}) << false
            << QString() << QString() << QString() << false << false;

        Cart table = goods;
        table.orderId = 42;
        table.tableNumber = u"12"_s;
        QTest::newRow("a recalled table")
            << table << false << u"Settling Table 12"_s << QString() << QString() << false << false;
        // Only the uuid is set, with neither an order id nor a table, and that is enough to count
        // as settling.
        Cart parked = goods;
        parked.parkedUuid = u"0b6b1c9e-0000-4000-a000-000000000001"_s;
        QTest::newRow("a parked order without a table")
            << parked << false << u"Settling a placed order"_s << QString() << QString() << false << false;

        // The phone number itself is not shown; the word Customer stands in when there is no name.
        QTest::newRow("a customer with only a phone")
            << goods.copyWith({.customer = CartCustomer{.phone = u"0722 000 111"_s}}) << false << QString()
            << u"Customer"_s << QString() << false << false;
        QTest::newRow("staff meal and channel")
            << goods.copyWith({.employeeId = 4, .channelId = 2}) << false << QString()
            << u"Staff meal · Channel"_s << QString() << false << false;
        // The order of the parts is fixed and does not follow the order of the fields here. The
        // customer's name comes last, without the spaces around it.
        QTest::newRow("every detail") << goods.copyWith({.customer = CartCustomer{.name = u"  Wanjiru "_s},
                                                         .employeeId = 4,
                                                         .channelId = 2,
                                                         .areaId = 9})
                                      << false << QString() << u"Staff meal · Channel · Area · Wanjiru"_s
                                      << QString() << false << false;
        QTest::newRow("a blank customer is none")
            << goods.copyWith({.customer = CartCustomer{.name = u"  "_s}}) << false << QString() << QString()
            << QString() << false << false;

        QTest::newRow("a typed price needs the internet")
            << goods << true << QString() << QString() << QString() << false << true;
        // The rights still ask for the network, but without lines there is no price to warn about.
        QTest::newRow("not on an empty cart")
            << Cart{} << true << QString() << QString() << QString() << false << false;
    }
    void whatTheFootSays() {
        QFETCH(Cart, cart);
        QFETCH(bool, needsNetwork);
        QFETCH(QString, settling);
        QFETCH(QString, details);
        QFETCH(QString, strip);
        QFETCH(bool, approved);
        QFETCH(bool, warning);
        // The symbol is passed in by the caller and shows up in the strip of flat discounts, such
        // as "Rs 150.00 off".
        const CartTotalsView view = cartTotalsOf(cart, {.needsNetwork = needsNetwork}, u"Rs"_s);
        QCOMPARE(view.hasLines, !cart.isEmpty());
        // A discount never lowers the amount to pay.
        QCOMPARE(view.goods, cart.isEmpty() ? 0.0 : 1000.0);
        QCOMPARE(view.settling, !settling.isEmpty());
        QCOMPARE(view.settlingText, settling);
        QCOMPARE(view.detailsText, details);
        QCOMPARE(view.stripText, strip);
        QCOMPARE(view.writtenOff, cart.isFoc);
        QCOMPARE(view.approved, approved);
        QCOMPARE(view.typedPriceNeedsNetwork, warning);
    }

    // Every change of the cart is told once, at once; "Leave it" empties it without a question.
    void followsTheCart() {
        // totals is built on cart and rights, so both are declared before it and are destroyed
        // after it.
        CartController cart;
        PriceOverride now;
        // The lambda holds now by reference, so a later assignment to now is what the next
        // recompute() reads.
        DerivedValue<PriceOverride> rights([&now] { return now; });
        CartTotalsController totals(cart, rights, nullptr);
        QSignalSpy changed(&totals, &CartTotalsController::stateChanged);
        QVERIFY(!totals.hasLines());

        cart.add(cola, variant(cola, 0));
        // The count is compared without waiting, so the signal has to come during add() itself and
        // not from a later turn of the event loop.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(totals.goods(), 120.0);
        cart.setQuantity(cart.cart().lines.front().key(), 3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(totals.goods(), 360.0);

        // The cart is untouched here: new rights alone must be told, as a third change.
        now = {.needsNetwork = true};
        rights.recompute();
        QCOMPARE(changed.count(), 3);
        QVERIFY(totals.typedPriceNeedsNetwork());

        // A change the foot does not show tells nothing.
        cart.setCardBin(u"411111"_s);
        QCOMPARE(changed.count(), 3);

        totals.leave();
        QVERIFY(cart.cart().isEmpty());
        QVERIFY(!totals.hasLines());
        // now still says that the network is needed, so the warning goes away because the cart is
        // empty.
        QVERIFY(!totals.typedPriceNeedsNetwork());
    }

    void layouts_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("roomy");
        QTest::newRow("expanded 1366x768") << QSize(1366, 768) << true;
        QTest::newRow("medium 800x600") << QSize(800, 600) << false;
    }
    void layouts() {
        QFETCH(QSize, window);
        QFETCH(bool, roomy);
        ShiftTill till;
        till.serveSettings(nlohmann::ordered_json::object());
        till.loadBundle();
        // The same 1,000.00 again, this time through the controller: 8 × 120 plus a Margherita
        // repriced to 40. The token given with the discount is what makes the approved mark appear
        // further down.
        CartController &cart = till.registry->read(cartProvider);
        cart.add(cola, variant(cola, 0), {.quantity = 8});
        cart.add(margherita, variant(margherita, 0));
        cart.setPrice(cart.cart().lines.back().key(), 40);
        cart.setDiscount(ManualDiscount{.type = u"percent"_s, .value = 10}, u"tok"_s);
        cart.setCustomer(CartCustomer{.name = u"Wanjiru"_s});
        cart.setEmployee(4);

        // The cart is filled before the page is loaded, so the first checks need no waiting.
        QmlHarness h(window);
        QVERIFY(h.loadSource(totalsScene));
        // Roomy windows show goods, tax and sale details as rows with a full discount button.
        // Compact ones have squares for the details and the discount instead, so each check has
        // its opposite in the other layout.
        QCOMPARE(shown(h.find(u"totals-goods"_s)), roomy);
        QCOMPARE(shown(h.find(u"totals-tax"_s)), roomy);
        QCOMPARE(shown(h.find(u"totals-sale-details"_s)), roomy);
        QCOMPARE(shown(h.find(u"totals-details-square"_s)), !roomy);
        QCOMPARE(shown(h.find(u"discount-square"_s)), !roomy);
        QCOMPARE(shown(h.find(u"discount-button"_s)), roomy);
        QVERIFY(h.find(roomy ? u"discount-button"_s : u"discount-square"_s)->isEnabled());
        // The 10% is on the cart, yet the amount stays 1,000.00; the discount is told by the strip
        // alone.
        QCOMPARE(h.find(u"totals-to-pay-amount"_s)->property("amount").toDouble(), 1000.0);
        QCOMPARE(h.find(u"totals-to-pay-amount"_s)->property("size").toInt(), roomy ? 38 : 34);
        QCOMPARE(h.find(u"discount-strip-text"_s)->property("text").toString(), u"10% off"_s);
        QVERIFY(shown(h.find(u"discount-strip-approved"_s)));
        if (roomy)
            QCOMPARE(h.find(u"sale-details-text"_s)->property("text").toString(), u"Staff meal · Wanjiru"_s);
        QVERIFY(!shown(h.find(u"totals-settling"_s)));
        QVERIFY(!h.screenshot(roomy ? u"cart-totals-expanded"_s : u"cart-totals-medium"_s).isEmpty());

        // A recalled table: the settling row, and "Leave it" empties the cart at once.
        const auto menu = till.registry->read(menuProvider).value();
        QVERIFY(menu);
        // The held order has no items, so the settling row must follow from the order itself and
        // not from lines in the cart.
        cart.loadHeld({{"id", 42},
                       {"table_number", "12"},
                       {"order_type", "dine_in"},
                       {"items", nlohmann::ordered_json::array()}},
                      menu);
        QTRY_VERIFY(shown(h.find(u"totals-settling"_s)));
        QCOMPARE(h.find(u"totals-settling-text"_s)->property("text").toString(), u"Settling Table 12"_s);
        QVERIFY(!shown(h.find(u"totals-sale-details"_s)));
        // The same control was enabled before the table was recalled, so settling is what turns it
        // off.
        QVERIFY(!h.find(roomy ? u"discount-button"_s : u"discount-square"_s)->isEnabled());
        if (roomy) QVERIFY(!h.screenshot(u"cart-totals-settling"_s).isEmpty());
        QVERIFY(h.click(u"totals-leave"_s));
        // The cart must be empty as soon as the click returns, while the row on screen may take a
        // moment to follow.
        QVERIFY(!cart.cart().orderId);
        QTRY_VERIFY(!shown(h.find(u"totals-settling"_s)));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestCartTotals)
#include "tst_cart_totals.moc"
