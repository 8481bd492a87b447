// The waiter screen on the fake service: empty at both window sizes, a table rung and sent from
// the screen's own controls, the open tables' sheet with its bills and a recall from it, and the
// notice without a connection. Each state is saved as a screenshot.

#include "features/kitchen_alerts/order_alerts.h"
#include "features/printing/local_printers.h"
#include "features/waiter/waiter_screen_controller.h"
#include "kitchen_alerts/fake_sound_sink.h"
#include "support/fake_printer.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "waiter/waiter_till.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The name must belong to an item that exists by now, since the result of the lookup is used
// unchecked. An item without a "text" property reads as an empty string, so expecting an empty
// text also passes on the wrong kind of item.
QString screenText(QmlHarness &h, const QString &name) { return h.find(name)->property("text").toString(); }

// Returns false when no visible item has the name, so a caller's QVERIFY stops the test at the tap
// and not at some later check that depended on it.
bool screenTap(QmlHarness &h, const QString &name) {
    // A grab lays the window out first, so the tap lands where the control stands now.
    h.view().grabWindow();
    QQuickItem *item = h.findVisible(name);
    return item && h.tap(item);
}

// Reaches the controller behind the loaded screen, for what a test asks or does without a control.
// Call it only after load() has succeeded: the root item and its "controller" property are both
// dereferenced without a check.
WaiterScreenController &screenLogic(QmlHarness &h) {
    return *h.root()->property("controller").value<WaiterScreenController *>();
}

// Keeps the screenshots of the two window sizes apart: QSize(500, 800) gives "500x800".
QString sizeName(QSize size) { return u"%1x%2"_s.arg(size.width()).arg(size.height()); }

} // namespace

