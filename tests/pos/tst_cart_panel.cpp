/*
 * Tests the cart panel at three depths. The first two data-driven tests build Cart values by hand
 * and pass them to cartPanelOf, hasUnsentLines and cartTotalsOf, with no till or window. The next
 * two change a till's cart and watch a CartPanelController directly, and the rest load a small QML
 * scene, find controls by object name, and check both the screen and the cart. Neither the
 * controller nor the scene is handed the till, so tests that use them make their PanelTill first.
 * Screen checks that follow a cart change mostly wait with QTRY, while checks on the cart are
 * often immediate.
 */
#include "support/metatypes.h"
// The cart panel: its header and order type bar for each kind of cart, the line it selects, its
// lines newest first and changed row by row, asking before an order is cleared (and before a
// recalled order with unsent lines is left), the table field following the cart, and the panel on
// screen at the till's sizes.

#include "domain/cart_controller.h"
#include "features/auth/session.h"
#include "features/cart/cart_panel_controller.h"
#include "features/cart/cart_totals_controller.h"
#include "features/outbox/offline_kitchen_ticket.h"
#include "pos/hold_till.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/json_of.h"
#include "support/qml_harness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A held table 12 of the service: the kitchen has two pizzas and a cola.
const Json panelHeldTable = jsonOf(R"({
  "id": 77, "type": "dine_in", "table_number": "12", "order_no": "A-77", "lines_version": "2",
  "takes_rounds": true,
  "items": [{"product_variant_id": 100, "quantity": 2, "notes": "well done"},
            {"product_variant_id": 200, "quantity": 1}]})");

// The frame takes the whole width in a window narrower than 600 and is 420 wide otherwise, so a
// 500 wide window gets a 500 wide panel and a 1366 wide one gets 420. The object name "panel" is
// what tightBelow900 looks up to read the panel's own properties.
const QByteArray panelScene = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    Rectangle {
        objectName: "panel-frame"
        anchors.right: parent.right
        width: parent.width < 600 ? parent.width : 420
        height: parent.height
        color: TavriloTheme.tokens.surface
        CartPanel {
            objectName: "panel"
            anchors.fill: parent
        }
    }
}
)";

// Reaches the cart and the menu through the till's registry on each call, so a test changes the
// same cart that the panel shows.
struct PanelTill {
    HoldTill till;

    explicit PanelTill(Json settings = Json{{"kitchen.enabled", true}}) : till(std::move(settings)) {}

    CartController &cart() { return till.registry->read(cartProvider); }
    std::shared_ptr<const Menu> menu() { return till.registry->read(menuProvider).value(); }
    // `product` is a position in the menu's list, not a product id, and at() throws when it is out
    // of range. The shared pointer points at the product but shares ownership of the whole menu,
    // so the product stays valid as long as the pointer lives.
    void add(std::size_t product, std::int64_t quantity = 1) {
        const auto shared = std::shared_ptr<const Product>(menu(), &menu()->products.at(product));
        cart().add(shared, shared->variants.at(0), {.quantity = quantity});
    }
    // Counts lines in cart order, oldest first, which is the reverse of the panel's rows: with two
    // lines, keyAt(1) is row 0. The key is read at the moment of the call, so a test that needs it
    // after a later change keeps a copy.
    QString keyAt(std::size_t line) { return cart().cart().lines.at(line).key(); }
};

// The role stays "cashier" whichever right is given, so a difference between two of these sessions
// can only come from mayOverridePrice.
Session panelCashier(bool mayOverridePrice) {
    Session session;
    session.userName = u"Ana"_s;
    session.role = u"cashier"_s;
    session.mayOverridePrice = mayOverridePrice;
    return session;
}

// Reads the keys through data() and KeyRole, as a view would, so the order compared is the order
// on screen rather than that of the cart.
QStringList panelRowKeys(const CartLinesModel &model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row), CartLinesModel::KeyRole).toString());
    return keys;
}

} // namespace

class TestCartPanel : public QObject {
    Q_OBJECT

private slots:
    // "enabled" holds the order types the shop sells by and "types" those the bar must offer.
    // "segments" tells whether there is a choice to show, "tableRow" whether the table field
    // shows, and "missing" whether the cashier is prompted for a table.
    void headerAndBar_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("segments");
        QTest::addColumn<bool>("tableRow");
        QTest::addColumn<bool>("missing");

