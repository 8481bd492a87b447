#include "support/metatypes.h"
// Saving a sale online from the pay sheet: the body and its payments, a recalled order or parked
// table, the manager approvals a refusal asks for, a retry after a lost answer, and what follows a
// saved sale when the sheet has gone.

#include "features/auth/discount_approval.h"
#include "features/holds/till_orders.h"
#include "features/outbox/order_ledger.h"
#include "features/pay_sheet/after_sale.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "kitchen_jobs.h"
#include "pay_till.h"
#include "support/fake_printer.h"
#include "support/json_of.h"
#include "support/patience.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
const Json cardAndWallet = jsonOf(R"([
  {"id": 31, "name": "HBL card machine", "method": "card"},
  {"id": 32, "name": "Meezan card machine", "method": "card", "is_default": true},
  {"id": 41, "name": "JazzCash", "method": "wallet"}])");

FakeReply savedAs(std::int64_t id, Json more = Json::object()) {
    Json data = {{"id", id}, {"order_no", "A-" + std::to_string(id)}};
    data.update(more);
    return FakeReply::json(201, {{"data", data}, {"kitchen", Json::array()}});
}

// A fake printer on this machine as one of the till's printers.
void adopt(PayTill &till, const fake_printer::FakePrinter &printer, PrinterRole role,
           bool opensDrawer = false) {
    awaitTask(till.registry->read(localPrintersProvider)
                  .save({.id = role == PrinterRole::kitchen ? u"k1"_s : u"r1"_s,
                         .name = role == PrinterRole::kitchen ? u"Kitchen"_s : u"Counter"_s,
                         .role = role,
                         .host = u"127.0.0.1"_s,
                         .port = printer.port(),
                         .openDrawer = opensDrawer}));
}

// Order 42 on table 4, recalled at version 2 with two burgers, which another till moved to version
// 3 by adding `added`. The order reads as recalled the first time when `movesLate`, else as it is
// now; its completion takes version 3 only. Answers the order as recalled.
Json serveChangedTable(PayTill &till, const Json &added, bool movesLate) {
    const Json recalled = jsonOf(R"({"id": 42, "order_no": "A-42", "type": "dine_in", "table_number": "4",
        "status": "held", "lines_version": "2", "items": [{"product_variant_id": 10, "quantity": 2}]})");
    Json now = recalled;
    now["lines_version"] = "3";
    for (const Json &item : added)
        now["items"].push_back(item);
    till.service.on("GET", u"orders/42"_s).handle([=, reads = 0](const ReceivedRequest &) mutable {
        return FakeReply::json(200, {{"data", movesLate && reads++ == 0 ? recalled : now}});
    });
    till.service.on("POST", u"orders/42/complete"_s).handle([](const ReceivedRequest &request) {
        if (request.json.value("expected_lines_version", std::string()) != "3")
            return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                     "again to see it."},
                                         {"code", "order_changed"}});
        return FakeReply::json(200, {{"data", {{"id", 42}, {"status", "completed"}}}});
    });
    return recalled;
}

FakeReply refusedFor(const char *field) {
    return FakeReply::json(422, {{"message", "A manager must approve this."},
                                 {"errors", {{field, Json::array({"A manager must approve this."})}}}});
}

// Records the approvals asked for and answers with the scripted tokens (none: granted on the till;
// a missing entry: cancelled).
struct ScriptedManager {
    QList<ApprovalAction> asked;
    QList<QString> reasons;
    QList<std::optional<std::optional<QString>>> answers;

    AskApproval asker() {
        return [this](ApprovalAction action, std::int64_t,
                      QString reason) -> QCoro::Task<std::optional<Approval>> {
            asked.append(action);
            reasons.append(reason);
            const qsizetype at = asked.size() - 1;
            if (at >= answers.size() || !answers[at]) co_return std::nullopt;
            co_return Approval{.approverName = u"Sana"_s,
                               .token = *answers[at],
                               .approverId = 4,
                               .grantedOnTill = !*answers[at]};
        };
    }
};
} // namespace

class TestPaySheetSave : public QObject {
    Q_OBJECT

private slots:
    void theBodyIsTheOrderThenTheSaleKeys() {
        PayTill till;
        till.serveBundle();
        till.ring(1, 2);
        till.quoteAt(1250);
        till.service.on("POST", u"orders"_s)
            .reply(201, {{"data", {{"id", 9}, {"order_no", "A-9"}, {"change_amount", 750}}}});
        LocalShift drawer{.clientUuid = u"drawer-1"_s, .branchId = 3, .terminalId = 7, .status = u"open"_s};
        till.registry->read(currentShiftProvider).replace(drawer);
        auto sheet = till.openPriced();
        sheet->cash()->setReceived(u"2,000"_s);
        sheet->charge();
        QTRY_VERIFY(sheet->paid());

        const Json body = till.service.last().json;
        QCOMPARE(till.service.last().path, u"orders"_s);
        Json expected = till.service.requestsTo("POST", u"orders/quote"_s).front().json;
        expected.erase("payments");
        expected["client_uuid"] = body["client_uuid"];
        expected["shift_client_uuid"] = "drawer-1";
        expected["payments"] = Json::array({{{"method", "cash"}, {"amount", 1250.0}, {"tendered", 2000.0}}});
        COMPARE_JSON(body, expected);
        QVERIFY(QUuid::fromString(QString::fromStdString(body["client_uuid"].get<std::string>())).version() ==
                QUuid::Random);
        QCOMPARE(sheet->orderNo(), u"A-9"_s);
        QCOMPARE(sheet->change(), 750.0);
        QCOMPARE(sheet->state().orderId, std::optional<std::int64_t>(9));
        QVERIFY(till.cart().cart().isEmpty());
        QVERIFY(!sheet->chargeEnabled());
    }

