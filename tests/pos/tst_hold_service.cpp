#include "core/bounded_json.h"
#include "data/db/offline_store.h"
#include "features/holds/hold_service.h"
#include "features/outbox/order_ledger.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/print_outcome.h"
#include "pos/hold_till.h"
#include "pos/kitchen_jobs.h"
#include "support/json_of.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

enum class Fault { server, unauthenticated, dropped, timeout };

// The service fails a write to `path` this way.
void failWith(HoldTill &till, const QString &path, Fault fault) {
    FakeRoute &route = till.service.on("POST", path);
    switch (fault) {
    case Fault::server:
        route.reply(500, {{"message", "Boom"}});
        break;
    case Fault::unauthenticated:
        route.reply(401, {{"message", "Unauthenticated."}});
        break;
    case Fault::dropped:
        route.drop();
        break;
    case Fault::timeout:
        till.shortTimeouts();
        route.hang();
        break;
    }
}

const Menu &menuOf(HoldTill &) { return HoldTill::menu(); }

Cart tableCart(HoldTill &till, const QString &type = u"dine_in"_s) {
    Cart cart;
    cart.orderType = type;
    cart.tableNumber = u"4"_s;
    cart.lines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 1)};
    return cart;
}

// A held order of the service recalled into the cart: the kitchen has two pizzas.
Cart recalledCart(HoldTill &till) {
    Cart cart = tableCart(till);
    cart.orderId = 55;
    cart.orderNo = u"A-55"_s;
    cart.linesVersion = u"3"_s;
    cart.sentLines = {holdLine(menuOf(till), 0, 2)};
    return cart;
}

std::vector<LocalHold> parked(HoldTill &till) {
    return awaitTask(till.store().localHolds({.includeClosed = true}));
}

QString received(HoldTill &till) { return QString::fromLatin1(till.kitchen.received()); }

} // namespace

class TestHoldService : public QObject {
    Q_OBJECT

private slots:
    void holdOnTheService_data() {
        QTest::addColumn<bool>("delivery");
        QTest::newRow("hold") << false;
        QTest::newRow("delivery") << true;
    }
    void holdOnTheService() {
        QFETCH(bool, delivery);
        HoldTill till;
        till.openDrawer(u"drawer-1"_s);
        till.service.on("POST", u"orders"_s)
            .reply(201,
                   {{"data", {{"id", 81}, {"order_no", "A-81"}, {"table_number", "4"}, {"type", "dine_in"}}},
                    {"kitchen", Json::array({kitchenJob("PIZZA x2"), "not a job"})}});
        HoldService &holds = till.holds;
        Cart cart = tableCart(till, delivery ? u"delivery"_s : u"dine_in"_s);
        cart.saleUuid = u"sale-81"_s;
        const HeldOrder held = awaitTask(delivery ? holds.placeDelivery(cart) : holds.holdOrder(cart));

        QCOMPARE(held, (HeldOrder{.orderNo = u"A-81"_s}));
        const Json body = till.service.last().json;
        COMPARE_JSON(body["branch_id"], Json(3));
        QCOMPARE(body.contains("hold"), !delivery);
        if (delivery)
            COMPARE_JSON(body["status"], Json("confirmed"));
        else
            QVERIFY(!body.contains("status"));
        COMPARE_JSON(body["shift_client_uuid"], Json("drawer-1"));
        COMPARE_JSON(body["client_uuid"], Json("sale-81"));
        QVERIFY(till.kitchenGot(1));
        QCOMPARE(till.kitchen.received(), QByteArray("PIZZA x2"));

        const auto remembered = awaitTask(till.store().rememberedHolds(3));
        QCOMPARE(remembered.size(), std::size_t(1));
        QCOMPARE(remembered[0].orderId, 81);
        QVERIFY(parked(till).empty());
    }

