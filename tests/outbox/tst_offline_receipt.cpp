/*
 * Builds receipts from a bundle and a paid sale and compares the resulting JSON. The bundle
 * supplies the fixed blocks, while the order block is put together from the cart, the quote and
 * the payments. Cart and quote lines belong together by position, so fixtures must add both in the
 * same order; quote lines beyond the cart's can be gifts. One long test covers the order field by
 * field, and the table-driven ones each vary a single aspect on a one-line sale or a small bundle.
 */
#include "domain/cart_shelf.h"
#include "features/outbox/offline_receipt.h"
#include "support/fake_service.h"
#include "support/metatypes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The settings block is text and not a map, and the order tests use this same bundle, so a
// malformed block must not stop a sale from being put together.
const Json receiptBundle{{"receipt",
                          {{"company", {{"name", "Demo Bistro"}}},
                           {"branch", {{"name", "Gulberg"}, {"ntn", "123"}}},
                           {"settings", "not a map"},
                           {"logo", {{"80mm", {{"width", 8}, {"height", 1}, {"data", "AA=="}}}}}}}};

// 2 large Margheritas with olives (80 on a large), priced by the till.
CartLine pizzaLine() {
    // The last two arguments are the variant index and the quantity, which become the Large and
    // the 2 expected in orderOfASale. Changing this line also changes the pizza object built
    // there.
    CartLineFields fields = cart_shelf::plain(cart_shelf::margherita, 1, 2);
    fields.modifiers = {cart_shelf::olives, cart_shelf::chilli};
    fields.notes = u"well done"_s;
    return CartLine(fields);
}

// Discount and tax are fixed at 10 and 5, so the rest follows from the gross: 1860 gives a net of
// 1850 and a line total of 1855. A gross of 0 gives -10 and -5, which does no harm here, because
// the receipt is expected to copy these figures and not to work them out again.
QuotedLine quoted(double unit, double gross) {
    return QuotedLine{.unitPrice = unit,
                      .grossAmount = gross,
                      .discountAmount = 10,
                      .netAmount = gross - 10,
                      .taxAmount = 5,
                      .lineTotal = gross - 5,
                      .taxSnapshot = {Json{{"name", "GST"}, {"rate", 16}}}};
}

// Keeps one cart line and one quote line in step, a single cola at 120. The quote's totals are not
// set, so tests built on this helper look at payments, labels and order fields and not at the sums
// of the sale.
ReceiptSale saleOf(PaymentAmounts payments, std::optional<double> tendered) {
    ReceiptSale sale;
    sale.cart.lines = {CartLine(cart_shelf::plain(cart_shelf::cola, 0))};
    sale.quote.lines = {quoted(120, 120)};
    sale.payments = std::move(payments);
    sale.cashTendered = tendered;
    return sale;
}

} // namespace

// Json is nlohmann's ordered type, which keeps keys in the order they were added. The expected
// objects are built up in the order of the receipt's fields, so a new field belongs at its own
// place and not at the end.
class TestOfflineReceipt : public QObject {
    Q_OBJECT

private slots:
    void readiness_data() {
        QTest::addColumn<Json>("bundle");
        QTest::addColumn<bool>("ready");
        QTest::newRow("no receipt") << Json{{"settings", Json::object()}} << false;
        QTest::newRow("receipt not a map") << Json{{"receipt", Json::array({1})}} << false;
        // An empty receipt counts as none, while a company alone is enough: readiness asks for
        // some content, not for all the blocks.
        QTest::newRow("empty receipt") << Json{{"receipt", Json::object()}} << false;
        QTest::newRow("bundle not a map") << Json("x") << false;
        QTest::newRow("a company") << Json{{"receipt", {{"company", {{"name", "A"}}}}}} << true;
    }
    void readiness() {
        QFETCH(Json, bundle);
        QFETCH(bool, ready);
        QCOMPARE(OfflineReceipt(bundle).isReady(), ready);
    }

    // The blocks come through untouched; one that is no map is an empty one.
    void blocksOfTheBundle() {
        const ReceiptDocument document =
            OfflineReceipt(receiptBundle).forSale(saleOf({{u"cash"_s, 120}}, {}));
        COMPARE_JSON(document.company, receiptBundle["receipt"]["company"]);
        COMPARE_JSON(document.branch, receiptBundle["receipt"]["branch"]);
        COMPARE_JSON(document.settings, Json::object());
        COMPARE_JSON(document.logo, receiptBundle["receipt"]["logo"]);
        QVERIFY(!document.isTest);
    }

