// The bytes of the receipt, the kitchen ticket and the drawer slip, held against fixtures in
// golden/ (see support/golden_bytes.h for how they read and how to write them again).

#include "features/printing/kitchen_ticket_renderer.h"
#include "features/printing/receipt_renderer.h"
#include "features/printing/shift_slip_renderer.h"
#include "support/golden_bytes.h"
#include "support/json_of.h"
#include "support/manual_clock.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// Receipts print in Pakistan time, five hours ahead of UTC, whatever the machine's zone.
LocalTime pakistan(UtcTime at) { return LocalTime(at, 5 * 3600); }

// Json is the ordered kind, so an object keeps its keys in the order the literal gives them. A
// reordered key can therefore change what a renderer walks through and the bytes it is held to.
Json documentJson(const char *json) { return jsonOf(json); }

// 16 x 2 dots: a frame of the first and last dots.
Json logo16x2() { return {{"width", 16}, {"height", 2}, {"data", "gAGAAQ=="}}; }

// Everything a receipt can print, each switch on.
ReceiptDocument everything() {
    // Used for both the a4 and the 58mm row, so an edit here touches two fixtures, one of which
    // has to wrap the same texts on narrower paper.
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro Ltd"}};
    // The strn has a space at each end on purpose: the fixture then records what becomes of the
    // padding.
    receipt.branch =
        documentJson(R"({"name": "Main Street", "address": "Plot 14, Main Street, Gulberg III, Lahore",
        "phone": "042-111-222-333", "ntn": "1234567-8", "strn": " 17-00-1234-567-89 "})");
    receipt.settings = documentJson(R"({"show_company_name": true, "header_text": "Fresh & hot\nsince 1998",
        "show_branch_name": 1, "show_address": "yes", "show_phone": true, "show_tax_numbers": true,
        "show_customer": true, "show_order_type": true, "show_channel": true, "show_cashier": true,
        "show_item_notes": true, "show_discount_reason": true, "show_tax_breakdown": true,
        "show_fiscal_qr": true, "timings_text": "Open 12 PM \u2013 2 AM every day",
        "footer": "Thank you! Come again."})");
    // Logos are looked up by paper name. The a4 row finds no entry of its own here, while the 58mm
    // row does.
    receipt.logo = {{"58mm", logo16x2()}, {"80mm", logo16x2()}};
    // The sums hold together: 1800 + 4901 = 6701, less 670.1 is 6030.9, plus 964.98 and 150.78
    // gives 7146.66. The payments add up to the same, and 6000 tendered less 5146.66 leaves the
    // change of 853.34. Odd entries are mixed in deliberately: blank names among the halves and
    // modifiers, a price_delta given as text, and a string where an item should be. In Pakistan
    // time completed_at is 14:07 and created_at 14:00, so the fixture tells which of the two is
    // printed.
    receipt.order = documentJson(R"({"order_no": "T3-000123", "type": "dine_in", "type_label": "Dine In",
        "table_number": 12, "channel_id": 4, "channel": "FoodDash", "channel_ref": " FD-88 ",
        "customer": {"name": "Ayesha Khan", "phone": "0300-1234567"}, "cashier": "Cara Cashier",
        "items": [
          {"name": "Half & Half Pizza", "variant_name": "Large", "quantity": 1, "unit_price": 1800,
           "line_subtotal": 1800, "notes": "Well done",
           "halves": [{"name": "Tikka", "modifiers": [{"name": "Extra cheese"}, {"name": " "}]},
                      {"name": " "}, {"name": " Fajita "}],
           "modifiers": [{"name": "Garlic dip", "price_delta": 120}, {"name": "No onions", "price_delta": 0}]},
          {"name": "Family Deal", "variant_name": "Regular", "quantity": 2, "unit_price": 2450.5,
           "line_subtotal": 4901,
           "components": [
             {"name": "Zinger Burger", "quantity": 2, "variant_name": "Spicy", "price_delta": 0,
              "modifiers": [{"name": "Extra patty", "price_delta": 250}]},
             {"name": "Fries", "variant_name": "Regular"},
             {"name": "Half pizza", "quantity": 1, "price_delta": "150",
              "halves": [{"name": "Veg", "modifiers": [{"name": "Olives"}]}, {"name": "BBQ"}]}]},
          {"name": "Mint Margarita", "quantity": 1, "unit_price": 0, "line_subtotal": 0,
           "free_offer": {"name": "Summer drink"}},
          "not an item"],
        "items_total": 6701, "discount_amount": 670.1, "discount_label": "Staff 10%",
        "discount_reason": "Owner's friend \u2014 approved", "delivery_charge": 0,
        "tax_breakdown": [{"name": "GST", "rate": 16, "amount": 964.98},
                          {"name": "Service", "rate": 2.5, "amount": 150.78}],
        "total": 7146.66, "change_amount": 853.34, "fiscal_invoice_no": "FBR-1234-5678",
        "payments": [{"method": "cash", "method_label": "Cash", "amount": 5146.66, "tendered_amount": 6000},
                     {"method": "card", "method_label": "Card", "amount": 2000}],
        "completed_at": "2024-03-05T09:07:00Z", "created_at": "2024-03-05T09:00:00Z"})");
    return receipt;
}

