// The open-orders screen's logic against the fake service: the three offline outcomes and a
// refusal, reads that fail in other ways, only the latest read setting the board, recall into the
// cart (the question first, a waiting round, items no longer on the menu), the pre-payment bill,
// dropping a parked table by role or PIN, and voiding with a manager's approval asked once.

#include "domain/open_orders_read.h"
#include "features/outbox/offline_kitchen_ticket.h"
#include "features/printing/local_printers.h"
#include "features/sales/tables_reads.h"
#include "sales/tables_till.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/fake_printer.h"
#include "support/metatypes.h"
#include "support/open_order_pages.h"
#include "support/patience.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <set>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// QTest moves row values through QVariant, so the type of the "approval" column in
// voidingWithAnApproval must be declared to the meta-type system. The macro specialises a Qt
// template and has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<Approval>)

namespace {

// The keys of the board's orders, in order.
QStringList tablesKeys(const TablesScreenController &controller) {
    // The board's order is kept as it is, so a comparison with a list also checks which entry
    // comes first.
    QStringList keys;
    for (const OpenOrderEntry &entry : controller.orders())
        keys.append(entry.key);
    return keys;
}

// Waiting on this straight after load() means something only if loading() is already true when
// load() returns; otherwise the wait passes at once and the checks after it see an empty board.
bool tablesSettled(const TablesScreenController &controller) { return !controller.loading(); }

// Reads the state afresh at each call, so a QTRY macro that polls it sees a notice that arrives
// during the wait.
const NoticeMessenger::State &tablesNotice(TablesTill &till) {
    return till.registry->read(noticeMessengerProvider).state();
}

// An approval with a token can go to the service: "tok-1" is what the second void request must
// carry in voidingWithAnApproval.
const Approval tablesManagerToken{
    .approverName = u"Marco"_s, .token = u"tok-1"_s, .approverId = 2, .grantedOnTill = false};
// The same approver without a token. That is enough to drop a parked table, which stays on the
// till, but not to void an order the service holds.
const Approval tablesManagerOnTill{
    .approverName = u"Marco"_s, .token = std::nullopt, .approverId = 2, .grantedOnTill = true};

} // namespace

// Each test builds its own TablesTill, so no row sees what another left in the database, the cart
// or the fake service. Answers are set up before the controller's first load(), since a request
// may go out as soon as it is called. The controller is declared after the till and therefore
// destroyed before the registry it was built on.
class TestTablesScreen : public QObject {
    Q_OBJECT
private slots:
    // Without a connection the parked tables and the remembered orders stand in, with a notice
    // that says which; with neither it is the error. A refusal of any other kind is the error, and
    // the parked tables go with the rest.
    void whenTheListCannotBeRead_data() {
        QTest::addColumn<bool>("parked");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        // A key's prefix tells where the entry came from: hold h-1 parked here is local-h-1, order
        // 7 from the remembered copy is remembered-7, and the same order read from the service is
        // server-7.
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("offline, nothing at all")
            << false << false << false << tablesNeedInternetError << QString() << QStringList{};
        QTest::newRow("offline, parked here only")
            << true << false << false << QString() << tablesLocalOnlyNotice << QStringList{u"local-h-1"_s};
        QTest::newRow("offline, remembered only") << false << true << false << QString()
                                                  << tablesRememberedNotice << QStringList{u"remembered-7"_s};
        QTest::newRow("offline, both") << true << true << false << QString() << tablesRememberedNotice
                                       << QStringList{u"local-h-1"_s, u"remembered-7"_s};
        QTest::newRow("the server fails")
            << true << true << true
            << u"The server had a problem. Try again — if it keeps happening, call support."_s << QString()
            << QStringList{};
    }
    // Builds the till from the three flags, loads once and compares error, notice and keys
    // together, because each outcome is defined by all three. An empty error or notice means none
    // is expected.
    void whenTheListCannotBeRead() {
        QFETCH(bool, parked);
        QFETCH(bool, remembered);
        QFETCH(bool, serverFails);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        QFETCH(QStringList, keys);
        TablesTill till;
        if (parked) till.park(u"h-1"_s, u"4"_s);
        // The first argument, 3, must match the one given to rememberedHolds at the end, or the
        // check would look at another set of orders.
        if (remembered)
            awaitTask(till.offline().rememberServerHolds(3, {TablesTill::held(7, "dine_in", "9")}));
        if (serverFails)
            till.service.on("GET", u"orders"_s).reply(500, {{"message", "Boom"}});
        else
            till.service.on("GET", u"orders"_s).drop();

        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        QCOMPARE(controller.error(), error);
        QCOMPARE(controller.notice(), notice);
        QCOMPARE(tablesKeys(controller), keys);
        // A failed read leaves the remembered orders as they were.
        QCOMPARE(awaitTask(till.offline().rememberedHolds(3)).size(), std::size_t(remembered ? 1 : 0));
    }

