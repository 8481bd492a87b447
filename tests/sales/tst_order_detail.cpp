// What the order detail makes of an order map (title, the sold heading, the fact line and notes,
// each sold line, the totals, the returns and the fiscal rule), and its controller: "Print again"
// with and without a receipt printer, the sentence cleared while a new print runs, the kitchen
// slips offered once a kitchen printer is added, and a print that ends after the page closed.

#include "core/money.h"
#include "features/printing/local_printers.h"
#include "features/printing/print_service.h"
#include "features/sales/kitchen_ticket_list.h"
#include "features/sales/order_detail_controller.h"
#include "features/sales/order_detail_view.h"
#include "features/sales/sales_texts.h"
#include "sales/sales_till.h"
#include "support/fake_printer.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A time of 2024-03-05 on this machine's clock, as the service writes it (UTC with "Z").
std::string orderDetailAt(int hour, int minute) {
    // The time is built on the local clock and then moved to UTC, so a test can expect a fixed
    // wall time in whatever zone it runs: hour 21, minute 5 goes out as a UTC text and must come
    // back as "9:05 PM".
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute), Qt::LocalTime)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Flattens a line's rows to "kind|text" or "kind|text|price", so one list comparison checks the
// order, kind, wording and price together. A row with an empty price gets no third part, which is
// how a case states that no price is shown.
QStringList orderDetailRows(const OrderSoldLine &line) {
    QStringList out;
    for (const OrderLineRow &row : line.rows)
        out.append(row.kind + u'|' + row.text + (row.price.isEmpty() ? QString() : u'|' + row.price));
    return out;
}