// A takeaway sale of two lines, paid in cash with change.
ReceiptDocument plainSale() {
    // badLogo() and narrowLogo() start from this sale and change only the logo, so an edit here
    // alters three fixtures.
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro Ltd"}};
    // The address is empty although show_address is on, and there are no tax numbers although
    // show_tax_numbers is on: a switch can ask for something the branch lacks.
    receipt.branch = {{"name", "Main Street"}, {"address", ""}, {"phone", "042-111-222-333"}};
    receipt.settings =
        documentJson(R"({"show_company_name": true, "show_branch_name": true, "show_address": true,
        "show_phone": true, "show_customer": true, "show_order_type": true, "show_cashier": true,
        "show_tax_numbers": true, "footer": "Thank you!"})");
    // 650 + 2 x 120 = 890, and 1000 tendered leaves 110 in change. There is no completed_at, and
    // created_at names no zone, unlike the times of the other receipts, which end in Z or +05:00.
    receipt.order = documentJson(R"({"order_no": "T3-000124", "type": "takeaway", "type_label": "Takeaway",
        "cashier": "Cara Cashier",
        "items": [{"name": "Zinger Burger", "quantity": 1, "unit_price": 650, "line_subtotal": 650},
                  {"name": "Cola", "variant_name": "500 ml", "quantity": 2, "unit_price": 120, "line_subtotal": 240}],
        "items_total": 890, "total": 890, "change_amount": 110,
        "payments": [{"method": "cash", "method_label": "Cash", "amount": 890, "tendered_amount": 1000}],
        "created_at": "2024-03-05T19:30:00"})");
    return receipt;
}

ReceiptDocument delivery() {
    // The branch is left unset, and the channel is given without its switch.
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro Ltd"}};
    receipt.settings = {{"show_customer", true}, {"show_order_type", true}};
    // The address is padded and longer than a 48-column line, so it has to be fitted to the paper.
    // The payment has a method but no method_label. The time is 18:59 UTC, a minute before
    // midnight in Pakistan: adding the five hours twice would move the receipt to the next day.
    receipt.order = documentJson(R"({"order_no": "D-77", "type": "delivery", "type_label": "Delivery",
        "customer": {"name": "Bilal Ahmed", "phone": "0321-7654321",
                     "address": " House 5, Street 9, DHA Phase 6, Lahore Cantt, near the blue mosque "},
        "notes": "Ring twice; leave at the gate", "channel_id": 2, "channel": "FoodDash",
        "items": [{"name": "Chicken Karahi", "variant_name": "Full", "quantity": 1, "unit_price": 2200,
                   "line_subtotal": 2200}],
        "items_total": 2200, "delivery_charge": 150, "total": 2350,
        "payments": [{"method": "cod", "amount": 2350}], "completed_at": "2024-03-05T23:59:00+05:00"})");
    return receipt;
}

