/*
 * Recalls saved orders into a CartController, as held orders, parked payloads and held orders with
 * a waiting round, and checks the cart that results. Table rows carry functions as well as data,
 * so one test body can prepare a cart, run a chosen load on it and compare the outcome. Carts are
 * flattened to text by describe and changedFields, which lets a row state the expected lines and
 * fields as plain strings. The ids, names and prices expected here come from recall_menu::menu(),
 * so a change to that menu changes what the rows must say.
 */
#include "domain/cart_controller.h"
#include "domain/cart_fields.h"
#include "domain/recall_menu.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using cart_fields::changedFields;
using nlohmann::ordered_json;

using Steps = std::function<void(CartController &)>;
using Load = std::function<RecallCounts(CartController &, const std::shared_ptr<const Menu> &)>;
// Qt Test stores table columns as meta types, so these declarations are needed before Load and
// RecallCounts can be used in addColumn or QFETCH.
Q_DECLARE_METATYPE(Load)
Q_DECLARE_METATYPE(RecallCounts)

namespace {
// Keeps the order of the modifiers, so a comparison of the text also fails when the same ids come
// back in another order.
QString idsOf(const std::vector<Modifier> &modifiers) {
    QStringList ids;
    for (const Modifier &modifier : modifiers)
        ids.append(QString::number(modifier.id));
    return ids.join(u',');
}

// "line-2 v300 x1 m7 h7|12 'crisp' @1000 {5=101/111x1 +76 Margherita — Large|Margherita|Large|Pepperoni}"
QString describe(const CartLine &line) {
    // Every optional part below is appended only when the line has it. A row therefore also
    // asserts absence: "line-1 v200 x1" says there is no half, modifier, note, typed price or deal
    // pick.
    QString text = line.key() + u" v"_s + QString::number(line.variant().id);
    if (line.halfVariant()) text += u'/' + QString::number(line.halfVariant()->id);
    text += u" x"_s + QString::number(line.quantity());
    if (!line.modifiers().empty()) text += u" m"_s + idsOf(line.modifiers());
    // The halves are joined even when one of them is empty, so the side a topping is on stays
    // visible: "h7|" is 7 on the first half and nothing on the second, "h7|12" is one on each.
    if (!line.halfModifiers().empty()) {
        QStringList halves;
        for (const auto &half : line.halfModifiers())
            halves.append(idsOf(half));
        text += u" h"_s + halves.join(u'|');
    }
    if (line.notes()) text += u" '"_s + *line.notes() + u"'"_s;
    if (line.typedPrice()) text += u" @"_s + QString::number(*line.typedPrice());
    for (const DealPick &pick : line.dealPicks()) {
        // The price delta is printed even when it is 0, and the four names keep their separators
        // when blank. A pick recalled with no names or delta reads "{6=200x1 +0 |||}".
        text += u" {"_s + QString::number(pick.dealItemId) + u'=' + QString::number(pick.variantId);
        if (pick.halfVariantId) text += u'/' + QString::number(*pick.halfVariantId);
        text += u'x' + QString::number(pick.quantity) + u" +"_s + QString::number(pick.priceDelta) + u' ' +
                QStringList{pick.label, pick.name, pick.variantName, pick.halfName}.join(u'|') + u'}';
    }
    return text;
}

// One string per line, in cart order, so a failed comparison points to the line that differs.
QStringList describe(const std::vector<CartLine> &lines) {
    QStringList described;
    for (const CartLine &line : lines)
        described.append(describe(line));
    return described;
}

// Left out comes first: {1, 4} means one line was dropped and four were loaded.
QList<int> countsOf(const RecallCounts &counts) { return {counts.leftOut, counts.loaded}; }

// A dine-in table held on the service: a pizza with a topping the menu no longer has, a burger
// deleted from the menu, a drink whose price the service typed itself, a meal whose pizza is half
// pepperoni, a half-and-half pizza with a topping on each half, and a free drink of a campaign.
const ordered_json heldTable = jsonOf(R"({
  "id": 900, "type": "dine_in", "table_number": "T4", "client_uuid": "held-uuid", "order_no": "A-17",
  "lines_version": "v3", "takes_rounds": true, "area_id": 6, "standard_delivery_charge": 150,
  "delivery_charge": 100, "card_bin": "424242",
  "items": [
    {"product_variant_id": 101, "quantity": 2, "modifiers": [{"id": 7}, {"id": 99}, 8, {"name": "x"}],
     "notes": "crisp"},
    {"product_variant_id": 999, "quantity": 1},
    {"product_variant_id": 200, "unit_price": 100},
    {"product_variant_id": 300, "quantity": 1.0, "original_unit_price": 1200, "unit_price": 1000,
     "components": [
       {"deal_item_id": 5, "variant_id": 101, "half_variant_id": 111, "name": "Margherita",
        "variant_name": "Large", "quantity": 1, "price_delta": 76,
        "halves": [{"name": "Margherita"}, {"name": "Pepperoni"}]},
       {"deal_item_id": 6, "variant_id": 200},
       "not a component"]},
    {"product_variant_id": 101, "half_variant_id": 111, "half_modifier_ids": [[7], [12]]},
    {"free_offer": {"id": 3}, "product_variant_id": 200, "quantity": 2, "modifiers": [{"id": 4}, {"id": "5"}]}
  ]})");