// Writes each totals row as "kind|label|amount", with "|rule" added where a divider stands above
// it. The amount goes through Money::trim, so the expected texts read "850" and "161.5", without a
// currency or padded decimals.
QStringList orderDetailTotals(const Json &order) {
    QStringList out;
    for (const OrderTotalRow &row : orderTotals(order))
        out.append(row.kind + u'|' + row.label + u'|' + Money::trim(row.amount) +
                   (row.dividerAbove ? u"|rule"_s : QString()));
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. The names and types in QFETCH must match the addColumn calls, or the
// test fails at run time.
class TestOrderDetail : public QObject {
    Q_OBJECT
private slots:
    // The title is the first of order_no and call_ref that holds something, then the word "Sale".
    // An empty order_no counts as missing, so {"", "C-7"} gives "C-7".
    void theTitle_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("title");
        QTest::newRow("order number") << Json{{"order_no", "A-1"}, {"call_ref", "C-7"}} << u"A-1"_s;
        QTest::newRow("empty number, call reference")
            << Json{{"order_no", ""}, {"call_ref", "C-7"}} << u"C-7"_s;
        // The number may come as a JSON integer and must still be shown as text, not passed over
        // for want of being a string.
        QTest::newRow("a number as a number") << Json{{"order_no", 1042}} << u"1042"_s;
        QTest::newRow("neither") << Json{{"id", 4}} << u"Sale"_s;
    }
    void theTitle() {
        QFETCH(Json, order);
        QFETCH(QString, title);
        QCOMPARE(orderDetailTitle(order), title);
    }

    // The heading holds two separate figures: how many lines there are, and the sum of their
    // quantities. Quantities 2 and 0.5 give "2 lines · 2.5". Singular or plural follows the line
    // count, so a single line of 0.5 is still "1 line".
    void theSoldHeading_data() {
        QTest::addColumn<Json>("items");
        QTest::addColumn<QString>("units");
        QTest::newRow("one of one") << jsonOf(R"([{"quantity": 1}])") << u"1 line · 1"_s;
        QTest::newRow("two and a half")
            << jsonOf(R"([{"quantity": 2}, {"quantity": 0.5}])") << u"2 lines · 2.5"_s;
        QTest::newRow("three lines") << jsonOf(R"([{"quantity": 2}, {"quantity": 2}, {"quantity": 1}])")
                                     << u"3 lines · 5"_s;
        QTest::newRow("half a line") << jsonOf(R"([{"quantity": 0.5}])") << u"1 line · 0.5"_s;
        QTest::newRow("none") << Json::array() << u"0 lines · 0"_s;
        // Both entries count as lines, but the text "3" and the missing quantity each add 0 to the
        // sum, hence "2 lines · 0".
        QTest::newRow("a quantity as text counts nothing")
            << jsonOf(R"([{"quantity": "3"}, {"name": "x"}])") << u"2 lines · 0"_s;
    }
    void theSoldHeading() {
        QFETCH(Json, items);
        QFETCH(QString, units);
        QCOMPARE(orderUnitsText(order_fields::maps(items)), units);
    }

    // The facts have a fixed order: business date, time, table, channel, cashier, terminal. The
    // base order has no table, so the cases built on it alone expect five entries, and the one
    // with a table six.
    void theFactLine_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QStringList>("facts");
        const Json base{{"business_date", "2024-03-05"},
                        {"channel", "Foodie"},
                        {"cashier", "Asha"},
                        {"terminal", "Front till"}};
        Json completed = base;
        // Both times are present, 21:05 completed and 20:00 rung; the expected "9:05 PM" shows
        // that the completion time is preferred.
        completed["completed_at"] = orderDetailAt(21, 5);
        completed["rung_at"] = orderDetailAt(20, 0);
        completed["table_number"] = 4;
        QTest::newRow("completed, table as a number")
            << completed << QStringList{u"2024-03-05"_s, u"9:05 PM"_s, u"Table 4"_s,
                                        u"Foodie"_s,     u"Asha"_s,    u"Front till"_s};
        Json rung = base;
        // With no completed_at, rung_at is taken ahead of created_at. Half past midnight also
        // checks the twelve-hour clock, where hour 0 must read as 12 AM.
        rung["rung_at"] = orderDetailAt(0, 30);
        rung["created_at"] = orderDetailAt(9, 0);
        QTest::newRow("rung at midnight")
            << rung << QStringList{u"2024-03-05"_s, u"12:30 AM"_s, u"Foodie"_s, u"Asha"_s, u"Front till"_s};
        Json created = base;
        // A null completed_at is treated like a missing one, so the time falls through to
        // created_at. Noon must read 12:00 PM.
        created["completed_at"] = nullptr;
        created["created_at"] = orderDetailAt(12, 0);
        QTest::newRow("created at noon")
            << created
            << QStringList{u"2024-03-05"_s, u"12:00 PM"_s, u"Foodie"_s, u"Asha"_s, u"Front till"_s};
        Json unreadable = base;
        // The choice of time goes by which key holds a value, not by which one parses. "yesterday"
        // is chosen and cannot be read, so the time is empty although rung_at is good. The empty
        // entry keeps its place in the list.
        unreadable["completed_at"] = "yesterday";
        unreadable["rung_at"] = orderDetailAt(9, 0);
        QTest::newRow("an unparsable time shows none")
            << unreadable << QStringList{u"2024-03-05"_s, QString(), u"Foodie"_s, u"Asha"_s, u"Front till"_s};
    }
    void theFactLine() {
        QFETCH(Json, order);
        QFETCH(QStringList, facts);
        QCOMPARE(orderHeadline(order).facts, facts);
    }

    // Expected notes are written as "tone|text". The cases cover a void, a correction on the panel
    // and the customer, and also when such a note must be left out.
    void theNotes_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("voided with a reason") << Json{{"status", "voided"}, {"void_reason", "Wrong table"}}
                                              << QStringList{u"danger|Voided — Wrong table"_s};
        // The status decides, not the reason: a void_reason left on a completed sale yields no
        // note.
        QTest::newRow("a reason on a sale not voided")
            << Json{{"status", "completed"}, {"void_reason", "x"}} << QStringList{};
        QTest::newRow("corrected by someone")
            << Json{{"amended_at", "2024-03-05T10:00:00Z"}, {"amended_by", "Owner"}}
            << QStringList{u"muted|Corrected on the panel by Owner."_s};
        QTest::newRow("corrected") << Json{{"amended_at", "2024-03-05T10:00:00Z"}}
                                   << QStringList{u"muted|Corrected on the panel."_s};
        // Empty parts are dropped before joining, so the blank phone leaves no doubled separator
        // between the name and the address.
        QTest::newRow("customer") << Json{{"customer",
                                           {{"name", "Sana"}, {"phone", ""}, {"address", "12 Mall Road"}}}}
                                  << QStringList{u"muted|Sana · 12 Mall Road"_s};
        // A customer given as plain text is ignored rather than shown or read as a name.
        QTest::newRow("customer that is not a map") << Json{{"customer", "Sana"}} << QStringList{};
    }
    void theNotes() {
        QFETCH(Json, order);
        QFETCH(QStringList, notes);
        QStringList shown;
        for (const OrderNote &note : orderHeadline(order).notes)
            shown.append(note.tone + u'|' + note.text);
        QCOMPARE(shown, notes);
    }

    // The rows column uses the "kind|text|price" form of orderDetailRows. The struck original
    // price is a field of its own, so it is compared apart from the rows.
    void aSoldLine_data() {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<std::optional<double>>("original");
        // At a quantity of exactly 1 the price each would repeat the line's price, so there is no
        // "each" row. The variant name "Regular" gives no row either, which leaves the list empty.
        QTest::newRow("one: no price of one, Regular left out")
            << Json{{"quantity", 1}, {"name", "Cola"}, {"variant_name", "Regular"}, {"unit_price", 120}}
            << u"1 ×"_s << QStringList{} << std::optional<double>();
        // When both prices are present, unit_price_with_options (150) is shown instead of
        // unit_price (120).
        QTest::newRow("three: the price with options each")
            << Json{{"quantity", 3},
                    {"name", "Cola"},
                    {"variant_name", "Can"},
                    {"unit_price", 120},
                    {"unit_price_with_options", 150}}
            << u"3 ×"_s << QStringList{u"variant|Can"_s, u"each|Rs 150.00 each"_s} << std::optional<double>();
        // The "each" row depends on the quantity differing from 1, not on its being larger, so 0.5
        // gets one. The null price with options falls back to the plain 2000, and the original
        // 2400 is carried as a number.
        QTest::newRow("half a line: the plain price each, struck original")
            << Json{{"quantity", 0.5},
                    {"name", "Cheese"},
                    {"unit_price", 2000},
                    {"unit_price_with_options", nullptr},
                    {"original_unit_price", 2400}}
            << u"0.5 ×"_s << QStringList{u"each|Rs 2,000.00 each"_s} << std::optional<double>(2400);
        // A delta of 0 shows no price, while 60 shows "Rs 60.00". The note follows the modifiers.
        // The original price is the text "900", which is not taken as a number, so nothing is
        // struck.
        QTest::newRow("a free modifier shows only its name")
            << Json{{"quantity", 1},
                    {"name", "Burger"},
                    {"modifiers",
                     {{{"name", "No onion"}, {"price_delta", 0}}, {{"name", "Cheese"}, {"price_delta", 60}}}},
                    {"notes", "Well done"},
                    {"original_unit_price", "900"}}
            << u"1 ×"_s
            << QStringList{u"answer|+ No onion"_s, u"answer|+ Cheese|Rs 60.00"_s, u"note|Well done"_s}
            << std::optional<double>();
        // A half whose name is only a space is skipped. An option of a half is indented by three
        // spaces under it. In the nested braces, a group made up of key and value pairs becomes a
        // map, so the extra pair of braces around it is what makes modifiers a list.
        QTest::newRow("halves with their options")
            << Json{{"quantity", 1},
                    {"name", "Half and half"},
                    {"halves",
                     {{{"name", "Fajita"}, {"modifiers", {{{"name", "Olives"}}}}},
                      {{"name", " "}},
                      {{"name", "Tikka"}}}}}
            << u"1 ×"_s << QStringList{u"half|½ Fajita"_s, u"half|   + Olives"_s, u"half|½ Tikka"_s}
            << std::optional<double>();
        // Each pick writes its own quantity, name, variant and extra price, then its halves with
        // their options, then its own modifiers; the deal's price each comes last. Rows under a
        // pick are indented by three spaces, and a half's options by six. The pick's Rs 200.00 is
        // not multiplied by the deal's quantity of 2, and "Regular" is left out here too.
        QTest::newRow("a deal's picks")
            << Json{{"quantity", 2},
                    {"name", "Family deal"},
                    {"unit_price", 2500},
                    {"components",
                     {{{"quantity", 1},
                       {"name", "Pizza"},
                       {"variant_name", "Large"},
                       {"price_delta", 200},
                       {"halves",
                        {{{"name", "Fajita"}, {"modifiers", {{{"name", "Extra cheese"}}}}},
                         {{"name", "Tikka"}}}},
                       {"modifiers", {{{"name", "Thin crust"}, {"price_delta", 0}}}}},
                      {{"quantity", 1.5},
                       {"name", "Cola"},
                       {"variant_name", "Regular"},
                       {"price_delta", 0}}}}}
            << u"2 ×"_s
            << QStringList{u"answer|1 × Pizza — Large|Rs 200.00"_s,
                           u"half|   ½ Fajita"_s,
                           u"half|      + Extra cheese"_s,
                           u"half|   ½ Tikka"_s,
                           u"answer|   + Thin crust"_s,
                           u"answer|1.5 × Cola"_s,
                           u"each|Rs 2,500.00 each"_s}
            << std::optional<double>();
    }
    void aSoldLine() {
        QFETCH(Json, item);
        QFETCH(QString, quantity);
        QFETCH(QStringList, rows);
        QFETCH(std::optional<double>, original);
        const OrderSoldLine line = orderSoldLine(item, u"Rs"_s);
        QCOMPARE(line.quantity, quantity);
        QCOMPARE(orderDetailRows(line), rows);
        QCOMPARE(line.originalUnitPrice, original);
    }

    // Rows are expected in display order: items, discount, delivery or taxes, total, then payments
    // and change. The discount arrives as a positive amount and is shown negative.
    void theTotals_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QStringList>("rows");
        // The order carries a change_amount of 150, but change is shown beneath payments, and
        // there are none here, so the total is the last row.
        QTest::newRow("plain, no payments, no change row")
            << Json{{"items_total", 850}, {"total", 850}, {"change_amount", 150}}
            << QStringList{u"row|Items|850"_s, u"total|Total|850"_s};
        // The true is_foc flag outranks the label "Staff" and names the row "Free of charge". The
        // full discount of 850 brings the total to 0.
        QTest::newRow("free of charge wins over the label")
            << Json{{"items_total", 850},
                    {"discount_amount", 850},
                    {"is_foc", true},
                    {"discount_label", "Staff"},
                    {"total", 0}}
            << QStringList{u"row|Items|850"_s, u"row|Free of charge|-850"_s, u"total|Total|0"_s};
        QTest::newRow("named discount, delivery")
            << Json{{"items_total", 1000},
                    {"discount_amount", 100},
                    {"discount_label", "Happy hour"},
                    {"delivery_charge", 150},
                    {"total", 1050}}
            << QStringList{u"row|Items|1000"_s, u"row|Happy hour|-100"_s, u"row|Delivery|150"_s,
                           u"total|Total|1050"_s};
        // The text "true" does not count as the free of charge flag, so the row falls back to
        // "Discount". A tax label is built from what is there: no name gives "17%", a rate of 0
        // gives the bare name, and both give "GST 7.5%". The figures add up: 1000 - 50 + 161.5 +
        // 20 + 10 = 1141.5.
        QTest::newRow("discount without a label, taxes")
            << Json{{"items_total", 1000},
                    {"discount_amount", 50},
                    {"is_foc", "true"},
                    {"tax_breakdown",
                     {{{"name", ""}, {"rate", 17}, {"amount", 161.5}},
                      {{"name", "Service"}, {"rate", 0}, {"amount", 20}},
                      {{"name", "GST"}, {"rate", 7.5}, {"amount", 10}}}},
                    {"total", 1141.5}}
            << QStringList{u"row|Items|1000"_s, u"row|Discount|-50"_s, u"row|17%|161.5"_s,
                           u"row|Service|20"_s, u"row|GST 7.5%|10"_s,  u"total|Total|1141.5"_s};
        // The divider stands above the first payment alone, setting the whole group apart from the
        // total. An empty method_label falls back to the raw method, here "wallet".
        QTest::newRow("payments and change")
            << Json{{"items_total", 850},
                    {"total", 850},
                    {"change_amount", 150},
                    {"payments",
                     {{{"method", "cash"}, {"method_label", "Cash"}, {"amount", 500}},
                      {{"method", "wallet"}, {"method_label", ""}, {"amount", 350}}}}}
            << QStringList{u"row|Items|850"_s, u"total|Total|850"_s, u"payment|Cash|500|rule"_s,
                           u"payment|wallet|350"_s, u"change|Change|150"_s};
    }
    void theTotals() {
        QFETCH(Json, order);
        QFETCH(QStringList, rows);
        QCOMPARE(orderDetailTotals(order), rows);
    }

    // Two returns are given, one filled in and one with little more than an id and a total, to
    // show both the full card and its fallbacks. The first id is a number and the second a text;
    // both must form the same kind of key.
    void theReturns() {
        const Json order{{"returns",
                          {{{"id", 7},
                            {"return_no", "R-0007"},
                            {"business_date", "2024-03-05"},
                            {"created_by", "Asha"},
                            {"approved_by", ""},
                            {"items",
                             {{{"quantity", 1}, {"name", "Cola"}, {"condition_label", "Good"}},
                              {{"quantity", 0.5}, {"name", "Cheese"}, {"condition_label", nullptr}}}},
                            {"reason", "Too sweet"},
                            {"refund_method", "credit"},
                            {"total", 180}},
                           {{"id", "8"}, {"total", 50}}}},
                         {"net_after_returns", 670}};
        const std::vector<OrderReturnCard> cards = orderReturns(order);
        // The size is checked first because a failed QCOMPARE leaves the function, which keeps the
        // indexing below from reaching past the end.
        QCOMPARE(cards.size(), std::size_t{2});
        QCOMPARE(cards[0].key, u"return-7"_s);
        // The approver is an empty text, so the line names the one who made the return and adds
        // nothing after it.
        QCOMPARE(cards[0].meta, u"2024-03-05 · by Asha"_s);
        QCOMPARE(cards[0].items, (QStringList{u"1 × Cola · Good"_s, u"0.5 × Cheese · "_s}));
        QCOMPARE(cards[0].refundLabel, u"Credited to the account"_s);
        // The refund is money going out, so the total of 180 becomes -180 on the card.
        QCOMPARE(cards[0].amount, -180.0);
        QCOMPARE(cards[1].key, u"return-8"_s);
        // This return names no refund method, and the label falls back to cash.
        QCOMPARE(cards[1].refundLabel, u"Cash given back"_s);
        // The net is read from net_after_returns as the service sent it. The order holds no total
        // from which it could be worked out.
        QCOMPARE(orderNetAfterReturns(order), std::optional<double>(670));
    }

    // The net row asks for a JSON number, not for a value above zero: 0 is shown, and the text
    // "670" is not.
    void theNetRow_data() {
        QTest::addColumn<Json>("net");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a number") << Json(670) << true;
        QTest::newRow("zero") << Json(0) << true;
        QTest::newRow("text") << Json("670") << false;
        // A default Json is null and stands for the missing key: the test body then leaves
        // net_after_returns out of the order instead of storing null.
        QTest::newRow("missing") << Json() << false;
    }
    void theNetRow() {
        QFETCH(Json, net);
        QFETCH(bool, shown);
        // The till is declared ahead of the controller so that it is destroyed after it; the
        // controller is built on the till's registry. The other tests keep the same order.
        SalesTill till;
        Json order{{"id", 5}, {"returns", {{{"id", 1}}}}};
        if (!net.is_null()) order["net_after_returns"] = net;
        OrderDetailController detail(till.registry.registry(), order, u"Rs"_s);
        QCOMPARE(detail.netShown(), shown);
        // Without a return there is no net row, whatever the key holds.
        order.erase("returns");
        OrderDetailController withoutReturns(till.registry.registry(), order, u"Rs"_s);
        QVERIFY(!withoutReturns.netShown());
    }

    // Two answers are checked side by side: whether the invoice may be sent, and which sentence
    // explains its absence. With no flag from the service, sending needs fiscal_skipped to be
    // true, a completed status and no invoice number. The sentence follows fiscal_skipped alone,
    // so a numbered or voided sale still reads as kept back.
    void theFiscalRule_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<bool>("maySend");
        QTest::addColumn<bool>("keptBack");
        const Json skipped{{"status", "completed"}, {"fiscal_skipped", true}};
        Json refused = skipped;
        // This order would pass on its other fields, so the false answer can come only from the
        // flag.
        refused["may_send_to_authority"] = false;
        // fiscal_skipped is left out here, so the flag alone permits sending, and the sentence is
        // the one for an authority that did not answer.
        Json allowed = Json{{"status", "completed"}, {"may_send_to_authority", true}};
        Json numbered = skipped;
        numbered["fiscal_invoice_no"] = "INV-1";
        Json voided = skipped;
        voided["status"] = "voided";
        QTest::newRow("kept back, no flag") << skipped << true << true;
        QTest::newRow("the flag false wins") << refused << false << true;
        QTest::newRow("the flag true: not answered") << allowed << true << false;
        QTest::newRow("already numbered") << numbered << false << true;
        QTest::newRow("not completed") << voided << false << true;
        // The text "true" is not a true flag: the sale may not be sent, and its sentence is not
        // the kept back one.
        QTest::newRow("skipped as text")
            << Json{{"status", "completed"}, {"fiscal_skipped", "true"}} << false << false;
    }
    void theFiscalRule() {
        QFETCH(Json, order);
        QFETCH(bool, maySend);
        QFETCH(bool, keptBack);
        QCOMPARE(orderMaySend(order), maySend);
        QCOMPARE(orderFiscalSentence(order),
                 keptBack ? u"Kept back at the counter. The tax was charged; the invoice has not been sent."_s
                          : u"Not sent — the authority did not answer. Press Send to try again."_s);
    }

    // A voided sale keeps its buttons as the service's flags say, and reads "(voided)".
    void aVoidedSale() {
        SalesTill till;
        // One permission is a real boolean and the other the text "true", so the checks below tell
        // a granted permission from a value that merely looks like one.
        OrderDetailController detail(till.registry.registry(),
                                     Json{{"id", 5},
                                          {"status", "voided"},
                                          {"may_return_at_till", true},
                                          {"may_change_payment_method", "true"}},
                                     u"Rs"_s);
        QVERIFY(detail.voided());
        QCOMPARE(detail.totalsHeading(), u"What it came to (voided)"_s);
        QVERIFY(detail.mayReturn());
        QVERIFY(!detail.mayChangeMethod());
    }

    // A merged answer shows everywhere at once; a non-map answer changes nothing.
    void aMergeShowsAtOnce() {
        SalesTill till;
        OrderDetailController detail(till.registry.registry(),
                                     Json{{"id", 5},
                                          {"order_no", "A-5"},
                                          {"total", 850},
                                          {"fiscal_skipped", true},
                                          {"status", "completed"}},
                                     u"Rs"_s);
        // The spy is attached after construction, so its count covers the merges alone.
        QSignalSpy changed(&detail, &OrderDetailController::stateChanged);
        QVERIFY(detail.maySend());
        // One answer changes two things: the invoice number ends the right to send, and the total
        // moves from 850 to 900. A single signal must cover both keys.
        detail.state().merge(Json{{"fiscal_invoice_no", "INV-9"}, {"total", 900}});
        QCOMPARE(changed.count(), 1);
        QVERIFY(!detail.maySend());
        // The answer held no order_no, so the old one must survive: a merge overwrites the keys it
        // brings and keeps the rest.
        QCOMPARE(detail.title(), u"A-5"_s);
        // With no payments on the order, the total is the last row, which is why last() finds it.
        QCOMPARE(detail.totals().last().toMap().value(u"amount"_s).toDouble(), 900.0);
        detail.state().merge(Json::array());
        QCOMPARE(changed.count(), 1);
    }

    // A kitchen printer is not enough: the order also needs an id other than 0. The null id stands
    // for an order without that key.
    void kitchenSlipsOnceAKitchenPrinterIsAdded_data() {
        QTest::addColumn<Json>("id");
        QTest::addColumn<bool>("offered");
        QTest::newRow("an id") << Json(9) << true;
        QTest::newRow("id 0") << Json(0) << false;
        QTest::newRow("no id") << Json() << false;
    }
    void kitchenSlipsOnceAKitchenPrinterIsAdded() {
        QFETCH(Json, id);
        QFETCH(bool, offered);
        SalesTill till;
        Json order{{"order_no", "A-9"}};
        if (!id.is_null()) order["id"] = id;
        OrderDetailController detail(till.registry.registry(), order, u"Rs"_s);
        QVERIFY(!detail.kitchenSlipsShown());
        // Listening starts before the save, so the signal it causes is not missed.
        QSignalSpy changed(&detail, &OrderDetailController::stateChanged);
        // The printer is added through the same provider the controller depends on, while the
        // controller is already open. awaitTask lets the save finish before the result is read.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"k1"_s,
                                         .name = u"Kitchen"_s,
                                         .role = PrinterRole::kitchen,
                                         .host = u"127.0.0.1"_s}));
        QCOMPARE(detail.kitchenSlipsShown(), offered);
        // The signal is expected in all three cases, even where the slips stay hidden: it means
        // the state should be read again, not that this value changed. The exact number of signals
        // is left open.
        QVERIFY(changed.count() >= 1);
    }

    void printAgainWithoutAReceiptPrinter() {
        SalesTill till;
        OrderDetailController detail(till.registry.registry(), Json{{"id", 5}, {"order_no", "A-5"}}, u"Rs"_s);
        detail.state().setMessage(u"Changed."_s);
        // A copy taken before the print, compared at the end to show that a failed print leaves
        // the order's data untouched.
        const Json before = detail.order();
        detail.reprint();
        // Checked before the event loop runs again: reprint() itself must raise the flag and clear
        // the old sentence, so that the page reacts at the press.
        QVERIFY(detail.printing());
        QCOMPARE(detail.message(), QString());
        // The print ends asynchronously. QTRY keeps processing events until the flag drops, for up
        // to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!detail.printing(), 10'000);
        QCOMPARE(detail.message(), PrintService::noReceiptPrinter().sentence());
        COMPARE_JSON(detail.order(), before);
        QVERIFY(!detail.busy());
        // The missing printer is noticed before the service is asked for a receipt, so no request
        // may have gone out.
        QCOMPARE(till.service.count("GET", u"orders/5/print"_s), 0);
    }

    // The sentence goes while the new print runs, and the print's own takes its place.
    void printAgainClearsTheSentenceUntilItEnds() {
        SalesTill till;
        fake_printer::FakePrinter printer;
        QVERIFY(printer.listen());
        // No role is given here; the default one serves for receipts, as the final sentence shows.
        // The port comes from the fake printer, so it must be listening already.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"r1"_s,
                                         .name = u"Front receipt"_s,
                                         .host = u"127.0.0.1"_s,
                                         .port = printer.port()}));
        // The gate holds back the service's answer until the test opens it. Without it, the print
        // could end before the state in between had been checked.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"orders/5/print"_s)
            .waitFor(gate)
            .reply(200, {{"data", {{"escpos", QByteArray("RECEIPT\n").toBase64().toStdString()}}}});
        // The id is the floating number 5.0, yet the request must go to orders/5/print, so a whole
        // number has to be written without decimals.
        OrderDetailController detail(till.registry.registry(), Json{{"id", 5.0}}, u"Rs"_s);
        detail.state().setMessage(u"Sent."_s);
        detail.reprint();
        QCOMPARE(detail.message(), QString());
        // Waits until the request has reached the service, so that the second press falls in the
        // middle of a running print.
        QTRY_COMPARE(till.service.count("GET", u"orders/5/print"_s), 1);
        detail.reprint(); // pressed again while printing: nothing
        QVERIFY(detail.printing());
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.printing(), 10'000);
        QCOMPARE(detail.message(), u"Printed on Front receipt."_s);
        // The connection is recorded through the event loop, so it is waited for rather than read
        // at once.
        QTRY_COMPARE(printer.connections().size(), 1);
        // Counted again after the print has ended, when a request from the second press would have
        // shown up as 2.
        QCOMPARE(till.service.count("GET", u"orders/5/print"_s), 1);
    }

    // The page closes while its print runs: the answer finds no page and nothing is shown.
    void aPrintThatEndsAfterThePageClosedIsDropped() {
        SalesTill till;
        // A receipt printer has to be saved, or the print would end before asking the service and
        // there would be no pending answer to outlive the page.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{
                          .id = u"r1"_s, .name = u"Front receipt"_s, .host = u"127.0.0.1"_s, .port = 1}));
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"orders/5/print"_s).waitFor(gate).reply(200, {{"data", nullptr}});
        // Held by pointer so that the test can destroy the controller at a chosen moment, while
        // the print is still waiting at the gate.
        auto detail =
            std::make_unique<OrderDetailController>(till.registry.registry(), Json{{"id", 5}}, u"Rs"_s);
        // A QPointer becomes null when its object is destroyed, so it shows that the state goes
        // away together with the controller.
        QPointer<OrderDetailState> state(&detail->state());
        detail->reprint();
        // The page may close only after the request is under way; closing it earlier would not
        // test a late answer.
        QTRY_COMPARE(till.service.count("GET", u"orders/5/print"_s), 1);
        detail.reset();
        QVERIFY(!state);
        gate->open();
        // Runs the event loop for a while so that the released answer can arrive. Nothing is
        // compared afterwards: the test passes if handling that answer does not touch the
        // destroyed page.
        QTest::qWait(300);
    }
};

// Supplies main() with an application object, which the timers and sockets used here need for
// their event loop. The .moc include follows because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled after the class itself.
QTEST_MAIN(TestOrderDetail)
#include "tst_order_detail.moc"