// A table's bill before it is paid.
ReceiptDocument prePayment() {
    ReceiptDocument receipt;
    // An empty name with show_company_name on tests the switch against a value that is present but
    // blank.
    receipt.company = {{"name", ""}};
    receipt.settings = {{"show_company_name", true}, {"show_order_type", true}};
    // What marks the bill as unpaid is the status "held", yet it carries a payment of 950 and 50
    // in change, so the fixture shows how these are treated before the sale is complete. The table
    // number is text here and a number in everything(). 19:00 UTC is exactly midnight in Pakistan,
    // so the local date is 6 March.
    receipt.order = documentJson(R"({"order_no": "", "status": "held", "table_number": "7",
        "items": [{"name": "Daal", "quantity": 2, "unit_price": 450, "line_subtotal": 900}],
        "items_total": 900, "total": 900, "change_amount": 50,
        "payments": [{"method": "cash", "amount": 950}], "created_at": "2024-03-05T19:00:00Z"})");
    return receipt;
}

// No switch on at all: the receipt's bare bones.
ReceiptDocument switchesOff() {
    // The settings are left as constructed, so the switches are absent rather than false.
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro Ltd"}};
    receipt.branch = {{"name", "Main Street"}, {"ntn", "1234567-8"}};
    // Details that other receipts switch on are present here, so that a line printed without its
    // switch would show up in the bytes. The discount takes off the whole 150 and leaves only the
    // delivery charge of 100. The amount -0.001 rounds to zero at two decimals, which is where a
    // stray minus sign can appear. The time is 19:05 UTC on the day before.
    receipt.order = documentJson(R"({"order_no": "T3-000125", "type": "delivery", "type_label": "Delivery",
        "customer": {"name": "Bilal Ahmed", "address": "House 5"}, "cashier": "Cara Cashier",
        "items": [{"name": "Gulab Jamun", "quantity": 0.5, "unit_price": 300, "line_subtotal": 150,
                   "notes": "Warm"},
                  {"name": "Rounding", "line_subtotal": -0.001}],
        "items_total": 150, "discount_amount": 150, "discount_label": "Manager", "discount_reason": "Regular",
        "is_foc": true, "delivery_charge": 100, "total": 100, "change_amount": 0,
        "tax_breakdown": [{"name": "GST", "rate": 16, "amount": 16}], "fiscal_invoice_no": "FBR-1",
        "completed_at": "2024-03-05T00:05:00+05:00"})");
    return receipt;
}

// A logo whose data misses most of its rows, on a printer that opens the drawer and does not cut.
ReceiptDocument badLogo() {
    // At 384 dots a row takes 48 bytes, so ten rows need 480. The 100 bytes given hold two whole
    // rows and 4 bytes of a third; a reader that trusted the height would run past the end.
    ReceiptDocument receipt = plainSale();
    receipt.logo = {
        {"80mm",
         {{"width", 384}, {"height", 10}, {"data", QByteArray(100, '\xff').toBase64().toStdString()}}}};
    return receipt;
}

// A logo 12 dots wide, so each of its two rows takes a byte and a half; the data's spare dots are
// set, and must not print.
ReceiptDocument narrowLogo() {
    // The last four bits of each row's second byte are the spare dots: 1F holds 0001 for the
    // picture and 1111 to spare, AF holds 1010 and 1111. With the spare bits cleared the rows
    // become 81 10 and 42 A0.
    ReceiptDocument receipt = plainSale();
    receipt.logo = {{"80mm",
                     {{"width", 12},
                      {"height", 2},
                      {"data", QByteArray::fromHex("811f"
                                                   "42af")
                                   .toBase64()
                                   .toStdString()}}}};
    return receipt;
}

