// Every path that sends an order, a step or money, answered 2xx with a body that is not the
// service's (a portal's page, a list, an empty 200, a bare number) and with a bodyless 204: what the
// till keeps and what it shows. A stray body is an unknown outcome, handled as a lost answer is on
// that path: a sale held here under its key, a hold parked, a round queued with the round already
// waiting kept, a step kept to go again, an accept or a return read back from the service before
// anything is said, the rider's kept profile left as it was. A 204 is taken only where the path
// takes a bodyless answer: the steps of a delivery, and an accept (which then has no tickets); a
// send to the authority reads the sale back, and a cash movement change the drawer's list.

#include "core/tavrilo_api.h"
#include "dispatch/dispatch_till.h"
#include "features/cash_movements/cash_movement_service.h"
#include "features/kitchen_alerts/incoming_banner_controller.h"
#include "features/sales/order_actions.h"
#include "features/waiter/waiter_screen_controller.h"
#include "kitchen_alerts/incoming_till.h"
#include "pos/hold_till.h"
#include "pos/pay_hold_till.h"
#include "rider/rider_ground.h"
#include "sales/order_actions_till.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/offline_store_ground.h"
#include "support/patience.h"
#include "support/stray_bodies.h"
#include "support/task_watch.h"
#include "waiter/waiter_till.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

enum class StrayPath {
    charge,
    hold,
    round,
    waiterSend,
    accept,
    riderStep,
    riderKeptStep,
    dispatchStep,
    riderProfile,
    giveBack,
    fiscalSend,
    cashChange,
};

// The client uuid a request carried.
QString strayKeyOf(const ReceivedRequest &request) {
    return QString::fromStdString(request.json.value("client_uuid", std::string()));
}

void strayCharge(const FakeReply &reply) {
    PayHoldTill till;
    till.ring(1, 2);
    till.quoteAt(1000);
    till.service.on("POST", u"orders"_s).handle([reply](const ReceivedRequest &) { return reply; });
    auto sheet = till.openPriced();
    sheet->charge();
    QTRY_VERIFY_WITH_TIMEOUT(sheet->paid(), kPatience);
    // Held here under the key it was sent with, to go up again; never a paid view of nothing.
    QVERIFY(!sheet->localRef().isEmpty());
    QCOMPARE(sheet->orderNo(), QString());
    const std::vector<OutboxOrder> held = till.outbox();
    QCOMPARE(held.size(), std::size_t(1));
    const QList<ReceivedRequest> saves = till.service.requestsTo("POST", u"orders"_s);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(held[0].clientUuid, strayKeyOf(saves[0]));
    QCOMPARE(held[0].localRef, sheet->localRef());
}

Cart strayTable(const QString &table = u"4"_s) {
    Cart cart;
    cart.orderType = u"dine_in"_s;
    cart.tableNumber = table;
    cart.lines = {holdLine(HoldTill::menu(), 0, 2), holdLine(HoldTill::menu(), 1, 1)};
    return cart;
}

void strayHold(const FakeReply &reply) {
    HoldTill till;
    till.service.on("POST", u"orders"_s).handle([reply](const ReceivedRequest &) { return reply; });
    const HeldOrder held = awaitTask(till.holds.holdOrder(strayTable()));
    const std::vector<LocalHold> parked = awaitTask(till.store().localHolds({.includeClosed = true}));
    QCOMPARE(parked.size(), std::size_t(1));
    QCOMPARE(held.localRef, parked[0].localRef);
    QCOMPARE(held.orderNo, std::nullopt);
    const QList<ReceivedRequest> posts = till.service.requestsTo("POST", u"orders"_s);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(parked[0].clientUuid, strayKeyOf(posts[0]));
}

void strayRound(const FakeReply &reply) {
    HoldTill till;
    // A round already waits for the table; the new one goes with it.
    awaitTask(till.store().queueRound(3, u"1"_s, 55, Json{{"items", Json::array()}}, u"4"_s));
    till.service.on("POST", u"orders/55/lines"_s).handle([reply](const ReceivedRequest &) { return reply; });
    Cart cart = strayTable();
    cart.orderId = 55;
    cart.orderNo = u"A-55"_s;
    cart.linesVersion = u"3"_s;
    cart.sentLines = {holdLine(HoldTill::menu(), 0, 2)};
    const HeldOrder held = awaitTask(till.holds.sendRound(cart));
    QCOMPARE(held.printerNote, std::optional(HoldService::roundQueuedNote));
    QCOMPARE(till.service.count("POST", u"orders/55/lines"_s), 1);
    const std::optional<PendingRound> round = awaitTask(till.store().pendingRound(55));
    QVERIFY(round);
    QCOMPARE(round->expectedLinesVersion, std::optional(u"1"_s));
    QCOMPARE(jsonOf(round->payload.toStdString())["items"].size(), std::size_t(2));
}