    void thePaymentsOfTheSale_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("cardPart"); // a split when not empty
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<Json>("accounts");
        QTest::addColumn<Json>("payments");
        QTest::newRow("card without an account in the bundle")
            << u"card"_s << QString() << QString() << QString() << Json::array()
            << Json::array({{{"method", "card"}, {"amount", 1000.0}}});
        QTest::newRow("card into its default account, never with a reference")
            << u"card"_s << QString() << u"REF-1"_s << QString() << cardAndWallet
            << Json::array({{{"method", "card"}, {"amount", 1000.0}, {"payment_account_id", 32}}});
        QTest::newRow("wallet with its reference")
            << u"wallet"_s << QString() << u" TX-77 "_s << QString() << cardAndWallet
            << Json::array({{{"method", "wallet"},
                             {"amount", 1000.0},
                             {"payment_account_id", 41},
                             {"reference", "TX-77"}}});
        QTest::newRow("a split: cash, then card into the default card account")
            << u"cash"_s << u"400"_s << QString() << QString() << cardAndWallet
            << Json::array({{{"method", "cash"}, {"amount", 600.0}},
                            {{"method", "card"}, {"amount", 400.0}, {"payment_account_id", 32}}});
        QTest::newRow("part of a staff meal on salary")
            << u"payroll"_s << QString() << QString() << u"300"_s << Json::array()
            << Json::array(
                   {{{"method", "payroll"}, {"amount", 300.0}}, {{"method", "cash"}, {"amount", 700.0}}});
        QTest::newRow("a staff meal wholly on salary")
            << u"payroll"_s << QString() << QString() << QString() << Json::array()
            << Json::array({{{"method", "payroll"}, {"amount", 1000.0}}});
    }
    void thePaymentsOfTheSale() {
        QFETCH(QString, method);
        QFETCH(QString, cardPart);
        QFETCH(QString, reference);
        QFETCH(QString, salary);
        QFETCH(Json, accounts);
        QFETCH(Json, payments);
        PayTill till;
        till.serveBundle(Json::object(), accounts);
        till.ring(1, 2);
        till.quoteAt(1000, {{"staff_meal", {{"to_salary", {{"allowed", true}}}}}});
        till.service.on("POST", u"orders"_s).handle([](const ReceivedRequest &) { return savedAs(9); });
        auto sheet = till.openPriced();
        sheet->methods()->pick(method);
        if (!cardPart.isEmpty()) {
            sheet->methods()->setSplit(true);
            sheet->methods()->setSplitCard(cardPart);
        }
        PAY_QUOTED(*sheet);
        sheet->methods()->setReference(reference);
        sheet->methods()->setSalaryAmount(salary);
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        COMPARE_JSON(till.service.requestsTo("POST", u"orders"_s).front().json["payments"], payments);
    }

    void aRecalledHeldOrderIsCompleted() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json held =
            jsonOf(R"({"id": 42, "client_uuid": "held-42", "order_no": "A-42", "type": "dine_in",
            "table_number": "4", "status": "held", "items": [{"product_variant_id": 10, "quantity": 1}]})");
        awaitTask(till.store().rememberServerHold(3, held));
        till.cart().loadHeld(held, menu);
        QCOMPARE(till.cart().cart().orderId, std::optional<std::int64_t>(42));
        till.quoteAt(500);
        till.service.on("POST", u"orders/42/complete"_s)
            .reply(200, {{"data", {{"id", 42}, {"order_no", "A-42"}}}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());

        const ReceivedRequest complete = till.service.requestsTo("POST", u"orders/42/complete"_s).front();
        // The payment is a request of its own: never under the key the order was created with.
        const std::string key = complete.json.value("client_uuid", std::string());
        QVERIFY(!key.empty());
        QVERIFY(key != "held-42");
        COMPARE_JSON(complete.json["order_id"], Json(42));
        QCOMPARE(till.service.count("POST", u"orders"_s), 0);
        QVERIFY(awaitTask(till.store().rememberedHolds(3)).empty());
    }

    // The payment carries every line of the cart, so one made from an older copy of a table would
    // bill the order without what was added since: another till's cola, or this till's own round
    // that went up from the outbox after the list the table was recalled from was read. The order
    // is read before the payment goes, and the payment carries the version its cart was recalled
    // at, so the service turns it away when the order moves on between the two. Nothing is paid;
    // the cart takes in the order as the service holds it, and the sheet says what changed.
    void aRecalledOrderChangedSinceIsNotPaid_data() {
        QTest::addColumn<Json>("added");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("movesLate");
        QTest::addColumn<qsizetype>("payments");
        const Json cola = jsonOf(R"([{"product_variant_id": 40, "quantity": 1}])");
        const QString colaAdded = u"1 × Cola was added"_s;
        QTest::newRow("another till added a cola") << cola << colaAdded << false << qsizetype(0);
        QTest::newRow("own round went up after the list was read")
            << jsonOf(
                   R"([{"product_variant_id": 10, "quantity": 1}, {"product_variant_id": 40, "quantity": 2}])")
            << u"1 × Burger was added, 2 × Cola were added"_s << false << qsizetype(0);
        QTest::newRow("changed between the read and the payment")
            << cola << colaAdded << true << qsizetype(1);
    }
    void aRecalledOrderChangedSinceIsNotPaid() {
        QFETCH(Json, added);
        QFETCH(QString, said);
        QFETCH(bool, movesLate);
        QFETCH(qsizetype, payments);
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json recalled = serveChangedTable(till, added, movesLate);
        Json now = recalled;
        now["lines_version"] = "3";
        for (const Json &item : added)
            now["items"].push_back(item);
        awaitTask(till.store().rememberServerHold(3, recalled));
        till.cart().loadHeld(recalled, menu);
        till.quoteAt(1000);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());

        QVERIFY(!sheet->paid());
        QCOMPARE(sheet->error(), u"Table 4 was changed on another till: "_s + said +
                                     u". Check the order and charge again."_s);
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders/42/complete"_s);
        QCOMPARE(sent.size(), payments);
        for (const ReceivedRequest &payment : sent)
            COMPARE_JSON(payment.json.value("expected_lines_version", Json()), "2");
        const Cart &cart = till.cart().cart();
        QCOMPARE(cart.orderId, std::optional<std::int64_t>(42));
        QCOMPARE(cart.linesVersion, u"3"_s);
        Json lines = Json::array();
        for (const Json &item : now["items"])
            lines.push_back(Json{{"variant_id", item["product_variant_id"]}, {"quantity", item["quantity"]}});
        COMPARE_JSON(cart.toPayload(3)["items"], lines);
        QCOMPARE(awaitTask(till.store().rememberedHolds(3)).size(), std::size_t(1));
    }

    // Once the cart has taken in another till's change the sheet prices it again: Charge waits for
    // the new quote, and the completion pays the total of the version it names. Two burgers (1,000)
    // and another till's cola: the order is worth 1,120, and 1,120 is what is paid.
    void aChangeTakenInIsPricedBeforeItIsCharged() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json recalled =
            serveChangedTable(till, Json::array({Json{{"product_variant_id", 40}, {"quantity", 1}}}), true);
        // The service prices what the quote carries, a burger at 500 and a cola at 120, once the
        // test lets it answer.
        auto gate = std::make_shared<FakeGate>();
        gate->open();
        till.service.on("POST", u"orders/quote"_s).handle([&gate](const ReceivedRequest &request) {
            double total = 0;
            for (const Json &item : request.json.value("items", Json::array()))
                total += (item.value("variant_id", 0) == 40 ? 120 : 500) * item.value("quantity", 0.0);
            FakeReply reply =
                FakeReply::json(200, {{"data", {{"totals", {{"items_total", total}, {"total", total}}}}}});
            reply.gate = gate;
            return reply;
        });
        awaitTask(till.store().rememberServerHold(3, recalled));
        till.cart().loadHeld(recalled, menu);
        auto sheet = till.openPriced();
        QCOMPARE(sheet->total(), 1000.0);
        gate = std::make_shared<FakeGate>();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(sheet->error().startsWith(u"Table 4 was changed on another till: 1 × Cola was added"_s));
        QCOMPARE(till.cart().cart().linesVersion, u"3"_s);

        // The old quote is no price of this cart: Charge waits for the new one.
        QVERIFY(!sheet->chargeEnabled());
        sheet->charge();
        QCOMPARE(till.service.requestsTo("POST", u"orders/42/complete"_s).size(), qsizetype(1));
        QTRY_COMPARE(till.quotes().size(), qsizetype(2));
        COMPARE_JSON(till.quotes().last().json["items"].size(), 2);
        gate->open();
        QTRY_VERIFY(sheet->chargeEnabled());
        QCOMPARE(sheet->total(), 1120.0);
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        const ReceivedRequest paid = till.service.requestsTo("POST", u"orders/42/complete"_s).last();
        COMPARE_JSON(paid.json["expected_lines_version"], "3");
        double charged = 0;
        for (const Json &payment : paid.json["payments"])
            charged += payment["amount"].get<double>();
        QCOMPARE(charged, 1120.0);
    }

    // A table recalled while its own round waited on this till holds that round. When only this
    // till's round moved the order (it went up from the outbox before the payment), or nothing did
    // (it still waits), nobody is told of another till: the payment goes against the version the
    // order has, with every line the cart holds, and the round it carries waits no more.
    void aRecalledOrderMovedOnlyByItsOwnRoundIsPaid_data() {
        QTest::addColumn<bool>("roundWentUp");
        QTest::newRow("the round went up from the outbox") << true;
        QTest::newRow("the round still waits") << false;
    }
    void aRecalledOrderMovedOnlyByItsOwnRoundIsPaid() {
        QFETCH(bool, roundWentUp);
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json recalled = jsonOf(R"({"id": 42, "order_no": "A-42", "type": "dine_in", "table_number": "4",
            "status": "held", "lines_version": "2", "items": [{"product_variant_id": 10, "quantity": 2}]})");
        const Json round = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 10, "quantity": 2}, {"variant_id": 40, "quantity": 2}]})");
        awaitTask(till.store().rememberServerHold(3, recalled));
        awaitTask(till.store().queueRound(3, u"2"_s, 42, round, u"4"_s));
        till.cart().loadHeldWithRound(recalled, round, u"2"_s, menu);
        Json now = recalled;
        if (roundWentUp) {
            // The pass sent it: the service holds it at the next version, and the round is done.
            now["lines_version"] = "3";
            now["items"].push_back(jsonOf(R"({"product_variant_id": 40, "quantity": 2})"));
            awaitTask(till.store().dropRound(42));
        }
        const std::string version = now["lines_version"];
        till.service.on("GET", u"orders/42"_s).reply(200, {{"data", now}});
        till.service.on("POST", u"orders/42/complete"_s).handle([&](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != version)
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            return FakeReply::json(200, {{"data", {{"id", 42}, {"status", "completed"}}}});
        });
        till.quoteAt(1240);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());

        QCOMPARE(sheet->error(), QString());
        QVERIFY(sheet->paid());
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders/42/complete"_s);
        QCOMPARE(sent.size(), qsizetype(1));
        COMPARE_JSON(sent[0].json["items"], round["items"]);
        // Paid with the round's lines, the round is no longer one to send.
        QCOMPARE(awaitTask(till.store().pendingRound(42)), std::nullopt);
    }

    // The till's own round went up with its answer lost and still waits here; another till then
    // added a cola. The sheet takes the cola in once: charged again, it pays the order as read, with
    // the version it names, and is not told of the same cola again.
    void aChangeTakenInWhileItsOwnRoundWaitsIsTakenInOnce() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json recalled = jsonOf(R"({"id": 42, "order_no": "A-42", "type": "dine_in", "table_number": "4",
            "status": "held", "lines_version": "2", "items": [{"product_variant_id": 10, "quantity": 2}]})");
        const Json round = jsonOf(R"({"type": "dine_in", "table_number": "4", "items": [
            {"variant_id": 10, "quantity": 2}, {"variant_id": 40, "quantity": 2}]})");
        awaitTask(till.store().rememberServerHold(3, recalled));
        awaitTask(OrderLedger(till.store())
                      .sent(42, {.items = jsonOf(R"([{"variant_id": 10, "quantity": 2}])"), .version = "2"},
                            round["items"]));
        awaitTask(till.store().queueRound(3, u"2"_s, 42, round, u"4"_s));
        till.cart().loadHeldWithRound(recalled, round, u"2"_s, menu);
        const Json now = jsonOf(R"({"id": 42, "order_no": "A-42", "type": "dine_in", "table_number": "4",
            "status": "held", "lines_version": "4", "items": [{"product_variant_id": 10, "quantity": 2},
            {"product_variant_id": 40, "quantity": 3}]})");
        till.service.on("GET", u"orders/42"_s).reply(200, {{"data", now}});
        till.service.on("POST", u"orders/42/complete"_s).handle([](const ReceivedRequest &request) {
            if (request.json.value("expected_lines_version", std::string()) != "4")
                return FakeReply::json(409, {{"message", "This order was changed on another till. Open it "
                                                         "again to see it."},
                                             {"code", "order_changed"}});
            return FakeReply::json(200, {{"data", {{"id", 42}, {"status", "completed"}}}});
        });
        till.quoteAt(1360);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(sheet->error().startsWith(u"Table 4 was changed on another till: 1 × Cola was added"_s));

        QTRY_VERIFY(sheet->chargeEnabled());
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(sheet->error(), QString());
        QVERIFY(sheet->paid());
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders/42/complete"_s);
        QCOMPARE(sent.size(), qsizetype(1));
        COMPARE_JSON(sent[0].json["items"],
                     jsonOf(R"([{"variant_id": 10, "quantity": 2}, {"variant_id": 40, "quantity": 3}])"));
        COMPARE_JSON(sent[0].json["expected_lines_version"], "4");
        QCOMPARE(awaitTask(till.store().pendingRound(42)), std::nullopt);
    }

    // A recalled order's payment whose answer was lost goes again under the key of its first
    // attempt: tapped again, from a sheet opened again, or once the order is recalled afresh as it
    // is after a restart, when the cart has forgotten the sale.
    void aRecalledOrderIsPaidAgainUnderItsFirstKey_data() {
        QTest::addColumn<int>("between");
        QTest::newRow("tapped again") << 0;
        QTest::newRow("sheet opened again") << 1;
        QTest::newRow("order recalled afresh") << 2;
    }
    void aRecalledOrderIsPaidAgainUnderItsFirstKey() {
        QFETCH(int, between);
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json held = jsonOf(R"({"id": 42, "client_uuid": "held-42", "type": "takeaway",
            "status": "held", "items": [{"product_variant_id": 10, "quantity": 1}]})");
        awaitTask(till.store().rememberServerHold(3, held));
        till.cart().loadHeld(held, menu);
        till.quoteAt(500);
        int payments = 0;
        till.service.on("POST", u"orders/42/complete"_s).handle([&](const ReceivedRequest &) {
            return payments++ < 1 ? FakeReply::dropped()
                                  : FakeReply::json(200, {{"data", {{"id", 42}, {"status", "completed"}}}});
        });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(payments, 1);
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(!sheet->error().isEmpty());
        if (between >= 1) sheet.reset();
        if (between == 2) {
            till.cart().clear();
            till.cart().loadHeld(held, menu);
        }
        if (between >= 1) sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());

        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders/42/complete"_s);
        QCOMPARE(sent.size(), 2);
        QVERIFY(!sent[0].json.value("client_uuid", std::string()).empty());
        COMPARE_JSON(sent[1].json["client_uuid"], sent[0].json["client_uuid"]);
    }

    // A parked table's hold may be on the service under its key, its answer lost. The payment never
    // goes under that key: the table goes up first as the same hold, and the payment completes the
    // order the service answers with, every line of the cart with it. Only that answer is the sale.
    void aRecalledParkedTableGoesUpAsItsHoldThenIsPaid_data() {
        QTest::addColumn<int>("heldBefore");
        QTest::newRow("the service never had its key") << 0;
        QTest::newRow("the service kept its first round") << 1;
    }
    void aRecalledParkedTableGoesUpAsItsHoldThenIsPaid() {
        QFETCH(int, heldBefore);
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json payload = jsonOf(R"({"branch_id": 3, "type": "dine_in", "table_number": "4",
            "items": [{"variant_id": 10, "quantity": 3}]})");
        awaitTask(till.store().parkTable(
            3, u"Ana"_s, u"park-1"_s, UtcTime::fromMilliseconds(1'700'000'000'000), u"FRONT-240305-0001"_s,
            u"dine_in"_s, payload, Json{{"items_total", 1500}}, std::nullopt, u"4"_s));
        till.cart().loadParked(payload, menu, u"park-1"_s);
        till.quoteAt(1500);
        const int items = heldBefore ? heldBefore : 3;
        till.service.on("POST", u"orders"_s)
            .reply(heldBefore ? 200 : 201,
                   {{"data",
                     {{"id", 77},
                      {"order_no", "A-77"},
                      {"status", "held"},
                      {"items", Json::array({{{"product_variant_id", 10}, {"quantity", items}}})}}}});
        till.service.on("POST", u"orders/77/complete"_s)
            .reply(200, {{"data", {{"id", 77}, {"order_no", "A-77"}, {"status", "completed"}}}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(sheet->paid());
        QCOMPARE(sheet->orderNo(), u"A-77"_s);
        // Paid only by completing the order the service answered the hold with: its answer to the
        // hold is that order still unpaid, not the sale.
        QCOMPARE(till.service.count("POST", u"orders/77/complete"_s), qsizetype(1));

        QCOMPARE(till.service.count("POST", u"orders"_s), qsizetype(1));
        const Json hold = till.service.requestsTo("POST", u"orders"_s).front().json;
        COMPARE_JSON(hold.value("client_uuid", Json()), "park-1");
        COMPARE_JSON(hold.value("hold", Json()), true);
        QVERIFY(!hold.contains("payments"));
        const Json paid = till.service.requestsTo("POST", u"orders/77/complete"_s).front().json;
        // The payment goes under a key of its own, not the hold's.
        QVERIFY(!paid.value("client_uuid", std::string()).empty());
        QVERIFY(paid["client_uuid"] != "park-1");
        COMPARE_JSON(paid["items"], payload["items"]);
        QCOMPARE(paid["payments"].size(), std::size_t(1));
        QVERIFY(!awaitTask(till.store().localHold(u"park-1"_s)));
    }

    // The payment of a parked table is a request of its own: charged again after its answer was
    // lost, it goes under the key it went with, which the service takes once.
    void aParkedTablesPaymentChargedAgainGoesUnderItsKey() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json payload = jsonOf(R"({"branch_id": 3, "type": "dine_in", "table_number": "4",
            "items": [{"variant_id": 10, "quantity": 1}]})");
        awaitTask(till.store().parkTable(
            3, u"Ana"_s, u"park-1"_s, UtcTime::fromMilliseconds(1'700'000'000'000), u"FRONT-240305-0001"_s,
            u"dine_in"_s, payload, Json{{"items_total", 500}}, std::nullopt, u"4"_s));
        till.cart().loadParked(payload, menu, u"park-1"_s);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(200, {{"data", {{"id", 77}, {"status", "held"}}}});
        till.service.on("POST", u"orders/77/complete"_s)
            .handle([attempt = 0](const ReceivedRequest &) mutable {
                return attempt++ == 0
                           ? FakeReply::dropped()
                           : FakeReply::json(
                                 200,
                                 {{"data", {{"id", 77}, {"order_no", "A-77"}, {"status", "completed"}}}});
            });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(!sheet->paid());
        sheet->charge();
        QTRY_VERIFY(sheet->paid());

        const auto payments = till.service.requestsTo("POST", u"orders/77/complete"_s);
        QCOMPARE(payments.size(), qsizetype(2));
        QVERIFY(!payments[0].json.value("client_uuid", std::string()).empty());
        COMPARE_JSON(payments[1].json["client_uuid"], payments[0].json["client_uuid"]);
    }

    void anAnswerWithoutDataStillShowsThePaidView() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(201, Json::object());
        int receipts = 0;
        connect(&till.registry->read(afterSaleProvider), &AfterSale::receiptPrinted, this,
                [&] { ++receipts; });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->orderNo(), QString());
        QCOMPARE(sheet->change(), 0.0);
        QVERIFY(!sheet->state().orderId);
        QTest::qWait(50);
        QCOMPARE(receipts, 0);
    }

    void aRefusalShowsItsSentenceAndKeepsTheCart() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(409, {{"message", "The business day is closed."}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(sheet->error(), u"The business day is closed."_s);
        QVERIFY(!sheet->paid());
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));
        QVERIFY(sheet->chargeEnabled());
    }

    // An answer lost on the way back may have left the sale on the service: the same sale is sent
    // again under the same client UUID, and only a changed order is a new sale, the first then
    // settled by itself under its own key.
    void aRetryAfterALostAnswerKeepsTheClientUuid() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        int posts = 0;
        till.service.on("POST", u"orders"_s).handle([&](const ReceivedRequest &) {
            FakeReply lost;
            lost.action = FakeReply::Action::drop;
            return posts++ < 2 ? lost : savedAs(9);
        });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(posts, 1);
        QTRY_VERIFY(!sheet->saving());
        QVERIFY(!sheet->error().isEmpty());
        sheet->charge();
        QTRY_COMPARE(posts, 2);
        QTRY_VERIFY(!sheet->saving());

        till.ring(4);
        PAY_QUOTED(*sheet);
        sheet->restate([](PaySheetController::State &) {});
        PAY_QUOTED(*sheet);
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QTRY_COMPARE(till.service.requestsTo("POST", u"orders"_s).size(), 4);
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders"_s);
        COMPARE_JSON(sent[1].json["client_uuid"], sent[0].json["client_uuid"]);
        const Json first = sent[0].json["client_uuid"];
        QCOMPARE(std::ranges::count_if(
                     sent, [&](const ReceivedRequest &r) { return r.json["client_uuid"] == first; }),
                 3);
    }

    // The sale's UUID is the cart's, not the sheet's: a sheet closed while it saves keeps the till
    // busy (no second sheet opens) until the save ends, and a sheet opened again after the answer
    // was lost sends the same sale.
    void aSheetClosedWhileSavingAndOpenedAgainSendsTheSameSale() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        int posts = 0;
        till.service.on("POST", u"orders"_s).handle([&](const ReceivedRequest &) {
            // Lost a while after it came, so the sheet is closed while it saves.
            FakeReply lost;
            lost.action = FakeReply::Action::drop;
            lost.delay = std::chrono::milliseconds(1000);
            return posts++ < 1 ? lost : savedAs(9);
        });
        TillOrders &orders = till.registry->read(tillOrdersProvider);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(orders.busy());
        sheet.reset();
        QVERIFY(orders.busy());
        QVERIFY(!orders.claim());
        QTRY_VERIFY_WITH_TIMEOUT(!orders.busy(), kPatience);
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));

        sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QVERIFY(till.cart().cart().isEmpty());
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(sent.size(), 2);
        COMPARE_JSON(sent[1].json["client_uuid"], sent[0].json["client_uuid"]);
    }

    // What changes the cart while its sale is saved: the sheet's own controls are locked; any
    // other choice leaves it the same sale, cleared once saved. Other lines are another sale, kept.
    void aCartChangedWhileSavingIsStillTheSale_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("the sheet's dispatch") << 0 << true;
        QTest::newRow("the sheet's fiscal answer") << 1 << true;
        QTest::newRow("the sheet's promo") << 2 << true;
        QTest::newRow("a choice on the cart") << 3 << true;
        QTest::newRow("a line on the cart") << 4 << false;
    }
    void aCartChangedWhileSavingIsStillTheSale() {
        QFETCH(int, change);
        QFETCH(bool, cleared);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s).waitFor(gate).handle([](const ReceivedRequest &) {
            return savedAs(9);
        });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(sheet->saving());
        const std::shared_ptr<const Cart> sent = till.cart().snapshot();
        switch (change) {
        case 0:
            sheet->notes()->setDispatch(true);
            break;
        case 1:
            sheet->notes()->setSendToAuthority(!sent->sendToAuthority.value_or(false));
            break;
        case 2:
            sheet->offers()->setPromoCode(u"SPRING"_s);
            sheet->offers()->applyPromo();
            break;
        case 3:
            till.cart().setTableNumber(u"4"_s);
            break;
        default:
            till.ring(4);
            break;
        }
        if (change < 3) QVERIFY(till.cart().snapshot() == sent);
        gate->open();
        QTRY_VERIFY(sheet->paid());
        QTRY_COMPARE(till.cart().cart().isEmpty(), cleared);
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
    }

    void theFiscalAnswerDefaultsToTheShopsSetting_data() {
        QTest::addColumn<bool>("startsAtYes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void theFiscalAnswerDefaultsToTheShopsSetting() {
        QFETCH(bool, startsAtYes);
        PayTill till;
        Json settings = PayTill::fiscalAsked;
        settings["fiscal.ask_default_yes"] = startsAtYes;
        till.serveBundle(settings);
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).handle([](const ReceivedRequest &) { return savedAs(9); });
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(till.service.last().json.contains("send_to_authority"), startsAtYes);
    }

    // Taking items off a placed order is asked first; its retry is refused for the credit limit,
    // and the third attempt carries both tokens, still as the same sale.
    void approvalsAreAskedRemoveThenCreditThenBothTokensGo() {
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        int posts = 0;
        till.service.on("POST", u"orders"_s).handle([&](const ReceivedRequest &) {
            ++posts;
            return posts == 1   ? refusedFor("remove_approval_token")
                   : posts == 2 ? refusedFor("credit_approval_token")
                                : savedAs(9);
        });
        ScriptedManager manager;
        manager.answers = {std::optional<QString>(u"rm-token"_s), std::optional<QString>(u"cr-token"_s)};
        auto sheet = till.openPriced({.askApproval = manager.asker()});
        sheet->charge();
        QTRY_VERIFY(sheet->paid());

        QCOMPARE(manager.asked,
                 (QList<ApprovalAction>{ApprovalAction::voidSale, ApprovalAction::creditLimit}));
        QCOMPARE(manager.reasons, (QStringList{u"taking items off this order"_s,
                                               u"this sale going past their credit limit"_s}));
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(sent.size(), 3);
        QVERIFY(!sent[0].json.contains("remove_approval_token") &&
                !sent[0].json.contains("credit_approval_token"));
        COMPARE_JSON(sent[1].json["remove_approval_token"], "rm-token");
        QVERIFY(!sent[1].json.contains("credit_approval_token"));
        COMPARE_JSON(sent[2].json["credit_approval_token"], "cr-token");
        COMPARE_JSON(sent[2].json["remove_approval_token"], "rm-token");
        // Tokens travel in the body alone.
        for (const ReceivedRequest &request : sent) {
            COMPARE_JSON(request.json["client_uuid"], sent[0].json["client_uuid"]);
            QVERIFY(!request.path.contains(u"token"_s) && request.query.isEmpty());
            for (const auto &[name, value] : request.headers)
                QVERIFY(!value.contains("rm-token") && !value.contains("cr-token"));
        }
        QCOMPARE(sheet->error(), QString());
    }

    void anApprovalWithoutATokenOrNoneEndsTheSave_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("error");
        QTest::newRow("taking items off, granted on the till")
            << QByteArray("remove_approval_token") << false << PaySheetController::removeNeedsInternetMessage;
        QTest::newRow("past the credit limit, granted on the till")
            << QByteArray("credit_approval_token") << false << PaySheetController::creditNeedsInternetMessage;
        QTest::newRow("the dialog cancelled") << QByteArray("credit_approval_token") << true << QString();
    }
    void anApprovalWithoutATokenOrNoneEndsTheSave() {
        QFETCH(QByteArray, field);
        QFETCH(bool, cancelled);
        QFETCH(QString, error);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).handle([field](const ReceivedRequest &) {
            return refusedFor(field.constData());
        });
        ScriptedManager manager;
        if (!cancelled) manager.answers = {std::optional<QString>()};
        auto sheet = till.openPriced({.askApproval = manager.asker()});
        sheet->charge();
        QTRY_COMPARE(manager.asked.size(), 1);
        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(sheet->error(), error);
        QCOMPARE(till.service.count("POST", u"orders"_s), 1);
        QVERIFY(!sheet->paid());
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));
    }

    // A flat discount a manager approved as a tenth of the bill, and the bill since cut down: the
    // charge asks the manager again for the larger share, and goes only with a new approval.
    void aDiscountWhoseApprovalNoLongerCoversTheBillIsApprovedAgain_data() {
        QTest::addColumn<int>("burgersLeft"); // three were approved
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("token"); // sent with the sale; empty: no sale
        QTest::addColumn<QString>("error");
        QTest::newRow("still covered: nothing is asked") << 3 << false << u"ap-1"_s << QString();
        QTest::newRow("a larger share, approved again") << 1 << false << u"ap-2"_s << QString();
        QTest::newRow("a larger share, the manager not asked to the end")
            << 1 << true << QString() << approvalNotRenewedMessage(ApprovalAction::discount);
    }
    void aDiscountWhoseApprovalNoLongerCoversTheBillIsApprovedAgain() {
        QFETCH(int, burgersLeft);
        QFETCH(bool, cancelled);
        QFETCH(QString, token);
        QFETCH(QString, error);
        PayTill till;
        till.serveBundle();
        till.ring(1, 3);
        till.ring(4, 4);
        // 198 off 1,980.
        till.cart().applyDiscount({.type = u"flat"_s, .value = 198, .reason = std::nullopt},
                                  CartApproval{.token = u"ap-1"_s, .offline = std::nullopt, .covers = 10});
        till.cart().setQuantity(till.cart().cart().lines.front().key(), burgersLeft);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).handle([](const ReceivedRequest &) { return savedAs(9); });
        ScriptedManager manager;
        if (!cancelled) manager.answers = {std::optional<QString>(u"ap-2"_s)};
        auto sheet = till.openPriced({.askApproval = manager.asker()});
        sheet->charge();

        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(manager.asked.size(), burgersLeft == 3 ? 0 : 1);
        if (!manager.asked.isEmpty()) {
            QCOMPARE(manager.asked.front(), ApprovalAction::discount);
            QCOMPARE(manager.reasons.front(), u"Taking Rs 198.00 off this bill."_s);
        }
        QCOMPARE(sheet->error(), error);
        QCOMPARE(sheet->paid(), !token.isEmpty());
        const QList<ReceivedRequest> sent = till.service.requestsTo("POST", u"orders"_s);
        QCOMPARE(sent.size(), token.isEmpty() ? 0 : 1);
        if (!token.isEmpty()) COMPARE_JSON(sent.front().json["approval_token"], token.toStdString());
        if (token.isEmpty()) QCOMPARE(till.cart().cart().approvalToken, std::optional(u"ap-1"_s));
    }

    // The sheet closed while the service was saving: the sale is the service's all the same, so
    // the cart is emptied, the recalled order's copy tidied and the receipt printed.
    void aSaleSavedAfterTheSheetClosedIsStillFinished() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json held = jsonOf(R"({"id": 42, "client_uuid": "held-42", "type": "takeaway", "status": "held",
            "items": [{"product_variant_id": 10, "quantity": 1}]})");
        awaitTask(till.store().rememberServerHold(3, held));
        till.cart().loadHeld(held, menu);
        till.quoteAt(500);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/42/complete"_s)
            .reply(200, {{"data", {{"id", 42}, {"order_no", "A-42"}}},
                         {"kitchen", Json::array({Json{{"escpos", ""}}, "not a job"})}})
            .waitFor(gate);
        std::optional<std::int64_t> printed;
        qsizetype kitchenJobs = -1;
        AfterSale &after = till.registry->read(afterSaleProvider);
        connect(&after, &AfterSale::receiptPrinted, this,
                [&](std::int64_t id, const PrintOutcome &) { printed = id; });
        connect(&after, &AfterSale::kitchenPrinted, this,
                [&](const QString &, const QList<PrintOutcome> &outcomes) { kitchenJobs = outcomes.size(); });

        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders/42/complete"_s), 1);
        sheet.reset();
        gate->open();

        QTRY_VERIFY(till.cart().cart().isEmpty());
        QTRY_COMPARE(printed, std::optional<std::int64_t>(42));
        QTRY_COMPARE(kitchenJobs, qsizetype(1));
        QVERIFY(awaitTask(till.store().rememberedHolds(3)).empty());
    }

    // The drawer opens with the sale's own receipt; printing it again from the paid view never
    // opens it, so no cashier can open the drawer without a sale.
    void onlyTheSalesOwnReceiptOpensTheDrawer() {
        PayTill till;
        till.serveBundle();
        fake_printer::FakePrinter counter;
        QVERIFY(counter.listen());
        adopt(till, counter, PrinterRole::receipt, true);
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s).reply(201, {{"data", {{"id", 88}, {"order_no", "A-88"}}}});
        const QByteArray receipt = "receipt\n";
        till.service.on("GET", u"orders/88/print"_s)
            .reply(200, {{"data", {{"escpos", receipt.toBase64().toStdString()}}}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->prints()->receiptPrinted());
        sheet->prints()->printReceipt();
        QVERIFY(sheet->prints()->printingReceipt());
        QTRY_VERIFY(!sheet->prints()->printingReceipt());
        QVERIFY(sheet->prints()->receiptPrinted());

        QStringList drawer;
        for (const ReceivedRequest &asked : till.service.requestsTo("GET", u"orders/88/print"_s))
            drawer.append(asked.query.queryItemValue(u"drawer"_s));
        QCOMPARE(drawer, (QStringList{u"1"_s, u"0"_s}));
        QTRY_COMPARE(counter.connections().size(), qsizetype(2));
    }

    // The kitchen cooks what the answer sends whether or not the answer names the order; without
    // an id there is no receipt to print, and the kitchen's slip can still be printed again.
    void kitchenJobsPrintWithoutAnOrderId() {
        PayTill till;
        till.serveBundle();
        fake_printer::FakePrinter kitchen;
        QVERIFY(kitchen.listen());
        const quint16 port = kitchen.port();
        kitchen.stopListening();
        adopt(till, kitchen, PrinterRole::kitchen);
        till.ring(1);
        till.quoteAt(500);
        till.service.on("POST", u"orders"_s)
            .reply(201, {{"data", {{"order_no", "A-9"}}}, {"kitchen", Json::array({kitchenJob("grill")})}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QVERIFY(!sheet->state().orderId);
        QVERIFY(sheet->prints()->printingKitchen());
        QVERIFY(!sheet->prints()->printingReceipt());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->prints()->printingKitchen(), 20'000);
        QVERIFY(sheet->prints()->kitchenFailed());

        QVERIFY(kitchen.listen(port));
        sheet->prints()->printKitchen();
        QVERIFY(sheet->prints()->printingKitchen());
        QTRY_VERIFY(!sheet->prints()->printingKitchen());
        QCOMPARE(sheet->prints()->kitchenNoteText(), PayPrintsSection::kitchenPrintedNote);
        QCOMPARE(kitchen.received(), QByteArray("grill"));
        QVERIFY(!sheet->prints()->hasReceiptOutcome());
        QCOMPARE(till.service.count("GET", u"orders/0/print"_s), 0);
    }

    // Printers that cannot even be read still end the sale's prints, with a sentence, and the
    // kitchen's jobs are offered again; whether the failure comes at once (a closed database) or
    // from the database's worker (a query that fails). The database fails while the sale is on its
    // way: its key was kept before it went, as a sale's must be.
    void printsWhosePrintersCannotBeReadEndWithASentence_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("the database closed") << true;
        QTest::newRow("the printers cannot be queried") << false;
    }
    void printsWhosePrintersCannotBeReadEndWithASentence() {
        QFETCH(bool, closed);
        PayTill till;
        till.serveBundle();
        till.ring(1);
        till.quoteAt(500);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s)
            .waitFor(gate)
            .reply(201, {{"data", {{"id", 42}, {"order_no", "A-42"}}},
                         {"kitchen", Json::array({kitchenJob("grill"), kitchenJob("bar")})}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 1);
        if (closed) {
            awaitTask(till.database->close());
            till.database = nullptr;
        } else {
            awaitTask(till.database->execute(u"DROP TABLE local_printers"_s, {}));
        }
        gate->open();
        QTRY_VERIFY(sheet->paid());
        const QString sentence = u"Printing stopped on this till. Try again."_s;
        QTRY_VERIFY(!sheet->prints()->printingReceipt());
        QVERIFY(sheet->prints()->hasReceiptOutcome());
        QVERIFY(!sheet->prints()->receiptPrinted());
        QCOMPARE(sheet->prints()->receiptSentence(), sentence);
        QTRY_VERIFY(!sheet->prints()->printingKitchen());
        QVERIFY(sheet->prints()->kitchenFailed());
        QCOMPARE(sheet->prints()->kitchenNoteText(), sentence);
        QCOMPARE(sheet->prints()->state().kitchenJobs.size(), std::size_t(2));

        // Both print again, and end again.
        sheet->prints()->printReceipt();
        sheet->prints()->printKitchen();
        QVERIFY(sheet->prints()->printingReceipt());
        QVERIFY(sheet->prints()->printingKitchen());
        QTRY_VERIFY(!sheet->prints()->printingReceipt() && !sheet->prints()->printingKitchen());
        QCOMPARE(sheet->prints()->receiptSentence(), sentence);
        QVERIFY(sheet->prints()->kitchenFailed());
        QCOMPARE(sheet->prints()->state().kitchenJobs.size(), std::size_t(2));
    }

    // The sale is on the service; a parked copy that cannot be tidied, nor the payment's key let go,
    // is no reason to ring it again.
    void aFailedTidyUpStillShowsThePaidView() {
        PayTill till;
        till.serveBundle();
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const Json held = jsonOf(R"({"id": 42, "client_uuid": "held-42", "type": "takeaway", "status": "held",
            "items": [{"product_variant_id": 10, "quantity": 1}]})");
        till.cart().loadHeld(held, menu);
        till.quoteAt(500);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/42/complete"_s)
            .waitFor(gate)
            .reply(200, {{"data", {{"id", 42}, {"order_no", "A-42"}}}});
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders/42/complete"_s), 1);
        awaitTask(till.database->close());
        gate->open();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->error(), QString());
        QVERIFY(till.cart().cart().isEmpty());
        till.database = nullptr;
    }
};

QTEST_MAIN(TestPaySheetSave)
#include "tst_pay_sheet_save.moc"