// Date and time are ready-made text, which is why the kitchen renderer is called with neither a
// clock nor a time zone. Customer and notes are null rather than missing; combinedTicket()
// replaces the null notes.
Json kitchenHeader() {
    return documentJson(R"({"branch": "Main Street", "order_no": "T3-000123", "table_number": "12",
        "type": "Dine-in", "customer": null, "cashier": "Cara Cashier", "terminal": "Front till",
        "time": "02:07 PM", "date": "2024-03-05", "notes": null})");
}

// The order of these lines matters: grillTicket() takes the first two by position, so a line added
// before or between them would change that ticket.
QList<Json> kitchenLines() {
    // halves and half_modifiers are parallel arrays that need not be equally long. The pizza has
    // two halves but one modifier list, for Tikka; in the deal, an empty list holds the place of
    // Veg so that the Jalapenos fall to BBQ. Other gaps are deliberate too: group names left
    // empty, a fractional quantity, a component without a quantity and a line without a
    // department.
    const Json lines = documentJson(R"([
        {"name": "Zinger Burger", "quantity": 2, "variant_name": "Spicy", "department": "Grill",
         "modifiers": [{"group": "Sauce", "options": ["Garlic", "Mint"]}, {"group": "", "options": ["No onions"]}],
         "notes": "One without cheese"},
        {"name": "Half & Half Pizza", "quantity": 1, "variant_name": "Large", "department": "Grill",
         "halves": ["Tikka", "Fajita"],
         "half_modifiers": [[{"group": "Topping", "options": ["Extra cheese"]}]]},
        {"name": "Mint Margarita", "quantity": 1.5, "department": "Bar"},
        {"name": "Family Deal", "quantity": 1,
         "components": [
           {"name": "Fries", "quantity": 2, "variant_name": "Large",
            "modifiers": [{"group": "Salt", "options": ["Peri peri"]}]},
           {"name": "Half pizza", "halves": ["Veg", "BBQ"],
            "half_modifiers": [[], [{"group": "", "options": ["Jalapenos"]}]]}]}])");
    // The array's elements are copied out one by one, because a ticket holds a list of lines and
    // not a single JSON array.
    return {lines.begin(), lines.end()};
}

KitchenTicketDocument combinedTicket() {
    // Kind, department and sequence stay at their defaults, and lines of several departments share
    // the ticket.
    KitchenTicketDocument ticket;
    ticket.header = kitchenHeader();
    ticket.header["notes"] = "Birthday table \u2014 bring the cake last";
    ticket.lines = kitchenLines();
    return ticket;
}

KitchenTicketDocument grillTicket() {
    KitchenTicketDocument ticket;
    ticket.kind = u"addition"_s;
    ticket.header = kitchenHeader();
    // The slice is by position, not by department; it matches the Grill label below only because
    // both Grill lines come first.
    ticket.lines = kitchenLines().mid(0, 2);
    ticket.department = u"Grill"_s;
    ticket.sequence = 2;
    return ticket;
}

KitchenTicketDocument cancellation() {
    KitchenTicketDocument ticket;
    ticket.kind = u"cancellation"_s;
    // A sparse header: the order number is empty, and the branch, table, cashier and terminal keys
    // are missing altogether rather than null. The customer and wanted_at are filled in here and
    // nowhere else among the tickets.
    ticket.header = documentJson(R"({"order_no": "", "type": "Delivery", "customer": "Bilal Ahmed",
        "wanted_at": "08:30 PM", "date": "2024-03-05", "time": "07:45 PM"})");
    ticket.lines = {documentJson(R"({"name": "Chicken Karahi", "quantity": 1, "variant_name": "Full"})")};
    return ticket;
}