    // A dine-in sale with a plain line, a half-and-half, a deal and a campaign's gift, field by field.
    void orderOfASale() {
        ReceiptSale sale;
        sale.cart.orderType = u"dine_in"_s;
        sale.cart.tableNumber = u"4"_s;
        // The blanks are there to be trimmed: the receipt shows Sara and 0300. The address that
        // was not given is expected as an empty string, not as null.
        sale.cart.customer = CartCustomer{.name = u" Sara "_s, .phone = u"0300 "_s};
        // A deal is an ordinary line with picks added, so its name and variant still come from the
        // cola it is built on, and the picks become its components. The first has a halfVariantId
        // and prints as Half & Half with two halves; the second leaves priceDelta out and shows 0.
        CartLineFields deal = cart_shelf::plain(cart_shelf::cola, 0);
        deal.dealPicks = {
            {.dealItemId = 5,
             .variantId = 101,
             .halfVariantId = 111,
             .halfName = u"Pepperoni"_s,
             .label = u"Margherita — Large"_s,
             .quantity = 1,
             .priceDelta = 151},
            {.dealItemId = 6, .variantId = 200, .label = u"Cola"_s, .name = u"Cola"_s, .quantity = 2}};
        sale.cart.lines = {pizzaLine(), CartLine(cart_shelf::halves({{cart_shelf::cheese}, {}})),
                           CartLine(deal)};
        // A gift has no cart line to take its name, variant, quantity and modifiers from, so the
        // quote line brings them itself. It stands at index 3, behind the quotes of the three cart
        // lines. The freeUnitValue of 250 is printed as original_unit_price beside a unit price of
        // 0.
        QuotedLine gift = quoted(0, 0);
        gift.name = u"Brownie"_s;
        gift.variantName = u"Slice"_s;
        gift.quantity = 1;
        gift.freeUnitValue = 250;
        gift.freeOffer = Json{{"campaign_id", 3}, {"label", "Free brownie"}};
        gift.modifiers = {cart_shelf::olives};
        gift.optionValueIds = {2};
        // This fifth quote line has neither a cart line nor an offer, and the expected items hold
        // four entries: such a line is left out and does not print as a nameless item.
        QuotedLine giftWithoutOffer = quoted(0, 0);
        sale.quote.lines = {quoted(930, 1860), quoted(880, 880), quoted(151, 151), gift, giftWithoutOffer};
        // The totals agree with each other: 1860 + 880 + 151 = 2891, less 100 is 2791, plus 446.56
        // tax is 3237.56. They cannot be had by adding up the line totals, which carry their own
        // discount and tax, so the receipt must take them from the quote.
        sale.quote.itemsTotal = 2891;
        sale.quote.discountAmount = 100;
        sale.quote.discount.kind = u"manual"_s;
        sale.quote.discount.label = u"10% off"_s;
        sale.quote.netTotal = 2791;
        sale.quote.taxTotal = 446.56;
        sale.quote.taxBreakdown = {Json{{"name", "GST"}, {"amount", 446.56}}};
        sale.quote.total = 3237.56;
        // The two payments add up to the paid amount of 3237.56. The 2500 tendered is set against
        // the cash part alone, which gives 2500 - 2000 = 500 in change; the card payment repeats
        // its own amount as tendered.
        sale.payments = {{u"cash"_s, 2000}, {u"card"_s, 1237.56}};
        sale.paymentLabels = {{u"card"_s, u"Meezan POS"_s}};
        sale.cashTendered = 2500;
        sale.cashierName = u"Ana"_s;
        sale.orderNo = u"FT-240305-0007"_s;
        sale.at = UtcTime::fromMilliseconds(1709647620000); // 2024-03-05T14:07:00Z
        sale.terminalName = u"Front till"_s;

        const Json order = OfflineReceipt(receiptBundle).forSale(sale).order;
        // Mirrors the arithmetic of quoted, so a change to the discount, tax or snapshot there has
        // to be made here too.
        const auto figures = [](double unit, double gross) {
            return Json{{"unit_price", unit},
                        {"line_subtotal", gross},
                        {"discount_amount", 10.0},
                        {"net_amount", gross - 10},
                        {"tax_amount", 5.0},
                        {"line_total", gross - 5},
                        {"tax_snapshot", Json::array({Json{{"name", "GST"}, {"rate", 16}}})}};
        };
        Json pizza{{"name", "Margherita"}, {"variant_name", "Large"}, {"quantity", 2}};
        pizza.update(figures(930, 1860));
        pizza["modifiers"] = Json::array({Json{{"name", "Olives"}, {"price_delta", 80.0}},
                                          Json{{"name", "Hot chilli"}, {"price_delta", 3.0}}});
        pizza["components"] = nullptr;
        pizza["notes"] = "well done";
        // Modifiers of a half are listed inside that half by name, without a price delta, and a
        // half that has none gets no modifiers key. The line's own modifiers list stays, but
        // empty.
        Json halves{
            {"name", "Half & Half"},
            {"variant_name", "Large"},
            {"halves", Json::array({Json{{"name", "Margherita"}, {"modifiers", {Json{{"name", "Cheese"}}}}},
                                    Json{{"name", "Pepperoni"}}})},
            {"quantity", 1}};
        halves.update(figures(880, 880));
        halves["modifiers"] = Json::array();
        halves["components"] = nullptr;
        halves["notes"] = nullptr;
        Json meal{{"name", "Cola"}, {"variant_name", "Can"}, {"quantity", 1}};
        meal.update(figures(151, 151));
        meal["modifiers"] = Json::array();
        meal["components"] = Json::array({Json{{"name", "Half & Half"},
                                               {"quantity", 1},
                                               {"price_delta", 151.0},
                                               {"halves", Json::array({Json{{"name", "Margherita — Large"}},
                                                                       Json{{"name", "Pepperoni"}}})}},
                                          Json{{"name", "Cola"}, {"quantity", 2}, {"price_delta", 0.0}}});
        meal["notes"] = nullptr;
        Json brownie{{"name", "Brownie"},
                     {"variant_name", "Slice"},
                     {"quantity", 1.0},
                     {"unit_price", 0.0},
                     {"original_unit_price", 250.0}};
        // unit_price already sits in brownie ahead of original_unit_price, so it is taken out of
        // this copy before the other figures are appended behind.
        Json giftFigures = figures(0, 0);
        giftFigures.erase("unit_price");
        brownie.update(giftFigures);
        brownie["modifiers"] = Json::array({Json{{"name", "Olives"}, {"price_delta", 80.0}}});
        brownie["components"] = nullptr;
        brownie["free_offer"] = Json{{"campaign_id", 3}, {"label", "Free brownie"}};
        brownie["notes"] = nullptr;

        // Both timestamps come from sale.at, written in UTC with milliseconds. Values the sale
        // does not have, such as discount_reason and fiscal_invoice_no, are expected as null and
        // not left out.
        COMPARE_JSON(order, (Json{{"order_no", "FT-240305-0007"},
                                  {"type", "dine_in"},
                                  {"type_label", "Dine In"},
                                  {"table_number", "4"},
                                  {"customer", {{"name", "Sara"}, {"phone", "0300"}, {"address", ""}}},
                                  {"cashier", "Ana"},
                                  {"terminal", "Front till"},
                                  {"items", {pizza, halves, meal, brownie}},
                                  {"items_total", 2891.0},
                                  {"discount_amount", 100.0},
                                  {"discount_label", "10% off"},
                                  {"discount_reason", nullptr},
                                  {"is_foc", false},
                                  {"delivery_charge", 0.0},
                                  {"net_amount", 2791.0},
                                  {"tax_amount", 446.56},
                                  {"tax_breakdown", {Json{{"name", "GST"}, {"amount", 446.56}}}},
                                  {"total", 3237.56},
                                  {"paid_amount", 3237.56},
                                  {"change_amount", 500.0},
                                  {"fiscal_invoice_no", nullptr},
                                  {"payments",
                                   {Json{{"method", "cash"},
                                         {"method_label", "Cash"},
                                         {"amount", 2000.0},
                                         {"tendered_amount", 2500.0}},
                                    Json{{"method", "card"},
                                         {"method_label", "Meezan POS"},
                                         {"amount", 1237.56},
                                         {"tendered_amount", 1237.56}}}},
                                  {"completed_at", "2024-03-05T14:07:00.000Z"},
                                  {"created_at", "2024-03-05T14:07:00.000Z"}}));
    }

