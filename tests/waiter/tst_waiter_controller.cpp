// The waiter screen's logic against the fake service: the first send and the rounds after it, the
// sends refused before anything goes out, a lost answer sent again under the same client uuid,
// failures that change nothing, the open tables and their recall, "Done", the bill, and signing
// out without the service.

#include "core/failure_sentence.h"
#include "core/secure_store.h"
#include "features/auth/offline_credentials.h"
#include "features/printing/local_printers.h"
#include "features/waiter/waiter_screen_controller.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/fake_printer.h"
#include "support/metatypes.h"
#include "support/open_order_pages.h"
#include "waiter/waiter_till.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A send without an answer may have reached the counter: it says so, and that sending again is safe.
const QString waiterDropped =
    u"The counter did not answer, so this device cannot tell whether the order went through. "
    u"Send again: it cannot be taken twice, and the kitchen is only told what is new."_s;

QStringList waiterRowKeys(WaiterScreenController &controller) {
    QStringList keys;
    for (const WaiterTableRow &row : controller.tablesModel()->rows())
        keys.append(row.key);
    return keys;
}

const NoticeMessenger::State &waiterNotice(WaiterTill &till) {
    return till.registry->read(noticeMessengerProvider).state();
}

} // namespace

class TestWaiterController : public QObject {
    Q_OBJECT
private slots:
    // The first send places a confirmed dine-in order for the trimmed table and binds the screen;
    // every send after it posts the whole item list again as the order's lines, also unchanged.
    void sendingATableAndItsRounds() {
        WaiterTill till;
        // The service keeps the table as it was sent.
        till.service.on("POST", u"orders"_s).reply(201, {{"data", WaiterTill::order(41, "A-41", "4A", 3)}});
        till.service.on("POST", u"orders/41/lines"_s)
            .reply(200, {{"data", WaiterTill::order(41, "A-41", "4A", 4)}});
        WaiterScreenController controller;
        QTRY_COMPARE(till.cart().cart().orderType, u"dine_in"_s);
        till.ring(100);
        till.ring(100);
        till.ring(200);
        QCOMPARE(controller.cartSummary(), u"3 on 2 lines"_s);
        QCOMPARE(controller.sendLabel(), u"Send to the counter"_s);
        controller.setTable(u" 4a "_s);
        QCOMPARE(controller.table(), u" 4A "_s);

        awaitTask(controller.place());
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        const Json sent = till.service.last().json;
        const Json payload = till.cart().cart().toPayload(3);
        COMPARE_JSON(sent["branch_id"], 3);
        COMPARE_JSON(sent["table_number"], "4A");
        COMPARE_JSON(sent["status"], "confirmed");
        COMPARE_JSON(sent["type"], "dine_in");
        QVERIFY(!sent.value("client_uuid", std::string()).empty());
        COMPARE_JSON(sent["items"], payload["items"]);
        QCOMPARE(sent["items"].size(), 2u);

        QVERIFY(controller.bound());
        QVERIFY(!controller.sending());
        QCOMPARE(controller.table(), u"4A"_s);
        QCOMPARE(
            controller.sentNotice(),
            u"Sent to the counter — order A-41. Add anything else and send again; the kitchen is only told "
            u"what is new."_s);
        QCOMPARE(controller.sendLabel(), u"Add to order A-41"_s);
        // The cart goes on holding the order.
        QCOMPARE(till.cart().cart().lines.size(), 2u);
        // A bound table's field does not change.
        controller.setTable(u"9"_s);
        QCOMPARE(controller.table(), u"4A"_s);

        till.ring(200);
        awaitTask(controller.place());
        awaitTask(controller.place());
        const QList<ReceivedRequest> rounds = till.service.requestsTo("POST", u"orders/41/lines"_s);
        QCOMPARE(rounds.size(), 2);
        const Json expected{{"items", till.cart().cart().toPayload(3)["items"]}};
        COMPARE_JSON(rounds[0].json, expected);
        COMPARE_JSON(rounds[1].json, expected);
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(controller.sentNotice().contains(u"A-41"_s));
    }