// 2024-03-05 09:00 UTC and later; the slip prints them in the machine's zone, set to +05:00.
UtcTime at(int hour, int minute) {
    // The constant is 09:00 UTC in milliseconds, and the rest adds the minutes since then: at(16,
    // 45) is 7 x 60 + 45 = 465 minutes later, printed as 21:45 at +05:00. The cast makes the
    // multiplication run in 64 bits.
    return UtcTime::fromMilliseconds(1'709'629'200'000 + (qint64(hour - 9) * 60 + minute) * 60'000);
}

// A drawer still open, with the figures the till builds itself.
ShiftSlipDocument openDrawer() {
    // The figures agree: 2350 + 890 = 3240 in sales, 2 + 1 = 3 orders, and 5000 + 2350 + 300 - 300
    // = 7350 expected. Card has its count and amount as text, and Wallet is all zeros. Cash taken
    // out is negative in its movement line but positive in cash_out_total.
    const Json declaration = documentJson(R"({"opening_float": 5000, "orders_count": 3, "total_sales": 3240,
        "by_payment_method": [{"method": "cash", "label": "Cash", "count": 2, "amount": 2350},
                              {"method": "card", "label": "Card", "count": "1", "amount": "890"},
                              {"method": "wallet", "label": "Wallet", "count": 0, "amount": 0}],
        "by_discount_source": [{"label": "Manual discount", "count": 1, "amount": 670.1}],
        "cash_movement_lines": [{"label": "Float top-up", "movement_no": " CM-3 ", "amount": 300},
                                {"label": "To the safe", "movement_no": "", "amount": -300}],
        "cash_sales": 2350, "cash_in_total": 300, "cash_out_total": 300, "expected_cash": 7350,
        "cash_variance": 0, "opened_by": "Cara Cashier"})");
    // No closedAt is passed, as the drawer is still open, and openedBy is left to the
    // declaration's opened_by. Designated initialisers have to follow the order in which the
    // struct declares its members.
    return ShiftSlipDocument::fromDeclaration(declaration, {.company = u"Demo Bistro Ltd"_s,
                                                            .branch = u"Main Street"_s,
                                                            .terminal = u"Front till"_s,
                                                            .openedAt = at(9, 0),
                                                            .printedAt = at(16, 45)});
}

// A closed drawer with the service's figures: accounts, paid-outs, corrections and a shortfall.
Json closedDeclaration() {
    // The counts 41.9 and 2.5 are not whole, so the fixture pins how a fractional count prints.
    // One paid-out has no label and a blank number, and one account is a bare string. The count at
    // close of 9800 plus the correction of 200 gives the counted 10000. The closing name has 39
    // characters, more than a whole line of the 32-column slip.
    return documentJson(R"({"opening_float": 5000, "orders_count": 41.9, "total_sales": 1234567.5,
        "by_payment_method": [{"label": "Cash", "count": 12, "amount": 15000},
                              {"label": "Card", "count": 2.5, "amount": 4200.5}],
        "by_payment_account": [{"name": "Meezan POS", "count": 3, "amount": 4200.5}, "not an account"],
        "by_discount_source": [{"label": "Free of charge", "count": 1, "amount": 650}],
        "paid_out_lines": [{"label": "Milk", "expense_no": "EXP-7", "amount": 1200},
                           {"expense_no": " ", "amount": 80}],
        "cash_movement_lines": [{"label": "Float top-up", "movement_no": "CM-3", "amount": 300}],
        "cash_sales": 15000, "cash_refunds": 200, "cash_receipts": 1000, "cash_paid_out": 1200,
        "cash_to_suppliers": 500, "cash_to_staff": 250, "cash_banked": 10000, "cash_in_total": 300,
        "cash_out_total": 0, "expected_cash": 9850, "counted_cash": 10000, "counted_at_close": 9800,
        "corrections": [{"reason": "Note found under the tray", "amount": 200}],
        "cash_variance": -50, "opened_by": "Cara Cashier",
        "closed_by": "Muhammad Abdul Rahman Siddiqui-Farooqui"})");
}

ShiftSlipDocument closedDrawer() {
    // Opening falls at 14:00 on 5 March local time, but closing at 19:07 UTC is 00:07 on 6 March,
    // so the slip spans two dates.
    return ShiftSlipDocument::fromDeclaration(closedDeclaration(), {.company = u"Demo Bistro Ltd"_s,
                                                                    .branch = u"Main Street"_s,
                                                                    .terminal = u"Front till"_s,
                                                                    .openedAt = at(9, 0),
                                                                    .openedBy = u"Cara Cashier"_s,
                                                                    .closedAt = at(19, 7),
                                                                    .printedAt = at(19, 8)});
}

} // namespace