// A parked table as this till wrote it, with a line and a selection the menu no longer has.
const ordered_json parkedTable = jsonOf(R"({
  "branch_id": 3, "type": "dine_in", "table_number": "T7", "area_id": 6, "delivery_charge": 80,
  "discount": {"type": "percent", "value": 10}, "promo_code": "SPRING", "campaign_id": 8, "is_foc": true,
  "customer": {"id": 5, "name": " Ali ", "phone": "0300"}, "channel_id": 2, "channel_ref": "FP-9",
  "free_variant_id": 200, "free_modifier_ids": [4, "5", 6], "card_bin": "4242",
  "items": [
    {"variant_id": 300, "quantity": 2, "deal_selections": [
       {"deal_item_id": 5, "product_variant_id": 111, "quantity": 1},
       {"deal_item_id": 5, "product_variant_id": 101, "half_variant_id": 111},
       {"deal_item_id": 6, "product_variant_id": 110},
       {"deal_item_id": 5, "product_variant_id": 111, "half_variant_id": 100}]},
    {"variant_id": 998},
    {"variant_id": 110, "modifier_ids": [12, 7], "unit_price": 480, "notes": "extra hot"},
    {"variant_id": 101, "half_variant_id": 998, "half_modifier_ids": [[8], [12]]}
  ]})");

// Variant 997 is not on the menu, so this round gives one loaded line and one left out. Its type,
// customer, channel, gift and card are here to show that they do not reach the cart when it is
// loaded with a held order.
const ordered_json waitingRound = jsonOf(R"({
  "type": "takeaway", "table_number": "T9", "delivery_charge": 60, "customer": {"name": "Ali"},
  "channel_id": 2, "free_variant_id": 200, "card_bin": "424242",
  "items": [{"variant_id": 200, "quantity": 3}, {"variant_id": 997}]})");

// The order is captured by value because the row outlives the local variables of recalls_data: the
// load runs later, in recalls.
Load held(ordered_json order) {
    return [order](CartController &c, const auto &menu) { return c.loadHeld(order, menu); };
}
// An empty uuid stands for a payload that belongs to no parked table; the cart then shows no
// parkedUuid.
Load parked(ordered_json payload, QString uuid) {
    return [payload, uuid](CartController &c, const auto &menu) { return c.loadParked(payload, menu, uuid); };
}
// The version "v4" is handed over apart from the order, whose own lines_version is "v3", so the
// expected fields show which of the two the cart keeps.
Load heldWithRound(ordered_json order, ordered_json round) {
    return [order, round](CartController &c, const auto &menu) {
        return c.loadHeldWithRound(order, round, u"v4"_s, menu);
    };
}

// Works on its own copy, so the shared constants above stay whole for the other rows. Erasing a
// key that the object lacks does nothing.
ordered_json without(ordered_json object, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        object.erase(key);
    return object;
}