        // The quantities differ so that the count proves to be of units, not lines: one unit and
        // three units are two lines but "4 ITEMS".
        const CartLine one = holdLine(HoldTill::menu(), 0, 1);
        const CartLine three = holdLine(HoldTill::menu(), 1, 3);
        const QStringList both{u"dine_in"_s, u"takeaway"_s};
        QTest::newRow("empty") << Cart{} << QStringList{u"takeaway"_s} << u"0 ITEMS"_s
                               << QStringList{u"takeaway"_s} << false << false << false;
        QTest::newRow("one item") << Cart{.lines = {one}} << both << u"1 ITEM"_s << both << true << false
                                  << false;
        QTest::newRow("four items") << Cart{.lines = {one, three}} << both << u"4 ITEMS"_s << both << true
                                    << false << false;
        // With a single type there is nothing to choose, so the segments stay hidden, yet the
        // table row still shows because the order is dine-in.
        QTest::newRow("only dine-in, table required")
            << Cart{.orderType = u"dine_in"_s} << QStringList{u"dine_in"_s} << u"0 ITEMS"_s
            << QStringList{u"dine_in"_s} << false << true << true;
        QTest::newRow("a table of spaces is missing")
            << Cart{.orderType = u"dine_in"_s, .tableNumber = u"  "_s} << both << u"0 ITEMS"_s << both << true
            << true << true;
        QTest::newRow("a table given") << Cart{.orderType = u"dine_in"_s, .tableNumber = u"4"_s} << both
                                       << u"0 ITEMS"_s << both << true << true << false;
        Cart retail{.lines = {one}, .orderType = u"retail"_s};
        QTest::newRow("a new order keeps to the shop's types")
            << retail << both << u"1 ITEM"_s << both << true << false << false;
        // The row above already holds its own copy of the cart, so setting the id here changes
        // only the next row. With an order id the cart's type is appended after the shop's two,
        // although the shop does not offer it.
        retail.orderId = 9;
        QTest::newRow("a placed retail order adds its type")
            << retail << both << u"1 ITEM"_s << QStringList{u"dine_in"_s, u"takeaway"_s, u"retail"_s} << true
            << false << false;
        // It has no table number, like the dine-in rows above that are reported missing; the order
        // id alone turns the prompt off.
        Cart placedTable{.lines = {one}, .orderType = u"dine_in"_s};
        placedTable.orderId = 9;
        QTest::newRow("a placed table is not prompted")
            << placedTable << both << u"1 ITEM"_s << both << true << true << false;
    }
    void headerAndBar() {
        QFETCH(Cart, cart);
        QFETCH(QStringList, enabled);
        QFETCH(QString, count);
        QFETCH(QStringList, types);
        QFETCH(bool, segments);
        QFETCH(bool, tableRow);
        QFETCH(bool, missing);
        const CartPanelView view = cartPanelOf(cart, {.enabled = enabled}, true);
        QCOMPARE(view.countText, count);
        // A recalled order may have been paid at another till: it is not said to be unpaid.
        QCOMPARE(view.clearText,
                 QString::number(cart.itemCount()) +
                     (cart.orderId
                          ? u" item(s) come off the screen. The order itself stays as it is: clearing "
                            "it here neither pays it nor cancels it."_s
                          : u" item(s) come off the screen. Nothing has been paid for."_s));
        QCOMPARE(view.types, types);
        QCOMPARE(view.segmentsShown, segments);
        QCOMPARE(view.tableRowShown, tableRow);
        QCOMPARE(view.tableMissing, missing);
        // The last argument can hide the table row by itself: with false it is hidden for every
        // cart in the table, the dine-in ones included.
        QVERIFY(!cartPanelOf(cart, {.enabled = enabled}, false).tableRowShown);
    }

    // Only what the kitchen has not been sent makes leaving a recalled order ask.
    void unsentLines_data() {
        QTest::addColumn<Cart>("cart");
        QTest::addColumn<bool>("unsent");
        const CartLine pizzas = holdLine(HoldTill::menu(), 0, 2);
        const CartLine cola = holdLine(HoldTill::menu(), 1, 1);
        Cart held{.lines = {pizzas, cola}, .orderType = u"dine_in"_s};
        held.orderId = 77;
        // sentLines is what the kitchen already has. It equals the lines here, and the rows below
        // copy this cart and change only `lines`, so each answer comes from one difference.
        held.sentLines = {pizzas, cola};
        // Nothing of this order has been sent, but it is neither placed nor parked, so it does not
        // count as having unsent lines.
        QTest::newRow("a new order") << Cart{.lines = {pizzas}} << false;
        QTest::newRow("recalled as it was") << held << false;
        Cart added = held;
        // The cart now holds two colas on two lines while one cola was sent.
        added.lines.push_back(holdLine(HoldTill::menu(), 1, 1));
        QTest::newRow("a line added") << added << true;
        Cart more = held;
        // No line is new here: the pizzas go from 2 to 3 against 2 sent, and the one unit over is
        // enough to make leaving ask.
        more.lines[0] = pizzas.copyWith({.quantity = 3});
        QTest::newRow("a unit more") << more << true;
        Cart fewer = held;
        fewer.lines.pop_back();
        QTest::newRow("only taken off") << fewer << false;
        Cart parked{.lines = {pizzas}, .orderType = u"dine_in"_s};
        // A parked table has a uuid and no order id, and its lines are still compared with those
        // sent.
        parked.parkedUuid = u"0b6b1c9e-0000-4000-a000-000000000001"_s;
        parked.sentLines = {pizzas};
        QTest::newRow("a parked table as it was") << parked << false;
    }
    void unsentLines() {
        QFETCH(Cart, cart);
        QFETCH(bool, unsent);
        QCOMPARE(hasUnsentLines(cart), unsent);
        // The totals bar must come to the same answer as hasUnsentLines, since leaveAsks is what
        // makes "Leave it" put its question.
        QCOMPARE(cartTotalsOf(cart, {}, u"Rs"_s).leaveAsks, unsent);
    }

    // A new line is selected, a merged one leaves the selection; a tap toggles; lines already in
    // the cart when the panel comes are not new.
    void selection() {
        PanelTill t;
        // Added before the controller exists, so the panel finds this line already in the cart and
        // must select nothing.
        t.add(0);
        CartPanelController panel;
        QCOMPARE(panel.selectedKey(), QString());
        t.add(1);
        const QString cola = t.keyAt(1);
        QCOMPARE(panel.selectedKey(), cola);
        // The same product with the same choices joins the first line, so the cart stays at two
        // lines and that line now has two units, which the note below needs in order to split one
        // off.
        t.add(0);
        QCOMPARE(t.cart().cart().lines.size(), std::size_t(2));
        QCOMPARE(panel.selectedKey(), cola);
        panel.tapLine(cola);
        QCOMPARE(panel.selectedKey(), QString());
        panel.tapLine(t.keyAt(0));
        QCOMPARE(panel.selectedKey(), t.keyAt(0));
        // A note on one of two units splits it off as a new line.
        t.cart().setNote(t.keyAt(0), u"no cheese"_s, true);
        QCOMPARE(t.cart().cart().lines.size(), std::size_t(3));
        // The split-off unit has a key of its own and counts as a new line, so it takes the
        // selection from the line that was tapped.
        const QString split = panel.selectedKey();
        QVERIFY(split != cola && !split.isEmpty());
        t.cart().remove(split);
        // Removing a line does not reset the selection: selectedKey goes on naming the line that
        // has gone, so a reader of it must expect a key with no line in the cart.
        QCOMPARE(panel.selectedKey(), split);
    }

    // Newest first, and each change is one row: never a reset for an add, a count or a removal.
    void linesRowByRow() {
        PanelTill t;
        CartPanelController panel;
        CartLinesModel &model = *panel.lines();
        // Checks the model's signals and indexes against Qt's rules on every change below and
        // reports a breach as a test failure. It and the spies have to be in place before the
        // first add.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        t.add(0);
        t.add(1);
        // Merges into the first line, so three adds make two insertions and one data change.
        t.add(0, 2);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(panelRowKeys(model), (QStringList{t.keyAt(1), t.keyAt(0)}));
        // Argument 1 of rowsInserted is the first new row. It is 0 for the second line too, which
        // shows that new lines go in at the top instead of being appended and sorted later.
        QCOMPARE(inserted.at(1).at(1).toInt(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);

        t.cart().setQuantity(t.keyAt(0), 5);
        QCOMPARE(changed.count(), 2);
        // The product added first sits in row 1, under the newer one. Its quantity goes from 3 to
        // 5 without a row moving.
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(model.data(model.index(1), CartLinesModel::CardRole).value<CartLineCard>().quantity, 5);

        // The newer line is second in the cart but row 0 in the model, so the removal must be
        // reported for row 0.
        t.cart().remove(t.keyAt(1));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.last().at(1).toInt(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(panel.itemCount(), 5);
        QCOMPARE(panel.countText(), u"5 ITEMS"_s);
    }

    void emptyPanel() {
        PanelTill t;
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        QVERIFY(shown(h.find(u"cart-empty"_s)));
        QVERIFY(!shown(h.find(u"cart-lines"_s)));
        QVERIFY(!shown(h.find(u"cart-count"_s)));
        QVERIFY(!shown(h.find(u"cart-clear"_s)));
        // The primary button is not tested for being hidden; with nothing to sell it must only
        // stop being live.
        QVERIFY(!h.find(u"primary-main"_s)->property("live").toBool());
        QML_VERIFY_CLEAN(h);
    }

    // The header asks before clearing, whatever the order; "Keep it" keeps it.
    void clearAsksFirst() {
        PanelTill t;
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        t.add(0);
        QTRY_VERIFY(shown(h.find(u"cart-count"_s)));
        QCOMPARE(h.find(u"cart-count-text"_s)->property("text").toString(), u"1 ITEM"_s);
        QVERIFY(h.click(u"cart-clear"_s));
        QTRY_VERIFY(h.findVisible(u"clear-order-keep"_s));
        // Made on this first ask, the question opens in the middle of the window all the same.
        QVERIFY(centredIn(h.view(), h.find<QObject>(u"clear-order"_s)));
        QVERIFY(h.findVisible(u"clear-order-text"_s)->property("text").toString().startsWith(u"1 item(s)"_s));
        QVERIFY(h.click(u"clear-order-keep"_s));
        // Waits for the question to close before the header is clicked again, so that the second
        // ask starts from a closed popup.
        QTRY_VERIFY(!h.findVisible(u"clear-order-keep"_s));
        QCOMPARE(t.cart().cart().lines.size(), std::size_t(1));
        QVERIFY(h.click(u"cart-clear"_s));
        QTRY_VERIFY(h.findVisible(u"clear-order-confirm"_s));
        QVERIFY(h.click(u"clear-order-confirm"_s));
        QTRY_VERIFY(t.cart().cart().isEmpty());
        QTRY_VERIFY(shown(h.find(u"cart-empty"_s)));
        QML_VERIFY_CLEAN(h);
    }

    // "Leave it" on a recalled table asks only while something waits for the kitchen.
    void leavingARecalledTable() {
        PanelTill t;
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        t.cart().loadHeld(panelHeldTable, t.menu());
        QTRY_VERIFY(shown(h.find(u"totals-leave"_s)));
        QVERIFY(h.click(u"totals-leave"_s));
        // Checked at once, without waiting: a table with nothing unsent is left within the click
        // itself, and no question comes up.
        QVERIFY(t.cart().cart().isEmpty());
        QVERIFY(!h.findVisible(u"leave-order-confirm"_s));

        t.cart().loadHeld(panelHeldTable, t.menu());
        // One cola beyond the one the kitchen has is enough for the same button to ask.
        t.add(1);
        QTRY_VERIFY(shown(h.find(u"totals-leave"_s)));
        QVERIFY(h.click(u"totals-leave"_s));
        QTRY_VERIFY(h.findVisible(u"leave-order-keep"_s));
        QVERIFY(centredIn(h.view(), h.find<QObject>(u"leave-order"_s)));
        QVERIFY(h.click(u"leave-order-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"leave-order-keep"_s));
        // "Keep it" must leave the order recalled and not just its lines, so the id is checked as
        // well.
        QCOMPARE(t.cart().cart().orderId, std::optional<std::int64_t>(77));
        QVERIFY(h.click(u"totals-leave"_s));
        QTRY_VERIFY(h.findVisible(u"leave-order-confirm"_s));
        QVERIFY(h.click(u"leave-order-confirm"_s));
        QTRY_VERIFY(t.cart().cart().isEmpty());
        QVERIFY(!t.cart().cart().orderId);
        QML_VERIFY_CLEAN(h);
    }

    // The field shows the cart's table whenever the cart changes it; typing changes the cart; a
    // recalled table's field is read-only.
    void tableFieldFollowsTheCart() {
        PanelTill t(Json{{"order.enabled_types", {"dine_in", "takeaway"}}});
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        QVERIFY(!shown(h.find(u"table-row"_s)));
        // Segments are numbered in the order of the enabled types, so order-type-0 is dine-in and
        // order-type-1 takeaway.
        QVERIFY(h.click(u"order-type-0"_s));
        QCOMPARE(t.cart().cart().orderType, u"dine_in"_s);
        QTRY_VERIFY(shown(h.find(u"table-row"_s)));
        QQuickItem *field = h.find(u"table-field"_s);
        QCOMPARE(h.find(u"table-button"_s)->property("text").toString(), u"Enter"_s);

        QVERIFY(h.click(u"table-button"_s));
        // The keys below go to the window, not to the field, so the field must have the focus
        // before they are sent.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : {'1', '2'})
            QTest::keyClick(&h.view(), key);
        QCOMPARE(t.cart().cart().tableNumber, u"12"_s);
        QCOMPARE(h.find(u"table-button"_s)->property("text").toString(), u"Change"_s);

        // Comes after typing on purpose: a field the cashier has edited must still follow a table
        // number set by the cart.
        t.cart().setTableNumber(u"7"_s);
        QTRY_COMPARE(field->property("text").toString(), u"7"_s);
        t.cart().clear();
        t.add(0);
        t.cart().setTableNumber(u"9"_s);
        QTRY_COMPARE(field->property("text").toString(), u"9"_s);

        t.cart().loadHeld(panelHeldTable, t.menu());
        QTRY_COMPARE(field->property("text").toString(), u"12"_s);
        QVERIFY(field->property("readOnly").toBool());
        QVERIFY(!shown(h.find(u"table-button"_s)));
        // A placed order keeps its type: the segments show it and do not react.
        QVERIFY(!h.find(u"order-type-1"_s)->isEnabled());
        // click() reports false for the disabled segment, and the order type is compared
        // afterwards to show that nothing got through.
        QVERIFY(!h.click(u"order-type-1"_s));
        QCOMPARE(t.cart().cart().orderType, u"dine_in"_s);
        QML_VERIFY_CLEAN(h);
    }

    // "segments" is the number of choices expected, and 0 means that the segment control is hidden
    // even if the bar shows. The retail row expects 3: the shop's two types and the order's own.
    void orderTypeBar_data() {
        QTest::addColumn<Json>("types");
        QTest::addColumn<QString>("recalledType");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<int>("segments");
        QTest::newRow("only takeaway") << Json{"takeaway"} << QString() << false << 0;
        QTest::newRow("only dine-in") << Json{"dine_in"} << u"dine_in"_s << true << 0;
        QTest::newRow("a placed retail order") << Json{"dine_in", "takeaway"} << u"retail"_s << true << 3;
    }
    void orderTypeBar() {
        QFETCH(Json, types);
        QFETCH(QString, recalledType);
        QFETCH(bool, bar);
        QFETCH(int, segments);
        PanelTill t(Json{{"order.enabled_types", types}});
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        // Dine-in is set on a new order, while any other type given arrives with a recalled one.
        // An empty type leaves the cart as it starts.
        if (recalledType == u"dine_in"_s)
            t.cart().setOrderType(recalledType);
        else if (!recalledType.isEmpty()) {
            // A copy of the held table with only its type replaced, so the order keeps its id and
            // counts as placed.
            Json order = panelHeldTable;
            order["type"] = recalledType.toStdString();
            t.cart().loadHeld(order, t.menu());
        }
        QTRY_COMPARE(shown(h.find(u"order-type-bar"_s)), bar);
        QCOMPARE(shown(h.find(u"order-type"_s)), segments > 0);
        // The checks below need segments to look at and click, so the rows without any end here.
        if (segments == 0) return;
        QCOMPARE(h.find(u"order-type"_s)->property("options").toList().size(), segments);
        QCOMPARE(h.find(u"order-type"_s)->property("selected").toString(), recalledType);
        QVERIFY(!h.click(u"order-type-0"_s));
        QCOMPARE(t.cart().cart().orderType, recalledType);
        QML_VERIFY_CLEAN(h);
    }

    // The price button only for a cashier who may type prices now.
    void priceButtonFollowsTheRight() {
        PanelTill t;
        t.till.registry->set(sessionProvider, std::optional(panelCashier(true)));
        QmlHarness h;
        QVERIFY(h.loadSource(panelScene));
        t.add(0);
        QTRY_VERIFY(h.findVisible(u"line-price"_s));
        // The right is taken away while the line is on screen, so the panel has to follow the
        // session and not just read it once. The note button staying visible shows that only the
        // price button went.
        t.till.registry->set(sessionProvider, std::optional(panelCashier(false)));
        QTRY_VERIFY(!h.findVisible(u"line-price"_s));
        QVERIFY(h.findVisible(u"line-note"_s));
        QML_VERIFY_CLEAN(h);
    }

    void tightBelow900() {
        PanelTill t;
        // The two heights lie on either side of the limit: 899 is tight and 900 is not. The
        // harness takes its size when it is made, so each height gets its own.
        for (const int height : {899, 900}) {
            QmlHarness h(QSize(1366, height));
            QVERIFY(h.loadSource(panelScene));
            QCOMPARE(h.find(u"panel"_s)->property("tight").toBool(), height < 900);
        }
    }

    // A busy recalled table as the cashier sees it, at the till's panel size and in a narrow window.
    void screenshots_data() {
        // The sizes cover both layouts: 768 and 800 are under the 900 limit and therefore tight,
        // 1000 is roomy, and at 500 wide the panel fills the window.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
        QTest::newRow("1366x1000") << QSize(1366, 1000);
    }
    void screenshots() {
        QFETCH(QSize, window);
        PanelTill t;
        QmlHarness h(window);
        QVERIFY(h.loadSource(panelScene));
        t.cart().loadHeld(panelHeldTable, t.menu());
        t.add(1, 2);
        t.add(0);
        t.cart().setNote(t.keyAt(2), u"extra crispy, cut in eight"_s);
        // The table brings 2 pizzas and 1 cola, and the adds bring 2 colas and 1 pizza, hence 6.
        // Waiting for this text lets the panel catch up with the cart before the picture is taken.
        QTRY_COMPARE(h.find(u"cart-count-text"_s)->property("text").toString(), u"6 ITEMS"_s);
        QCOMPARE(h.find(u"primary-main"_s)->property("label").toString(), u"Pay the table"_s);
        QVERIFY(shown(h.find(u"primary-round"_s)));
        QVERIFY(!shown(h.find(u"primary-second"_s)));
        const QString name = u"cart-panel-"_s + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!h.screenshot(name).isEmpty());

        // A new dine-in order placed first, for the roomy row of actions.
        t.cart().clear();
        t.cart().setTableNumber(u"5"_s);
        t.add(0, 2);
        t.add(1);
        QTRY_COMPARE(h.find(u"primary-main"_s)->property("label").toString(), u"Place order"_s);
        // The suffix gives the second picture a name of its own; the first was saved under the
        // plain name for the same window size.
        QVERIFY(!h.screenshot(name + u"-new"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // A delivery recalled from the open orders is paid as a sale, not as a table.
    void aRecalledDeliveryIsPaidAsASale_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void aRecalledDeliveryIsPaidAsASale() {
        QFETCH(QSize, window);
        PanelTill t;
        QmlHarness h(window);
        QVERIFY(h.loadSource(panelScene));
        t.cart().loadHeld(jsonOf(R"({"id": 78, "type": "delivery", "order_no": "A-78", "status": "confirmed",
                                     "items": [{"product_variant_id": 100, "quantity": 1}]})"),
                          t.menu());
        // The label tells the two kinds of recalled order apart: "Pay" here, against "Pay the
        // table" for the dine-in order in screenshots().
        QTRY_COMPARE(h.find(u"primary-main"_s)->property("label").toString(), u"Pay"_s);
        QVERIFY(!shown(h.find(u"primary-second"_s)));
        QVERIFY(
            !h.screenshot(u"cart-panel-recalled-delivery-"_s + QString::fromLatin1(QTest::currentDataTag()))
                 .isEmpty());
        QML_VERIFY_CLEAN(h);
    }
};

// QTEST_MAIN supplies main() with the application object that the windows need. The test class is
// declared with Q_OBJECT in a .cpp file, so the moc file has to be included after it for the slots
// to be found and the program to link.
QTEST_MAIN(TestCartPanel)
#include "tst_cart_panel.moc"
