// The order detail on screen: a busy sale (halves, a deal, a return, the tax section) at both
// window sizes with screenshots, the keys of its controls, "Kitchen slips" once a kitchen printer
// is added, "Print again" with its sentence at the foot, a print that ends after Back, and a sale
// card of the sales screen opening its order.

#include "features/printing/local_printers.h"
#include "features/printing/print_service.h"
#include "features/sales/order_route.h"
#include "sales/sales_till.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A dine-in sale with a bit of everything the page shows.
Json orderDetailBusySale() {
    // The wall-clock time is built as local time and stored as UTC, so the page, turning it back,
    // shows 1:40 PM in whatever time zone the test runs. With a fixed UTC text, the "1:40 PM"
    // expected in the facts line would depend on the machine's zone.
    const std::string completed = QDateTime(QDate(2024, 3, 5), QTime(13, 40), Qt::LocalTime)
                                      .toUTC()
                                      .toString(Qt::ISODateWithMs)
                                      .toStdString();
    return Json{
        {"id", 41},
        {"order_no", "A-1041"},
        {"status", "completed"},
        {"type", "dine_in"},
        {"type_label", "Dine In"},
        {"business_date", "2024-03-05"},
        {"completed_at", completed},
        {"table_number", "7"},
        {"channel", "Walk-in"},
        {"cashier", "Asha"},
        {"terminal", "Front till"},
        {"amended_at", "2024-03-05T15:00:00Z"},
        {"amended_by", "Owner"},
        {"customer", {{"name", "Sana Mir"}, {"phone", "0300 1234567"}, {"address", ""}}},
        {"items",
         {{{"quantity", 1},
           {"name", "Half and half pizza"},
           {"variant_name", "Large"},
           {"halves",
            {{{"name", "Chicken fajita"}, {"modifiers", {{{"name", "Extra olives"}}}}}, {{"name", "Tikka"}}}},
           {"modifiers",
            {{{"name", "Thin crust"}, {"price_delta", 0}}, {{"name", "Cheese burst"}, {"price_delta", 250}}}},
           {"unit_price", 2450},
           {"line_subtotal", 2450}},
          {{"quantity", 2},
           {"name", "Family deal"},
           {"components",
            {{{"quantity", 1},
              {"name", "Zinger burger"},
              {"variant_name", "Spicy"},
              {"price_delta", 100},
              {"modifiers", {{{"name", "No mayo"}, {"price_delta", 0}}}}},
             {{"quantity", 2}, {"name", "Cola"}, {"variant_name", "Regular"}, {"price_delta", 0}}}},
           {"notes", "Sauce on the side"},
           {"unit_price", 1800},
           {"unit_price_with_options", 1900},
           {"original_unit_price", 2100},
           {"line_subtotal", 3800}},
          {{"quantity", 0.5}, {"name", "Cheddar by weight"}, {"unit_price", 3000}, {"line_subtotal", 1500}}}},
        {"items_total", 7750},
        {"discount_amount", 500},
        {"discount_label", "Happy hour"},
        {"tax_breakdown",
         {{{"name", "GST"}, {"rate", 16}, {"amount", 1160}}, {{"name", ""}, {"rate", 5}, {"amount", 30}}}},
        {"total", 8440},
        {"change_amount", 60},
        {"payments", {{{"method", "cash"}, {"method_label", "Cash"}, {"amount", 8500}}}},
        {"returns",
         {{{"id", 3},
           {"return_no", "R-0003"},
           {"business_date", "2024-03-05"},
           {"created_by", "Asha"},
           {"approved_by", "Bilal"},
           {"items", {{{"quantity", 1}, {"name", "Cola"}, {"condition_label", "Good"}}}},
           {"reason", "Went flat"},
           {"refund_method", "cash"},
           {"total", 120}}}},
        {"net_after_returns", 8320},
        {"fiscal_skipped", true},
        {"fiscal_invoice_no", nullptr},
        {"may_return_at_till", true},
        {"may_change_payment_method", true}};
}

// Reads one property of the visible item of that name as text. A missing or hidden item gives an
// empty string instead of a null dereference, so a comparison with a non-empty text also proves
// that the item is visible.
QString orderDetailText(QmlHarness &h, const QString &name, const char *property = "text") {
    auto *item = h.findVisible(name);
    return item ? item->property(property).toString() : QString();
}