// Uses up the keys line-0 and line-1 of a new cart, so lines added or loaded afterwards start at
// line-2 or later.
void twoLinesAlready(CartController &cart) {
    const auto menu = recall_menu::menu();
    // The pointer refers to one product but shares ownership of the whole menu, so the product
    // stays valid after the local menu pointer goes out of scope.
    cart.add(std::shared_ptr<const Product>(menu, &menu->products[2]), menu->products[2].variants[0]);
    cart.add(std::shared_ptr<const Product>(menu, &menu->products[0]), menu->products[0].variants[0]);
}
} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which it calls first to
// fill the table for the slot of the same name. The names of such a pair must therefore match.
class TestCartRecall : public QObject {
    Q_OBJECT
private slots:
    // Each row names the state before the load, the load itself and the full outcome. Because the
    // fields column lists every difference from a new cart, a field that is missing from a row is
    // asserted to have its default value.
    void recalls_data() {
        QTest::addColumn<Steps>("before");
        QTest::addColumn<Load>("load");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("lines");
        // What the kitchen has besides the lines.
        QTest::addColumn<QStringList>("alsoSent");
        // Every field that differs from an empty new cart.
        QTest::addColumn<QStringList>("fields");
        // The fresh step leaves the cart as constructed, while the delivery step sets an order
        // type first, which shows whether a load without a type keeps the one already chosen.
        const Steps fresh = [](CartController &) {};
        const Steps delivery = [](CartController &c) { c.setOrderType(u"delivery"_s); };

        // Six items give {1, 4}: variant 999 is left out, four lines load with unbroken keys, and
        // the gift goes to the sent lines without being counted. Of the modifiers on the first
        // line only 7 survives; 99, the bare 8 and the entry without an id are dropped. The charge
        // of 100 differs from the standard 150 and is kept as typed.
        QTest::newRow("held table") << fresh << held(heldTable) << QList<int>{1, 4}
                                    << QStringList{u"line-0 v101 x2 m7 'crisp'"_s, u"line-1 v200 x1"_s,
                                                   u"line-2 v300 x1 @1000"
                                                   u" {5=101/111x1 +76 Margherita|Margherita|Large|Pepperoni}"
                                                   u" {6=200x1 +0 |||}"_s,
                                                   u"line-3 v101/111 x1 h7|12"_s}
                                    << QStringList{u"free-200 v200 x2"_s}
                                    << QStringList{u"areaId: 6"_s,
                                                   u"cardBin: '424242'"_s,
                                                   u"clientUuid: 'held-uuid'"_s,
                                                   u"freeModifierIds: 4"_s,
                                                   u"freeVariantId: 200"_s,
                                                   u"lines: line-0,line-1,line-2,line-3"_s,
                                                   u"linesVersion: 'v3'"_s,
                                                   u"orderId: 900"_s,
                                                   u"orderNo: 'A-17'"_s,
                                                   u"orderType: dine_in"_s,
                                                   u"sentLines: line-0,line-1,line-2,line-3,free-200"_s,
                                                   u"serverTakesRounds: true"_s,
                                                   u"tableNumber: 'T4'"_s,
                                                   u"typedDeliveryCharge: 100"_s};
        // Each removed key has a visible effect: without a type the cart's own stays, without a
        // standard charge the 100 is not taken as typed, and without takes_rounds the cart does
        // not report that the service takes rounds.
        ordered_json offMenu = without(heldTable, {"type", "standard_delivery_charge", "takes_rounds"});
        offMenu["items"] = jsonOf(R"([
            {"product_variant_id": 101, "half_variant_id": 998, "half_modifier_ids": [[7], [12]]},
            {"product_variant_id": 110, "half_variant_id": 101, "half_modifier_ids": [[], [99]]},
            {"free_offer": {}, "product_variant_id": 999, "modifiers": [{"id": 4}]}])");
        QTest::newRow("held order: type, charge, gift and a half off the menu")
            << Steps([delivery](CartController &c) {
                   // The load must replace these two lines rather than add to them, and the new
                   // ones continue at line-2.
                   twoLinesAlready(c);
                   delivery(c);
               })
            << held(offMenu) << QList<int>{0, 2}
            << QStringList{u"line-2 v101 x1 h7|"_s, u"line-3 v110/101 x1"_s} << QStringList{}
            << QStringList{u"areaId: 6"_s,
                           u"cardBin: '424242'"_s,
                           u"clientUuid: 'held-uuid'"_s,
                           u"freeModifierIds: 4"_s,
                           u"freeVariantId: 999"_s,
                           u"lines: line-2,line-3"_s,
                           u"linesVersion: 'v3'"_s,
                           u"orderId: 900"_s,
                           u"orderNo: 'A-17'"_s,
                           u"orderType: delivery"_s,
                           u"sentLines: line-2,line-3"_s,
                           u"tableNumber: 'T4'"_s};
        // Input of the wrong shape still counts as a load: it gives no lines and zero counts,
        // keeps the order type, and must publish one state change like any other row.
        QTest::newRow("held order that is not an object")
            << delivery << held(ordered_json::array({1, 2})) << QList<int>{0, 0} << QStringList{}
            << QStringList{} << QStringList{u"orderType: delivery"_s};