void strayWaiterSend(const FakeReply &reply) {
    WaiterTill till;
    till.service.on("POST", u"orders"_s).reply(201, {{"data", WaiterTill::order(41, "A-41", "4", 1)}});
    till.service.on("POST", u"orders/41/lines"_s).handle([reply](const ReceivedRequest &) { return reply; });
    WaiterScreenController controller;
    till.ring(100);
    controller.setTable(u"4"_s);
    awaitTask(controller.place());
    QVERIFY(controller.bound());
    till.ring(200);
    awaitTask(controller.place());
    QCOMPARE(till.service.count("POST", u"orders/41/lines"_s), 1);
    // The lines may have reached the counter: the screen says so, and that sending again is safe.
    QCOMPARE(controller.sentNotice(), QString());
    QCOMPARE(controller.message(),
             u"The counter did not answer, so this device cannot tell whether the order went through. "
             u"Send again: it cannot be taken twice, and the kitchen is only told what is new."_s);
    QVERIFY(controller.bound());
    QCOMPARE(till.cart().cart().lines.size(), 2u);
}

void strayAccept(const FakeReply &reply, bool taken) {
    IncomingTill till;
    till.service().on("POST", u"orders/1/accept"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    till.serveAccepted();
    IncomingBannerController banner;
    QTRY_COMPARE_WITH_TIMEOUT(banner.waitingCount(), 2, kPatience);
    till.listWithout(1);
    banner.accept(u"1"_s);
    if (taken) {
        // Accepted, with no kitchen tickets in the answer.
        QTRY_COMPARE_WITH_TIMEOUT(banner.waitingCount(), 1, kPatience);
        QCOMPARE(banner.error(), QString());
        QCOMPARE(till.service().requestsTo("GET", u"orders/1"_s).size(), 0);
        return;
    }
    // Read back before anything is said: the kitchen gets the order's tickets.
    QTRY_COMPARE_WITH_TIMEOUT(till.printer.received(), QByteArray("GRILL\n"), kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(banner.acceptedNote(), u"Order CC-101 was accepted."_s, kPatience);
    QCOMPARE(banner.error(), QString());
    QCOMPARE(till.service().requestsTo("GET", u"orders/1"_s).size(), 1);
}

void strayRiderStep(const FakeReply &reply, bool taken) {
    using namespace rider_ground;
    RiderGround ground;
    ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
    ground.till.service.on("POST", u"orders/1/dispatch/out"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    auto tracker = ground.tracker();
    awaitTask(tracker->load());
    awaitTask(tracker->goOut(tracker->state().orders.at(0)));
    QCOMPARE(tracker->state().orders.at(0).status, u"out"_s);
    QCOMPARE(tracker->state().error, std::nullopt);
    const std::vector<RiderStep> kept = awaitTask(ground.store().riderSteps());
    QCOMPARE(kept.size(), std::size_t(taken ? 0 : 1));
    QCOMPARE(tracker->state().orders.at(0).pending, taken ? std::nullopt : std::optional(u"out"_s));
    if (!taken) {
        QCOMPARE(kept[0].action, u"out"_s);
        QCOMPARE(kept[0].orderId, std::optional<std::int64_t>(1));
    }
}

void strayRiderKeptStep(const FakeReply &reply, bool taken) {
    using namespace rider_ground;
    RiderGround ground;
    ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
    ground.till.service.on("POST", u"orders/1/dispatch/out"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    awaitTask(ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = 1, .riderId = 7}));
    auto tracker = ground.tracker();
    awaitTask(tracker->load());
    awaitTask(tracker->push());
    // Sent by the load's own pass and again by this one while it stays.
    QVERIFY(ground.till.service.count("POST", u"orders/1/dispatch/out"_s) >= 1);
    const std::vector<RiderStep> kept = awaitTask(ground.store().riderSteps());
    QCOMPARE(kept.size(), std::size_t(taken ? 0 : 1));
    // Kept as it was, to go again: not marked refused.
    if (!taken) QCOMPARE(kept[0].pushError, std::nullopt);
}

void strayDispatchStep(const FakeReply &reply, bool taken) {
    DispatchTill till;
    const auto controller = till.board();
    till.service.on("POST", u"orders/55/dispatch/assign"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    const std::optional<Json> result =
        awaitTask(controller->act(u"o55"_s, u"assign"_s, Rider{8, u"Bilal Khan"_s}));
    // Queued or taken, never neither: no card is left without a word.
    QVERIFY(result);
    QCOMPARE(controller->error(), QString());
    // A queued step also goes up with the outbox's pass that the step starts.
    QVERIFY(till.service.count("POST", u"orders/55/dispatch/assign"_s) >= 1);
    const std::vector<DispatchEvent> queued = till.queued();
    QCOMPARE(queued.size(), std::size_t(taken ? 0 : 1));
    if (!taken) {
        QCOMPARE(queued[0].action, u"assign"_s);
        QCOMPARE(queued[0].orderId, std::optional<std::int64_t>(55));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->orders().empty() && controller->orders()[0].queued == 1,
                                 kPatience);
    }
}

void strayRiderProfile(const FakeReply &reply) {
    using namespace rider_ground;
    RiderGround ground;
    ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
    awaitTask(ground.tracker()->load());
    ground.till.service.on("GET", u"rider/me"_s).handle([reply](const ReceivedRequest &) { return reply; });
    auto tracker = ground.tracker();
    awaitTask(tracker->load());
    QCOMPARE(ground.till.service.count("GET", u"rider/me"_s), 2);
    QVERIFY(tracker->state().profile);
    QCOMPARE(tracker->state().profile->riderId, std::int64_t(7));
    // The kept copy is still the rider's own: a phone that cannot reach the service reads it.
    ground.unplug();
    auto offline = ground.tracker();
    awaitTask(offline->load());
    QVERIFY(offline->state().profile);
    QCOMPARE(offline->state().profile->riderId, std::int64_t(7));
}

void strayGiveBack(const FakeReply &reply) {
    OrderActionsTill t;
    t.till.service.on("GET", u"orders/42/till-returnable"_s).reply(200, jsonOf(R"({"data": {"lines": [
            {"order_item_id": 502, "name": "Margherita", "variant_name": "Large", "returnable": 2}]}})"));
    t.till.service.on("POST", u"orders/42/till-returns"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    t.till.service.on("GET", u"orders/42"_s).reply(200, jsonOf(R"({"data": {"id": 42, "status": "completed",
        "returns": [{"id": 7, "return_no": "R-7", "reason": "Rung twice", "refund_method": "cash",
                     "total": 850, "items": [{"order_item_id": 502, "name": "Margherita", "quantity": 1,
                                              "condition_label": "Good"}]}], "net_after_returns": 0}})"));
    TaskWatch<> watch(returnOrderItems(t.shown(), t.page()));
    QTRY_VERIFY_WITH_TIMEOUT(t.window.findVisible(u"confirm-return"_s), kPatience);
    QVERIFY(t.window.click(u"return-more-0"_s));
    QVERIFY(t.typeInto(u"return-reason"_s, u"Rung twice"_s));
    QVERIFY(t.window.click(u"confirm-return"_s));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
    QCOMPARE(t.till.service.count("POST", u"orders/42/till-returns"_s), 1);
    // What the service holds is said, read back from the order.
    QCOMPARE(t.state->message(), std::optional(u"Taken back (R-7). Give Rs 850.00 back in cash."_s));
    QCOMPARE(t.till.service.count("GET", u"orders/42"_s), 1);
    QCOMPARE(order_fields::number(order_fields::at(t.state->order(), "net_after_returns")), 0.0);
    QVERIFY(!t.state->busy());
}

