// "Open orders" on screen: the board online and as an offline copy at both window sizes (with
// screenshots), the error view with "Try again", and the questions its cards ask before a recall,
// a decline and a drop.

#include "features/printing/local_printers.h"
#include "sales/tables_till.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Collects the labels of the visible tags at any depth below the card, each parent before its
// children. A card that was not found gives an empty list instead of a crash, so a comparison with
// expected tags fails in the normal way.
QStringList tablesTagsOn(QQuickItem *card) {
    QStringList tags;
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (auto *child : item->childItems()) {
            if (child->objectName() == u"table-card-tag" && child->isVisible())
                tags.append(child->property("label").toString());
            walk(child);
        }
    };
    if (card) walk(card);
    return tags;
}

bool tablesTap(QmlHarness &h, QQuickItem *item) {
    // A board just read may not be laid out yet; a grab polishes and draws the window first, so
    // the tap lands where the control now stands.
    h.view().grabWindow();
    // An item that is missing or hidden is never tapped: the result is false, and the QVERIFY
    // around the call stops the test at that step.
    return shown(item) && h.tap(item);
}

} // namespace

// Each test prepares the till and the service's answers before it loads the screen, so that the
// first read already meets them. The till is declared before the harness and therefore outlives
// it, since locals are destroyed in reverse order.
class TestTablesPage : public QObject {
    Q_OBJECT
private slots:
    void theBoard_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("online");
        // Two window sizes, each online and offline, make four rows, and the size is part of the
        // row name so that a failure tells which layout broke.
        for (const QSize size : {QSize(1366, 768), QSize(500, 800)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(u"online "_s + name)) << size << true;
            QTest::newRow(qPrintable(u"offline "_s + name)) << size << false;
        }
    }
    void theBoard() {
        QFETCH(QSize, window);
        QFETCH(bool, online);
        TablesTill till;
        // Table 4 is parked here and is also the table of order 7 below, which puts "Two bills" on
        // both cards. The 2 comes back as "2 items" in the facts of the parked card.
        till.park(u"h-1"_s, u"4"_s, 2);
        Json phone = TablesTill::held(8, "delivery", std::nullopt, "confirmed");
        // With the order number null, the heading has to come from the call reference, so the card
        // is expected to read C-12.
        phone["order_no"] = nullptr;
        phone["call_ref"] = "C-12";
        // Retail has no lane of its own on this board, so this order is what makes the "Another
        // till" lane appear.
        Json retail = TablesTill::held(9, "retail", std::nullopt);
        // A delivery rung at the counter is confirmed too, but no phone order.
        Json counter = TablesTill::held(10, "delivery", std::nullopt, "confirmed");
        const Json orders = Json::array({TablesTill::held(7, "dine_in", "4"), phone, retail, counter});
        if (online) {
            till.answerOpenOrders(orders);
        } else {
            // The offline rows store the same four orders as the till's own copy and then drop the
            // request, so the board can be filled from that copy alone. The store must finish
            // before the screen loads, which is why it is awaited.
            awaitTask(till.offline().rememberServerHolds(3, {orders[0], orders[1], orders[2], orders[3]}));
            till.service.on("GET", u"orders"_s).drop();
        }

        QmlHarness h(window);
        QVERIFY(h.load(u"features/sales/TablesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-board"_s)), 10'000);
        QCOMPARE(h.find(u"screen-scaffold-title"_s)->property("text").toString(), u"Open orders"_s);
        QCOMPARE(shown(h.find(u"tables-notice"_s)), !online);
        if (!online)
            QCOMPARE(h.find(u"tables-notice"_s)->property("message").toString(),
                     u"No internet. These are the tables as this till last saw them — another till may have "
                     u"settled one since."_s);

        auto *dineIn = h.find(u"tables-lane-dine_in"_s);
        auto *takeaway = h.find(u"tables-lane-takeaway"_s);
        auto *delivery = h.find(u"tables-lane-delivery"_s);
        auto *another = h.find(u"tables-lane-another"_s);
        QVERIFY(dineIn && takeaway && delivery && another);
        // The parked table and order 7 share this lane. Delivery further down also holds two, the
        // phone order 8 and the counter order 10, while takeaway is empty and shows its hint.
        QCOMPARE(dineIn->property("count").toInt(), 2);
        QCOMPARE(takeaway->property("count").toInt(), 0);
        QVERIFY(shown(itemIn(takeaway, u"lane-hint"_s)));
        QCOMPARE(delivery->property("count").toInt(), 2);
        QCOMPARE(another->property("title").toString(), u"Another till"_s);

        // The card names carry the kind of order, so order 7 is table-card-server-7 online and
        // table-card-remembered-7 offline. The parked card is local in both cases.
        const QString kind = online ? u"server"_s : u"remembered"_s;
        auto *parked = h.find(u"table-card-local-h-1"_s);
        auto *held = h.find(u"table-card-"_s + kind + u"-7"_s);
        auto *call = h.find(u"table-card-"_s + kind + u"-8"_s);
        QVERIFY(parked && held && call);
        QCOMPARE(tablesTagsOn(parked), (QStringList{u"This till only"_s, u"Two bills"_s}));
        QCOMPARE(itemIn(parked, u"table-card-amount-label"_s)->property("text").toString(), u"GOODS"_s);
        QCOMPARE(itemIn(parked, u"table-card-meta"_s)->property("parts").toStringList(),
                 (QStringList{u"Dine In"_s, u"1 line"_s, u"2 items"_s, u"Asha"_s}));
        QVERIFY(!shown(itemIn(parked, u"table-card-bill"_s)));
        QVERIFY(shown(itemIn(held, u"table-card-bill"_s)));
        QVERIFY(shown(itemIn(held, u"table-card-decline"_s)));
        // Just the last tag is compared, because a remembered order also carries a "Last seen" tag
        // whose time depends on when the test runs.
        QCOMPARE(tablesTagsOn(held).last(), u"Two bills"_s);
        // Both bills of a doubled table must have the same border, whether parked or on the
        // service. The colours are compared with each other, so a change of palette does not break
        // the test.
        QCOMPARE(held->property("borderColor").value<QColor>(),
                 parked->property("borderColor").value<QColor>());
        QCOMPARE(itemIn(call, u"table-card-heading"_s)->property("text").toString(), u"C-12"_s);
        QVERIFY(tablesTagsOn(call).contains(u"Phone order"_s));
        QVERIFY(!tablesTagsOn(h.find(u"table-card-"_s + kind + u"-10"_s)).contains(u"Phone order"_s));
        QVERIFY(!shown(itemIn(call, u"table-card-decline"_s)));
        // This till has no kitchen printer, so no kitchen slips are offered.
        QVERIFY(!shown(itemIn(held, u"table-card-kitchen"_s)));
        // Mode and window size go into the name, so the four rows do not overwrite each other's
        // picture.
        QVERIFY(!h.screenshot(u"tables-board-%1-%2x%3"_s.arg(online ? u"online"_s : u"offline"_s)
                                  .arg(window.width())
                                  .arg(window.height()))
                     .isEmpty());
        // Checked last, so that warnings from any earlier step of the test are counted too.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join(u'\n')));
    }

    // With a kitchen printer on the till, a service order's card opens its kitchen slips, named by
    // its number, else its label (shown in capitals).
    void kitchenSlipsOpenTheirSheet() {
        TablesTill till;
        Json untitled = TablesTill::held(8, "dine_in", "6");
        // Without an order number the sheet has to fall back to the table, hence the TABLE 6
        // expected below, while order 7 keeps its number and reads A-7.
        untitled.erase("order_no");
        till.answerOpenOrders(Json::array({TablesTill::held(7, "dine_in", "5"), untitled}));
        till.service.on("GET", u"orders/7/kitchen-tickets"_s).reply(200, {{"data", Json::array()}});
        till.service.on("GET", u"orders/8/kitchen-tickets"_s).reply(200, {{"data", Json::array()}});
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.load(u"features/sales/TablesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-board"_s)), 10'000);
        // Checked before a printer is saved, so that the button's later appearance can be put down
        // to the save.
        QVERIFY(!shown(itemIn(h.find(u"table-card-server-7"_s), u"table-card-kitchen"_s)));

        // The printer is saved while the screen is already open. The card must pick up the change
        // without being loaded again, so the next check polls for the button.
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"kitchen"_s,
                                         .name = u"Kitchen"_s,
                                         .role = PrinterRole::kitchen,
                                         .host = u"127.0.0.1"_s}));
        QTRY_VERIFY(shown(itemIn(h.find(u"table-card-server-7"_s), u"table-card-kitchen"_s)));
        QVERIFY(tablesTap(h, itemIn(h.find(u"table-card-server-7"_s), u"table-card-kitchen"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"sheet-header-subtitle"_s), 10'000);
        QCOMPARE(h.findVisible(u"sheet-header-title"_s)->property("text").toString(), u"Kitchen slips"_s);
        QCOMPARE(h.findVisible(u"sheet-header-subtitle"_s)->property("text").toString(), u"A-7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"orders/7/kitchen-tickets"_s), 1, 10'000);
        QVERIFY(h.click(u"sheet-header-close"_s));
        // The first sheet must be gone before the second is opened. Otherwise the next wait could
        // be met by the old subtitle, and the comparison would read A-7.
        QTRY_VERIFY(!h.findVisible(u"sheet-header-subtitle"_s));

        QVERIFY(tablesTap(h, itemIn(h.find(u"table-card-server-8"_s), u"table-card-kitchen"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"sheet-header-subtitle"_s), 10'000);
        QCOMPARE(h.findVisible(u"sheet-header-subtitle"_s)->property("text").toString(), u"TABLE 6"_s);
        QVERIFY(h.click(u"sheet-header-close"_s));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join(u'\n')));
    }

    void theErrorOffersTryAgain() {
        TablesTill till;
        // Nothing is parked and no copy was remembered, so a dropped request leaves nothing to
        // show and the error view appears. In theBoard the same drop with a copy gives the board
        // and a notice.
        till.service.on("GET", u"orders"_s).drop();
        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.load(u"features/sales/TablesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-error"_s)), 10'000);
        QVERIFY(!shown(h.find(u"tables-content"_s)));
        QCOMPARE(h.find(u"tables-error"_s)->property("title").toString(), u"Cannot read the tables"_s);
        QVERIFY(!h.screenshot(u"tables-error-1366x768"_s).isEmpty());

        // The new answer has to be in place before the click, because "Try again" sends the
        // request at once. An empty list also proves that the error gives way to the empty view
        // and not to a board.
        till.answerOpenOrders(Json::array());
        QVERIFY(h.click(u"sales-message-action"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-empty"_s)), 10'000);
        QCOMPARE(h.find(u"tables-empty"_s)->property("title").toString(), u"Nothing waiting"_s);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join(u'\n')));
    }

    // "Recall" over a new sale asks first; "Keep them" keeps the cart, "Recall anyway" takes the
    // order. A service order is declined only with a reason; a parked table is dropped after its
    // own question.
    void theCardsAskFirst() {
        TablesTill till;
        // With this role the decline goes through without a further approval step, and the request
        // checked below carries a null approval_token.
        till.signIn(u"branch_manager"_s);
        till.park(u"h-1"_s, u"4"_s);
        // Order 7 is on table 5 and the parked hold on table 4, so the headings "Decline Table 5?"
        // and "Drop Table 4?" show which card each question belongs to.
        till.answerOpenOrders(Json::array({TablesTill::held(7, "dine_in", "5")}));
        till.service.on("POST", u"orders/7/void"_s).reply(200, {{"data", {{"id", 7}}}});
        // Two products go into the cart, which is where the 2 in the recall question comes from.
        // With an empty cart there would be no unpaid sale to ask about.
        till.addToCart(100);
        till.addToCart(200);

        QmlHarness h(QSize(1366, 768));
        QVERIFY(h.load(u"features/sales/TablesScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-board"_s)), 10'000);
        // This pointer is used for several taps and is valid while order 7 is on the board. After
        // the confirmed decline the card goes away, so it must not be used from there on.
        auto *held = h.find(u"table-card-server-7"_s);
        QVERIFY(tablesTap(h, itemIn(held, u"table-card-recall"_s)));
        QTRY_VERIFY(h.findVisible(u"tables-recall-question-heading"_s));
        QCOMPARE(h.find(u"tables-recall-question-heading"_s)->property("text").toString(),
                 u"Clear this order first?"_s);
        QCOMPARE(h.find(u"tables-recall-question-text"_s)->property("text").toString(),
                 u"2 item(s) in the cart have not been paid for. Recalling a table replaces them."_s);
        QCOMPARE(h.find(u"tables-recall-question-keep"_s)->property("text").toString(), u"Keep them"_s);
        QVERIFY(!h.screenshot(u"tables-recall-question-1366x768"_s).isEmpty());
        QVERIFY(h.click(u"tables-recall-question-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"tables-recall-question-heading"_s));
        // Keeping the cart must leave it without an order id. Once the recall is confirmed, the id
        // becomes 7.
        QVERIFY(!till.cart().cart().orderId);

        QVERIFY(tablesTap(h, itemIn(held, u"table-card-recall"_s)));
        QTRY_VERIFY(h.findVisible(u"tables-recall-question-heading"_s));
        QVERIFY(h.click(u"tables-recall-question-confirm"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.cart().cart().orderId, std::optional<std::int64_t>(7), 10'000);

        QVERIFY(tablesTap(h, itemIn(held, u"table-card-decline"_s)));
        QTRY_VERIFY(h.findVisible(u"table-decline-heading"_s));
        QCOMPARE(h.find(u"table-decline-heading"_s)->property("text").toString(), u"Decline Table 5?"_s);
        QVERIFY(!h.find(u"table-decline-confirm"_s)->isEnabled());
        // Three spaces count as no reason, so the button stays disabled just as it does for an
        // empty field.
        h.find(u"table-decline-reason"_s)->setProperty("text", u"   "_s);
        QVERIFY(!h.find(u"table-decline-confirm"_s)->isEnabled());
        QVERIFY(h.click(u"table-decline-keep"_s));
        QTRY_VERIFY(!h.findVisible(u"table-decline-heading"_s));
        // Keeping the order must not send a void. The count starts from zero here, which lets the
        // later check for exactly one request stand for the confirmed decline alone.
        QCOMPARE(till.service.count("POST", u"orders/7/void"_s), 0);

        QVERIFY(tablesTap(h, itemIn(held, u"table-card-decline"_s)));
        QTRY_VERIFY(h.findVisible(u"table-decline-heading"_s));
        // The spaces typed before "keep" must not survive into the reopened question, so an
        // abandoned reason is not carried over to the next one.
        QCOMPARE(h.find(u"table-decline-reason"_s)->property("text").toString(), QString());
        // The blanks around the words are deliberate: the button is enabled, and the request below
        // must carry "Walked out" without them.
        h.find(u"table-decline-reason"_s)->setProperty("text", u" Walked out "_s);
        QVERIFY(h.find(u"table-decline-confirm"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"tables-decline-1366x768"_s).isEmpty());
        // Set before the confirm because a void makes the screen read the list again. With the old
        // answer still in place, order 7 would come straight back.
        till.answerOpenOrders(Json::array());
        QVERIFY(h.click(u"table-decline-confirm"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/7/void"_s), 1, 10'000);
        COMPARE_JSON(till.service.requestsTo("POST", u"orders/7/void"_s)[0].json,
                     (Json{{"reason", "Walked out"}, {"approval_token", nullptr}}));

        // The void reads the list again: the declined order goes.
        QTRY_VERIFY_WITH_TIMEOUT(!h.find(u"table-card-server-7"_s), 10'000);
        // The service list is now empty, but the board stays on screen because the parked table is
        // still there to show.
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"tables-board"_s)), 10'000);
        auto *parked = h.find(u"table-card-local-h-1"_s);
        scrollInto(h.find(u"tables-content"_s), parked);
        // The same button as on a service order, but on a parked hold it leads to the drop
        // question, which is confirmed without giving a reason.
        QVERIFY(tablesTap(h, itemIn(parked, u"table-card-decline"_s)));
        QTRY_VERIFY(h.findVisible(u"tables-drop-question-heading"_s));
        QCOMPARE(h.find(u"tables-drop-question-heading"_s)->property("text").toString(), u"Drop Table 4?"_s);
        QCOMPARE(h.find(u"tables-drop-question-confirm"_s)->property("text").toString(), u"Drop it"_s);
        QVERIFY(h.click(u"tables-drop-question-confirm"_s));
        // Looks at the stored holds and not at the screen, so it proves that the hold itself is
        // deleted. The deletion finishes some time after the click, so the store is read
        // repeatedly until it is empty.
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(till.offline().localHolds({.branchId = 3})).empty(), 10'000);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestTablesPage)
#include "tst_tables_page.moc"