        // The payload holds no pick names or price deltas, so "+151" and "+76" have to come from
        // the menu, and a missing pick quantity reads as 1. The price 480 needs no original price
        // beside it, unlike in a held order. Discount, promo code, campaign and the is_foc flag do
        // not come back; of the free modifiers the text "5" is dropped and 4 and 6 stay.
        QTest::newRow("parked table")
            << fresh << parked(parkedTable, u"parked-1"_s) << QList<int>{1, 3}
            << QStringList{u"line-0 v300 x2"
                           u" {5=111x1 +151 Pepperoni — Large|Pepperoni|Large|}"
                           u" {5=101/111x1 +76 Margherita — Large|Margherita|Large|Pepperoni}"
                           u" {6=110x1 +0 Pepperoni|Pepperoni|Small|}"
                           u" {5=111/100x1 +151 Pepperoni — Large|Pepperoni|Large|Margherita}"_s,
                           u"line-1 v110 x1 m12 'extra hot' @480"_s, u"line-2 v101 x1 h8|"_s}
            << QStringList{}
            << QStringList{u"areaId: 6"_s,
                           u"cardBin: '4242'"_s,
                           u"channelId: 2"_s,
                           u"channelRef: 'FP-9'"_s,
                           uR"(customer: {"id":5,"name":"Ali","phone":"0300"})"_s,
                           u"freeModifierIds: 4,6"_s,
                           u"freeVariantId: 200"_s,
                           u"lines: line-0,line-1,line-2"_s,
                           u"orderType: dine_in"_s,
                           u"parkedUuid: 'parked-1'"_s,
                           u"sentLines: line-0,line-1,line-2"_s,
                           u"tableNumber: 'T7'"_s,
                           u"typedDeliveryCharge: 80"_s};
        // With no items there is nothing to load or leave out, so the row shows the order fields
        // alone. Taking out the type lets the delivery type set beforehand show through.
        ordered_json blankCustomer =
            without(parkedTable, {"type", "items", "channel_ref", "free_modifier_ids"});
        // A name of spaces and an empty phone amount to no customer, so the row expects no
        // customer field at all.
        blankCustomer["customer"] = {{"name", "  "}, {"phone", ""}};
        QTest::newRow("payload of no parked table, blank customer")
            << delivery << parked(blankCustomer, QString()) << QList<int>{0, 0} << QStringList{}
            << QStringList{} << QStringList{u"areaId: 6"_s,
                                            u"cardBin: '4242'"_s,
                                            u"channelId: 2"_s,
                                            u"freeVariantId: 200"_s,
                                            u"orderType: delivery"_s,
                                            u"tableNumber: 'T7'"_s,
                                            u"typedDeliveryCharge: 80"_s};