    // A good read shows the parked tables first and replaces the remembered orders with its own.
    void aGoodReadIsRemembered() {
        TablesTill till;
        till.park(u"h-1"_s, u"4"_s);
        // Order 5 is remembered beforehand and is not in the answer below. It must be gone
        // afterwards, which tells replacing the copy apart from adding to it.
        awaitTask(till.offline().rememberServerHolds(3, {TablesTill::held(5, "dine_in", "1")}));
        // The string between the two orders must be skipped without failing the read: 7 and 8
        // still reach the board and no error or notice appears. Order 8 is confirmed rather than
        // held, the other status the request asks for.
        till.answerOpenOrders(Json::array({TablesTill::held(7, "dine_in", "4"), "not an order",
                                           TablesTill::held(8, "delivery", std::nullopt, "confirmed")}));
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        QCOMPARE(controller.error(), QString());
        QCOMPARE(controller.notice(), QString());
        QCOMPARE(tablesKeys(controller), (QStringList{u"local-h-1"_s, u"server-7"_s, u"server-8"_s}));
        const ReceivedRequest &read = till.service.requestsTo("GET", u"orders"_s).last();
        QCOMPARE(read.queryValue(u"status"_s), u"held,confirmed"_s);
        QCOMPARE(read.queryValue(u"per_page"_s), u"50"_s);
        // Checks the stored copy itself and not just the board, since the copy is what a later
        // read without a connection falls back on.
        QCOMPARE(fieldOfRemembered(awaitTask(till.offline().rememberedHolds(3))),
                 (QList<std::int64_t>{7, 8}));
    }

    // Every page of the open orders is read, however the service says more follows, and the
    // remembered copy holds them all; past a thousand the board says it shows the newest only. A
    // list of more than one page is read twice, to see that it did not move between two pages.
    void everyPageIsRead_data() {
        using open_order_pages::Says;
        QTest::addColumn<int>("total");
        QTest::addColumn<Says>("says");
        // Pages asked for in one read.
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("cut");
        // The 50 orders fill the page exactly, but the answer tells that it is the last one, so a
        // single request does and no second read follows.
        QTest::newRow("one page") << 50 << Says::meta << 1 << 50 << false;
        QTest::newRow("meta, 120 orders") << 120 << Says::meta << 3 << 120 << false;
        // Two full pages with a told end take 2 requests a read. The same 100 orders with nothing
        // told take 3, as the row further down shows.
        QTest::newRow("meta, two full pages") << 100 << Says::meta << 2 << 100 << false;
        QTest::newRow("links, 120 orders") << 120 << Says::links << 3 << 120 << false;
        QTest::newRow("neither, 120 orders") << 120 << Says::nothing << 3 << 120 << false;
        // With nothing to tell, a full page asks for the next, which comes back empty.
        QTest::newRow("neither, two full pages") << 100 << Says::nothing << 3 << 100 << false;
        // However the order moves, the board must hold 120 different keys; the set comparison at
        // the end of the test would expose one listed twice.
        QTest::newRow("an order slides over between two pages")
            << 120 << Says::slidingMeta << 3 << 120 << false;
        // The 120 orders fill pages of 50, 50 and 20, and the fourth comes back empty. That empty
        // page must end the read, or a service that claims more forever would keep it going.
        QTest::newRow("an empty page ends a list that claims more")
            << 120 << Says::endlessMeta << 4 << 120 << false;
        // Exactly at the limit: 1000 orders are 20 pages of 50, nothing is left out and no notice
        // is due. It is also the longest case, as two reads make 40 requests.
        QTest::newRow("a thousand") << 1000 << Says::meta << 20 << 1000 << false;
        // The read stops after page 20 though 200 orders remain, so the board shows 1000 and says
        // so.
        QTest::newRow("more than a thousand") << 1200 << Says::meta << 20 << 1000 << true;
        QTest::newRow("more than a thousand, nothing told") << 1200 << Says::nothing << 20 << 1000 << true;
    }
    // Runs one load() against a service that pages the given total, then checks the requests one
    // by one, the board, and the remembered copy.
    void everyPageIsRead() {
        QFETCH(int, total);
        QFETCH(open_order_pages::Says, says);
        QFETCH(int, asked);
        QFETCH(int, shown);
        QFETCH(bool, cut);
        TablesTill till;
        till.service.on("GET", u"orders"_s).handle(open_order_pages::pages(total, says, [](int id) {
            return TablesTill::held(id, "takeaway", std::nullopt);
        }));
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        // This can take up to 40 answers, hence the longer-named limit shared with the other
        // paging test instead of the ten seconds used elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), kPatience);
        QCOMPARE(controller.error(), QString());
        QCOMPARE(controller.notice(), cut ? open_orders::cutNotice : QString());
        const auto reads = till.service.requestsTo("GET", u"orders"_s);
        // A list of several pages is read twice to compare the reads, while a single page or a
        // list cut at the limit is read once. 120 orders give 3 * 2 = 6 requests, 50 give 1, and
        // 1200 give 20.
        const int times = asked > 1 && !cut ? 2 : 1;
        QCOMPARE(reads.size(), asked * times);
        for (int at = 0; at < asked * times; ++at) {
            // The second read starts again at the first page: with 3 pages a read, request 3 is
            // page 0 and request 4 is page 1, which asks for page=2. The first page is asked for
            // without a page parameter, so its value reads as an empty string.
            const int page = at % asked;
            QCOMPARE(reads[at].queryValue(u"status"_s), u"held,confirmed"_s);
            QCOMPARE(reads[at].queryValue(u"per_page"_s), u"50"_s);
            QCOMPARE(reads[at].queryValue(u"page"_s), page == 0 ? QString() : QString::number(page + 1));
        }
        const QStringList keys = tablesKeys(controller);
        QCOMPARE(keys.size(), shown);
        // The board is newest first, and a cut drops the oldest: of 1200 orders with 1000 shown,
        // the first key is server-1200 and the last is server-201.
        QCOMPARE(keys.first(), u"server-%1"_s.arg(total));
        QCOMPARE(keys.last(), u"server-%1"_s.arg(total - shown + 1));
        // A set drops repeats, so an equal size proves that no order is shown twice. The plain
        // count above could hide a duplicate that makes up for a missing order.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), shown);
        const QList<std::int64_t> kept = fieldOfRemembered(awaitTask(till.offline().rememberedHolds(3)));
        QCOMPARE(kept.size(), shown);
        // The remembered copy comes back with the lowest id first, the reverse of the board. For
        // the cut list above that is 201 up to 1200.
        QCOMPARE(kept.first(), std::int64_t(total - shown + 1));
        QCOMPARE(kept.last(), std::int64_t(total));
    }