// Every visible text of that name, in the order of the window's items.
void orderDetailCollect(QQuickItem *from, const QString &name, QStringList &out) {
    // Walks the item tree depth first and takes an item before its own children, so repeated names
    // come out in tree order, not by their place on screen. The walk goes on below items that do
    // not match; only the matching item itself has to pass shown().
    for (QQuickItem *child : from->childItems()) {
        if (child->objectName() == name && shown(child)) out.append(child->property("text").toString());
        orderDetailCollect(child, name, out);
    }
}

// Starts at the window's content item and not at the loaded root, so pages opened over the root
// are searched too. Comparing the whole list catches an extra or a missing row as well as a wrong
// text.
QStringList orderDetailTexts(QmlHarness &h, const QString &name) {
    QStringList out;
    orderDetailCollect(h.view().contentItem(), name, out);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data exists. Each test builds its own till and harness, so printers saved or answers set up
// in one do not reach the next.
class TestOrderDetailScreen : public QObject {
    Q_OBJECT
private slots:
    // One wide and one narrow window. The checks do not branch on the size, so each text and
    // control has to be present in both layouts.
    void theBusySale_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void theBusySale() {
        QFETCH(QSize, window);
        // The order of these locals matters at the end: C++ destroys them in reverse, so the
        // page's watch goes first, then the window, and the till last. A page still open when a
        // check fails therefore never outlives the till.
        SalesTill till;
        QmlHarness h(window);
        // An empty item is enough as the root: openOrder puts the page over it, so the test needs
        // no sales screen or board answers.
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<bool> page(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
        // The page comes up only after the event loop has run, hence the polling for up to ten
        // seconds. The checks that follow read once without waiting and depend on this line having
        // passed.
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);

        QCOMPARE(orderDetailText(h, u"screen-scaffold-title"_s), u"A-1041"_s);
        QVERIFY(shown(h.find(u"order-print-again"_s)));
        QVERIFY(!shown(h.find(u"order-kitchen-slips"_s)));
        QCOMPARE(orderDetailText(h, u"order-type"_s), u"Dine In"_s);
        // The line joins the date, the time and the sale's place and people. The fixture holds
        // "Walk-in", "Asha" and "Front till" in mixed case, so the capitals are the page's doing.
        QCOMPARE(orderDetailText(h, u"order-facts"_s),
                 u"2024-03-05 · 1:40 PM · TABLE 7 · WALK-IN · ASHA · FRONT TILL"_s);
        // Two notes and no more: the amendment, from "amended_by", and the customer's name and
        // phone. The customer's address is empty in the fixture and must leave no trailing
        // separator behind.
        QCOMPARE(orderDetailTexts(h, u"order-note"_s),
                 (QStringList{u"Corrected on the panel by Owner."_s, u"Sana Mir · 0300 1234567"_s}));
        // Lines and quantity are counted apart: three entries in "items", and 1 + 2 + 0.5 = 3.5
        // pieces. The cola and burger inside the deal are components and add to neither number.
        QCOMPARE(orderDetailText(h, u"order-sold-heading"_s), u"SOLD — 3 LINES · 3.5"_s);
        QCOMPARE(orderDetailTexts(h, u"order-line-quantity"_s),
                 (QStringList{u"1 ×"_s, u"2 ×"_s, u"0.5 ×"_s}));
        // Only the deal carries "original_unit_price", so exactly one earlier price may show; a
        // second entry would mean that a line without one had got it too.
        QCOMPARE(orderDetailTexts(h, u"order-line-original"_s), QStringList{u"Rs 2,100.00"_s});
        // The price each is the one with options, 1800 + 100 = 1900, and not the bare
        // "unit_price". It agrees with the line's subtotal, 2 × 1900 = 3800.
        QVERIFY(orderDetailTexts(h, u"order-line-row-text"_s).contains(u"Rs 1,900.00 each"_s));
        // The list is searched for this exact text, so it also proves that an option with a
        // "price_delta" of 0 shows no amount after its name.
        QVERIFY(orderDetailTexts(h, u"order-line-row-text"_s).contains(u"+ Thin crust"_s));
        QCOMPARE(orderDetailText(h, u"order-totals-heading"_s), u"WHAT IT CAME TO"_s);
        // The whole column in order: the discount goes by its own label, a tax without a name by
        // its rate alone ("5%"), and the payment and the change follow the total. The refund and
        // the net come last because the sale has a return.
        QCOMPARE(orderDetailTexts(h, u"order-total-label"_s),
                 (QStringList{u"Items"_s, u"Happy hour"_s, u"GST 16%"_s, u"5%"_s, u"Total"_s, u"Cash"_s,
                              u"Change"_s, u"Cash given back"_s, u"Net after returns"_s}));
        QVERIFY(shown(h.find(u"return-3"_s)));
        QVERIFY(shown(h.find(u"net-after-returns"_s)));
        // The sentence belongs to a sale with "fiscal_skipped" set and no invoice number; the same
        // state offers the send button checked next.
        QCOMPARE(orderDetailText(h, u"order-fiscal-sentence"_s),
                 u"Kept back at the counter. The tax was charged; the invoice has not been sent."_s);
        QCOMPARE(orderDetailText(h, u"send-to-authority-now"_s), u"Send to the authority"_s);
        QVERIFY(shown(h.find(u"change-payment-method"_s)));
        QVERIFY(shown(h.find(u"return-items"_s)));
        QVERIFY(!shown(h.find(u"order-message"_s)));
        // The size goes into the screenshot names, for example "order-detail-top-500x800", so that
        // the two rows of this test do not write under one name.
        const QString size = u"%1x%2"_s.arg(window.width()).arg(window.height());
        QVERIFY(!h.screenshot(u"order-detail-top-"_s + size).isEmpty());
        // The returns and the foot of the page can lie below the window's lower edge, so each is
        // scrolled to before its screenshot; otherwise the three pictures could show the same top
        // part.
        scrollInto(h.findVisible(u"order-detail-content"_s), h.find(u"return-3"_s), 80);
        QVERIFY(!h.screenshot(u"order-detail-returns-"_s + size).isEmpty());
        scrollInto(h.findVisible(u"order-detail-content"_s), h.find(u"return-items"_s), 80);
        QVERIFY(!h.screenshot(u"order-detail-foot-"_s + size).isEmpty());

        // Back closes the page and its future completes.
        QVERIFY(h.click(u"screen-scaffold-back"_s));
        // The task's end and the removal of the page's items are waited for separately, as neither
        // check says anything about the other.
        QTRY_VERIFY(page.isDone());
        QTRY_VERIFY(!h.find(u"order-detail-screen"_s));
        QML_VERIFY_CLEAN(h);
    }

    // The sale has no id, number, items, customer or tax fields, so this covers the texts the page
    // falls back on as well as the voided look.
    void aVoidedSaleWithoutExtras() {
        SalesTill till;
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<bool> page(openOrder(h.root(),
                                       Json{{"status", "voided"},
                                            {"void_reason", "Rung twice"},
                                            {"type_label", "Takeaway"},
                                            {"total", 850},
                                            {"returns", Json::array()},
                                            {"net_after_returns", 0}},
                                       u"Rs"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        // Without an "order_no" the title falls back to "Sale".
        QCOMPARE(orderDetailText(h, u"screen-scaffold-title"_s), u"Sale"_s);
        QVERIFY(shown(h.find(u"order-voided-tag"_s)));
        QCOMPARE(h.find(u"order-headline"_s)->opacity(), 0.75);
        // The reason is joined to the void in the one note there is; with no customer and no
        // amendment, no second note may appear.
        QCOMPARE(orderDetailTexts(h, u"order-note"_s), QStringList{u"Voided — Rung twice"_s});
        QCOMPARE(orderDetailText(h, u"order-totals-heading"_s), u"WHAT IT CAME TO (VOIDED)"_s);
        // A sale without an "items" key counts as zero lines and zero pieces, and the heading
        // still stands.
        QCOMPARE(orderDetailText(h, u"order-sold-heading"_s), u"SOLD — 0 LINES · 0"_s);
        // "net_after_returns" is present as 0, yet its line stays away because the list of returns
        // is empty. The name passed to QVERIFY2 tells which control of the loop failed.
        for (const QString &name : {u"order-returned-heading"_s, u"net-after-returns"_s, u"order-tax-card"_s,
                                    u"change-payment-method"_s, u"return-items"_s, u"order-kitchen-slips"_s})
            QVERIFY2(!shown(h.find(name)), qPrintable(name));
        QVERIFY(!h.screenshot(u"order-detail-voided-1366x768"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // A kitchen printer set up while the page is open offers the kitchen slips at once.
    void kitchenSlipsShowWhenAKitchenPrinterIsAdded() {
        SalesTill till;
        // The answer is set up before the page opens, so the slips' request finds it whenever it
        // is sent. Its list is empty, which is what leads to the "kitchen-tickets-empty" item
        // below.
        till.service.on("GET", u"orders/41/kitchen-tickets"_s).reply(200, {{"data", Json::array()}});
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<bool> page(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        // Checked before the printer is saved; without this the later check could pass on a button
        // that had been there all along.
        QVERIFY(!shown(h.find(u"order-kitchen-slips"_s)));
        // The printer goes in through the till's own registry, the way a setup screen would store
        // it, while the page stays open. The test waits for the save to finish but does not touch
        // the page, so the button has to come from the page following the provider.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"k1"_s,
                                         .name = u"Kitchen"_s,
                                         .role = PrinterRole::kitchen,
                                         .host = u"127.0.0.1"_s}));
        // Polled, since the page may take a turn of the event loop to follow the change.
        QTRY_VERIFY(shown(h.find(u"order-kitchen-slips"_s)));
        QVERIFY(h.click(u"order-kitchen-slips"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"kitchen-tickets-empty"_s)), 10'000);
        QCOMPARE(orderDetailText(h, u"sheet-header-subtitle"_s), u"A-1041"_s);
        QML_VERIFY_CLEAN(h);
    }

    // Without a receipt printer "Print again" says so at the foot; Back while a print runs drops
    // its answer.
    void printAgainOnScreen() {
        SalesTill till;
        QmlHarness h(QSize(500, 800));
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        {
            // The inner block ends the first page's watch before the second page opens, so the two
            // orders never overlap in this test.
            TaskWatch<bool> page(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
            QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
            QVERIFY(h.click(u"order-print-again"_s));
            // The expected text is taken from the print service itself, so a reworded sentence
            // needs no change here. No print answer has been set up yet: the missing printer is
            // told without one.
            QTRY_COMPARE(orderDetailText(h, u"order-message"_s), PrintService::noReceiptPrinter().sentence());
            QVERIFY(h.click(u"screen-scaffold-back"_s));
            QTRY_VERIFY(page.isDone());
        }
        // Both pages use the same object names. Waiting until the first is gone keeps the later
        // lookups from finding the old page's items.
        QTRY_VERIFY(!h.find(u"order-detail-screen"_s));

        // With this printer saved, the same button gets past the missing-printer sentence and goes
        // on to ask the service. The role is left out, so the default of LocalPrinter applies.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{
                          .id = u"r1"_s, .name = u"Front receipt"_s, .host = u"127.0.0.1"_s, .port = 1}));
        // The gate holds the service's answer back until open() is called, which keeps the print
        // running for as long as the test needs. It is shared because both the test and the fake
        // service hold on to it.
        auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"orders/41/print"_s).waitFor(gate).reply(200, {{"data", nullptr}});
        TaskWatch<bool> again(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        QVERIFY(h.click(u"order-print-again"_s));
        // The request has to be out before Back is pressed. Without this wait the page could close
        // before the print began, and the test would pass without covering a late answer.
        QTRY_COMPARE(till.service.count("GET", u"orders/41/print"_s), 1);
        QTRY_VERIFY(h.findVisible(u"screen-action-spinner"_s));
        QVERIFY(h.click(u"screen-scaffold-back"_s));
        QTRY_VERIFY(again.isDone());
        QTRY_VERIFY(!h.find(u"order-detail-screen"_s));
        // The answer is let go only now, with the page already gone, so it arrives with no page
        // left to show it.
        gate->open();
        // That nothing appears cannot be polled for, as such a check would pass at its first try.
        // A fixed wait gives the late answer time to do its harm, if it does any.
        QTest::qWait(300);
        QVERIFY(!h.find(u"order-message"_s));
        QML_VERIFY_CLEAN(h);
    }

    // The page's buttons start the service's actions: while one runs the send button reads
    // "Sending…" and none of the three can be pressed; its answer merges over the page.
    void theButtonsStartTheActions() {
        SalesTill till;
        // Holding the answer keeps the action busy, so the label and the disabled buttons can be
        // checked without racing the reply.
        auto gate = std::make_shared<FakeGate>();
        // The answer's "data" has only two keys, so it shows a merge and not a replacement: the
        // page must keep everything else it had. The sentence for the foot comes from "fiscal",
        // beside the data.
        till.service.on("POST", u"orders/41/fiscal/send"_s)
            .waitFor(gate)
            .reply(200, {{"data", {{"fiscal_invoice_no", "INV-1"}, {"total", 8500}}},
                         {"fiscal", {{"message", "Filed with the authority."}}}});
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<bool> page(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        // A click needs the button inside the window, and the tax section lies well down the page.
        scrollInto(h.findVisible(u"order-detail-content"_s), h.find(u"send-to-authority-now"_s), 80);
        QVERIFY(h.click(u"send-to-authority-now"_s));
        // Reading the label once is not enough, since the busy state may reach the button a little
        // after the click. Once it reads "Sending…", the loop below can check the three buttons
        // without waiting.
        QTRY_COMPARE(orderDetailText(h, u"send-to-authority-now"_s), u"Sending…"_s);
        for (const QString &name :
             {u"send-to-authority-now"_s, u"change-payment-method"_s, u"return-items"_s})
            QVERIFY2(!h.find(name)->isEnabled(), qPrintable(name));
        gate->open();
        // The sentence at the foot marks the end of the action, so the checks after it read the
        // merged order.
        QTRY_COMPARE_WITH_TIMEOUT(orderDetailText(h, u"order-message"_s), u"Filed with the authority."_s,
                                  10'000);
        // The merged invoice number takes the tax section away, and the total's row is still there
        // although the answer held no lines or payments.
        QVERIFY(!shown(h.find(u"order-tax-card"_s)));
        QVERIFY(orderDetailTexts(h, u"order-total-label"_s).contains(u"Total"_s));
        QVERIFY(h.find(u"change-payment-method"_s)->isEnabled());

        // Pressing a second action proves that the first one released the page. Keeping the
        // present method closes the dialog and must send nothing, so the count of posts stays at
        // 0.
        QVERIFY(h.click(u"change-payment-method"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"payment-change-dialog-card"_s), 10'000);
        QVERIFY(h.click(u"payment-method-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"payment-change-dialog-card"_s));
        QCOMPARE(till.service.count("POST", u"orders/41/payment-method"_s), 0);
        QML_VERIFY_CLEAN(h);
    }

    // Items taken back from the foot of a long page: the dialog says the cash as lines are chosen,
    // and once the service has the return its sentence is in the window, not below the new return
    // card at the page's end.
    void theCashToGiveBackIsInView_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void theCashToGiveBackIsInView() {
        QFETCH(QSize, size);
        SalesTill till;
        // One cola can still be returned at 78.88. The odd amount makes sure that the figure shown
        // comes from "unit_refund" and not from a price in the order.
        till.service.on("GET", u"orders/41/till-returnable"_s)
            .reply(200, {{"data",
                          {{"lines",
                            {{{"order_item_id", 7},
                              {"name", "Cola"},
                              {"variant_name", "Regular"},
                              {"returnable", 1},
                              {"unit_refund", 78.88}}}}}}});
        // The return as the service records it. The same object answers the post and is added to
        // the order read afterwards, so the two answers cannot disagree.
        const Json taken = {{"id", 4},
                            {"return_no", "R-0004"},
                            {"business_date", "2024-03-05"},
                            {"created_by", "Asha"},
                            {"items", {{{"quantity", 1}, {"name", "Cola"}, {"condition_label", "Good"}}}},
                            {"reason", "Flat"},
                            {"refund_method", "cash"},
                            {"total", 78.88}};
        till.service.on("POST", u"orders/41/till-returns"_s).reply(201, {{"data", taken}});
        // The order as it reads after the return: the earlier return 3 stays and 4 is added, and
        // the net goes from 8320 to 8320 − 78.88 = 8241.12.
        Json after = orderDetailBusySale();
        after["returns"].push_back(taken);
        after["net_after_returns"] = 8241.12;
        till.service.on("GET", u"orders/41"_s).reply(200, {{"data", after}});

        QmlHarness h(size);
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        // True only if the item's whole box lies within the window in scene coordinates. At
        // 800x600 an item from y 580 to 620 fails although its upper half can be seen; an item
        // that is missing or hidden fails as well.
        const auto inWindow = [&](const QString &name) {
            QQuickItem *item = h.findVisible(name);
            if (!item) return false;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(QPointF(0, 0), QSizeF(size)).contains(box);
        };
        TaskWatch<bool> page(openOrder(h.root(), orderDetailBusySale(), u"Rs"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        // Scrolled as a cashier would: just far enough that "Return items" shows at the window's foot.
        QQuickItem *content = h.findVisible(u"order-detail-content"_s);
        QQuickItem *button = h.find(u"return-items"_s);
        // The third argument is the distance from the content's top at which the button should
        // stand: with a content of 500 and a button of 40 that is 452, which leaves 8 below it.
        // Scrolling further would hide the case this test is for.
        scrollInto(content, button, content->height() - button->height() - 8);
        QVERIFY(inWindow(u"return-items"_s));
        QVERIFY(h.click(u"return-items"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"confirm-return"_s), 10'000);
        // Nothing is chosen at first, so the sentence starts at zero; one press of "more" on the
        // first line adds one unit refund.
        QCOMPARE(orderDetailText(h, u"return-refund"_s), u"Give Rs 0.00 back in cash"_s);
        QVERIFY(h.click(u"return-more-0"_s));
        QCOMPARE(orderDetailText(h, u"return-refund"_s), u"Give Rs 78.88 back in cash"_s);
        // The click gives the field the focus. The keys below are sent to the window, which passes
        // them to the item that has it.
        QVERIFY(h.click(u"return-reason"_s));
        for (const char key : std::string_view("Flat"))
            QTest::keyClick(&h.view(), key);
        // The reason is typed before this check, so the return can be confirmed once a line and a
        // reason are both there.
        QTRY_VERIFY(h.find(u"confirm-return"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"order-detail-return-dialog-"_s + QTest::currentDataTag()).isEmpty());
        QVERIFY(h.click(u"confirm-return"_s));
        QTRY_COMPARE_WITH_TIMEOUT(orderDetailText(h, u"order-message"_s),
                                  u"Taken back (R-0004). Give Rs 78.88 back in cash."_s, 10'000);
        // This card comes only with the order read again after the return and makes the page
        // longer. The sentence's place is therefore checked after it; checked earlier, it could be
        // in view and then be pushed out.
        QTRY_VERIFY(shown(h.find(u"return-4"_s)));
        QVERIFY(inWindow(u"order-message"_s));
        QVERIFY(!h.screenshot(u"order-detail-taken-back-"_s + QTest::currentDataTag()).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // A sale card's tap opens that sale as the board read it, with the screen's symbol.
    void aSaleCardOpensItsOrder() {
        SalesTill till;
        Json sale = SalesTill::sale(3, "takeaway", 11);
        // The subtotal is put into the sale before the board gets it, so the page opened from the
        // card can show its line from the board's data alone.
        sale["items"][0]["line_subtotal"] = 850;
        till.answerOrders(Json::array({sale}));
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.load(u"features/sales/SalesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-sale-card"_s)), 10'000);
        // The drawer's figures come last and move the board down; tap once they stand.
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"sales-figures"_s)), 10'000);
        QVERIFY(h.click(u"sales-card-title"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"order-detail-screen"_s)), 10'000);
        // The title is read from the page item itself. It is the order number of the sale with id
        // 3, which ties the page to the card that was tapped.
        QCOMPARE(h.find(u"order-detail-screen"_s)->property("title").toString(), u"A-1003"_s);
        QCOMPARE(orderDetailText(h, u"order-sold-heading"_s), u"SOLD — 2 LINES · 3"_s);
        QCOMPARE(orderDetailTexts(h, u"order-total-label"_s),
                 (QStringList{u"Items"_s, u"Total"_s, u"Cash"_s}));
        // No request for the single order may go out: the page is filled from what the board had
        // already read.
        QCOMPARE(till.service.count("GET", u"orders/3"_s), 0);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestOrderDetailScreen)
#include "tst_order_detail_screen.moc"