// A send whose answer holds no order never says "Sent.": a bodyless one is read back, and the sale
// read without an invoice says the authority's answer is not known.
void strayFiscalSend(const FakeReply &reply, bool bodyless) {
    OrderActionsTill t;
    t.till.service.on("POST", u"orders/42/fiscal/send"_s).handle([reply](const ReceivedRequest &) {
        return reply;
    });
    t.till.service.on("GET", u"orders/42"_s).reply(200, {{"data", {{"id", 42}, {"fiscal_skipped", true}}}});
    TaskWatch<> watch(sendOrderToAuthority(t.shown()));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isDone(), kPatience);
    QVERIFY(t.state->message());
    QVERIFY(*t.state->message() != u"Sent."_s);
    QCOMPARE(t.till.service.count("GET", u"orders/42"_s), bodyless ? 1 : 0);
    QVERIFY(!t.state->busy());
}

// A change answered without the movement is never a movement of defaults: it is read back from the
// drawer's list, or fails.
void strayCashChange(const FakeReply &reply) {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    TrustedClock clock{g.secure, g.clock};
    CashMovementService cash{api, g.store, clock};
    QVERIFY(api.setBaseUrl(service.baseUrl()));
    service.on("PUT", u"cash-movements/5"_s).handle([reply](const ReceivedRequest &) { return reply; });
    service.on("GET", u"cash-movements"_s)
        .reply(200, {{"data", Json::array({{{"id", 5}, {"direction", "out"}, {"amount", 12.5}}})}});
    CashMove move;
    move.id = 5;
    try {
        awaitTask(cash.edit(move, std::nullopt, CashDirection::cashOut, QString(), 9, 20, u"typo"_s, 41));
        QFAIL("a change answered without the movement was taken");
    } catch (const ApiFailure &failure) {
        QCOMPARE(failure.kind, ApiFailureKind::server);
    }
}

} // namespace