    // Nothing goes out without lines, an outlet or a table; the reason is the screen's message.
    void refusedBeforeSending_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("outlet");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("an empty cart") << false << true << u"4"_s << QString();
        QTest::newRow("no outlet") << true << false << u"4"_s
                                   << u"This account is not bound to an outlet. Ask a manager."_s;
        QTest::newRow("no table") << true << true << QString() << u"Which table is this for?"_s;
        QTest::newRow("a blank table") << true << true << u"   "_s << u"Which table is this for?"_s;
    }
    void refusedBeforeSending() {
        QFETCH(bool, lines);
        QFETCH(bool, outlet);
        QFETCH(QString, table);
        QFETCH(QString, message);
        WaiterTill till;
        if (!outlet) till.signIn(std::nullopt);
        WaiterScreenController controller;
        if (lines) till.ring(100);
        controller.setTable(table);
        awaitTask(controller.place());
        QCOMPARE(controller.message(), message);
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(!controller.sending());
        QVERIFY(!controller.bound());
    }

    // An answer without an id shows the sent notice but leaves the screen unbound: the next send
    // places the order again, under the same key.
    void anAnswerWithoutAnId() {
        WaiterTill till;
        till.service.on("POST", u"orders"_s).reply(201, {{"data", Json::object()}});
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        QVERIFY(!controller.bound());
        QCOMPARE(controller.sentNotice(), u"Sent to the counter."_s);
        QCOMPARE(controller.sendLabel(), u"Send to the counter"_s);
        awaitTask(controller.place());
        const QList<ReceivedRequest> sends = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(sends.size(), 2);
        COMPARE_JSON(sends[1].json["client_uuid"], sends[0].json["client_uuid"]);
    }

    // A first send whose answer was lost goes again under the key it was made with, however the
    // order grew meanwhile, so the service can tell it already has it. Once bound, or after "Done",
    // the next table's order gets a key of its own.
    void aLostAnswerIsSentAgainUnderItsKey() {
        WaiterTill till;
        till.service.on("POST", u"orders"_s).drop();
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        QCOMPARE(controller.message(), waiterDropped);
        QVERIFY(!controller.bound());
        QCOMPARE(controller.table(), u"4"_s);
        QCOMPARE(till.cart().cart().lines.size(), 1u);

        till.ring(200);
        till.service.on("POST", u"orders"_s).reply(201, {{"data", WaiterTill::order(41, "A-41", "4", 2)}});
        awaitTask(controller.place());
        QVERIFY(controller.bound());
        QVERIFY(controller.message().isEmpty());
        const QList<ReceivedRequest> sends = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(sends.size(), 2);
        const Json key = sends[0].json["client_uuid"];
        QVERIFY(key.is_string() && !key.get<std::string>().empty());
        COMPARE_JSON(sends[1].json["client_uuid"], key);
        QCOMPARE(sends[1].json["items"].size(), 2u);

        controller.clear();
        till.ring(100);
        controller.setTable(u"5"_s);
        awaitTask(controller.place());
        const QList<ReceivedRequest> next = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(next.size(), 3);
        QVERIFY(next[2].json["client_uuid"].is_string());
        QVERIFY(next[2].json["client_uuid"] != key);
    }

    // A send again after a lost answer is answered with the order the lost attempt placed, not
    // what was rung since: the screen binds to that order and its table and sends what it lacks
    // as its lines. When that round is refused the screen stays bound and shows why.
    void aKeptOrderGetsWhatWasRungSince_data() {
        QTest::addColumn<int>("roundStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the round goes up") << 200 << QString()
                                           << u"Sent to the counter — order A-41. Add anything else and send "
                                              u"again; the kitchen is only told "
                                              u"what is new."_s;
        QTest::newRow("the round is refused") << 422 << u"This order is already paid."_s << QString();
    }
    void aKeptOrderGetsWhatWasRungSince() {
        QFETCH(int, roundStatus);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        WaiterTill till;
        till.service.on("POST", u"orders"_s).drop();
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        QVERIFY(!controller.bound());

        till.ring(200);
        controller.setTable(u"5"_s);
        till.service.on("POST", u"orders"_s).reply(200, {{"data", WaiterTill::order(41, "A-41", "4", 1)}});
        if (roundStatus == 200)
            till.service.on("POST", u"orders/41/lines"_s)
                .reply(200, {{"data", WaiterTill::order(41, "A-41", "4", 2)}});
        else
            till.service.on("POST", u"orders/41/lines"_s)
                .reply(roundStatus, {{"message", "This order is already paid."}});
        awaitTask(controller.place());

        const QList<ReceivedRequest> rounds = till.service.requestsTo("POST", u"orders/41/lines"_s);
        QCOMPARE(rounds.size(), 1);
        COMPARE_JSON(rounds[0].json, (Json{{"items", till.cart().cart().toPayload(3)["items"]}}));
        QVERIFY(controller.bound());
        QCOMPARE(controller.table(), u"4"_s);
        QCOMPARE(controller.message(), message);
        QCOMPARE(controller.sentNotice(), notice);
        QCOMPARE(controller.sendLabel(), u"Add to order A-41"_s);
        QVERIFY(!controller.sending());
        QCOMPARE(till.service.count("POST", u"orders"_s), 2);
    }

    // Every send carries the whole list, and the version of the order it was made from: from an
    // older copy it would take another till's lines back off. Turned away, the order read back
    // decides: holding this send's lines, it is done (its first answer was lost); holding only what
    // this waiter sent before, the list goes again against the order's version now; changed by
    // another till, nothing goes, the cart takes in the order with the waiter's new lines on top,
    // and the screen says what changed. With no send of its own unanswered, a change is another
    // till's even when it rang the very items this waiter sends.
    void aSendFromAnOlderCopyIsReadBack_data() {
        QTest::addColumn<Json>("held");
        QTest::addColumn<bool>("lostFirst");
        QTest::addColumn<bool>("ringMore");
        QTest::addColumn<qsizetype>("posts");
        QTest::addColumn<QString>("lastVersion");
        QTest::addColumn<QString>("message");
        // The waiter's cart once the change is taken in.
        QTest::addColumn<Json>("takenIn");
        const Json own = jsonOf(R"([{"product_variant_id": 100, "quantity": 1},
            {"product_variant_id": 200, "quantity": 1}])");
        QTest::newRow("another till added a pizza")
            << jsonOf(
                   R"([{"product_variant_id": 100, "quantity": 1}, {"product_variant_id": 100, "quantity": 1}])")
            << false << false << qsizetype(1) << u"1"_s
            << u"Table 4 was changed on another till: 1 × Margherita was added. Check the order and send again."_s
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 100, "quantity": 1},
                         {"variant_id": 200, "quantity": 1}])");
        QTest::newRow("another till added the same cola")
            << own << false << false << qsizetype(1) << u"1"_s
            << u"Table 4 was changed on another till: 1 × Cola was added. Check the order and send again."_s
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 200, "quantity": 1},
                         {"variant_id": 200, "quantity": 1}])");
        // The cola reached the service, its answer lost, and another till then added a pizza: the
        // cola is on the order once, and is not said to be another till's.
        QTest::newRow("own cola's answer lost, then another till's pizza")
            << jsonOf(
                   R"([{"product_variant_id": 100, "quantity": 1}, {"product_variant_id": 200, "quantity": 1},
                         {"product_variant_id": 100, "quantity": 1}])")
            << true << false << qsizetype(2) << u"1"_s
            << u"Table 4 was changed on another till: 1 × Margherita was added. Check the order and send again."_s
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 200, "quantity": 1},
                         {"variant_id": 100, "quantity": 1}])");
        QTest::newRow("own send's answer lost")
            << own << true << false << qsizetype(2) << u"1"_s << QString() << Json();
        QTest::newRow("own send's answer lost, more rung since")
            << own << true << true << qsizetype(3) << u"2"_s << QString() << Json();
    }
    void aSendFromAnOlderCopyIsReadBack() {
        QFETCH(Json, held);
        QFETCH(bool, lostFirst);
        QFETCH(bool, ringMore);
        QFETCH(qsizetype, posts);
        QFETCH(QString, lastVersion);
        QFETCH(QString, message);
        QFETCH(Json, takenIn);
        WaiterTill till;
        Json order = WaiterTill::order(41, "A-41", "4", 1);
        order["lines_version"] = "1";
        till.service.on("POST", u"orders"_s).reply(201, {{"data", order}});
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        QVERIFY(controller.bound());

        // Meanwhile the order moved on: another till's doing, or this waiter's own send whose
        // answer was lost.
        order["lines_version"] = "2";
        order["items"] = held;
        till.service.on("GET", u"orders/41"_s).handle([&](const ReceivedRequest &) {
            return FakeReply::json(200, {{"data", order}});
        });
        till.service.on("POST", u"orders/41/lines"_s)
            .handle([&, tries = 0](const ReceivedRequest &request) mutable {
                if (lostFirst && tries++ == 0) return FakeReply::dropped();
                if (request.json.value("expected_lines_version", std::string()) != order["lines_version"])
                    return FakeReply::json(409,
                                           {{"message", "This order was changed on another till. Open it "
                                                        "again to see it."},
                                            {"code", "order_changed"}});
                order["lines_version"] = "3";
                order["items"] = Json::array();
                for (const Json &item : request.json["items"])
                    order["items"].push_back(
                        {{"product_variant_id", item["variant_id"]}, {"quantity", item["quantity"]}});
                return FakeReply::json(200, {{"data", order}});
            });
        till.ring(200);
        awaitTask(controller.place());
        if (lostFirst) {
            QCOMPARE(controller.message(), waiterDropped);
            if (ringMore) till.ring(200);
            awaitTask(controller.place());
        }

        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders/41/lines"_s);
        QCOMPARE(sent.size(), posts);
        COMPARE_JSON(sent.front().json.value("expected_lines_version", Json()), "1");
        COMPARE_JSON(sent.last().json.value("expected_lines_version", Json()), lastVersion.toStdString());
        QCOMPARE(controller.message(), message);
        QVERIFY(controller.bound());
        QVERIFY(!controller.sending());
        if (message.isEmpty()) {
            QVERIFY(controller.sentNotice().contains(u"A-41"_s));
            return;
        }
        // The order as the service holds it, and the cola this waiter rang on top; the next send
        // goes against the order's version now.
        COMPARE_JSON(till.cart().cart().toPayload(3)["items"], takenIn);
        awaitTask(controller.place());
        COMPARE_JSON(till.service.requestsTo("POST", u"orders/41/lines"_s)
                         .last()
                         .json.value("expected_lines_version", Json()),
                     "2");
        QCOMPARE(controller.message(), QString());
        QCOMPARE(order["items"].size(), 3u);
    }

    // A send turned away as changed after one of this waiter's own sends went unanswered may meet
    // its own change: when the order cannot be read to tell, the send's outcome is unknown, and it
    // is not said to be another till's.
    void aReadBackThatFailsIsNoChangeElsewhere() {
        WaiterTill till;
        Json order = WaiterTill::order(41, "A-41", "4", 1);
        order["lines_version"] = "1";
        till.service.on("POST", u"orders"_s).reply(201, {{"data", order}});
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        till.service.on("POST", u"orders/41/lines"_s).handle([tries = 0](const ReceivedRequest &) mutable {
            if (tries++ == 0) return FakeReply::dropped();
            return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                     "again to see it."},
                                         {"code", "order_changed"}});
        });
        till.service.on("GET", u"orders/41"_s).drop();
        till.ring(200);
        awaitTask(controller.place());
        QCOMPARE(controller.message(), waiterDropped);
        awaitTask(controller.place());
        QCOMPARE(till.service.count("POST", u"orders/41/lines"_s), qsizetype(2));
        QVERIFY2(!controller.message().contains(u"another till"_s), qPrintable(controller.message()));
        QCOMPARE(controller.message(), waiterDropped);
    }

    // A refused round keeps the cart, the table and the binding; the service's sentence shows.
    void aRefusedRoundChangesNothing() {
        WaiterTill till;
        till.service.on("POST", u"orders"_s).reply(201, {{"data", WaiterTill::order(41, "A-41", "4", 1)}});
        till.service.on("POST", u"orders/41/lines"_s)
            .reply(422, {{"message", "This order is already paid."}});
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        till.ring(200);
        awaitTask(controller.place());
        QCOMPARE(controller.message(), u"This order is already paid."_s);
        QVERIFY(controller.bound());
        QCOMPARE(controller.table(), u"4"_s);
        QCOMPARE(till.cart().cart().lines.size(), 2u);
        QVERIFY(controller.sentNotice().isEmpty());
        QVERIFY(!controller.sending());
    }

    // One page of held and confirmed orders; only dine-in orders with a numeric id are listed, in
    // the order received.
    void theOpenTables() {
        WaiterTill till;
        Json noTable = WaiterTill::order(9, "", "", 1);
        noTable.erase("table_number");
        noTable.erase("order_no");
        Json textId = WaiterTill::order(10, "A-10", "7", 1);
        textId["id"] = "10";
        const Json list =
            Json::array({WaiterTill::order(7, "A-7", "4", 2), WaiterTill::order(8, "A-8", "5", 1, "takeaway"),
                         textId, noTable, "stray", WaiterTill::order(11, "A-11", "12", 1)});
        till.service.on("GET", u"orders"_s).reply(200, {{"data", list}});
        WaiterScreenController controller;
        QAbstractItemModelTester tester(controller.tablesModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy ready(&controller, &WaiterScreenController::tablesReady);
        awaitTask(controller.loadTables());
        QCOMPARE(ready.size(), 1);
        const ReceivedRequest asked = till.service.last();
        QCOMPARE(asked.queryValue(u"status"_s), u"held,confirmed"_s);
        QCOMPARE(asked.queryValue(u"per_page"_s), u"50"_s);
        QCOMPARE(waiterRowKeys(controller), (QStringList{u"order-7"_s, u"order-9"_s, u"order-11"_s}));
        const auto &rows = controller.tablesModel()->rows();
        QCOMPARE(rows[0].title, u"Table 4"_s);
        QCOMPARE(rows[0].subtitle, u"A-7  ·  2 items"_s);
        QCOMPARE(rows[1].title, u"No table number"_s);
        QCOMPARE(rows[1].subtitle, u"1 item"_s);
        QVERIFY(!controller.loadingTables());
        QCOMPARE(till.service.count("GET", u"orders"_s), 1);
    }

    // The tables of every page are listed, however the service says more follows: the oldest of
    // 120 open tables is there to recall as much as the newest. The three pages are read twice, to
    // see that the list did not move between two of them.
    void theOpenTablesOfEveryPage_data() {
        QTest::addColumn<open_order_pages::Says>("says");
        QTest::newRow("meta") << open_order_pages::Says::meta;
        QTest::newRow("links") << open_order_pages::Says::links;
        QTest::newRow("neither") << open_order_pages::Says::nothing;
    }
    void theOpenTablesOfEveryPage() {
        QFETCH(open_order_pages::Says, says);
        WaiterTill till;
        const auto numbered = [](int id) {
            const std::string text = std::to_string(id);
            return WaiterTill::order(id, ("A-" + text).c_str(), text.c_str(), 1);
        };
        till.service.on("GET", u"orders"_s).handle(open_order_pages::pages(120, says, numbered));
        WaiterScreenController controller;
        awaitTask(controller.loadTables());
        QCOMPARE(till.service.count("GET", u"orders"_s), 6);
        const QStringList keys = waiterRowKeys(controller);
        QCOMPARE(keys.size(), 120);
        QCOMPARE(keys.first(), u"order-120"_s);
        QCOMPARE(keys.last(), u"order-1"_s);
        controller.recall(u"order-1"_s);
        QVERIFY(controller.bound());
        QCOMPARE(controller.table(), u"1"_s);
    }

    // A page that is no list is a sentence on the screen, and opens no sheet.
    void aPageThatIsNoList() {
        WaiterTill till;
        till.service.on("GET", u"orders"_s).reply(200, {{"data", "none"}});
        WaiterScreenController controller;
        QSignalSpy ready(&controller, &WaiterScreenController::tablesReady);
        awaitTask(controller.loadTables());
        QCOMPARE(ready.size(), 0);
        QCOMPARE(controller.message(), unexpectedFailureSentence);
        QVERIFY(!controller.loadingTables());
    }

    // A refusal is the screen's message and opens no sheet; without an outlet nothing is asked.
    void openTablesThatCannotBeRead() {
        WaiterTill till;
        till.service.on("GET", u"orders"_s).reply(500);
        WaiterScreenController controller;
        QSignalSpy ready(&controller, &WaiterScreenController::tablesReady);
        awaitTask(controller.loadTables());
        QCOMPARE(ready.size(), 0);
        QCOMPARE(controller.message(),
                 u"The server had a problem. Try again — if it keeps happening, call support."_s);
        QVERIFY(!controller.loadingTables());

        till.signIn(std::nullopt);
        till.service.clearLog();
        awaitTask(controller.loadTables());
        QCOMPARE(till.service.count("GET", u"orders"_s), 0);
        QCOMPARE(ready.size(), 0);
    }

    // A recall replaces the cart without asking and binds the screen to the order; lines no longer
    // on the menu are told. Nothing was sent by opening it, so nothing says so until a send.
    // "Done" unbinds and keeps that message.
    void recallAndDone() {
        WaiterTill till;
        Json order = WaiterTill::order(7, "A-7", "4", 2);
        order["items"].push_back({{"product_variant_id", 999}, {"quantity", 1}});
        till.service.on("GET", u"orders"_s).reply(200, {{"data", Json::array({order})}});
        WaiterScreenController controller;
        till.ring(200);
        till.ring(200);
        controller.setTable(u"9"_s);
        awaitTask(controller.loadTables());
        controller.recall(u"order-7"_s);
        QVERIFY(controller.bound());
        QCOMPARE(controller.table(), u"4"_s);
        QCOMPARE(controller.sendLabel(), u"Add to order A-7"_s);
        QCOMPARE(controller.sentNotice(), QString());
        QCOMPARE(till.cart().cart().lines.size(), 2u);
        QCOMPARE(
            controller.message(),
            u"1 item are no longer on the menu and could not be recalled. Tell the counter before anything "
            u"else is added to this table."_s);

        till.service.on("POST", u"orders/7/lines"_s).reply(200, {{"data", order}});
        awaitTask(controller.place());
        QCOMPARE(till.service.count("POST", u"orders/7/lines"_s), 1);
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(controller.sentNotice().startsWith(u"Sent to the counter — order A-7."_s));

        controller.recall(u"order-7"_s);
        const QString message = controller.message();
        controller.clear();
        QVERIFY(!controller.bound());
        QVERIFY(controller.table().isEmpty());
        QVERIFY(controller.sentNotice().isEmpty());
        QCOMPARE(controller.message(), message);
        QVERIFY(till.cart().cart().isEmpty());
        QCOMPARE(till.cart().cart().orderType, u"dine_in"_s);
        QCOMPARE(controller.sendLabel(), u"Send to the counter"_s);
    }

    // A menu that does not load shows the service's sentence, or a plain one for a bundle the
    // till cannot read; "Try again" asks for the bundle again.
    void aMenuThatDoesNotLoad_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the service") << 403 << u"This till is switched off."_s;
        QTest::newRow("a bundle the till cannot read") << 200 << u"The menu could not be loaded."_s;
    }
    void aMenuThatDoesNotLoad() {
        QFETCH(int, status);
        QFETCH(QString, message);
        WaiterTill till;
        WaiterScreenController controller;
        QCOMPARE(controller.menuView(), u"loaded"_s);
        if (status == 200)
            till.service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", {{"settings", "broken"}}}});
        else
            till.service.on("GET", u"pos/offline-bundle"_s)
                .reply(status, {{"message", message.toStdString()}});
        const qsizetype asked = till.service.count("GET", u"pos/offline-bundle"_s);
        controller.retryMenu();
        QTRY_COMPARE_WITH_TIMEOUT(controller.menuView(), u"failed"_s, 10'000);
        QCOMPARE(controller.menuError(), message);
        QCOMPARE(till.service.count("GET", u"pos/offline-bundle"_s), asked + 1);
    }

    // Offline, nothing can be sent or listed; the cart and the binding stay.
    void goingOfflineWhileBound() {
        WaiterTill till;
        till.service.on("POST", u"orders"_s).reply(201, {{"data", WaiterTill::order(41, "A-41", "4", 1)}});
        WaiterScreenController controller;
        till.ring(100);
        controller.setTable(u"4"_s);
        awaitTask(controller.place());
        till.setOnline(true);
        QVERIFY(controller.canSend());
        QVERIFY(controller.canOpenTables());
        till.setOnline(false);
        QVERIFY(controller.offline());
        QVERIFY(!controller.canSend());
        QVERIFY(!controller.canOpenTables());
        QVERIFY(controller.bound());
        QCOMPARE(till.cart().cart().lines.size(), 1u);
    }

    // The bill prints on the receipt printer; without one, the print's sentence says why. Once
    // the sheet has closed, the outcome is not told.
    void printingABill() {
        WaiterTill till;
        till.service.on("GET", u"orders"_s)
            .reply(200, {{"data", Json::array({WaiterTill::order(7, "A-7", "4", 2)})}});
        till.service.on("POST", u"orders/7/bill"_s).reply(200, {{"data", {{"escpos", "QklMTAo="}}}});
        WaiterScreenController controller;
        awaitTask(controller.loadTables());
        QVERIFY(!controller.printsBills());

        awaitTask(controller.printing(7, u"4"_s));
        QVERIFY(waiterNotice(till).shown);
        QCOMPARE(toString(waiterNotice(till).tone), toString(NoticeTone::danger));
        QCOMPARE(waiterNotice(till).message,
                 u"No receipt printer is set up on this till yet — add one under Printers."_s);

        fake_printer::FakePrinter printer;
        QVERIFY(printer.listen());
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"counter"_s,
                                         .name = u"Counter"_s,
                                         .host = u"127.0.0.1"_s,
                                         .port = printer.port(),
                                         .isDefault = true}));
        QVERIFY(controller.printsBills());
        controller.printBill(u"order-7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(waiterNotice(till).message, u"Bill printed — Table 4."_s, 10'000);
        QCOMPARE(toString(waiterNotice(till).tone), toString(NoticeTone::success));
        QTRY_VERIFY_WITH_TIMEOUT(printer.received().contains("BILL"), 10'000);

        till.registry->read(noticeMessengerProvider).dismiss();
        auto late = controller.printing(7, u"4"_s);
        controller.sheetClosed();
        awaitTask(std::move(late));
        QVERIFY(!waiterNotice(till).shown);
        QCOMPARE(till.service.count("POST", u"orders/7/bill"_s), 2);
    }

    // Signing out without the service still forgets the session and its token on this device;
    // what lets a waiter sign in offline again stays.
    void signingOutOffline() {
        WaiterTill till;
        till.service.on("POST", u"auth/logout"_s).drop();
        SecureStore &store = till.registry->read(secureStoreProvider);
        awaitTask(store.setSessionToken(u"tok-walt"_s));
        awaitTask(store.setSession(u"{\"user_name\":\"Walt\"}"_s));
        awaitTask(store.setPinEmail(u"waiter@demo.tavrilo.test"_s));
        OfflineCredentials &credentials = till.registry->read(offlineCredentialsProvider);
        awaitTask(credentials.rememberSignIn(5, u"waiter@demo.tavrilo.test"_s, u"Walt"_s, u"waiter"_s, 3,
                                             u"Waiter-demo-2024"_s));
        WaiterScreenController controller;
        till.ring(100);
        QSignalSpy signedOut(&controller, &WaiterScreenController::signedOut);
        controller.signOut();
        QTRY_COMPARE_WITH_TIMEOUT(signedOut.size(), 1, 10'000);
        QCOMPARE(till.service.count("POST", u"auth/logout"_s), 1);
        QCOMPARE(awaitTask(store.sessionToken()), std::nullopt);
        QCOMPARE(awaitTask(store.session()), std::nullopt);
        QCOMPARE(awaitTask(store.pinEmail()), std::optional(u"waiter@demo.tavrilo.test"_s));
        QVERIFY(awaitTask(credentials.stillSignedIn(7, u"waiter@demo.tavrilo.test"_s)).has_value());
        QVERIFY(till.cart().cart().isEmpty());
        QVERIFY(!controller.signingOut());
    }
};

QTEST_MAIN(TestWaiterController)
#include "tst_waiter_controller.moc"