// QTest::addColumn and QFETCH carry the documents through Qt's meta-type system, which needs these
// declarations. They specialise a Qt template, so they must stand outside the unnamed namespace
// and before the test class uses the types.
Q_DECLARE_METATYPE(ReceiptDocument)
Q_DECLARE_METATYPE(KitchenTicketDocument)
Q_DECLARE_METATYPE(ShiftSlipDocument)

class TestPrintedDocuments : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the zone is in place before a slip is
    // rendered.
    void initTestCase() {
        // Without the zone database the fallback spells out the rule itself. POSIX counts offsets
        // westward, so "<+05>-5" is a zone called +05 that lies five hours ahead of UTC.
        qputenv("TZ", QFile::exists(u"/usr/share/zoneinfo/Asia/Karachi"_s) ? "Asia/Karachi" : "<+05>-5");
        // Makes the C library take up the changed TZ; setting the variable alone need not affect a
        // zone it has already read.
        tzset();
    }

    // Qt Test pairs this with receipts() by the _data suffix. The column names and types must
    // match the QFETCH lines there, and each row must give its cells in column order.
    void receipts_data() {
        QTest::addColumn<ReceiptDocument>("document");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("drawer");
        // The tag is also the name handed to golden::mismatch, so renaming a row points it at
        // another fixture. The number in it is only a label: the width comes from the paper
        // through columnsFor.
        QTest::newRow("receipt-plain-48") << plainSale() << u"80mm"_s << true << false;
        QTest::newRow("receipt-everything-80") << everything() << u"a4"_s << true << false;
        QTest::newRow("receipt-everything-32") << everything() << u"58mm"_s << true << false;
        QTest::newRow("receipt-delivery-48") << delivery() << u"80mm"_s << true << false;
        QTest::newRow("receipt-pre-payment-48") << prePayment() << u"80mm"_s << true << false;
        QTest::newRow("receipt-switches-off-32") << switchesOff() << u"58mm"_s << true << false;
        QTest::newRow("receipt-bad-logo-48") << badLogo() << u"80mm"_s << false << true;
        QTest::newRow("receipt-narrow-logo-48") << narrowLogo() << u"80mm"_s << true << false;
    }
    void receipts() {
        QFETCH(ReceiptDocument, document);
        QFETCH(QString, paper);
        QFETCH(bool, cut);
        QFETCH(bool, drawer);
        // The clock is left as constructed. Were the real time to reach the paper, the bytes would
        // differ from run to run and no fixture could hold.
        ManualClock clock;
        const ReceiptRenderer renderer(clock, pakistan);
        // The paper goes in twice, as a column count for the text and by name for the logo. The
        // nullopt stands where aPictureIsAllThatPrints() passes a bitmap, so here the document
        // itself is laid out.
        const QByteArray bytes =
            renderer.escPos(document, EscPos::columnsFor(paper), cut, drawer, std::nullopt, paper).bytes();
        // A result means the bytes differ and holds the message to report; QFAIL then ends this
        // row, and the next still runs.
        if (const auto differs = golden::mismatch(QString::fromLatin1(QTest::currentDataTag()), bytes))
            QFAIL(qPrintable(*differs));
    }

    // Width is given directly in columns, as a ticket has no logo to choose by paper name. The
    // three rows cover three widths and both cut settings.
    void kitchenTickets_data() {
        QTest::addColumn<KitchenTicketDocument>("document");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("cut");
        QTest::newRow("kitchen-combined-48") << combinedTicket() << 48 << true;
        QTest::newRow("kitchen-department-addition-32") << grillTicket() << 32 << false;
        QTest::newRow("kitchen-cancellation-80") << cancellation() << 80 << true;
    }
    void kitchenTickets() {
        QFETCH(KitchenTicketDocument, document);
        QFETCH(int, columns);
        QFETCH(bool, cut);
        const QByteArray bytes = KitchenTicketRenderer::escPos(document, columns, cut).bytes();
        if (const auto differs = golden::mismatch(QString::fromLatin1(QTest::currentDataTag()), bytes))
            QFAIL(qPrintable(*differs));
    }

    // The closed drawer is printed at two widths, so its long name and large amounts are tried
    // both with room and without.
    void drawerSlips_data() {
        QTest::addColumn<ShiftSlipDocument>("document");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("cut");
        QTest::newRow("slip-open-48") << openDrawer() << 48 << true;
        QTest::newRow("slip-closed-48") << closedDrawer() << 48 << false;
        QTest::newRow("slip-closed-32") << closedDrawer() << 32 << true;
    }
    void drawerSlips() {
        QFETCH(ShiftSlipDocument, document);
        QFETCH(int, columns);
        QFETCH(bool, cut);
        // Unlike receipts(), nothing here passes a time zone, so these bytes depend on the TZ set
        // in initTestCase().
        const QByteArray bytes = ShiftSlipRenderer::escPos(document, columns, cut).bytes();
        if (const auto differs = golden::mismatch(QString::fromLatin1(QTest::currentDataTag()), bytes))
            QFAIL(qPrintable(*differs));
    }

    // A picture replaces the whole layout: logo and text alike.
    void aPictureIsAllThatPrints() {
        ManualClock clock;
        // Sixteen dots in one row take two bytes, at eight dots a byte.
        const RasterBitmap picture{16, 1, QByteArray("\xf0\x0f", 2)};
        // everything() is the fullest receipt, so text or a logo slipping past the picture would
        // add bytes. Cut and drawer are both on, to show that they still apply.
        const QByteArray receipt =
            ReceiptRenderer(clock, pakistan).escPos(everything(), 48, true, true, picture, u"80mm"_s).bytes();
        // fromHex skips the spaces, which only set the commands apart. After the reset and
        // centring comes the raster header, whose sizes are low byte first: 0200 is 2 bytes a row
        // and 0100 is 1 row. The drawer pulse, a feed of 3 lines and the cut follow. Comparing
        // listings instead of raw bytes makes a failure readable.
        QCOMPARE(golden::listing(receipt),
                 golden::listing(QByteArray::fromHex("1B40 1B6101 1D763000 02000100 F00F"
                                                     "1B7000 19FA 1B6403 1D564200")));
        // With cut off the expected bytes end in a feed of 4 lines, with no cut command after it.
        const QByteArray ticket = KitchenTicketRenderer::escPos(combinedTicket(), 48, false, picture).bytes();
        QCOMPARE(golden::listing(ticket),
                 golden::listing(QByteArray::fromHex("1B40 1B6101 1D763000 02000100 F00F 1B6404")));
    }

    // The listing a fixture is written in reads back to the very bytes, whatever they are.
    void listingsReadBackToTheirBytes() {
        // All 256 byte values in order, control codes included. The counter is an int because a
        // char could not reach 256 to end the loop.
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            every.append(char(b));
        // The texts try the characters a listing could confuse with its own quotes and comments,
        // and data that does not end in a line feed. The last sample is a raster header for 1 byte
        // by 255 rows followed by 300 bytes, so 45 are left over after the picture.
        for (const QByteArray &bytes :
             {every, QByteArray("plain\n\"quoted\" # not a comment\n"), QByteArray("no line feed"),
              QByteArray::fromHex("1D7630000100FF00") + QByteArray(300, '\x41')})
            QCOMPARE(golden::bytesOf(golden::listing(bytes)), bytes);
    }
};

// Supplies main(). The .moc include must follow, because a Q_OBJECT class defined in a .cpp file
// has its generated code compiled in here.
QTEST_MAIN(TestPrintedDocuments)
#include "tst_printed_documents.moc"