Q_DECLARE_METATYPE(StrayPath)

class TestStrayAnswers : public QObject {
    Q_OBJECT

private slots:
    void aBodyThatIsNotTheServicesAnswer_data() {
        QTest::addColumn<StrayPath>("path");
        QTest::addColumn<FakeReply>("reply");
        // Whether the path takes the answer as done.
        QTest::addColumn<bool>("taken");
        struct Path {
            const char *name;
            StrayPath path;
            // What a bodyless 204 is on this path.
            bool takes204;
        };
        const Path paths[] = {
            {"charge", StrayPath::charge, false},
            {"hold", StrayPath::hold, false},
            {"round", StrayPath::round, false},
            {"waiter's later send", StrayPath::waiterSend, false},
            {"call-centre accept", StrayPath::accept, true},
            {"rider step", StrayPath::riderStep, true},
            {"rider's kept step", StrayPath::riderKeptStep, true},
            {"dispatch step", StrayPath::dispatchStep, true},
            {"rider profile", StrayPath::riderProfile, false},
            {"return", StrayPath::giveBack, false},
            {"send to the authority", StrayPath::fiscalSend, false},
            {"cash movement change", StrayPath::cashChange, false},
        };
        for (const Path &path : paths) {
            for (const StrayBody &stray : strayBodies)
                QTest::addRow("%s, %s", path.name, stray.name)
                    << path.path << FakeReply::raw(200, stray.body, stray.contentType) << false;
            QTest::addRow("%s, 204", path.name) << path.path << FakeReply::raw(204, {}) << path.takes204;
        }
    }
    void aBodyThatIsNotTheServicesAnswer() {
        QFETCH(StrayPath, path);
        QFETCH(FakeReply, reply);
        QFETCH(bool, taken);
        switch (path) {
        case StrayPath::charge:
            return strayCharge(reply);
        case StrayPath::hold:
            return strayHold(reply);
        case StrayPath::round:
            return strayRound(reply);
        case StrayPath::waiterSend:
            return strayWaiterSend(reply);
        case StrayPath::accept:
            return strayAccept(reply, taken);
        case StrayPath::riderStep:
            return strayRiderStep(reply, taken);
        case StrayPath::riderKeptStep:
            return strayRiderKeptStep(reply, taken);
        case StrayPath::dispatchStep:
            return strayDispatchStep(reply, taken);
        case StrayPath::riderProfile:
            return strayRiderProfile(reply);
        case StrayPath::giveBack:
            return strayGiveBack(reply);
        case StrayPath::fiscalSend:
            return strayFiscalSend(reply, reply.status == 204);
        case StrayPath::cashChange:
            return strayCashChange(reply);
        }
    }
};

QTEST_MAIN(TestStrayAnswers)
#include "tst_stray_answers.moc"