    void noDrawerNoKitchenNoNote() {
        HoldTill till;
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"order_no", "A-82"}}}});
        const HeldOrder held = awaitTask(till.holds.holdOrder(tableCart(till)));
        QCOMPARE(held, (HeldOrder{.orderNo = u"A-82"_s}));
        QVERIFY(!till.service.last().json.contains("shift_client_uuid"));
        // An answer without a numeric id is not remembered.
        QVERIFY(awaitTask(till.store().rememberedHolds(3)).empty());
        QCOMPARE(till.kitchen.connections().size(), 0);
    }

    void fallsBackToTheTill_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("delivery");
        QTest::newRow("500") << Fault::server << false;
        QTest::newRow("401") << Fault::unauthenticated << false;
        QTest::newRow("dropped") << Fault::dropped << false;
        QTest::newRow("time-out") << Fault::timeout << false;
        QTest::newRow("delivery, 500") << Fault::server << true;
        QTest::newRow("delivery, time-out") << Fault::timeout << true;
    }
    void fallsBackToTheTill() {
        QFETCH(Fault, fault);
        QFETCH(bool, delivery);
        HoldTill till;
        till.openDrawer(u"drawer-1"_s);
        failWith(till, u"orders"_s, fault);
        const Cart cart = tableCart(till, delivery ? u"delivery"_s : u"dine_in"_s);
        const HeldOrder held =
            awaitTask(delivery ? till.holds.placeDelivery(cart) : till.holds.holdOrder(cart));

        const auto rows = parked(till);
        QCOMPARE(rows.size(), std::size_t(1));
        const LocalHold &row = rows[0];
        QCOMPARE(held.localRef, row.localRef);
        QCOMPARE(held.orderNo, std::nullopt);
        QCOMPARE(held.printerNote, std::nullopt);
        QVERIFY(row.localRef.startsWith(u"FRON-"_s));
        QVERIFY(row.localRef.endsWith(u"-0001"_s));
        // The service may have the order whose answer was lost: it goes up again under the same key.
        QCOMPARE(row.clientUuid.size(), 36);
        const QList<ReceivedRequest> posts = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(posts.size(), 1);
        COMPARE_JSON(posts[0].json["client_uuid"], Json(row.clientUuid.toStdString()));
        QCOMPARE(row.branchId, 3);
        QCOMPARE(row.shiftClientUuid, u"drawer-1"_s);
        QCOMPARE(row.tableNumber, u"4"_s);
        const Json payload = jsonOf(row.payload.toStdString());
        QVERIFY(!payload.contains("hold"));
        QVERIFY(!payload.contains("shift_client_uuid"));
        QCOMPARE(payload.contains("status"), delivery);
        if (delivery) COMPARE_JSON(payload["status"], Json("confirmed"));
        COMPARE_JSON(jsonOf(row.quotedTotals.toStdString()), (Json{{"items_total", 1820.0}}));

        // The kitchen hears of it from the till, the whole order as new.
        QVERIFY(till.kitchenGot(1));
        QVERIFY(received(till).contains(u"NEW ORDER"_s));
        QVERIFY(received(till).contains(row.localRef));
    }

    // A refusal of the service is the caller's to show; nothing stays on the till.
    void serviceRefusalKeepsNothing() {
        HoldTill till;
        till.service.on("POST", u"orders"_s)
            .reply(422, {{"message", "The table is closed."}, {"errors", {{"table_number", {"Closed."}}}}});
        try {
            awaitTask(till.holds.holdOrder(tableCart(till)));
            QFAIL("the refusal did not reach the caller");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message, u"The table is closed."_s);
        }
        QVERIFY(parked(till).empty());
        QCOMPARE(till.kitchen.connections().size(), 0);
    }

    // Refused on the till, in this order, before anything is stored.
    void parkingRefusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QString>("message");
        QTest::newRow("no offline selling")
            << u"offline off"_s << false << HoldService::parkOfflineOffMessage;
        QTest::newRow("no offline selling, delivery")
            << u"offline off"_s << true << HoldService::deliveryOfflineOffMessage;
        QTest::newRow("stale bundle") << u"stale"_s << false << HoldService::staleParkMessage;
        QTest::newRow("stale bundle, delivery") << u"stale"_s << true << HoldService::staleParkMessage;
        QTest::newRow("offline off wins over stale")
            << u"offline off and stale"_s << false << HoldService::parkOfflineOffMessage;
        QTest::newRow("table of a server order")
            << u"table taken"_s << false << u"Table 4 is already held — choose another table."_s;
        QTest::newRow("stale wins over the table")
            << u"stale and table taken"_s << false << HoldService::staleParkMessage;
    }
    void parkingRefusals() {
        QFETCH(QString, situation);
        QFETCH(bool, delivery);
        QFETCH(QString, message);
        Json terminal = HoldTill::pairedTill;
        if (situation.contains(u"offline off"_s)) terminal["offline_selling"] = false;
        HoldTill till(Json{{"kitchen.enabled", true}}, terminal);
        if (situation.contains(u"table taken"_s))
            awaitTask(till.store().rememberServerHold(
                3, Json{{"id", 70}, {"table_number", "4"}, {"type", "dine_in"}, {"status", "held"}}));
        if (situation.contains(u"stale"_s)) till.staleBundle();
        failWith(till, u"orders"_s, Fault::server);
        const Cart cart = tableCart(till, delivery ? u"delivery"_s : u"dine_in"_s);
        try {
            awaitTask(delivery ? till.holds.placeDelivery(cart) : till.holds.holdOrder(cart));
            QFAIL("parking was not refused");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.kind, ApiFailureKind::refused);
            QCOMPARE(failure.message, message);
        }
        QVERIFY(parked(till).empty());
        QCOMPARE(till.kitchen.connections().size(), 0);
    }

    void noBranchIsRefusedBeforeTheService() {
        Json terminal = HoldTill::pairedTill;
        terminal["branch_id"] = 0;
        HoldTill till(Json{{"kitchen.enabled", true}}, terminal);
        Cart cart;
        try {
            awaitTask(till.holds.holdOrder(cart));
            QFAIL("a till without a branch held an order");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message, unknownBranchMessage(till.registry->read(terminalProvider)));
        }
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
    }

    // The kitchen printing off says nothing; a menu that did not load says that no ticket went.
    void parkedWithoutKitchenTickets_data() {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<bool>("menuLoads");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::newRow("kitchen printing off")
            << Json{{"kitchen.enabled", false}} << true << std::optional<QString>();
        QTest::newRow("menu not loaded")
            << Json{{"kitchen.enabled", true}} << false << std::optional<QString>(HoldService::noMenuNote);
    }
    void parkedWithoutKitchenTickets() {
        QFETCH(Json, settings);
        QFETCH(bool, menuLoads);
        QFETCH(std::optional<QString>, note);
        HoldTill till(settings, HoldTill::pairedTill,
                      menuLoads ? HoldTill::menuProducts() : Json("not a list"));
        QCOMPARE(till.registry->read(menuProvider).status(),
                 menuLoads ? LoadStatus::value : LoadStatus::failure);
        const Cart cart = tableCart(till);
        failWith(till, u"orders"_s, Fault::server);
        const HeldOrder held = awaitTask(till.holds.holdOrder(cart));
        QVERIFY(held.localRef);
        QCOMPARE(held.printerNote, note);
        QCOMPARE(parked(till).size(), std::size_t(1));
        QTest::qWait(50);
        QCOMPARE(till.kitchen.connections().size(), 0);
    }

    void failedPrintsBecomeTheNote() {
        HoldTill till;
        till.kitchen.stopListening();
        failWith(till, u"orders"_s, Fault::server);
        const HeldOrder held = awaitTask(till.holds.holdOrder(tableCart(till)));
        QVERIFY(held.localRef);
        QVERIFY(held.printerNote);
        QVERIFY(!held.printerNote->isEmpty());
        QCOMPARE(parked(till).size(), std::size_t(1));
    }

    void noteOfOutcomes() {
        const LocalPrinter one{.id = u"a"_s, .name = u"Oven"_s};
        const LocalPrinter two{.id = u"b"_s, .name = u"Bar"_s};
        const PrintOutcome jammed =
            PrintOutcome::failed(one, u"The oven printer is out of paper."_s, PrinterStatus::unknown);
        const PrintOutcome sameWords =
            PrintOutcome::failed(two, u"The oven printer is out of paper."_s, PrinterStatus::unknown);
        const PrintOutcome other = PrintOutcome::failed(two, u"Bar is offline."_s, PrinterStatus::unknown);
        QCOMPARE(HoldService::noteOf({PrintOutcome::printed(one)}), std::nullopt);
        QCOMPARE(HoldService::noteOf({}), std::nullopt);
        QCOMPARE(HoldService::noteOf({jammed, PrintOutcome::printed(two), sameWords}),
                 u"The oven printer is out of paper."_s);
        QCOMPARE(HoldService::noteOf({other, jammed, sameWords}),
                 u"Bar is offline. The oven printer is out of paper."_s);
    }

    // Every round sends the version its lines were made against: the cart's, or the version the
    // round that waited on the till expects. A round carries every line of the order, so one made
    // from an older copy would take another till's lines back off.
    void roundOnTheService_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<std::optional<QString>>("waitingVersion");
        QTest::addColumn<std::optional<QString>>("sent");
        QTest::newRow("no round waits")
            << false << std::optional<QString>() << std::optional<QString>(u"3"_s);
        QTest::newRow("a round waits")
            << true << std::optional<QString>(u"2"_s) << std::optional<QString>(u"2"_s);
        QTest::newRow("a round waits without a version")
            << true << std::optional<QString>() << std::optional<QString>(u"3"_s);
    }
    void roundOnTheService() {
        QFETCH(bool, waiting);
        QFETCH(std::optional<QString>, waitingVersion);
        QFETCH(std::optional<QString>, sent);
        HoldTill till;
        if (waiting)
            awaitTask(till.store().queueRound(3, waitingVersion, 55, Json{{"items", Json::array()}}, u"4"_s));
        till.service.on("POST", u"orders/55/lines"_s)
            .reply(200,
                   {{"data", {{"id", 55}, {"order_no", "A-55"}, {"type", "dine_in"}, {"table_number", "4"}}},
                    {"kitchen", Json::array({kitchenJob("COLA x1")})}});
        const HeldOrder held = awaitTask(till.holds.sendRound(recalledCart(till), u"tok-9"_s));

        QCOMPARE(held, (HeldOrder{.orderNo = u"A-55"_s}));
        const Json body = till.service.last().json;
        COMPARE_JSON(body["order_id"], Json(55));
        QCOMPARE(body["items"].size(), std::size_t(2));
        QCOMPARE(body.contains("expected_lines_version"), sent.has_value());
        if (sent) COMPARE_JSON(body["expected_lines_version"], Json(sent->toStdString()));
        COMPARE_JSON(body["remove_approval_token"], Json("tok-9"));
        QCOMPARE(awaitTask(till.store().pendingRound(55)), std::nullopt);
        QCOMPARE(awaitTask(till.store().rememberedHolds(3)).size(), std::size_t(1));
        QVERIFY(till.kitchenGot(1));
    }

    // A round kept here went to the kitchen from this till. The next round, rung on the table
    // recalled with it, carries its lines too, and the service, which never had them, answers with
    // tickets for both: the kitchen gets from the till only what it did not have.
    void aRoundAfterAWaitingOneTellsTheKitchenOnlyWhatIsNew() {
        HoldTill till;
        const Json waiting = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})");
        awaitTask(till.store().queueRound(3, u"3"_s, 55, waiting, u"4"_s));
        till.service.on("POST", u"orders/55/lines"_s)
            .reply(200,
                   {{"data", {{"id", 55}, {"order_no", "A-55"}, {"type", "dine_in"}, {"table_number", "4"}}},
                    {"kitchen", Json::array({kitchenJob("SERVICE: PIZZA x2, COLA x2")})}});
        Cart cart = recalledCart(till);
        cart.sentLines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 1)};
        cart.lines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 2)};
        awaitTask(till.holds.sendRound(cart));

        QCOMPARE(awaitTask(till.store().pendingRound(55)), std::nullopt);
        QVERIFY(till.kitchenGot(1));
        QVERIFY2(!received(till).contains(u"SERVICE"_s), qPrintable(received(till)));
    }

    // The service took the order, but this till could not write down what follows from it: the
    // outcome says both, and is still the service's order.
    void takenButNotNotedHere_data() {
        QTest::addColumn<bool>("round");
        QTest::newRow("held order not kept") << false;
        QTest::newRow("sent round not dropped") << true;
    }
    void takenButNotNotedHere() {
        QFETCH(bool, round);
        HoldTill till;
        const QString path = round ? u"orders/55/lines"_s : u"orders"_s;
        till.service.on("POST", path).reply(201, {{"data", {{"id", 55}, {"order_no", "A-55"}}}});
        if (round) {
            awaitTask(till.store().queueRound(3, u"2"_s, 55, Json{{"items", Json::array()}}, u"4"_s));
            awaitTask(till.database->execute(u"CREATE TRIGGER keep_rounds BEFORE DELETE ON pending_rounds "
                                             "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s,
                                             {}));
        } else {
            awaitTask(till.database->execute(u"DROP TABLE server_holds"_s, {}));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"failed after the service took the order: .*"_s));
        const HeldOrder held = awaitTask(round ? till.holds.sendRound(recalledCart(till))
                                               : till.holds.holdOrder(tableCart(till)));
        QCOMPARE(held, (HeldOrder{.orderNo = u"A-55"_s, .unnotedNote = HoldService::unnotedNote}));
        QCOMPARE(till.service.count("POST", path), 1);
    }

    void roundRefusedKeepsTheWaitingRound() {
        HoldTill till;
        awaitTask(till.store().queueRound(3, u"2"_s, 55, Json{{"items", Json::array()}}, u"4"_s));
        till.service.on("POST", u"orders/55/lines"_s)
            .reply(409, {{"message", "This order was changed on another till."}, {"code", "order_changed"}});
        QVERIFY_THROWS_EXCEPTION(ApiFailure, awaitTask(till.holds.sendRound(recalledCart(till))));
        const auto round = awaitTask(till.store().pendingRound(55));
        QVERIFY(round);
        QCOMPARE(round->expectedLinesVersion, u"2"_s);
        QCOMPARE(round->payload, u"{\"items\":[]}"_s);
    }

    // A round turned away as made on an older copy, while the order cannot be read back (the
    // service gone again, or failing): nothing says another till changed it, and this till's own
    // round waiting here may be what moved it. The round waits here too, against the version it was
    // made on, for the pass to read the order back; a refusal the read meets is still told.
    void roundWhoseReadBackFailsWaitsHere_data() {
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<bool>("waits");
        QTest::newRow("no answer to the read") << 0 << true;
        QTest::newRow("the read fails on the service") << 503 << true;
        QTest::newRow("the service will not show the order") << 422 << false;
    }
    void roundWhoseReadBackFailsWaitsHere() {
        QFETCH(int, readStatus);
        QFETCH(bool, waits);
        HoldTill till;
        const Json lost = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}]})");
        awaitTask(OrderLedger(till.store()).sent(55, seenByCart(recalledCart(till)), lost["items"]));
        awaitTask(till.store().queueRound(3, u"3"_s, 55, lost, u"4"_s));
        till.service.on("POST", u"orders/55/lines"_s)
            .reply(409, {{"message", "This order was changed on another till. Open it again to see it."},
                         {"code", "order_changed"}});
        if (readStatus == 0)
            till.service.on("GET", u"orders/55"_s).drop();
        else
            till.service.on("GET", u"orders/55"_s).reply(readStatus, {{"message", "No."}});
        Cart cart = recalledCart(till);
        cart.lines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 1)};

        if (waits) {
            try {
                awaitTask(till.holds.sendRound(cart));
            } catch (const ApiFailure &failure) {
                QFAIL(qPrintable(u"refused: "_s + failure.message));
            }
            const auto round = awaitTask(till.store().pendingRound(55));
            QVERIFY(round);
            QCOMPARE(round->expectedLinesVersion, u"3"_s);
            QCOMPARE(bounded_json::parse(round->payload.toUtf8())["items"].size(), std::size_t(2));
        } else {
            QVERIFY_THROWS_EXCEPTION(ApiFailure, awaitTask(till.holds.sendRound(cart)));
            QCOMPARE(awaitTask(till.store().pendingRound(55))->expectedLinesVersion, u"3"_s);
        }
    }

    // A round waits here after its answer was lost, though the service took it and moved the
    // order's version: the next round meets a changed order. The order read back says whether the
    // service holds this round (done, when this till sent it before), the waiting one or a part of
    // it (this till's own: this one goes against the new version), or lines this till never sent
    // (another till changed the order; a waiting round goes on as the merge, against the new version).
    // With no round of its own waiting, whatever moved the order is another till's, even the very
    // items this round adds: taken as this round's, they would be rung once for two.
    void roundAfterALostOneReadsTheOrderBack_data() {
        QTest::addColumn<QString>("holds");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<qsizetype>("posts");
        QTest::addColumn<bool>("changed");
        QTest::newRow("the waiting round") << u"waiting"_s << true << qsizetype(2) << false;
        // Two rounds queued one on the other wait as one; only the first of them went up.
        QTest::newRow("the waiting round's first part") << u"part"_s << true << qsizetype(2) << false;
        QTest::newRow("this round") << u"this"_s << true << qsizetype(1) << false;
        QTest::newRow("neither") << u"neither"_s << true << qsizetype(1) << true;
        QTest::newRow("no round waits, another till rang the same")
            << u"this"_s << false << qsizetype(1) << true;
        QTest::newRow("no round waits, another till's round")
            << u"waiting"_s << false << qsizetype(1) << true;
    }
    void roundAfterALostOneReadsTheOrderBack() {
        QFETCH(QString, holds);
        QFETCH(bool, waits);
        QFETCH(qsizetype, posts);
        QFETCH(bool, changed);
        HoldTill till;
        const Json lost = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 100, "quantity": 2}, {"variant_id": 200, "quantity": 1}]})");
        if (waits) {
            // Kept as the till's own send of unknown outcome, as the hold service queues a round.
            OrderLedger ledger(till.store());
            awaitTask(ledger.sent(55, seenByCart(recalledCart(till)), lost["items"]));
            awaitTask(till.store().queueRound(3, u"3"_s, 55, lost, u"4"_s));
            // This very round went up too, its answer lost before it could be queued here.
            if (holds == u"this")
                awaitTask(ledger.sent(55, {}, jsonOf(R"([{"variant_id": 100, "quantity": 2},
                    {"variant_id": 200, "quantity": 2}])")));
        }
        till.service.on("POST", u"orders/55/lines"_s).handle([](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != "4")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            return FakeReply::json(200,
                                   {{"data", {{"id", 55}, {"order_no", "A-55"}, {"lines_version", "5"}}}});
        });
        Json order = jsonOf(R"({"id": 55, "order_no": "A-55", "status": "held", "lines_version": "4",
            "items": [{"product_variant_id": 100, "quantity": 2}, {"product_variant_id": 200, "quantity": 1}]})");
        if (holds == u"this") order["items"][1]["quantity"] = 2;
        if (holds == u"neither") order["items"][0]["quantity"] = 3;
        if (holds == u"part") order["items"].erase(1);
        till.service.on("GET", u"orders/55"_s).reply(200, {{"data", order}});
        Cart cart = recalledCart(till);
        cart.lines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 2)};

        if (changed) {
            try {
                awaitTask(till.holds.sendRound(cart));
                QFAIL("the round was not refused");
            } catch (const ApiFailure &failure) {
                QCOMPARE(failure.kind, ApiFailureKind::orderChanged);
            }
            // A waiting round goes on as the merge, against the version read.
            const auto waiting = awaitTask(till.store().pendingRound(55));
            QCOMPARE(bool(waiting), waits);
            if (waiting) QCOMPARE(waiting->expectedLinesVersion, u"4"_s);
        } else {
            // Refused as a change made elsewhere, the round the service holds would wait for good.
            HeldOrder held;
            try {
                held = awaitTask(till.holds.sendRound(cart));
            } catch (const ApiFailure &failure) {
                QFAIL(qPrintable(u"refused: "_s + failure.message));
            }
            QCOMPARE(held.orderNo, u"A-55"_s);
            QCOMPARE(awaitTask(till.store().pendingRound(55)), std::nullopt);
            QCOMPARE(awaitTask(till.store().rememberedHolds(3)).size(), std::size_t(1));
        }
        QCOMPARE(till.service.count("POST", u"orders/55/lines"_s), posts);
        const Json last = till.service.requestsTo("POST", u"orders/55/lines"_s).last().json;
        QCOMPARE(last["items"].size(), std::size_t(2));
        COMPARE_JSON(last["expected_lines_version"], posts == 2 ? "4" : "3");
    }

    // A round waits here, never having reached the service, when another till changes the order.
    // The cashier's next send is turned away and the order read back: the waiting round goes on
    // as the merge of the two, against the version read (so the pass puts back nothing the other
    // till took off), and the cart's next send names that version and is taken.
    void aWaitingRoundGoesOnAsTheMerge_data() {
        QTest::addColumn<Json>("now");
        QTest::addColumn<Json>("merged");
        QTest::newRow("another till added a pizza")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 3}])")
            << jsonOf(R"([{"variant_id": 100, "quantity": 3}, {"variant_id": 200, "quantity": 1}])");
        QTest::newRow("another till took a pizza off")
            << jsonOf(R"([{"product_variant_id": 100, "quantity": 1}])")
            << jsonOf(R"([{"variant_id": 100, "quantity": 1}, {"variant_id": 200, "quantity": 1}])");
    }
    void aWaitingRoundGoesOnAsTheMerge() {
        QFETCH(Json, now);
        QFETCH(Json, merged);
        HoldTill till;
        failWith(till, u"orders/55/lines"_s, Fault::dropped);
        Cart cart = recalledCart(till);
        cart.lines = {holdLine(menuOf(till), 0, 2), holdLine(menuOf(till), 1, 1)};
        awaitTask(till.holds.sendRound(cart));
        QCOMPARE(awaitTask(till.store().pendingRound(55))->expectedLinesVersion, u"3"_s);

        till.service.on("GET", u"orders/55"_s)
            .reply(200, {{"data",
                          {{"id", 55},
                           {"order_no", "A-55"},
                           {"status", "held"},
                           {"lines_version", "4"},
                           {"items", now}}}});
        till.service.on("POST", u"orders/55/lines"_s).handle([](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != "4")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            return FakeReply::json(200,
                                   {{"data", {{"id", 55}, {"order_no", "A-55"}, {"lines_version", "5"}}}});
        });
        try {
            awaitTask(till.holds.sendRound(cart));
            QFAIL("another till's change went unseen");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.kind, ApiFailureKind::orderChanged);
        }
        const std::optional<PendingRound> waiting = awaitTask(till.store().pendingRound(55));
        QVERIFY(waiting);
        QCOMPARE(waiting->expectedLinesVersion, u"4"_s);
        COMPARE_JSON(jsonOf(waiting->payload.toStdString())["items"], merged);

        // The cart took the change in: its next send goes against the version read, and is taken.
        Cart again = cart;
        again.linesVersion = u"4"_s;
        again.lines = {holdLine(menuOf(till), 0, merged[0]["quantity"].get<std::int64_t>()),
                       holdLine(menuOf(till), 1, 1)};
        awaitTask(till.holds.sendRound(again));
        COMPARE_JSON(
            till.service.requestsTo("POST", u"orders/55/lines"_s).last().json["expected_lines_version"], "4");
        QCOMPARE(awaitTask(till.store().pendingRound(55)), std::nullopt);
    }

    void roundRefusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("a new order") << u"new"_s << HoldService::noRoundMessage;
        QTest::newRow("an order that takes no rounds") << u"no rounds"_s << HoldService::noRoundMessage;
        QTest::newRow("offline, no offline selling")
            << u"offline off"_s << HoldService::roundOfflineOffMessage;
        QTest::newRow("offline, stale bundle") << u"stale"_s << HoldService::staleRoundMessage;
        QTest::newRow("parked table gone up") << u"parked gone"_s << HoldService::parkedGoneMessage;
    }
    void roundRefusals() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        Json terminal = HoldTill::pairedTill;
        if (situation == u"offline off") terminal["offline_selling"] = false;
        HoldTill till(Json{{"kitchen.enabled", true}}, terminal);
        if (situation == u"stale") till.staleBundle();
        failWith(till, u"orders/55/lines"_s, Fault::server);
        Cart cart = recalledCart(till);
        if (situation == u"new") cart = tableCart(till);
        if (situation == u"no rounds") cart.serverTakesRounds = false;
        if (situation == u"parked gone") {
            cart.orderId.reset();
            cart.parkedUuid = u"gone"_s;
        }
        try {
            awaitTask(till.holds.sendRound(cart));
            QFAIL("the round was not refused");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.kind, ApiFailureKind::refused);
            QCOMPARE(failure.message, message);
        }
        QVERIFY(awaitTask(till.store().pendingRounds()).empty());
        QCOMPARE(till.kitchen.connections().size(), 0);
    }

    // Queued with the version it was recalled at (or the waiting round's), labelled for the
    // kitchen by order number, else table, else "Held".
    void roundQueuedOnTheTill_data() {
        QTest::addColumn<std::optional<QString>>("orderNo");
        QTest::addColumn<std::optional<QString>>("table");
        QTest::addColumn<std::optional<QString>>("waitingVersion");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<QString>>("queuedVersion");
        QTest::newRow("order number")
            << std::optional<QString>(u"A-55"_s) << std::optional<QString>(u"4"_s) << std::optional<QString>()
            << u"A-55"_s << std::optional<QString>(u"3"_s);
        QTest::newRow("table") << std::optional<QString>() << std::optional<QString>(u"4"_s)
                               << std::optional<QString>() << u"Table 4"_s << std::optional<QString>(u"3"_s);
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>()
                                 << std::optional<QString>() << u"Held"_s << std::optional<QString>(u"3"_s);
        QTest::newRow("a round already waits")
            << std::optional<QString>(u"A-55"_s) << std::optional<QString>(u"4"_s)
            << std::optional<QString>(u"1"_s) << u"A-55"_s << std::optional<QString>(u"1"_s);
    }
    void roundQueuedOnTheTill() {
        QFETCH(std::optional<QString>, orderNo);
        QFETCH(std::optional<QString>, table);
        QFETCH(std::optional<QString>, waitingVersion);
        QFETCH(QString, label);
        QFETCH(std::optional<QString>, queuedVersion);
        HoldTill till;
        if (waitingVersion) awaitTask(till.store().queueRound(3, waitingVersion, 55, Json::object(), table));
        failWith(till, u"orders/55/lines"_s, Fault::dropped);
        Cart cart = recalledCart(till);
        cart.orderNo = orderNo;
        cart.tableNumber = table;
        const HeldOrder held = awaitTask(till.holds.sendRound(cart));

        QCOMPARE(held, (HeldOrder{.orderNo = orderNo, .printerNote = HoldService::roundQueuedNote}));
        if (waitingVersion)
            COMPARE_JSON(till.service.last().json["expected_lines_version"],
                         Json(waitingVersion->toStdString()));
        const auto round = awaitTask(till.store().pendingRound(55));
        QVERIFY(round);
        QCOMPARE(round->expectedLinesVersion, queuedVersion);
        QCOMPARE(round->tableNumber, table);
        // The outbox picture, behind the rail's badge and the status strip, counts it at once.
        QTRY_COMPARE(till.registry->read(outboxProvider).state().rounds.size(), std::size_t(1));
        const Json payload = jsonOf(round->payload.toStdString());
        QCOMPARE(payload["items"].size(), std::size_t(2));
        QVERIFY(!payload.contains("expected_lines_version"));
        // Only the cola is new to the kitchen.
        QVERIFY(till.kitchenGot(1));
        QVERIFY(received(till).contains(u"ADDED TO ORDER"_s));
        QVERIFY(received(till).contains(label));
        QVERIFY(received(till).contains(u"1 x COLA"_s));
        QVERIFY(!received(till).contains(u"MARGHERITA"_s));
    }

    // Two colas added and one pizza taken off: one ticket of additions, one of cancellations.
    void roundThatAddsAndTakesAway() {
        HoldTill till;
        failWith(till, u"orders/55/lines"_s, Fault::server);
        Cart cart = recalledCart(till);
        cart.lines = {holdLine(menuOf(till), 0, 1), holdLine(menuOf(till), 1, 2)};
        awaitTask(till.holds.sendRound(cart));
        QVERIFY(till.kitchenGot(2));
        const QString added = QString::fromLatin1(till.kitchen.connections()[0]);
        const QString cancelled = QString::fromLatin1(till.kitchen.connections()[1]);
        QVERIFY(added.contains(u"ADDED TO ORDER"_s));
        QVERIFY(added.contains(u"2 x COLA"_s));
        QVERIFY(!added.contains(u"MARGHERITA"_s));
        QVERIFY(cancelled.contains(u"CANCELLED"_s));
        QVERIFY(cancelled.contains(u"1 x MARGHERITA"_s));
        QVERIFY(!cancelled.contains(u"COLA"_s));
    }

    void roundQueuedWithoutAMenuSaysSo() {
        HoldTill till(Json{{"kitchen.enabled", true}}, HoldTill::pairedTill, Json("not a list"));
        const Cart cart = recalledCart(till);
        failWith(till, u"orders/55/lines"_s, Fault::server);
        const HeldOrder held = awaitTask(till.holds.sendRound(cart));
        QCOMPARE(held.printerNote, HoldService::noMenuNote);
        QVERIFY(awaitTask(till.store().pendingRound(55)));
    }

    // A round on a table parked here rewrites its stored order, key by key, and never asks the service.
    void roundOnAParkedTable() {
        HoldTill till;
        failWith(till, u"orders"_s, Fault::server);
        Cart cart = tableCart(till);
        cart.lines = {holdLine(menuOf(till), 0, 2)};
        // Placed "confirmed", so the stored order has a key the cart never writes.
        const HeldOrder first = awaitTask(till.holds.placeDelivery(cart));
        QVERIFY(till.kitchenGot(1));
        const LocalHold before = parked(till).at(0);
        till.kitchen.clear();
        till.service.clearLog();

        Cart recalled = cart;
        recalled.parkedUuid = before.clientUuid;
        recalled.sentLines = cart.lines;
        recalled.lines = {holdLine(menuOf(till), 0, 1), holdLine(menuOf(till), 1, 1)};
        const HeldOrder held = awaitTask(till.holds.sendRound(recalled));

        QCOMPARE(held, (HeldOrder{.localRef = first.localRef}));
        QCOMPARE(till.service.requests().size(), 0);
        const LocalHold after = parked(till).at(0);
        const Json payload = jsonOf(after.payload.toStdString());
        // The stored delivery's own "status" stays; the cart's keys are written over it.
        COMPARE_JSON(payload["status"], Json("confirmed"));
        QCOMPARE(payload["items"].size(), std::size_t(2));
        COMPARE_JSON(payload["items"][0]["quantity"], Json(1));
        COMPARE_JSON(jsonOf(after.quotedTotals.toStdString()), (Json{{"items_total", 970.0}}));
        QVERIFY(till.kitchenGot(2));
        QVERIFY(received(till).contains(u"ADDED TO ORDER"_s));
        QVERIFY(received(till).contains(u"CANCELLED"_s));
        QVERIFY(received(till).contains(first.localRef.value()));
    }
};

QTEST_MAIN(TestHoldService)
#include "tst_hold_service.moc"
