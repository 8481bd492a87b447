// A dine-in table rung through the till's own screens against the local service program: a burger
// with an extra chosen on the options sheet, a deal with its pizza and sides picked, and a discount
// above the cashier's own limit that the manager's PIN allows; the table is held. Recalled from the
// open-orders board it comes back with its extras and picks at the amount it was held for; a water
// added and sent as the next round reaches the kitchen alone, and the table's bill and the service's
// order still carry every extra, pick and the discount.

#include "boot/selling_till.h"
#include "core/tavrilo_api.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
const QString roundTable = u"12"_s;

// The demo menu's ids of what this table orders.
constexpr std::int64_t extraPatty = 5002;
constexpr std::int64_t familyFeast = 41;
constexpr std::int64_t feastPizza = 4;
constexpr std::int64_t feastSides = 5;
constexpr std::int64_t veggieLargePan = 134;
constexpr std::int64_t zingerRegular = 201;
constexpr std::int64_t colaLitre = 302;

// A line's modifiers and deal picks as one text ("5002" / "4:134x1+150, 5:201x1+250"), so a line
// that lost or changed one shows what it holds.
QString extrasOf(const CartLine &line) {
    QStringList modifiers;
    for (const Modifier &modifier : line.modifiers())
        modifiers.append(QString::number(modifier.id));
    QStringList picks;
    for (const DealPick &pick : line.dealPicks())
        picks.append(u"%1:%2x%3+%4"_s.arg(pick.dealItemId)
                         .arg(pick.variantId)
                         .arg(pick.quantity)
                         .arg(pick.priceDelta));
    return modifiers.join(u',') + u" / "_s + picks.join(u", "_s);
}

struct RoundTill : SellingTill {
    using SellingTill::SellingTill;

    const Cart &cart() { return root.registry().read(cartProvider).cart(); }
    // The cart panel's "TO PAY".
    double toPay() const {
        QQuickItem *amount = shown(u"totals-to-pay-amount"_s);
        return amount ? amount->property("amount").toDouble() : -1;
    }

    // The id of the open order held for `table`, as the open-orders board lists it.
    std::int64_t heldOrderId(const QString &table) {
        const Json answer = awaitTask(
            root.registry().read(apiProvider).get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}}));
        for (const Json &order : answer.value("data", Json::array()))
            if (order.value("table_number", std::string()) == table.toStdString())
                return order.value("id", 0);
        return 0;
    }
    // The service's own copy of an order.
    Json serviceOrder(std::int64_t id) {
        const Json answer = awaitTask(root.registry().read(apiProvider).get(u"orders/%1"_s.arg(id)));
        return answer.value("data", Json::object());
    }
};
} // namespace

class TestTableRoundEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void recalledTableKeepsItsExtrasAndARoundSendsOnlyTheAddition() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        RoundTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        // A burger with an extra patty.
        QVERIFY(till.tapProduct(2, zingerBurger));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"options-group-5-chip-1"_s), kStepTimeout);
        QVERIFY(till.tapInSheet(u"options-group-5-chip-1"_s));
        till.addFromSheet(1);
        if (QTest::currentTestFailed()) return;

        // The feast with a large veggie pan pizza, a burger and a big cola for its sides.
        QVERIFY(till.tapProduct(4, familyFeast));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"options-deal-4-axis-2-chip-1"_s), kStepTimeout);
        QVERIFY(till.tapInSheet(u"options-deal-4-axis-2-chip-1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"options-deal-4-flavour-chip-1"_s), kStepTimeout);
        QVERIFY(till.tapInSheet(u"options-deal-4-flavour-chip-1"_s));
        QVERIFY(till.tapInSheet(u"options-deal-5-chip-0"_s));
        QVERIFY(till.tapInSheet(u"options-deal-5-chip-1"_s));
        QVERIFY(!till.h.screenshot(u"end-to-end-feast-sheet"_s).isEmpty());
        till.addFromSheet(2);
        if (QTest::currentTestFailed()) return;

        QVERIFY(till.pickSegment(u"order-type"_s, u"Dine-in"_s));
        till.type(u"table-field"_s, roundTable);

        // 20% is above the cashier's own 10%: the manager's PIN allows it.
        till.giveDiscount(u"20"_s);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"manager-pin-field"_s), kStepTimeout);
        for (const QChar key : u"2468"_s)
            QTest::keyClick(&till.h.view(), key.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(till.cart().discount.has_value(), kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"discount-sheet"_s), kStepTimeout);
        QCOMPARE(till.cart().discount->value, 20.0);
        QVERIFY(till.cart().approvalToken);

        const Cart held = till.cart();
        const double heldToPay = till.toPay();
        QCOMPARE(heldToPay, held.itemsTotal());
        QVERIFY(!till.h.screenshot(u"end-to-end-table-rung"_s).isEmpty());
        QCOMPARE(till.textOf(u"primary-main"_s), u"Place order"_s);
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.notice(), u"Order placed. The kitchen has it."_s, kStepTimeout);
        QCOMPARE(till.cartLines(), 0);
        QVERIFY(SellingTill::printed(till.kitchenPrinter, 1));

        // The service holds the table at its price, the discount taken off.
        const std::int64_t orderId = till.heldOrderId(roundTable);
        QVERIFY(orderId > 0);
        const Json heldOrder = till.serviceOrder(orderId);
        QCOMPARE(heldOrder.value("items_total", 0.0), held.itemsTotal());
        QCOMPARE(heldOrder.value("discount_amount", 0.0), held.itemsTotal() * 0.2);

        QVERIFY(till.openOrders(roundTable));
        QVERIFY(till.tapOnCard(roundTable, u"table-card-recall"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.cartLines(), 2, kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"primary-round"_s), kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-table-recalled"_s).isEmpty());
        const Cart recalled = till.cart();
        QCOMPARE(recalled.orderId, std::optional(orderId));
        for (std::size_t at = 0; at < held.lines.size(); ++at) {
            QCOMPARE(recalled.lines[at].product().id, held.lines[at].product().id);
            QCOMPARE(recalled.lines[at].quantity(), held.lines[at].quantity());
            QCOMPARE(extrasOf(recalled.lines[at]), extrasOf(held.lines[at]));
        }
        QCOMPARE(extrasOf(recalled.lines[0]), u"%1 / "_s.arg(extraPatty));
        QCOMPARE(extrasOf(recalled.lines[1]), u" / %1:%2x1+150, %3:%4x1+250, %3:%5x1+0"_s.arg(feastPizza)
                                                  .arg(veggieLargePan)
                                                  .arg(feastSides)
                                                  .arg(zingerRegular)
                                                  .arg(colaLitre));
        QCOMPARE(till.toPay(), heldToPay);
        // The service keeps the discount for the order, so the table is charged what it was held at.
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.total-amount"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.shown(u"pay.total-amount"_s)->property("amount").toDouble(),
                                  heldOrder.value("total", 0.0), kStepTimeout);
        QVERIFY(till.paySheetOpen());
        QVERIFY(till.h.click(u"sheet-header-close"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.paySheetOpen(), kStepTimeout);

        till.scanOneLine(waterCode);
        QVERIFY(till.h.click(u"primary-round"_s));
        QVERIFY(SellingTill::printed(till.kitchenPrinter, 2));
        const QString ticket = QString::fromLatin1(till.kitchenPrinter.connections().at(1));
        QVERIFY2(ticket.contains(u"ADDED TO ORDER"_s) && ticket.contains(u"1 x Mineral water"_s),
                 qPrintable(ticket));
        for (const QString &earlier :
             {u"CANCELLED"_s, u"Zinger"_s, u"Extra patty"_s, u"Family feast"_s, u"Veggie"_s, u"Cola"_s})
            QVERIFY2(!ticket.contains(earlier), qPrintable(earlier + u" on\n"_s + ticket));

        // The order after the round: every extra and pick, the water, and the discount on all of it.
        QTRY_VERIFY_WITH_TIMEOUT(till.serviceOrder(orderId).value("lines_version", std::string()) == "2",
                                 kStepTimeout);
        const Json rounded = till.serviceOrder(orderId);
        QCOMPARE(rounded["items"].size(), std::size_t(3));
        QCOMPARE(rounded["items"][0]["modifiers"][0].value("id", 0), extraPatty);
        QCOMPARE(rounded["items"][1]["components"].size(), std::size_t(3));
        QCOMPARE(rounded["items"][1]["components"][0].value("variant_id", 0), veggieLargePan);
        QCOMPARE(rounded.value("items_total", 0.0),
                 held.itemsTotal() + rounded["items"][2].value("line_subtotal", 0.0));
        QCOMPARE(rounded.value("discount_amount", 0.0), rounded.value("items_total", 0.0) * 0.2);

        const int billsBefore = int(till.receiptPrinter.connections().size());
        QVERIFY(till.openOrders(roundTable));
        QVERIFY(till.tapOnCard(roundTable, u"table-card-bill"_s));
        QVERIFY(SellingTill::printed(till.receiptPrinter, billsBefore + 1));
        const QString bill = QString::fromLatin1(till.receiptPrinter.connections().constLast());
        for (const QString &row :
             {u"\n1 x Zinger Burger "_s, u"   + Extra patty "_s, u"\n1 x Family feast Feast "_s,
              u"   2 x Cola Can\n"_s, u"   1 x Veggie Supreme Large Pan "_s, u"   1 x Zinger Burger "_s,
              u"   1 x Cola 1.5 litre\n"_s, u"\n1 x Mineral water 500 ml "_s, u"Discount 20% "_s})
            QVERIFY2(bill.contains(row), qPrintable(row + u" not on\n"_s + bill));
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestTableRoundEndToEnd)
#include "tst_table_round_end_to_end.moc"