    void takeawayWithoutCustomerOrFoc() {
        ReceiptSale sale = saleOf({{u"cash"_s, 120}}, {});
        // A name made of blanks counts as no name, so the whole customer block becomes null
        // instead of an object of empty texts. No order type is set either, and the label still
        // has to read Takeaway.
        sale.cart.customer = CartCustomer{.name = u"  "_s};
        sale.quote.discount.kind = u"foc"_s;
        sale.quote.discount.reason = u"Staff"_s;
        const Json order = OfflineReceipt(receiptBundle).forSale(sale).order;
        COMPARE_JSON(order["type_label"], Json("Takeaway"));
        COMPARE_JSON(order["table_number"], Json(nullptr));
        COMPARE_JSON(order["customer"], Json(nullptr));
        COMPARE_JSON(order["is_foc"], Json(true));
        COMPARE_JSON(order["discount_reason"], Json("Staff"));
        COMPARE_JSON(order["discount_label"], Json(nullptr));
    }

    void change_data() {
        QTest::addColumn<PaymentAmounts>("payments");
        QTest::addColumn<std::optional<double>>("tendered");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("change");
        QTest::addColumn<QList<double>>("tenderedAmounts");
        QTest::newRow("cash over") << PaymentAmounts{{u"cash"_s, 950}} << std::optional<double>(1000) << 950.0
                                   << 50.0 << QList<double>{1000};
        QTest::newRow("cash exact, none given") << PaymentAmounts{{u"cash"_s, 950}} << std::optional<double>()
                                                << 950.0 << 0.0 << QList<double>{950};
        // Tendering less than the cash part counts like tendering nothing: the change stays 0
        // instead of going to -50, and the payment shows its own 950 as tendered.
        QTest::newRow("tendered below cash") << PaymentAmounts{{u"cash"_s, 950}} << std::optional<double>(900)
                                             << 950.0 << 0.0 << QList<double>{950};
        // Change is measured against the cash part, 600 - 500 = 100. Measured against the full 950
        // there would be none.
        QTest::newRow("split") << PaymentAmounts{{u"cash"_s, 500}, {u"card"_s, 450}}
                               << std::optional<double>(600) << 950.0 << 100.0 << QList<double>{600, 450};
        // The 20.004 is printed as 20 and the change as 20 - 10.1 = 9.9, so no fraction of a cent
        // reaches the receipt.
        QTest::newRow("tendered rounds to cents")
            << PaymentAmounts{{u"cash"_s, 10.1}} << std::optional<double>(20.004) << 10.1 << 9.9
            << QList<double>{20};
    }
    void change() {
        QFETCH(PaymentAmounts, payments);
        QFETCH(std::optional<double>, tendered);
        QFETCH(double, paid);
        QFETCH(double, change);
        QFETCH(QList<double>, tenderedAmounts);
        const Json order = OfflineReceipt(receiptBundle).forSale(saleOf(payments, tendered)).order;
        QCOMPARE(order["paid_amount"].get<double>(), paid);
        QCOMPARE(order["change_amount"].get<double>(), change);
        QList<double> got;
        // Amounts are collected in the order of the payments, so the split row also fixes that
        // cash stays before card, as given.
        for (const Json &payment : order["payments"])
            got.append(payment["tendered_amount"].get<double>());
        QCOMPARE(got, tenderedAmounts);
    }