// Each test builds its own till and then its own harness, so no cart, reply or binding carries
// over to the next. The order of the two matters: locals are destroyed in reverse, which takes the
// screen down while the till it works on still stands.
class TestWaiterScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with emptyScreen() by name and runs that body once for each row. The
    // column name "window" and its type must match the QFETCH there.
    void emptyScreen_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("500x800") << QSize(500, 800);
    }
    void emptyScreen() {
        QFETCH(QSize, window);
        WaiterTill till;
        QmlHarness h(window);
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        // The menu shows product 10 as a tile or as a row, and either will do, so one body serves
        // both sizes. Waiting for it also gives the checks below a filled screen; before that, the
        // notices could be hidden merely because nothing had loaded.
        QTRY_VERIFY(shown(h.find(u"product-tile-10"_s)) || shown(h.find(u"product-row-10"_s)));
        QCOMPARE(screenText(h, u"screen-scaffold-title"_s), u"Take an order"_s);
        QVERIFY(shown(h.find(u"waiter-sign-out"_s)));
        // The pass banner's place stands above everything else on the screen.
        QQuickItem *slot = h.find(u"waiter-pass-slot"_s);
        QQuickItem *field = h.find(u"waiter-table-field"_s);
        QVERIFY(slot && field);
        // Both tops are mapped to the scene because an item's own y is relative to its parent, and
        // these two need not share one.
        QVERIFY(slot->mapToScene({0, 0}).y() < field->mapToScene({0, 0}).y());
        QVERIFY(!shown(h.find(u"waiter-offline"_s)));
        QVERIFY(!shown(h.find(u"waiter-sent"_s)));
        QVERIFY(!shown(h.find(u"waiter-message"_s)));
        QVERIFY(!shown(h.find(u"waiter-clear"_s)));
        QVERIFY(!shown(h.find(u"waiter-table-bound"_s)));
        QVERIFY(!shown(h.find(u"waiter-no-prices"_s)));
        QCOMPARE(screenText(h, u"waiter-cart-summary"_s), u"Nothing on the order yet"_s);
        QCOMPARE(screenText(h, u"waiter-send"_s), u"Send to the counter"_s);
        // An empty order blocks sending but not the table list, as a waiter may start by recalling
        // an open table.
        QVERIFY(!h.find(u"waiter-send"_s)->isEnabled());
        QVERIFY(h.find(u"waiter-tables"_s)->isEnabled());
        // Nothing on the screen was touched, so dine-in has to be the cart's type from the start.
        QCOMPARE(till.cart().cart().orderType, u"dine_in"_s);
        QVERIFY(!h.screenshot(u"waiter-empty-"_s + sizeName(window)).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // The pass stands at the top for every plate of the waiter's branch: asked for branch 3 without
    // "mine", and a ready plate shows above the table.
    void thePassOfTheWholeBranch() {
        WaiterTill till;
        // The fake sink has to be in the registry before the screen loads, so that an alert for
        // the ready plate finds it there.
        till.registry->put<SoundSink>(soundSinkProvider, std::make_unique<FakeSoundSink>());
        // The id becomes part of the item's name: plate 7 is looked up as "pass-plate-7" below.
        const Json plate = {
            {"id", 7}, {"quantity", 2}, {"name", "Margherita"}, {"order_no", "A-7"}, {"table_number", "4"}};
        till.service.on("GET", u"kitchen/pass"_s)
            .reply(200, {{"data", Json::array({plate})}, {"meta", Json::object()}});
        QmlHarness h;
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"pass-plate-7"_s)));
        const auto polls = till.service.requestsTo("GET", u"kitchen/pass"_s);
        // Guards the index into polls below. Only the first request is examined, so the branch has
        // to be right from the first poll on.
        QVERIFY(!polls.isEmpty());
        QCOMPARE(polls[0].queryValue(u"branch_id"_s), u"3"_s);
        QVERIFY(!polls[0].query.hasQueryItem(u"mine"_s));
        QQuickItem *card = h.find(u"pass-plate-7"_s);
        QQuickItem *field = h.find(u"waiter-table-field"_s);
        QVERIFY(card->mapToScene({0, 0}).y() < field->mapToScene({0, 0}).y());
        QVERIFY(!h.screenshot(u"waiter-with-pass"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // Rung from the menu, the table typed, sent with the button: the screen binds to the order.
    void sendingFromTheScreen() {
        WaiterTill till;
        // The service keeps what was sent: one Margherita and two Colas.
        Json kept = WaiterTill::order(41, "A-41", "4B", 0);
        kept["items"] = Json::array(
            {{{"product_variant_id", 100}, {"quantity", 1}}, {{"product_variant_id", 200}, {"quantity", 2}}});
        till.service.on("POST", u"orders"_s).reply(201, {{"data", kept}});
        QmlHarness h;
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"product-tile-10"_s)));
        QVERIFY(screenTap(h, u"product-tile-10"_s));
        QVERIFY(screenTap(h, u"product-tile-20"_s));
        // The second tap on the same product must raise the quantity of its line and not add
        // another: 1 + 2 pieces make "3 on 2 lines".
        QVERIFY(screenTap(h, u"product-tile-20"_s));
        QTRY_COMPARE(screenText(h, u"waiter-cart-summary"_s), u"3 on 2 lines"_s);
        // The waiter sees what the order holds and what it comes to, not only how much of it.
        QTRY_VERIFY(shown(h.find(u"waiter-line-1-text"_s)));
        // Only the start of the line is fixed, so whatever follows the name may change. QVERIFY2
        // prints the actual text on failure, which a bare startsWith would hide.
        QVERIFY2(screenText(h, u"waiter-line-0-text"_s).startsWith(u"1 × Margherita"_s),
                 qPrintable(screenText(h, u"waiter-line-0-text"_s)));
        QVERIFY2(screenText(h, u"waiter-line-1-text"_s).startsWith(u"2 × Cola"_s),
                 qPrintable(screenText(h, u"waiter-line-1-text"_s)));
        QCOMPARE(screenText(h, u"waiter-line-0-amount"_s), u"Rs 850.00"_s);
        QCOMPARE(screenText(h, u"waiter-line-1-amount"_s), u"Rs 240.00"_s);
        // The total is the sum of the two lines: 850.00 + 240.00 = 1,090.00, with the two Colas at
        // 120.00 each.
        QCOMPARE(screenText(h, u"waiter-cart-total"_s), u"Rs 1,090.00"_s);
        QCOMPARE(screenText(h, u"waiter-clear"_s), u"Clear"_s);
        // The tap gives the field the focus. The key clicks go to the window, which passes them to
        // whatever item holds it.
        QVERIFY(screenTap(h, u"waiter-table"_s));
        QTest::keyClick(&h.view(), Qt::Key_4);
        // B is clicked without Shift, so the "4B" expected next also requires the table number to
        // end up in capitals.
        QTest::keyClick(&h.view(), Qt::Key_B);
        QCOMPARE(screenText(h, u"waiter-table"_s), u"4B"_s);
        QVERIFY(h.find(u"waiter-send"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"waiter-with-lines"_s).isEmpty());

        QVERIFY(screenTap(h, u"waiter-send"_s));
        QTRY_VERIFY(shown(h.find(u"waiter-sent"_s)));
        // last() is the most recent request of any kind, so this relies on the order being the
        // last thing the screen asked for when the sent notice appears.
        COMPARE_JSON(till.service.last().json["table_number"], "4B");
        QCOMPARE(
            h.find(u"waiter-sent"_s)->property("message").toString(),
            u"Sent to the counter — order A-41. Add anything else and send again; the kitchen is only told "
            u"what is new."_s);
        // The order number in the label comes from the service's reply. From here on the same
        // button adds to A-41 instead of opening a new order.
        QCOMPARE(screenText(h, u"waiter-send"_s), u"Add to order A-41"_s);
        QCOMPARE(screenText(h, u"waiter-clear"_s), u"Done"_s);
        QVERIFY(shown(h.find(u"waiter-table-bound"_s)));
        // The table belongs to the order already sent, so it can't be retyped while the screen is
        // bound to it.
        QVERIFY(h.find(u"waiter-table"_s)->property("readOnly").toBool());
        QVERIFY(!h.screenshot(u"waiter-sent"_s).isEmpty());

        // This is the control that read "Clear" before sending. As "Done" it lets go of the order
        // and leaves the screen as it was at the start, table included.
        QVERIFY(screenTap(h, u"waiter-clear"_s));
        QTRY_COMPARE(screenText(h, u"waiter-cart-summary"_s), u"Nothing on the order yet"_s);
        QVERIFY(!shown(h.find(u"waiter-clear"_s)));
        QVERIFY(!shown(h.find(u"waiter-sent"_s)));
        QCOMPARE(screenText(h, u"waiter-table"_s), QString());
        QML_VERIFY_CLEAN(h);
    }

    // The sheet lists the open tables with a bill button where a receipt printer is set up; a
    // row's tap closes it and recalls that table. With none open it says so.
    void theTablesSheet() {
        WaiterTill till;
        fake_printer::FakePrinter printer;
        // The printer listens first because its port is read for the saved settings below. Those
        // in turn are saved before the screen loads, so the bill buttons have a receipt printer to
        // go by.
        QVERIFY(printer.listen());
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"counter"_s,
                                         .name = u"Counter"_s,
                                         .host = u"127.0.0.1"_s,
                                         .port = printer.port(),
                                         .isDefault = true}));
        Json untabled = WaiterTill::order(9, "A-9", "", 1);
        // The key is removed altogether, so the sheet has to cope with an order that lacks the
        // field and not just with an empty table number.
        untabled.erase("table_number");
        till.service.on("GET", u"orders"_s)
            .reply(200, {{"data", Json::array({WaiterTill::order(7, "A-7", "4", 2), untabled,
                                               WaiterTill::order(12, "A-12", "11", 3)})}});
        QmlHarness h(QSize(500, 800));
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"product-row-10"_s)) || shown(h.find(u"product-tile-10"_s)));
        QVERIFY(screenTap(h, u"waiter-tables"_s));
        QTRY_VERIFY(shown(h.find(u"waiter-table-row-order-7"_s)));
        QVERIFY(!shown(h.find(u"waiter-tables-empty"_s)));
        QVERIFY(shown(h.find(u"waiter-table-row-order-9"_s)));
        // The rows repeat the same names for their parts, so a part is looked up inside its own
        // row; a search of the whole screen could return another table's.
        QVERIFY(shown(itemIn(h.find(u"waiter-table-row-order-7"_s), u"waiter-table-print"_s)));
        QCOMPARE(itemIn(h.find(u"waiter-table-row-order-9"_s), u"waiter-table-title"_s)
                     ->property("text")
                     .toString(),
                 u"No table number"_s);
        // The order was made with 3 items, and the subtitle counts them.
        QCOMPARE(itemIn(h.find(u"waiter-table-row-order-12"_s), u"waiter-table-subtitle"_s)
                     ->property("text")
                     .toString(),
                 u"A-12  ·  3 items"_s);
        QVERIFY(!h.screenshot(u"waiter-tables"_s).isEmpty());

        QVERIFY(screenTap(h, u"waiter-table-row-order-7"_s));
        QTRY_VERIFY(!shown(h.find(u"waiter-tables-sheet"_s)));
        // Recalling binds the screen just as sending does, though nothing was sent in this test.
        QVERIFY(screenLogic(h).bound());
        QCOMPARE(screenText(h, u"waiter-table"_s), u"4"_s);
        QCOMPARE(screenText(h, u"waiter-send"_s), u"Add to order A-7"_s);
        // The order was made with 2 items, each a line of its own with quantity one. The lines are
        // waited for, while the table and the button are expected as soon as the sheet is gone.
        QTRY_COMPARE(screenText(h, u"waiter-cart-summary"_s), u"2 on 2 lines"_s);

        // The sheet must ask again each time it opens: a list kept from the first opening would
        // still show order 7.
        till.service.on("GET", u"orders"_s).reply(200, {{"data", Json::array()}});
        QVERIFY(screenTap(h, u"waiter-tables"_s));
        QTRY_VERIFY(shown(h.find(u"waiter-tables-empty"_s)));
        QCOMPARE(screenText(h, u"waiter-tables-empty"_s),
                 u"No tables are open. Punch an order and it will show here."_s);
        QML_VERIFY_CLEAN(h);
    }

    // A menu that did not load: the service's sentence and "Try again", which asks again.
    void aMenuThatDidNotLoad() {
        WaiterTill till;
        till.service.on("GET", u"pos/offline-bundle"_s)
            .reply(403, {{"message", "This till is switched off."}});
        QmlHarness h;
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        // Asks for the menu through the controller once the refusal is in place, so this request
        // is sure to meet it, whatever was loaded before.
        screenLogic(h).retryMenu();
        QTRY_VERIFY(shown(h.find(u"waiter-menu-error"_s)));
        QCOMPARE(h.find(u"waiter-menu-error-notice"_s)->property("message").toString(),
                 u"This till is switched off."_s);
        QVERIFY(!h.screenshot(u"waiter-menu-error"_s).isEmpty());
        // The requests so far serve as a baseline, as their number is not the point. The service
        // still refuses, so the tap is judged by its one further request and not by a menu
        // appearing.
        const qsizetype asked = till.service.count("GET", u"pos/offline-bundle"_s);
        QVERIFY(screenTap(h, u"waiter-menu-retry"_s));
        QTRY_COMPARE(till.service.count("GET", u"pos/offline-bundle"_s), asked + 1);
        QML_VERIFY_CLEAN(h);
    }

    // A send without the service's answer keeps nothing on the device: the screen says it was not
    // sent and to send again, with the lines and the table as they were.
    void aSendWithoutAnAnswer_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("no answer") << FakeReply::dropped();
        QTest::newRow("a server failure") << FakeReply::json(502);
        // A 200 alone must not count as sent: the body is a web page and holds no order.
        QTest::newRow("a portal's page")
            << FakeReply::raw(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html");
    }
    void aSendWithoutAnAnswer() {
        QFETCH(FakeReply, reply);
        WaiterTill till;
        // The lambda holds its own copy of the reply, so it does not depend on the local variable,
        // and it gives the same answer however often the order is posted.
        till.service.on("POST", u"orders"_s).handle([reply](const ReceivedRequest &) { return reply; });
        QmlHarness h;
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"product-tile-10"_s)));
        QVERIFY(screenTap(h, u"product-tile-10"_s));
        QVERIFY(screenTap(h, u"waiter-table"_s));
        QTest::keyClick(&h.view(), Qt::Key_4);
        QTRY_VERIFY(h.find(u"waiter-send"_s)->isEnabled());
        QVERIFY(screenTap(h, u"waiter-send"_s));
        QTRY_VERIFY(shown(h.find(u"waiter-message"_s)));
        // All three rows expect the same sentence, because in none of them can the device know
        // whether the order arrived.
        QCOMPARE(h.find(u"waiter-message"_s)->property("message").toString(),
                 u"The counter did not answer, so this device cannot tell whether the order went through. "
                 u"Send again: it cannot be taken twice, and the kitchen is only told what is new."_s);
        QVERIFY(!shown(h.find(u"waiter-sent"_s)));
        QCOMPARE(screenText(h, u"waiter-cart-summary"_s), u"1 on 1 line"_s);
        QCOMPARE(screenText(h, u"waiter-table"_s), u"4"_s);
        // The row's name goes into the file name with hyphens for spaces: "no answer" is saved as
        // "waiter-not-sent-no-answer".
        QVERIFY(!h.screenshot(u"waiter-not-sent-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // Without a connection the screen says why nothing can be sent; the table list is not offered.
    void withoutAConnection() {
        WaiterTill till;
        QmlHarness h;
        QVERIFY(h.load(u"features/waiter/WaiterScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"product-tile-10"_s)));
        // A line is rung first because an empty cart would disable Send by itself, and the check
        // below would then say nothing about the connection.
        till.ring(100);
        // The connection goes only after the menu is up, so the notice is tested on a screen that
        // was working.
        till.setOnline(false);
        QTRY_VERIFY(shown(h.find(u"waiter-offline"_s)));
        QCOMPARE(
            h.find(u"waiter-offline"_s)->property("message").toString(),
            u"No connection. An order has to reach the counter to be cooked and paid for, so it cannot be "
            u"taken until the network is back."_s);
        QVERIFY(!h.find(u"waiter-send"_s)->isEnabled());
        QVERIFY(!h.find(u"waiter-tables"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"waiter-offline"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }
};

// Supplies main() and runs the private slots. The .moc file has to be included after the class
// because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestWaiterScreen)
#include "tst_waiter_screen.moc"
