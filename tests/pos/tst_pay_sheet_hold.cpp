#include "support/metatypes.h"
// Holding a sale on the till when its save cannot reach the service: what the outbox row holds,
// the refusals, the documents printed here, a recalled order or parked order it settles, a
// discount the till's pricing refuses after the sale is stored, the sheet closed meanwhile, and a
// kitchen print tried again for the failed job only.

#include "core/trusted_clock.h"
#include "domain/pricing/discount_engine.h"
#include "domain/pricing/pricer.h"
#include "features/auth/discount_approval.h"
#include "features/outbox/outbox_notifier.h"
#include "features/outbox/sync_service.h"
#include "features/pay_sheet/after_sale.h"
#include "features/pay_sheet/offline_hold.h"
#include "features/pay_sheet/pay_sheet_display.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "pay_hold_till.h"
#include "support/full_disk.h"
#include "support/json_of.h"

#include <QFloat16> // QCOMPARE of Json makes QMetaType look at its comparisons with qfloat16
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Json heldPayloadOf(const OutboxOrder &row) { return jsonOf(row.payload.toStdString()); }

// The client UUID the till sent with the save that could not get through.
QString attemptedUuid(const PayHoldTill &till) {
    const QList<ReceivedRequest> saves = till.service.requestsTo("POST", u"orders"_s);
    return saves.isEmpty() ? QString()
                           : QString::fromStdString(saves.last().json.value("client_uuid", std::string()));
}

// Table 9 parked on this till under `uuid`, with one line; answers its payload.
Json parkTableNine(PayHoldTill &till, const QString &uuid) {
    const Json payload = jsonOf(R"({"type": "dine_in", "table_number": "9",
        "items": [{"product_variant_id": 10, "quantity": 1}]})");
    awaitTask(till.store().parkTable(3, u"Cara"_s, uuid, till.clock->now(), u"FRON-000-0001"_s, u"dine_in"_s,
                                     payload, Json{{"items_total", 500}}, std::nullopt, u"9"_s));
    return payload;
}
} // namespace