        // The lines are those of the round, not of the order: only 200 x3 loads. The table T9 and
        // the charge 60 also come from the round, while id, number, area and the dine_in type come
        // from the order, even though the round says takeaway. The card and the gift of both are
        // absent.
        QTest::newRow("held order with a waiting round")
            << fresh << heldWithRound(heldTable, waitingRound) << QList<int>{1, 1}
            << QStringList{u"line-0 v200 x3"_s} << QStringList{}
            << QStringList{u"areaId: 6"_s,
                           u"clientUuid: 'held-uuid'"_s,
                           u"lines: line-0"_s,
                           u"linesVersion: 'v4'"_s,
                           u"orderId: 900"_s,
                           u"orderNo: 'A-17'"_s,
                           u"orderType: dine_in"_s,
                           u"sentLines: line-0"_s,
                           u"serverTakesRounds: true"_s,
                           u"tableNumber: 'T9'"_s,
                           u"typedDeliveryCharge: 60"_s};
        // What the round does not say falls back to the order: table T4, and the charge 100 that
        // differs from its standard 150. With no type on the order, the cart's type stays as in a
        // new cart.
        QTest::newRow("waiting round without a table, a charge or the order's type")
            << fresh
            << heldWithRound(without(heldTable, {"type"}),
                             without(waitingRound, {"table_number", "delivery_charge"}))
            << QList<int>{1, 1} << QStringList{u"line-0 v200 x3"_s} << QStringList{}
            << QStringList{u"areaId: 6"_s,         u"clientUuid: 'held-uuid'"_s,
                           u"lines: line-0"_s,     u"linesVersion: 'v4'"_s,
                           u"orderId: 900"_s,      u"orderNo: 'A-17'"_s,
                           u"sentLines: line-0"_s, u"serverTakesRounds: true"_s,
                           u"tableNumber: 'T4'"_s, u"typedDeliveryCharge: 100"_s};
    }
    // Runs one row of the table: prepare, load, then compare counts, lines, sent lines and changed
    // fields.
    void recalls() {
        QFETCH(Steps, before);
        QFETCH(Load, load);
        CartController cart;
        before(cart);
        // Created after the preparing steps, so their signals are not counted and the single one
        // expected below belongs to the load.
        QSignalSpy published(&cart, &CartController::stateChanged);
        QTEST(countsOf(load(cart, recall_menu::menu())), "counts");
        QCOMPARE(published.count(), 1);
        const Cart &now = cart.cart();
        QTEST(describe(now.lines), "lines");
        // Guards the iterator arithmetic below, which would run past the end if there were fewer
        // sent lines than lines.
        QVERIFY(now.sentLines.size() >= now.lines.size());
        // A recalled cart treats its loaded lines as already sent: they open the sent lines in the
        // same order, and whatever follows them is a gift the kitchen has besides.
        QCOMPARE(describe({now.sentLines.begin(), now.sentLines.begin() + qsizetype(now.lines.size())}),
                 describe(now.lines));
        QTEST(describe({now.sentLines.begin() + qsizetype(now.lines.size()), now.sentLines.end()}),
              "alsoSent");
        QTEST(changedFields(Cart{}, now), "fields");
    }

    // In a held order a unit price counts as typed only beside an original price that is not null,
    // and only when it is a usable amount. With 850 and 700 the line is typed at 700; with 700
    // alone it keeps the menu's price.
    void heldTypedPrices_data() {
        QTest::addColumn<ordered_json>("item");
        QTest::addColumn<std::optional<double>>("typed");
        using Typed = std::optional<double>;
        QTest::newRow("unit price alone is the menu's") << ordered_json{{"unit_price", 700}} << Typed();
        QTest::newRow("kept by the service")
            << ordered_json{{"original_unit_price", 850}, {"unit_price", 700}} << Typed(700);
        QTest::newRow("a null original")
            << ordered_json{{"original_unit_price", nullptr}, {"unit_price", 700}} << Typed();
        QTest::newRow("an original without a unit price")
            << ordered_json{{"original_unit_price", 850}} << Typed();
        // 1e307 is still a finite double, so this row needs more than a check for infinity to end
        // without a typed price.
        QTest::newRow("a unit price that is no amount")
            << ordered_json{{"original_unit_price", 850}, {"unit_price", 1e307}} << Typed();
    }
    void heldTypedPrices() {
        QFETCH(ordered_json, item);
        // The rows give only prices; without a variant on the menu the item would be left out and
        // there would be no line to look at.
        item["product_variant_id"] = 101;
        CartController cart;
        cart.loadHeld({{"items", {item}}}, recall_menu::menu());
        // Has to pass before lines[0] is read, since indexing an empty vector is undefined.
        QCOMPARE(int(cart.cart().lines.size()), 1);
        QTEST(cart.cart().lines[0].typedPrice(), "typed");
    }

    // A quantity that came back from the service or a kept payload is held to what the till could
    // have rung: a line of less than one is left out like a line off the menu, and more than the
    // quantity dialog takes reads as its most, so no total is negative or beyond reason.
    void recalledQuantities_data() {
        QTest::addColumn<bool>("fromService"); // else a parked payload
        QTest::addColumn<ordered_json>("quantity");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<std::int64_t>("items");
        QTest::addColumn<double>("total");
        // Adds each case twice, as a held order and as a parked payload, because both loads must
        // apply the same limits. The total follows from the expected quantity: 3 pizzas at 850 and
        // one cola at 120 make 2670, and a line left out leaves just the 120.
        const auto rows = [](const char *name, const ordered_json &quantity, QList<int> counts,
                             std::int64_t items) {
            // Beside the line: one cola.
            const double total = double(items) * 850 + 120;
            QTest::addRow("held, %s", name) << true << quantity << counts << items << total;
            QTest::addRow("parked, %s", name) << false << quantity << counts << items << total;
        };
        rows("-2", -2, {1, 1}, 0);
        rows("0", 0, {1, 1}, 0);
        // Fractions are cut toward zero before the limit is checked: 0.5 becomes 0 and is left
        // out, while 2.9 further down becomes 2.
        rows("a half", 0.5, {1, 1}, 0);
        rows("lowest", std::numeric_limits<std::int64_t>::min(), {1, 1}, 0);
        rows("-1e300", -1e300, {1, 1}, 0);
        rows("3", 3, {0, 2}, 3);
        rows("2.9", 2.9, {0, 2}, 2);
        rows("the most", 9999, {0, 2}, 9999);
        // The first value above the limit is lowered to 9999, not refused, so the line still
        // counts as loaded.
        rows("one more", 10000, {0, 2}, 9999);
        rows("highest", std::numeric_limits<std::int64_t>::max(), {0, 2}, 9999);
        // Read as a signed 64-bit number this would wrap to -1 and the line would be left out; it
        // has to be limited as the large number it is.
        rows("beyond 64 bits", std::numeric_limits<std::uint64_t>::max(), {0, 2}, 9999);
        rows("1e300", 1e300, {0, 2}, 9999);
        // Text and null are not numbers, so the quantity reads as 1, as if none had been given.
        // The content of the text plays no part: "-2" does not drop the line.
        rows("as text", "-2", {0, 2}, 1);
        rows("null", nullptr, {0, 2}, 1);
    }
    void recalledQuantities() {
        QFETCH(bool, fromService);
        QFETCH(ordered_json, quantity);
        QFETCH(QList<int>, counts);
        QFETCH(std::int64_t, items);
        QFETCH(double, total);
        // The two formats name the variant differently; with the wrong key neither item would be
        // found on the menu.
        const char *variantKey = fromService ? "product_variant_id" : "variant_id";
        // nlohmann::json turns a braced list of pairs that start with a string into an object and
        // other lists into arrays, so the nesting here gives an array of two item objects.
        const ordered_json order{
            {"items", {{{variantKey, 101}, {"quantity", quantity}}, {{variantKey, 200}, {"quantity", 1}}}}};
        CartController cart;
        const RecallCounts loaded = fromService ? cart.loadHeld(order, recall_menu::menu())
                                                : cart.loadParked(order, recall_menu::menu(), u"p"_s);
        QCOMPARE(countsOf(loaded), counts);
        // The extra one is the cola, which loads in every row, also when the line under test is
        // left out.
        QCOMPARE(cart.cart().itemCount(), items + 1);
        QCOMPARE(cart.cart().itemsTotal(), total);
        for (const CartLine &line : cart.cart().sentLines)
            QVERIFY(line.quantity() >= 1 && line.quantity() <= 9999);
    }

    // A deal's picks and a campaign's gift come back within the same bounds: a pick is part of its
    // line and reads as one when below it; a gift of less than one is nothing the kitchen has.
    void recalledPartQuantities_data() {
        // One quantity serves both the pick and the gift, so each row shows the two rules side by
        // side: 0 reads as 1 for the pick, but leaves no gift.
        QTest::addColumn<ordered_json>("quantity");
        QTest::addColumn<std::int64_t>("pick");
        QTest::addColumn<QStringList>("gift");
        QTest::newRow("-2") << ordered_json(-2) << std::int64_t(1) << QStringList{};
        QTest::newRow("0") << ordered_json(0) << std::int64_t(1) << QStringList{};
        QTest::newRow("2") << ordered_json(2) << std::int64_t(2) << QStringList{u"free-200 v200 x2"_s};
        QTest::newRow("highest") << ordered_json(std::numeric_limits<std::int64_t>::max())
                                 << std::int64_t(9999) << QStringList{u"free-200 v200 x9999"_s};
    }
    // Loads the same quantity as a held order and then as a parked payload, and expects the same
    // pick and unit price from both.
    void recalledPartQuantities() {
        QFETCH(ordered_json, quantity);
        QFETCH(std::int64_t, pick);
        QFETCH(QStringList, gift);
        // The upgrade to a pepperoni costs 151 a pick.
        const ordered_json held{
            {"items",
             {{{"product_variant_id", 300},
               {"components",
                {{{"deal_item_id", 5}, {"variant_id", 111}, {"quantity", quantity}, {"price_delta", 151}}}}},
              {{"free_offer", {{"id", 3}}}, {"product_variant_id", 200}, {"quantity", quantity}}}}};
        // No price_delta is given here, so the 151 in the price below must be worked out from the
        // menu, whereas the held order brings its own.
        const ordered_json parked{
            {"items",
             {{{"variant_id", 300},
               {"deal_selections",
                {{{"deal_item_id", 5}, {"product_variant_id", 111}, {"quantity", quantity}}}}}}}};
        CartController cart;
        // The count is {0, 1} in every row: the gift is neither loaded nor left out, whatever its
        // quantity.
        QCOMPARE(countsOf(cart.loadHeld(held, recall_menu::menu())), (QList<int>{0, 1}));
        QCOMPARE(cart.cart().lines[0].dealPicks()[0].quantity, pick);
        // The upgrade is charged per pick on top of the deal's 1200, so a pick quantity of 2 gives
        // 1502 and 9999 gives 1511049.
        QCOMPARE(cart.cart().lines[0].unitPrice(), 1200 + 151.0 * double(pick));
        // Skips the deal, the only loaded line, so that just the gift remains to compare.
        QCOMPARE(describe({cart.cart().sentLines.begin() + 1, cart.cart().sentLines.end()}), gift);

        // Uses the same cart again; the load replaces the held order, so lines[0] is now the
        // parked deal.
        QCOMPARE(countsOf(cart.loadParked(parked, recall_menu::menu(), u"p"_s)), (QList<int>{0, 1}));
        QCOMPARE(cart.cart().lines[0].dealPicks()[0].quantity, pick);
        QCOMPARE(cart.cart().lines[0].unitPrice(), 1200 + 151.0 * double(pick));
    }

    // What was rung on a parked table comes back at the same price, deal upgrades included, though
    // the payload carries none of them.
    void parkedTableComesBackAsRung() {
        // Both carts use this one menu, so a difference in price can only come from the payload or
        // the recall.
        const auto menu = recall_menu::menu();
        const auto product = [&](std::size_t at) {
            return std::shared_ptr<const Product>(menu, &menu->products[at]);
        };
        CartController rung;
        rung.setOrderType(u"delivery"_s);
        // A half-and-half line with a modifier on the whole and one on the first half alone; the
        // empty second half checks that toppings do not change sides on the way through the
        // payload.
        rung.add(product(0), menu->products[0].variants[1],
                 {.modifiers = {menu->products[0].modifierGroups[0].modifiers[1]},
                  .quantity = 2,
                  .halfProduct = product(1),
                  .halfVariant = menu->products[1].variants[1],
                  .halfModifiers = {{menu->products[0].modifierGroups[0].modifiers[0]}, {}}});
        // These deltas and names are set by hand and must equal what the menu yields for the same
        // variants, because describe prints them and the recalled picks are compared with them.
        rung.add(product(3), menu->products[3].variants[0],
                 {.dealPicks = {{.dealItemId = 5,
                                 .variantId = 111,
                                 .halfVariantId = 101,
                                 .halfName = u"Margherita"_s,
                                 .label = u"Pepperoni — Large"_s,
                                 .name = u"Pepperoni"_s,
                                 .variantName = u"Large"_s,
                                 .quantity = 1,
                                 .priceDelta = 76},
                                {.dealItemId = 6,
                                 .variantId = 200,
                                 .label = u"Cola"_s,
                                 .name = u"Cola"_s,
                                 .variantName = {},
                                 .quantity = 1,
                                 .priceDelta = 30}}});
        rung.add(product(2), menu->products[2].variants[0], {.quantity = 3});
        // The cola was added third to a new cart, so its key is line-2.
        rung.setNote(u"line-2"_s, u"no ice"_s);
        rung.setPrice(u"line-2"_s, 100);
        rung.setCustomer({.id = 5, .name = u"Ali"_s, .phone = u"0300"_s, .address = u"Block 4"_s});
        rung.setChannel(2);
        rung.setChannelRef(u"FP-9"_s);
        rung.setArea(6);
        rung.setDeliveryCharge(80);
        rung.setFreeItem(200, {4});
        rung.setCardBin(u"424242"_s);
        // These last settings are made so that the final comparison can show them gone: the
        // discount with its approval token, the campaign and the promo code belong to the rung
        // cart and are not recalled.
        rung.setDiscount({.type = u"percent"_s, .value = 10, .reason = std::nullopt}, u"tok"_s);
        rung.setCampaign(8);
        rung.setPromoCode(u"spring"_s);
        const Cart &was = rung.cart();

        CartController recalled;
        recalled.loadParked(was.toPayload(3), menu, u"parked-1"_s);
        const Cart &now = recalled.cart();
        QCOMPARE(describe(now.lines), describe(was.lines));
        // Equal descriptions, checked just above, mean equal numbers of lines, so indexing both
        // carts by the size of one stays in range.
        for (std::size_t at = 0; at < was.lines.size(); ++at)
            QCOMPARE(now.lines[at].unitPrice(), was.lines[at].unitPrice());
        QCOMPARE(now.itemsTotal(), was.itemsTotal());
        // Lists the whole difference between the two carts. Customer, channel, area, charge, free
        // item and card are not in it, so they must have survived; the sent lines appear because
        // recalled lines count as sent.
        QCOMPARE(changedFields(was, now),
                 (QStringList{u"approvalToken: none"_s, u"campaignId: none"_s, u"discount: none"_s,
                              u"parkedUuid: 'parked-1'"_s, u"promoCode: none"_s,
                              u"sentLines: line-0,line-1,line-2"_s}));
    }

    // Keys run on through a load and a clear. The first two lines take line-0 and line-1, the one
    // loaded line takes line-2, the item off the menu takes none, and the next two are line-3 and
    // line-4. A counter reset by clear would give line-0 again.
    void recalledKeysNeverRepeat() {
        CartController cart;
        twoLinesAlready(cart);
        cart.loadParked(waitingRound, recall_menu::menu(), QString());
        cart.clear();
        twoLinesAlready(cart);
        QCOMPARE(describe(cart.cart().lines), (QStringList{u"line-3 v200 x1"_s, u"line-4 v100 x1"_s}));
    }
};

// Supplies main and runs the class. Since the Q_OBJECT class is declared in a source file, its
// generated moc code has to be included after it.
QTEST_MAIN(TestCartRecall)
#include "tst_cart_recall.moc"