    void methodLabels_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << u"cash"_s << u"Cash"_s;
        QTest::newRow("card") << u"card"_s << u"Card"_s;
        QTest::newRow("wallet") << u"wallet"_s << u"Wallet"_s;
        QTest::newRow("bank") << u"bank"_s << u"Bank transfer"_s;
        QTest::newRow("credit") << u"credit"_s << u"Credit"_s;
        // A method without a built-in label prints its own key, so the payment line is not left
        // blank.
        QTest::newRow("other") << u"voucher"_s << u"voucher"_s;
        QTest::newRow("an account's name wins") << u"wallet-labelled"_s << u"JazzCash"_s;
    }
    void methodLabels() {
        QFETCH(QString, method);
        QFETCH(QString, label);
        ReceiptSale sale = saleOf({{method, 120}}, {});
        // The same label map is set for each row, but only the last row's method is in it. The
        // other rows therefore test the built-in names and the fallback, and the last one shows
        // that an entry in the map is used in place of the key.
        sale.paymentLabels = {{u"wallet-labelled"_s, u"JazzCash"_s}};
        const Json order = OfflineReceipt(receiptBundle).forSale(sale).order;
        COMPARE_JSON(order["payments"][0]["method_label"], Json(label.toStdString()));
    }
};

QTEST_MAIN(TestOfflineReceipt)
#include "tst_offline_receipt.moc"