class TestPaySheetHold : public QObject {
    Q_OBJECT

private slots:
    // A choice made on the cart while its sale is held here leaves it the same sale: it is
    // cleared. Other lines are another sale and stay.
    void aCartChangedWhileHoldingIsStillTheSale_data() {
        QTest::addColumn<bool>("line");
        QTest::newRow("a choice") << false;
        QTest::newRow("a line") << true;
    }
    void aCartChangedWhileHoldingIsStillTheSale() {
        QFETCH(bool, line);
        PayHoldTill till;
        till.ring(1, 2);
        till.quoteAt(1000);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s).waitFor(gate).drop();
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 1);
        if (line)
            till.ring(1);
        else
            till.cart().setTableNumber(u"4"_s);
        gate->open();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(till.outbox().size(), std::size_t(1));
        QCOMPARE(till.cart().cart().isEmpty(), !line);
    }

    void aCashSaleIsStoredPrintedHereAndTheCartCleared() {
        PayHoldTill till;
        till.ring(1, 2);
        till.service.on("POST", u"orders/quote"_s)
            .reply(200, {{"data",
                          {{"totals",
                            {{"items_total", 1100},
                             {"discount_amount", 100},
                             {"tax_amount", 16},
                             {"total", 1000}}}}}});
        till.registry->read(currentShiftProvider)
            .replace(LocalShift{.clientUuid = u"drawer-1"_s, .branchId = 3, .terminalId = 7});
        auto display = std::make_shared<CustomerPayDisplay>(till.registry.registry(), till.menu());
        auto sheet = till.openPriced({.cashierName = u"Cara"_s, .display = display});
        QCOMPARE(display->shown().phase, DisplayPhase::paying);
        QCOMPARE(display->shown().itemsTotal, 1100.0);
        QCOMPARE(display->shown().discount, 100.0);
        QCOMPARE(display->shown().tax, 16.0);
        QCOMPARE(display->shown().total, 1000.0);
        sheet->cash()->setReceived(u"2,000"_s);
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->orderNo(), QString());
        QVERIFY(sheet->localRef().startsWith(u"FRON-"_s));
        QCOMPARE(sheet->change(), 1000.0);
        QVERIFY(till.cart().cart().isEmpty());

        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].clientUuid, attemptedUuid(till));
        QCOMPARE(rows[0].localRef, sheet->localRef());
        const Json payload = heldPayloadOf(rows[0]);
        QCOMPARE(payload["shift_client_uuid"], Json("drawer-1"));
        QCOMPARE(payload["payments"], jsonOf(R"([{"method": "cash", "amount": 1000, "tendered": 2000}])"));

        // The receipt and the kitchen ticket are the till's own, on its printers.
        QVERIFY(PayHoldTill::got(till.receiptPrinter, 1));
        QVERIFY(PayHoldTill::got(till.kitchenPrinter, 1));
        QVERIFY(till.receiptPrinter.received().contains(sheet->localRef().toUtf8()));
        QTRY_VERIFY(sheet->prints()->hasReceiptOutcome());
        QVERIFY(sheet->prints()->receiptPrinted());
        QTRY_COMPARE(sheet->prints()->kitchenNoteText(), PayPrintsSection::kitchenPrintedNote);
        QVERIFY(!sheet->prints()->kitchenFailed());
        // The outbox heard of it.
        QTRY_COMPARE(till.registry->read(outboxProvider).pending(), 1);
        // The customer still sees what was paid for after the cart emptied.
        QCOMPARE(display->shown().phase, DisplayPhase::paid);
        QCOMPARE(display->shown().lines.size(), std::size_t(1));
        QCOMPARE(display->shown().total, 1000.0);
        QCOMPARE(display->shown().paid, 2000.0);
        QCOMPARE(display->shown().change, 1000.0);
        QCOMPARE(display->shown().method, u"cash"_s);
        QCOMPARE(display->shown().orderNo, sheet->localRef());
    }

    void holdingIsRefused_data() {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("sentence"); // empty: the save's own failure stands
        QTest::newRow("device clock set back") << u"clock"_s << OfflineHold::rolledBackMessage;
        QTest::newRow("menu too old") << u"stale"_s << OfflineHold::staleMenuMessage;
        QTest::newRow("till may not sell offline")
            << u"online only"_s << PaySheetController::saleNotKnownMessage;
    }
    void holdingIsRefused() {
        QFETCH(QString, why);
        QFETCH(QString, sentence);
        Json terminal = PayHoldTill::offlineTill;
        if (why == u"online only") terminal["offline_selling"] = false;
        PayHoldTill till(Json{{"kitchen.enabled", true}}, terminal);
        till.ring(1);
        till.quoteAt(500);
        if (why == u"clock")
            awaitTask(till.registry->read(trustedClockProvider)
                          .sawServerTime(till.clock->now() + std::chrono::hours(1)));
        if (why == u"stale") {
            till.clock->advance(std::chrono::hours(25));
            till.service.on("GET", u"pos/offline-bundle"_s).drop();
            till.waitForBundle(true);
            QVERIFY(till.registry->read(bundleProvider).value()->isStale);
        }
        auto sheet = till.openPriced();
        sheet->charge();

        QTRY_VERIFY(!sheet->saving() && sheet->error() != QString());
        if (!sentence.isEmpty()) QCOMPARE(sheet->error(), sentence);
        QVERIFY(sheet->error() != OfflineHold::rolledBackMessage || why == u"clock");
        QVERIFY(!sheet->paid());
        QVERIFY(till.outbox().empty());
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));
        QCOMPARE(till.kitchenPrinter.connections().size(), qsizetype(0));
    }

    // "On account" chosen while the service priced the sale, then priced here in the same cycle
    // after the service failed: the sale is not put on an account the service never saw.
    void onAccountPricedHereFallsBackToCashBeforeItIsHeld() {
        PayHoldTill till;
        till.ring(1);
        till.cart().setCustomer({.id = 12, .name = u"Ayesha"_s});
        till.cart().setDispatch(true);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        QVERIFY(sheet->mayGoOnAccount());
        till.service.on("POST", u"orders/quote"_s).reply(500, {{"message", "Boom"}});
        sheet->methods()->pick(u"credit"_s);
        QTRY_VERIFY(!sheet->quoting());
        QVERIFY(sheet->quotedHere());
        QCOMPARE(sheet->methods()->method(), u"cash"_s);
        QVERIFY(!till.cart().cart().dispatch);
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(heldPayloadOf(rows[0])["payments"], jsonOf(R"([{"method": "cash", "amount": 500}])"));
    }

    // A sale the till cannot write for a full disk is not sold: the cashier reads why, not the
    // engine's words nor a bare "went wrong", and the same charge goes through once there is room.
    void aFullDiskSaysTheSaleWasNotSaved_data() {
        QTest::addColumn<FullDisk::Refusal>("refusal");
        QTest::newRow("no room") << FullDisk::Refusal::noRoom;
        QTest::newRow("write error") << FullDisk::Refusal::writeError;
    }
    void aFullDiskSaysTheSaleWasNotSaved() {
        QFETCH(FullDisk::Refusal, refusal);
        FullDisk disk(refusal);
        PayHoldTill till;
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        disk.fill();
        sheet->charge();

        QTRY_VERIFY(!sheet->saving() && sheet->error() != QString());
        QCOMPARE(sheet->error(), diskFailedSentence(FailedWork::sale));
        QVERIFY(disk.refusedWrites() > 0);
        QVERIFY(!sheet->paid());
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));
        QCOMPARE(till.kitchenPrinter.connections().size(), qsizetype(0));
        QCOMPARE(till.receiptPrinter.connections().size(), qsizetype(0));
        disk.free();
        QVERIFY(till.outbox().empty());

        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(till.outbox().size(), std::size_t(1));
    }

    // A recalled order of the service was created under its own key; its payment is another
    // request, under a key of its own from the sheet's first attempt. A payment the service took
    // whose answer was lost is held here under that key, and the resends, from a sync service
    // started afresh too, are answered with the paid order: the row ends synced, the order paid once.
    void aRecalledServiceOrderPaidWithItsAnswerLostEndsSynced() {
        PayHoldTill till;
        const Json held = jsonOf(R"({"id": 42, "client_uuid": "held-42", "type": "takeaway",
            "status": "held", "items": [{"product_variant_id": 10, "quantity": 1}]})");
        awaitTask(till.store().rememberServerHold(3, held));
        till.cart().loadHeld(held, till.menu());
        till.quoteAt(500);
        // As the service does: the first completion pays the order, and its key is answered with the
        // paid order from then on; any other key meets an order already paid.
        std::optional<std::string> paidUnder;
        bool answering = false;
        till.service.on("POST", u"orders/42/complete"_s).handle([&](const ReceivedRequest &payment) {
            const std::string key = payment.json.value("client_uuid", std::string());
            if (!paidUnder) {
                paidUnder = key;
                return FakeReply::dropped();
            }
            if (key.empty() || key != *paidUnder)
                return FakeReply::json(422, {{"message", "This order is already paid."}});
            return answering
                       ? FakeReply::json(
                             200,
                             {{"data",
                               {{"id", 42}, {"order_no", "LS-42"}, {"status", "completed"}, {"total", 500}}}})
                       : FakeReply::dropped();
        });
        auto sheet = till.openPriced();
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].settlesOrderId, std::optional<std::int64_t>(42));
        QVERIFY(awaitTask(till.store().rememberedHolds(3)).empty());

        awaitTask(till.registry->read(syncServiceProvider).run());
        QCOMPARE(till.outbox().front().status, u"pending"_s);
        SyncService restarted(till.registry->read(apiProvider), till.store(),
                              till.registry->read(deviceClockProvider));
        answering = true;
        awaitTask(restarted.run());
        QCOMPARE(till.outbox().front().status, u"synced"_s);
        const QList<ReceivedRequest> payments = till.service.requestsTo("POST", u"orders/42/complete"_s);
        QCOMPARE(payments.size(), 3);
        QVERIFY(!paidUnder->empty());
        QVERIFY(*paidUnder != "held-42");
        for (const ReceivedRequest &payment : payments)
            QCOMPARE(payment.json.value("client_uuid", std::string()), *paidUnder);
    }

    // A pass reads the parked tables when it starts. A table the cashier recalls and pays here while
    // that pass is posting it is paid under the parked order's uuid, and the service, which answers a
    // uuid it knows with the order it keeps, answers the sale with the table still unpaid. That answer
    // does not pass for the payment: the table ends paid on the service, once.
    void aTableRecalledWhileItsPassPostsItIsPaidOnTheService() {
        PayHoldTill till;
        const Json payload = parkTableNine(till, u"park-9"_s);

        // The service keeps each uuid's order and answers it again; the parked table's answer waits.
        std::map<std::string, Json> kept;
        bool linkDown = false;
        auto tableAnswered = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s).handle([&](const ReceivedRequest &request) {
            if (linkDown) return FakeReply::dropped();
            const std::string uuid = request.json.value("client_uuid", std::string());
            if (const auto known = kept.find(uuid); known != kept.end())
                return FakeReply::json(200, {{"data", known->second}});
            const bool held = request.json.value("hold", false);
            Json order = {{"id", 70 + int(kept.size())},
                          {"order_no", "LS-" + std::to_string(70 + kept.size())},
                          {"client_uuid", uuid},
                          {"status", held ? "held" : "completed"},
                          {"total", 500}};
            kept[uuid] = order;
            FakeReply reply = FakeReply::json(201, {{"data", order}});
            if (held) reply.gate = tableAnswered;
            return reply;
        });
        till.service.on("POST", u"orders/70/complete"_s).handle([&](const ReceivedRequest &request) {
            Json &order = kept["park-9"];
            if (request.json.contains("payments")) order["status"] = "completed";
            return FakeReply::json(200, {{"data", order}});
        });

        auto passing = till.registry->read(syncServiceProvider).run();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), qsizetype(1));
        QCOMPARE(till.service.last().json.value("hold", false), true);

        till.cart().loadParked(payload, till.menu(), u"park-9"_s);
        till.quoteAt(500);
        linkDown = true;
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        const QString saleKey = till.outbox().front().clientUuid;
        QVERIFY(saleKey != u"park-9"_s);

        linkDown = false;
        tableAnswered->open();
        awaitTask(std::move(passing));
        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].status, u"synced"_s);
        QCOMPARE(rows[0].settlesOrderId, std::optional<std::int64_t>(70));
        QCOMPARE(rows[0].serverOrderId, std::optional<std::int64_t>(70));
        QCOMPARE(till.service.count("POST", u"orders/70/complete"_s), qsizetype(1));
        COMPARE_JSON(till.service.requestsTo("POST", u"orders/70/complete"_s).front().json["client_uuid"],
                     saleKey.toStdString());
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept["park-9"].value("status", std::string()), std::string("completed"));
        QVERIFY(awaitTask(till.store().rememberedHolds(3)).empty());
    }

    // A parked order's key may be on the service already, its answer lost: a sale held here never
    // goes under it as a new order. The parked order stays, closed, to go up first under its key,
    // and the sale settles the order the service keeps for it.
    void aParkedOrderIsSettledThroughItsHold_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::newRow("a delivery placed") << u"delivery"_s << u"confirmed"_s;
        QTest::newRow("a table held") << u"dine_in"_s << u"held"_s;
    }
    void aParkedOrderIsSettledThroughItsHold() {
        QFETCH(QString, type);
        QFETCH(QString, status);
        PayHoldTill till;
        Json payload = jsonOf(R"({"items": [{"product_variant_id": 10, "quantity": 1}]})");
        payload["type"] = type.toStdString();
        payload["status"] = status.toStdString();
        awaitTask(till.store().parkTable(3, u"Cara"_s, u"park-1"_s, till.clock->now(), u"FRON-000-0001"_s,
                                         type, payload, Json{{"items_total", 500}}, std::nullopt,
                                         std::nullopt));
        till.cart().loadParked(payload, till.menu(), u"park-1"_s);
        QCOMPARE(till.cart().cart().orderType, type);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        // The sale goes up as the completion of the parked order, under a key of its own.
        QVERIFY(!rows[0].clientUuid.isEmpty());
        QVERIFY(rows[0].clientUuid != u"park-1"_s);
        QCOMPARE(rows[0].settlesHoldUuid, std::optional(u"park-1"_s));
        const std::optional<LocalHold> hold = awaitTask(till.store().localHold(u"park-1"_s));
        QVERIFY(hold);
        QVERIFY(hold->closedAt.has_value());
    }

    // The payment of a parked order whose answer was lost may have completed the order: the sale
    // held here goes up under the key that payment went with, which the service takes once.
    void aParkedOrdersLostPaymentIsHeldUnderItsKey() {
        PayHoldTill till;
        const Json payload = parkTableNine(till, u"park-1"_s);
        till.service.on("POST", u"orders"_s).reply(200, {{"data", {{"id", 70}, {"status", "held"}}}});
        till.service.on("POST", u"orders/70/complete"_s)
            .handle([attempt = 0](const ReceivedRequest &) mutable {
                return attempt++ == 0 ? FakeReply::dropped()
                                      : FakeReply::json(200, {{"data",
                                                               {{"id", 70},
                                                                {"order_no", "LS-70"},
                                                                {"status", "completed"},
                                                                {"total", 500}}}});
            });
        till.cart().loadParked(payload, till.menu(), u"park-1"_s);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        const auto payments = [&] { return till.service.requestsTo("POST", u"orders/70/complete"_s); };
        QCOMPARE(payments().size(), qsizetype(1));
        const std::string key = payments()[0].json.value("client_uuid", std::string());
        QVERIFY(!key.empty());
        QCOMPARE(till.outbox().front().clientUuid, QString::fromStdString(key));

        awaitTask(till.registry->read(syncServiceProvider).run());
        QCOMPARE(payments().size(), qsizetype(2));
        COMPARE_JSON(payments()[1].json["client_uuid"], key);
        QCOMPARE(till.outbox().front().status, u"synced"_s);
    }

    // The service waives the charge again from the campaign: the row keeps the charge before it.
    void theDeliveryChargeIsStoredBeforeItsWaiver() {
        PayHoldTill till;
        till.cart().setOrderType(u"delivery"_s);
        till.ring(1);
        const Json totals = {
            {"items_total", 500}, {"delivery_charge", 0}, {"delivery_waived", 150}, {"total", 500}};
        till.service.on("POST", u"orders/quote"_s).reply(200, {{"data", {{"totals", totals}}}});
        auto sheet = till.openPriced();
        QCOMPARE(sheet->state().quote->deliveryWaived, 150.0);
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        const std::vector<OutboxOrder> rows = till.outbox();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(heldPayloadOf(rows[0])["delivery_charge"], Json(150.0));
    }

    // The sale is in the outbox when the till's pricing refuses the discount the service let
    // through: the receipt shows what was paid, and the sale is finished, once.
    void aDiscountRefusedWhileTheReceiptIsBuiltStillFinishesTheSale() {
        PayHoldTill till(Json{{"kitchen.enabled", true},
                              {"discounts.max_discount_percent", 10},
                              {"approvals.discount_requires_pin", false}});
        till.ring(1, 2);
        till.cart().applyDiscount(ManualDiscount{.type = u"percent"_s, .value = 50}, std::nullopt);
        // The till's own pricing refuses this cart.
        QVERIFY_THROWS_EXCEPTION(
            DiscountRefused,
            Pricer(*till.menu(), 3).price(till.cart().cart(), till.clock->now(), {{u"cash"_s, 1.0}}));
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->error(), QString());
        QVERIFY(till.cart().cart().isEmpty());
        QCOMPARE(till.outbox().size(), std::size_t(1));
        QVERIFY(PayHoldTill::got(till.kitchenPrinter, 1));
        QVERIFY(PayHoldTill::got(till.receiptPrinter, 1));
        // The paid total, not a price the till would not give.
        QVERIFY(till.receiptPrinter.received().contains("500.00"));
        QCOMPARE(till.outbox().size(), std::size_t(1));
    }

    // The service priced the sale below the till's own price (an offer of its own): the receipt of
    // the sale held here says what was paid and the change that was given.
    void aHeldSalesReceiptShowsTheServicesPriceThatWasPaid() {
        PayHoldTill till;
        till.ring(1);
        till.quoteAt(400);
        auto sheet = till.openPriced();
        sheet->cash()->setReceived(u"500"_s);
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->change(), 100.0);
        QVERIFY(PayHoldTill::got(till.receiptPrinter, 1));
        const QByteArray printed = till.receiptPrinter.received();
        const QString text = QString::fromUtf8(printed);
        QVERIFY2(text.contains(QRegularExpression(u"TOTAL +400\\.00"_s)), printed.constData());
        QVERIFY(text.contains(QRegularExpression(u"Received +500\\.00"_s)));
        QVERIFY(text.contains(QRegularExpression(u"Change +100\\.00"_s)));
    }

    // A discount a manager approved as a tenth of a bill since halved is more than was approved:
    // such a sale is not kept here to be refused when it goes up.
    void aSaleWhoseApprovalNoLongerCoversItIsNotHeld() {
        PayHoldTill till;
        till.ring(1, 2);
        till.cart().applyDiscount({.type = u"flat"_s, .value = 100, .reason = std::nullopt},
                                  CartApproval{.token = u"ap-1"_s, .offline = std::nullopt, .covers = 10});
        till.cart().setQuantity(till.cart().cart().lines.front().key(), 1);
        const HoldAnswer answer = awaitTask(till.registry->read(offlineHoldProvider)
                                                .hold({.cart = till.cart().snapshot(),
                                                       .quote = Quote{.itemsTotal = 500, .total = 400},
                                                       .attemptUuid = u"attempt-1"_s,
                                                       .payments = {{u"cash"_s, 400.0}},
                                                       .menu = till.menu()}));
        QVERIFY(answer.dealt);
        QCOMPARE(answer.refusal, std::optional(approvalNotRenewedMessage(ApprovalAction::discount)));
        QVERIFY(!answer.held);
        QVERIFY(till.outbox().empty());
        QCOMPARE(till.cart().cart().lines.size(), std::size_t(1));
    }

    void aSaleHeldAfterTheSheetClosedIsStillFinished() {
        PayHoldTill till;
        till.ring(1);
        till.quoteAt(500);
        auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders"_s).drop().waitFor(gate);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_COMPARE(till.service.count("POST", u"orders"_s), 1);
        sheet.reset();
        gate->open();

        QTRY_VERIFY(till.cart().cart().isEmpty());
        QCOMPARE(till.outbox().size(), std::size_t(1));
        QVERIFY(PayHoldTill::got(till.receiptPrinter, 1));
        QVERIFY(PayHoldTill::got(till.kitchenPrinter, 1));
        QTRY_COMPARE(till.registry->read(outboxProvider).pending(), 1);
    }

    // The drawer opens with the held sale's own receipt, never with a copy printed again.
    void onlyTheHeldSalesOwnReceiptOpensTheDrawer() {
        PayHoldTill till;
        awaitTask(till.registry->read(localPrintersProvider)
                      .save({.id = u"r1"_s,
                             .name = u"Counter"_s,
                             .host = u"127.0.0.1"_s,
                             .port = till.receiptPrinter.port(),
                             .openDrawer = true}));
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->charge();
        QTRY_VERIFY(sheet->prints()->receiptPrinted());
        sheet->prints()->printReceipt();
        QVERIFY(PayHoldTill::got(till.receiptPrinter, 2));
        QTRY_VERIFY(!sheet->prints()->printingReceipt());
        QVERIFY(sheet->prints()->receiptPrinted());

        const QByteArray kick = QByteArray::fromHex("1B700019FA");
        const QList<QByteArray> &printed = till.receiptPrinter.connections();
        QVERIFY(printed[0].contains(sheet->localRef().toUtf8()));
        QCOMPARE(printed[0].count(kick), 1);
        QVERIFY(printed[1].contains(sheet->localRef().toUtf8()));
        QCOMPARE(printed[1].count(kick), 0);
    }

    // The sale is stored, but its printers cannot be read: the receipt and the kitchen still end,
    // with a sentence, and the kitchen's slips are offered again.
    void aHeldSaleWhosePrintersCannotBeReadSaysSo() {
        PayHoldTill till;
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        awaitTask(till.database->execute(u"DROP TABLE local_printers"_s, {}));
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(till.outbox().size(), std::size_t(1));
        const QString sentence = u"Printing stopped on this till. Try again."_s;
        QTRY_VERIFY(!sheet->prints()->printingReceipt());
        QVERIFY(!sheet->prints()->receiptPrinted());
        QCOMPARE(sheet->prints()->receiptSentence(), sentence);
        QTRY_VERIFY(!sheet->prints()->printingKitchen());
        QVERIFY(sheet->prints()->kitchenFailed());
        QCOMPARE(sheet->prints()->kitchenNoteText(), sentence);
        QCOMPARE(sheet->prints()->state().kitchenSlips.size(), qsizetype(1));
        QVERIFY(sheet->prints()->canPrintAgain());
        QCOMPARE(till.receiptPrinter.connections().size(), qsizetype(0));
        QCOMPARE(till.kitchenPrinter.connections().size(), qsizetype(0));
    }

    // Three kitchen printers, the second of which is off: only its job goes again.
    void aKitchenRetryPrintsOnlyTheFailedJob() {
        PayHoldTill till;
        fake_printer::FakePrinter grill;
        fake_printer::FakePrinter bar;
        QVERIFY(grill.listen() && bar.listen());
        const quint16 barPort = bar.port();
        bar.stopListening();
        till.addPrinter(u"k2", PrinterRole::kitchen, barPort, 32);
        till.addPrinter(u"k3", PrinterRole::kitchen, grill.port(), 33);
        Json jobs = Json::array();
        for (const int printer : {31, 32, 33})
            jobs.push_back(
                {{"escpos", QByteArray("job").toBase64().toStdString()}, {"printer", {{"id", printer}}}});
        till.service.on("POST", u"orders"_s)
            .reply(201, {{"data", {{"id", 77}, {"order_no", "A-77"}}}, {"kitchen", jobs}});
        till.ring(1);
        till.quoteAt(500);
        auto sheet = till.openPriced();
        sheet->charge();

        QTRY_VERIFY(sheet->paid());
        QVERIFY(sheet->prints()->printingKitchen());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->prints()->printingKitchen(), 20'000);
        QVERIFY(sheet->prints()->kitchenFailed());
        QVERIFY(sheet->prints()->kitchenNoteText() != PayPrintsSection::kitchenPrintedNote);
        QCOMPARE(sheet->prints()->state().kitchenJobs.size(), std::size_t(1));
        QCOMPARE(till.kitchenPrinter.connections().size(), qsizetype(1));
        QCOMPARE(grill.connections().size(), qsizetype(1));

        QVERIFY(bar.listen(barPort));
        sheet->prints()->printKitchen();
        QVERIFY(sheet->prints()->printingKitchen());
        QVERIFY(PayHoldTill::got(bar, 1));
        QTRY_VERIFY(!sheet->prints()->printingKitchen());
        QCOMPARE(sheet->prints()->kitchenNoteText(), PayPrintsSection::kitchenPrintedNote);
        QVERIFY(!sheet->prints()->kitchenFailed());
        QCOMPARE(till.kitchenPrinter.connections().size(), qsizetype(1));
        QCOMPARE(grill.connections().size(), qsizetype(1));
    }
};

QTEST_MAIN(TestPaySheetHold)
#include "tst_pay_sheet_hold.moc"