    // 120 open orders, 50 a page, newest first. Orders on page 1 paid between the reads of pages 1
    // and 2 move every later order up, and those that slide onto page 1 are on neither read: read
    // again until two reads agree, the board and its kept copy miss none that stayed open. A list
    // that moves at every read shows every order any read listed, and its kept copy keeps them all.
    void anOrderPaidBetweenTwoPagesHidesNoOther_data() {
        // The number of reads during which one order is paid. Each such read takes the next id
        // from the paid list, so that list needs at least as many entries.
        QTest::addColumn<int>("movingReads");
        QTest::addColumn<QList<int>>("paid");
        QTest::addColumn<bool>("settled");
        // Page 1 of the first read is 120 to 71. Once 100 is paid, the first fifty are 120 to 101
        // and 99 to 70, so page 2 starts at 69 and order 70 is on neither. The next read is whole
        // but differs from the first, so one more is needed to agree with it.
        QTest::newRow("paid during the first read") << 1 << QList<int>{100} << true;
        // Each read misses another order: 70, then 69, then 68. No two reads agree within the
        // number the screen makes, yet every order from 1 to 120 is on at least one of them, so
        // none may be missing from the board.
        QTest::newRow("paid during every read") << 3 << QList<int>{100, 99, 98} << false;
    }
    // The fake service keeps a live set of open orders and changes it in the middle of a read,
    // after page 1 is made up and before page 2 is asked for. That is the only way to reproduce a
    // list that moves between pages.
    void anOrderPaidBetweenTwoPagesHidesNoOther() {
        QFETCH(int, movingReads);
        QFETCH(QList<int>, paid);
        QFETCH(bool, settled);
        TablesTill till;
        // Kept from an earlier read, and no longer listed: a read that may have missed one keeps it.
        awaitTask(till.offline().rememberServerHold(3, TablesTill::held(500, "takeaway", std::nullopt)));
        // Sorted by falling id, so walking the set gives the newest order first, as the pages list
        // them.
        std::set<int, std::greater<>> open;
        for (int id = 1; id <= 120; ++id)
            open.insert(id);
        int firstPages = 0;
        till.service.on("GET", u"orders"_s).handle([&](const ReceivedRequest &request) {
            // The first page is requested without a page parameter. Its empty value converts to 0,
            // which is raised to 1 here.
            const int page = std::max(1, request.queryValue(u"page"_s).toInt());
            // Copied before the order is paid below, so page 1 still lists it and only the pages
            // asked for later are shifted. The vector also allows access by index, which a set
            // does not.
            const std::vector<int> ids(open.begin(), open.end());
            Json data = Json::array();
            for (std::size_t at = std::size_t(page - 1) * 50;
                 at < std::min(ids.size(), std::size_t(page) * 50); ++at)
                data.push_back(TablesTill::held(ids[at], "takeaway", std::nullopt));
            // Rounds up: 120 orders give 169 / 50 = 3 pages and 100 give 149 / 50 = 2. It is
            // worked out before the payment, from the same orders as the page's data.
            const int lastPage = int((ids.size() + 49) / 50);
            // Paid once page 1 of the read is out.
            if (page == 1 && firstPages < movingReads) open.erase(paid[firstPages++]);
            return FakeReply::json(
                200, {{"data", data}, {"meta", {{"current_page", page}, {"last_page", lastPage}}}});
        });
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), kPatience);
        QCOMPARE(controller.error(), QString());
        const QStringList keys = tablesKeys(controller);
        const QList<std::int64_t> kept = fieldOfRemembered(awaitTask(till.offline().rememberedHolds(3)));
        for (int id = 1; id <= 120; ++id) {
            // When two reads agreed, a paid order must have left the board. When none did, it
            // falls through to the checks below and must still be there, because the screen cannot
            // tell a paid order from one that slid past a page.
            if (paid.contains(id) && settled) {
                QVERIFY2(!keys.contains(u"server-%1"_s.arg(id)), qPrintable(QString::number(id)));
                continue;
            }
            QVERIFY2(keys.contains(u"server-%1"_s.arg(id)), qPrintable(QString::number(id)));
            QVERIFY2(kept.contains(id), qPrintable(QString::number(id)));
        }
        // The remembered copy is replaced only by a settled read. After an unsettled one, order
        // 500 stays, since its absence from the lists proves nothing.
        QCOMPARE(kept.contains(500), !settled);
    }

    // An answer of another shape and a database that fails both end the spinner with a sentence.
    void otherFailuresEndTheSpinner_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeDatabase");
        QTest::addColumn<QString>("error");
        // The answer is an object as expected but its data is a string, so it is the screen's own
        // reading of the list that fails.
        QTest::newRow("data is no list")
            << QByteArray(R"({"data": "none"})") << false << tablesUnreadableError;
        // Here the whole answer has the wrong shape, and the sentence comes from the API client
        // instead of the screen.
        QTest::newRow("the answer is a list")
            << QByteArray("[]") << false << TavriloApi::unreadableAnswerMessage;
        // The answer is a good, empty list, so the error can only come from the database.
        QTest::newRow("the database fails") << QByteArray(R"({"data": []})") << true << tablesUnreadableError;
    }
    // A parked table exists in each row, so an empty board shows that these failures do not fall
    // back on what is kept here, unlike a lost connection.
    void otherFailuresEndTheSpinner() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeDatabase);
        QFETCH(QString, error);
        TablesTill till;
        till.park(u"h-1"_s, u"4"_s);
        till.service.on("GET", u"orders"_s).replyRaw(200, answer, "application/json");
        // Closed before the controller is made, so its first load() already meets the failure. The
        // close is awaited so that no work is still under way on the database.
        if (closeDatabase) {
            awaitTask(till.database->close());
            till.database = nullptr;
        }
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        QCOMPARE(controller.error(), error);
        QVERIFY(!controller.hasOrders());
    }

    // A read begun before a void and answered after the read that follows it is dropped, so the
    // voided order never comes back.
    void onlyTheLatestReadSetsTheBoard() {
        TablesTill till;
        // Shared between the test, which opens it, and the handler, which attaches it to the
        // second reply; the shared pointer keeps it alive for both.
        auto gate = std::make_shared<FakeGate>();
        int reads = 0;
        till.service.on("GET", u"orders"_s).handle([&reads, gate](const ReceivedRequest &) {
            ++reads;
            // The list is fixed when the request arrives, not when the reply is let go. Read 2
            // therefore carries order 7 even though it is delivered after the void, and only read
            // 3 is empty.
            const Json list = reads == 3 ? Json::array() : Json::array({TablesTill::held(7, "dine_in", "4")});
            FakeReply reply = FakeReply::json(200, {{"data", list}});
            if (reads == 2) reply.gate = gate;
            return reply;
        });
        till.service.on("POST", u"orders/7/void"_s).reply(200, {{"data", {{"id", 7}, {"status", "voided"}}}});
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        QCOMPARE(tablesKeys(controller), QStringList{u"server-7"_s});

        controller.load();
        // The second read must have reached the service before the void begins. Otherwise the read
        // that follows the void could be counted as number 2 and be the one held at the gate.
        QTRY_COMPARE_WITH_TIMEOUT(reads, 2, 10'000);
        // The spaces around the reason must be trimmed: the request body checked below has "Walked
        // out".
        controller.decline(u"server-7"_s, u"  Walked out "_s);
        QTRY_COMPARE_WITH_TIMEOUT(reads, 3, 10'000);
        // The board empties while read 2 is still held, so the screen does not wait for an
        // outdated read.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.hasOrders(), 10'000);
        // The first attempt sends approval_token as an explicit null; the key is not left out.
        COMPARE_JSON(till.service.requestsTo("POST", u"orders/7/void"_s).value(0).json,
                     (Json{{"reason", "Walked out"}, {"approval_token", nullptr}}));

        // Lets read 2 go with its outdated list, which must not bring order 7 back.
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        QVERIFY(!controller.hasOrders());
        QCOMPARE(till.pinAsked, 0);
    }

    // A cart that recalling would lose asks first, with its item count; one the kitchen has all of
    // is replaced without a word.
    void recallAsksBeforeItReplacesTheCart_data() {
        // The word steers the setup in the test: its start picks how the cart is filled, and an
        // ending in "added" puts one more item on top.
        QTest::addColumn<QString>("cart");
        QTest::addColumn<QString>("question");
        QTest::newRow("empty") << u"empty"_s << QString();
        QTest::newRow("a new sale of two items")
            << u"new"_s
            << u"2 item(s) in the cart have not been paid for. Recalling a table replaces them."_s;
        QTest::newRow("a recalled order the kitchen has") << u"recalled"_s << QString();
        // The question counts the whole cart and not just what is unsent: two items from the held
        // order and one added make 3. In the parked row below, one and one make 2.
        QTest::newRow("a recalled order with a line not sent")
            << u"recalled and added"_s
            << u"3 item(s) in the cart have not been paid for. Recalling a table replaces them."_s;
        QTest::newRow("a parked table with a line not parked")
            << u"parked and added"_s
            << u"2 item(s) in the cart have not been paid for. Recalling a table replaces them."_s;
    }
    // An empty question means the recall must go straight through. Otherwise the cart must stay as
    // it is until take() is called, which does the recall without asking.
    void recallAsksBeforeItReplacesTheCart() {
        QFETCH(QString, cart);
        QFETCH(QString, question);
        TablesTill till;
        till.answerOpenOrders(Json::array({TablesTill::held(7, "dine_in", "4")}));
        // Both loaders need the menu, because the saved orders name their items by variant id.
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        if (cart == u"new") {
            till.addToCart(100);
            till.addToCart(100);
        } else if (cart.startsWith(u"recalled")) {
            till.cart().loadHeld(TablesTill::held(5, "dine_in", "1"), menu);
        } else if (cart.startsWith(u"parked")) {
            till.cart().loadParked(
                Json{{"type", "dine_in"}, {"items", Json::array({{{"variant_id", 200}, {"quantity", 1}}})}},
                menu, u"h-9"_s);
        }
        if (cart.endsWith(u"added")) till.addToCart(200);

        TablesScreenController controller(till.registry.registry(), till.parts());
        // A spy records only what is emitted after it is made, so both are attached before
        // anything is asked of the controller.
        QSignalSpy asked(&controller, &TablesScreenController::recallAsked);
        QSignalSpy closed(&controller, &TablesScreenController::closeRequested);
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        controller.recall(u"server-7"_s);
        if (question.isEmpty()) {
            // closeRequested marks the end of a recall, so the cart can be checked once it has
            // arrived.
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10'000);
            QCOMPARE(asked.size(), 0);
            QCOMPARE(till.cart().cart().orderId, std::optional<std::int64_t>(7));
        } else {
            // Checked without a wait: the question has to be emitted before recall() returns.
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0][0].toString(), u"server-7"_s);
            QCOMPARE(asked[0][1].toString(), question);
            // Something that must not happen cannot be waited for, so the event loop runs for a
            // moment to let a recall begun too early show itself.
            QTest::qWait(50);
            QCOMPARE(closed.size(), 0);
            QVERIFY(till.cart().cart().orderId != std::optional<std::int64_t>(7));
            // "Recall anyway".
            controller.take(u"server-7"_s);
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10'000);
            QCOMPARE(till.cart().cart().orderId, std::optional<std::int64_t>(7));
        }
    }

    // Each kind of order goes into the cart through its own loader: a parked table with its hold, a
    // held order with its round still waiting here as the round's lines, another as the service has it.
    void recallLoadsEachKind() {
        // The three orders are recalled one after another into the same cart, so each step also
        // shows that nothing of the previous order stays behind. It uses take(), which never stops
        // for the question.
        TablesTill till;
        till.park(u"h-1"_s, u"4"_s, 2);
        till.answerOpenOrders(
            Json::array({TablesTill::held(7, "dine_in", "5"), TablesTill::held(8, "dine_in", "6")}));
        // This round for order 7 waits here with three of variant 200, while the service's order 7
        // has two other lines' worth of content. The two differ so that the checks can tell which
        // one was loaded.
        awaitTask(till.offline().queueRound(
            3, u"3"_s, 7,
            Json{{"type", "dine_in"}, {"items", Json::array({{{"variant_id", 200}, {"quantity", 3}}})}},
            u"5"_s));
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);

        controller.take(u"local-h-1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.cart().cart().parkedUuid, std::optional(u"h-1"_s), 10'000);
        QCOMPARE(till.cart().cart().itemCount(), 2);

        controller.take(u"server-7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.cart().cart().orderId, std::optional<std::int64_t>(7), 10'000);
        const Cart &round = till.cart().cart();
        // One line with a quantity of 3 is the waiting round; the service's version would give two
        // lines, as order 8 does below.
        QCOMPARE(round.lines.size(), std::size_t(1));
        QCOMPARE(round.lines[0].variant().id, 200);
        QCOMPARE(round.itemCount(), 3);
        // The version comes from the queued round, "3", and not from the service, whose orders
        // load as "2" here.
        QCOMPARE(round.linesVersion, std::optional(u"3"_s));
        // Lines of a round that is already queued do not count as unsent, although the service has
        // not had them yet.
        QVERIFY(!hasUnsentLines(round));

        controller.take(u"server-8"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.cart().cart().orderId, std::optional<std::int64_t>(8), 10'000);
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(2));
        QCOMPARE(till.cart().cart().linesVersion, std::optional(u"2"_s));
    }

    // Items whose variant left the menu are left out; the rest is recalled and the till warns.
    void recallWarnsOfItemsLeftOut() {
        TablesTill till;
        Json order = TablesTill::held(7, "dine_in", "4");
        // A third line whose variant, 999, is not on the menu. The order's own two lines must
        // still be recalled, and the count in the warning is 1.
        order["items"].push_back({{"product_variant_id", 999}, {"quantity", 1}, {"name", "Old special"}});
        till.answerOpenOrders(Json::array({order}));
        TablesScreenController controller(till.registry.registry(), till.parts());
        QSignalSpy closed(&controller, &TablesScreenController::closeRequested);
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        controller.recall(u"server-7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10'000);
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(2));
        QCOMPARE(
            tablesNotice(till).message,
            u"1 item(s) are no longer on the menu and could not be recalled. Check the table before taking payment."_s);
        QCOMPARE(toString(tablesNotice(till).tone), toString(NoticeTone::warning));
    }

    // Only the role of the session signed in now lets a parked table go without a PIN; a PIN the
    // till accepted without the service is enough, and nothing reaches the service.
    void droppingAParkedTable_data() {
        // An empty optional stands for nobody signed in, which must be treated like a cashier and
        // not like a manager.
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<bool>("pinGiven");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("a branch manager") << std::optional(u"branch_manager"_s) << false << 0 << true;
        QTest::newRow("the owner") << std::optional(u"company_owner"_s) << false << 0 << true;
        QTest::newRow("a platform admin") << std::optional(u"platform_admin"_s) << false << 0 << true;
        QTest::newRow("a cashier with a PIN") << std::optional(u"cashier"_s) << true << 1 << true;
        QTest::newRow("a cashier, PIN cancelled") << std::optional(u"cashier"_s) << false << 1 << false;
        QTest::newRow("nobody signed in") << std::optional<QString>() << false << 1 << false;
    }
    // One parked table is the whole board, so hasOrders() alone tells whether it was dropped.
    void droppingAParkedTable() {
        QFETCH(std::optional<QString>, role);
        QFETCH(bool, pinGiven);
        QFETCH(int, asked);
        QFETCH(bool, dropped);
        TablesTill till;
        till.signIn(role);
        // An approval left unset acts as a cancelled PIN. The one given here has no token, which
        // is enough because the service takes no part in the drop.
        if (pinGiven) till.approval = tablesManagerOnTill;
        till.park(u"h-1"_s, u"4"_s);
        till.answerOpenOrders(Json::array());
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        // The first load has already made a request, so the reread after the drop is counted from
        // here.
        const qsizetype readsBefore = till.service.count("GET", u"orders"_s);

        controller.drop(u"local-h-1"_s);
        if (dropped) {
            // The board has to empty first and the reread has to end next; only then is the number
            // of reads final. A drop must cause exactly one more.
            QTRY_VERIFY_WITH_TIMEOUT(!controller.hasOrders(), 10'000);
            QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
            QCOMPARE(till.service.count("GET", u"orders"_s), readsBefore + 1);
        } else {
            // The PIN prompt is the only sign that a refused drop has got anywhere, so the test
            // waits for it and then a little longer before it checks that the table is still
            // there.
            QTRY_COMPARE_WITH_TIMEOUT(till.pinAsked, 1, 10'000);
            QTest::qWait(50);
            QCOMPARE(tablesKeys(controller), QStringList{u"local-h-1"_s});
        }
        QCOMPARE(till.pinAsked, asked);
        if (asked) QCOMPARE(till.pinReason, u"dropping Table 4"_s);
        // Looks in the store itself: a table gone from the board but still kept would come back at
        // the next load.
        QCOMPARE(awaitTask(till.offline().localHolds({.branchId = 3})).empty(), dropped);
        for (const ReceivedRequest &request : till.service.requests())
            QCOMPARE(request.method, QByteArray("GET"));
    }

    // The service's demand for an approval asks for a PIN once and sends the void again with its
    // token; an approval without a token cannot void; a second demand is the service's message.
    void voidingWithAnApproval_data() {
        // The statuses answer the void requests in turn; 0 means the connection drops without an
        // answer.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<std::optional<Approval>>("approval");
        QTest::addColumn<int>("voidsSent");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("voided");
        QTest::newRow("no approval needed")
            << QList<int>{200} << std::optional<Approval>() << 1 << 0 << QString() << true;
        QTest::newRow("approved with a token")
            << QList<int>{422, 200} << std::optional(tablesManagerToken) << 2 << 1 << QString() << true;
        // The approval has no token, so no second request is sent and the till says why.
        QTest::newRow("approved on the till")
            << QList<int>{422} << std::optional(tablesManagerOnTill) << 1 << 1
            << TablesScreenController::approvalWithoutTokenText << false;
        // Cancelling is the user's own choice, so nothing is said and the order stays.
        QTest::newRow("PIN cancelled")
            << QList<int>{422} << std::optional<Approval>() << 1 << 1 << QString() << false;
        QTest::newRow("demanded again") << QList<int>{422, 422} << std::optional(tablesManagerToken) << 2 << 1
                                        << u"Declining a placed order needs a manager's approval."_s << false;
        // A lost connection must not lead to a PIN prompt, since no approval could help.
        QTest::newRow("offline") << QList<int>{0} << std::optional<Approval>() << 1 << 0
                                 << TablesScreenController::voidNeedsInternetText << false;
        QTest::newRow("refused") << QList<int>{409} << std::optional<Approval>() << 1 << 0
                                 << u"This order was paid on another till."_s << false;
    }
    // Plays the given statuses to one decline() and then checks how many voids were sent, what
    // each carried, how often the PIN was asked for, and what the board and the notice show.
    void voidingWithAnApproval() {
        QFETCH(QList<int>, statuses);
        QFETCH(std::optional<Approval>, approval);
        QFETCH(int, voidsSent);
        QFETCH(int, asked);
        QFETCH(QString, notice);
        QFETCH(bool, voided);
        TablesTill till;
        till.approval = approval;
        // Set by the void that succeeds, so the list read afterwards no longer has the order.
        // Until then each read still returns it.
        bool gone = false;
        till.service.on("GET", u"orders"_s).handle([&gone](const ReceivedRequest &) {
            return FakeReply::json(
                200, {{"data", gone ? Json::array() : Json::array({TablesTill::held(7, "dine_in", "4")})}});
        });
        int sent = 0;
        till.service.on("POST", u"orders/7/void"_s).handle([&](const ReceivedRequest &) {
            // Counts the request and takes its status. A void beyond the listed ones gets 500, so
            // an unexpected retry cannot pass for a success.
            const int status = statuses.value(sent++, 500);
            if (status == 0) return FakeReply::dropped();
            if (status == 200) gone = true;
            // The answer has two sentences. The notice expected after a second demand is the
            // message at the top, not the one under approval_token.
            if (status == 422)
                return FakeReply::json(422,
                                       {{"message", "Declining a placed order needs a manager's approval."},
                                        {"errors", {{"approval_token", {"Needs a manager."}}}}});
            if (status == 409)
                return FakeReply::json(409, {{"message", "This order was paid on another till."}});
            return FakeReply::json(status, {{"data", {{"id", 7}}}});
        });
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);

        controller.decline(u"server-7"_s, u"Walked out"_s);
        // Reaching the expected number of requests is not the end of the work, as the answer to
        // the last one is still to be handled. The branches below wait for the outcome each row
        // can show.
        QTRY_COMPARE_WITH_TIMEOUT(sent, voidsSent, 10'000);
        if (voided) {
            QTRY_VERIFY_WITH_TIMEOUT(!controller.hasOrders(), 10'000);
        } else if (!notice.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(tablesNotice(till).message, notice, 10'000);
            // Only the approval without a token is a warning; being offline, refused or asked
            // again are shown as danger.
            QCOMPARE(toString(tablesNotice(till).tone),
                     toString(notice == TablesScreenController::approvalWithoutTokenText
                                  ? NoticeTone::warning
                                  : NoticeTone::danger));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(till.pinAsked, asked, 10'000);
        }
        // Gives a stray third request or a second PIN prompt time to appear before the final
        // counts are taken.
        QTest::qWait(50);
        QCOMPARE(sent, voidsSent);
        QCOMPARE(till.pinAsked, asked);
        if (asked) QCOMPARE(till.pinReason, u"dropping Table 4"_s);
        const QList<ReceivedRequest> voids = till.service.requestsTo("POST", u"orders/7/void"_s);
        // The first void goes without a token in every row, even where an approval is ready: a PIN
        // is asked for only when the service demands it.
        COMPARE_JSON(voids[0].json, (Json{{"reason", "Walked out"}, {"approval_token", nullptr}}));
        if (voids.size() > 1)
            COMPARE_JSON(voids[1].json, (Json{{"reason", "Walked out"}, {"approval_token", "tok-1"}}));
        QCOMPARE(controller.hasOrders(), !voided);
        if (notice.isEmpty() && !voided) QVERIFY(!tablesNotice(till).shown);
    }

    // The bill prints on the receipt printer and names the order; without one the print's own
    // sentence says why. The list is not read again.
    void printingTheBill() {
        TablesTill till;
        // Without an order number the notice has to fall back on the table, which gives "Table 6"
        // where order 7 gives "A-7".
        Json untitled = TablesTill::held(8, "dine_in", "6");
        untitled.erase("order_no");
        till.answerOpenOrders(Json::array({TablesTill::held(7, "dine_in", "4"), untitled}));
        till.service.on("POST", u"orders/7/bill"_s).reply(200, {{"data", {{"escpos", "QklMTAo="}}}});
        till.service.on("POST", u"orders/8/bill"_s).reply(200, {{"data", {{"escpos", "QklMTAo="}}}});
        TablesScreenController controller(till.registry.registry(), till.parts());
        controller.load();
        QTRY_VERIFY_WITH_TIMEOUT(tablesSettled(controller), 10'000);
        const qsizetype reads = till.service.count("GET", u"orders"_s);

        // No printer is set up yet. The danger notice must come without a bill being requested, so
        // the printer is looked for before the service is asked.
        controller.printBill(u"server-7"_s);
        QTRY_VERIFY_WITH_TIMEOUT(tablesNotice(till).shown, 10'000);
        QCOMPARE(toString(tablesNotice(till).tone), toString(NoticeTone::danger));
        QCOMPARE(till.service.count("POST", u"orders/7/bill"_s), 0);

        // The printer must be listening before it is saved, because its port is part of the saved
        // record.
        fake_printer::FakePrinter printer;
        QVERIFY(printer.listen());
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"counter"_s,
                                         .name = u"Counter"_s,
                                         .host = u"127.0.0.1"_s,
                                         .port = printer.port(),
                                         .isDefault = true}));
        controller.printBill(u"server-7"_s);
        // Waits for the text and not for shown, which the earlier danger notice has already made
        // true.
        QTRY_COMPARE_WITH_TIMEOUT(tablesNotice(till).message, u"Bill printed — A-7."_s, 10'000);
        QCOMPARE(toString(tablesNotice(till).tone), toString(NoticeTone::success));
        // The notice and the bytes reach the test by different routes, so what the printer
        // received gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(printer.received().contains("BILL"), 10'000);
        controller.printBill(u"server-8"_s);
        QTRY_COMPARE_WITH_TIMEOUT(tablesNotice(till).message, u"Bill printed — Table 6."_s, 10'000);
        QCOMPARE(till.service.count("GET", u"orders"_s), reads);
    }

private:
    // Returns the order ids in the order of the rows, which lets callers check the sorting as
    // well. It is under private and not private slots, so QTest does not run it as a test.
    static QList<std::int64_t> fieldOfRemembered(const std::vector<ServerHold> &rows) {
        QList<std::int64_t> ids;
        for (const ServerHold &row : rows)
            ids.append(row.orderId);
        return ids;
    }
};

// Starts the application object and runs the private slots, pairing each test with its _data
// function by name. The moc include below is needed because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(TestTablesScreen)
#include "tst_tables_screen.moc"
