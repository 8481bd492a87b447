// The dispatch board's logic against the fake service: what it asks for, the stored board standing
// in without the service, a refusal, an older answer arriving after a newer one, the steps live
// and queued (and an order with queued steps queuing its next), one step at a time per card,
// "Came back" dropping the till's copy, "Delivered" taking the money, "Send again" and the
// settlement.

#include "core/trusted_clock.h"
#include "dispatch/dispatch_till.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/task_watch.h"
#include "support/write_outcomes.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

QStringList boardCards(const DispatchScreenController &controller) {
    QStringList cards;
    for (const DeliveryOrder &order : controller.orders())
        cards.append(order.key() + u':' + order.status);
    return cards;
}

} // namespace

class TestDispatchBoard : public QObject {
    Q_OBJECT
private slots:
    void theBoardAndItsListsAreReadForTheBranch() {
        DispatchTill till;
        const auto controller = till.board();
        for (const char *path : {"dispatch/board", "dispatch/settlements", "dispatch/riders"})
            QCOMPARE(
                till.service.requestsTo("GET", QString::fromLatin1(path)).last().queryValue(u"branch_id"_s),
                u"3"_s);
        QCOMPARE(
            till.service.requestsTo("GET", u"delivery-failure-reasons"_s).last().queryValue(u"active_only"_s),
            u"1"_s);
        QCOMPARE(boardCards(*controller), QStringList{u"o55:pending"_s});
        QCOMPARE(controller->businessDate(), std::optional<QString>(u"2024-03-05"_s));
        QCOMPARE(controller->metaLine(), u"2024-03-05 · 1 LATE"_s);
        QCOMPARE(controller->riderList().size(), std::size_t(2));
        QCOMPARE(controller->reasonList().size(), std::size_t(1));
        QVERIFY(controller->showsCash());
        QCOMPARE(controller->runs().at(0).riderId, 8);
        QVERIFY(!controller->offline());
        QCOMPARE(controller->error(), QString());
    }

    // A list the service would not give comes from the menu bundle; one it gave stays.
    void thePickListsFallBackToTheBundle_data() {
        QTest::addColumn<bool>("ridersFail");
        QTest::addColumn<QStringList>("riders");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("the riders fail") << true << QStringList{u"Zain"_s} << QStringList{u"No answer"_s};
        QTest::newRow("the reasons fail")
            << false << QStringList{u"Bilal Khan"_s, u"Omar"_s} << QStringList{u"Not home"_s};
    }
    void thePickListsFallBackToTheBundle() {
        QFETCH(bool, ridersFail);
        QFETCH(QStringList, riders);
        QFETCH(QStringList, reasons);
        DispatchTill till;
        Json data = till.registry->read(bundleProvider).value()->data;
        data["riders"] = jsonOf(R"([{"id": 21, "name": "Zain"}, "not a rider"])");
        data["delivery_failure_reasons"] = jsonOf(R"([{"id": 31, "name": "Not home"}])");
        till.service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", data}});
        BundleHolder &bundle = till.registry->read(bundleProvider);
        bundle.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(bundle.value() && bundle.value()->data.contains("riders"), kPatience);
        till.service.on("GET", ridersFail ? u"dispatch/riders"_s : u"delivery-failure-reasons"_s).reply(500);

        DispatchScreenController controller(till.registry.registry());
        awaitTask(controller.runPickers());
        const auto names = [](const std::vector<Rider> &list) {
            QStringList out;
            for (const Rider &entry : list)
                out.append(entry.name);
            return out;
        };
        QCOMPARE(names(controller.riderList()), riders);
        QCOMPARE(names(controller.reasonList()), reasons);
    }

    // A read of the riders that failed is made again on the board's next poll, not only when the
    // board is opened again; once they are read, a poll does not ask for them again.
    void theRidersAreReadAgainAfterAFailedRead_data() {
        QTest::addColumn<FakeReply>("failed");
        QTest::newRow("a lost answer") << FakeReply::dropped();
        QTest::newRow("a portal's page") << FakeReply::raw(200, "<html>Sign in</html>", "text/html");
        QTest::newRow("a service in trouble") << FakeReply::json(503);
    }
    void theRidersAreReadAgainAfterAFailedRead() {
        QFETCH(FakeReply, failed);
        DispatchTill till;
        int asked = 0;
        bool failing = true;
        const Json riders = Json::array({{{"id", 8}, {"name", "Bilal Khan"}}});
        till.service.on("GET", u"dispatch/riders"_s).handle([&](const ReceivedRequest &) {
            ++asked;
            return failing ? failed : FakeReply::json(200, {{"data", riders}});
        });
        const auto controller = till.board();
        QVERIFY(controller->riderList().empty());
        failing = false;
        const int before = asked;

        const auto polled = [&](int boards) {
            controller->reloadQuietly();
            QTRY_COMPARE_WITH_TIMEOUT(till.service.count("GET", u"dispatch/board"_s), boards, kPatience);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->loading(), kPatience);
        };
        polled(2);
        QTRY_COMPARE_WITH_TIMEOUT(controller->riderList().size(), std::size_t(1), kPatience);
        QCOMPARE(controller->riderList().front().name, u"Bilal Khan"_s);
        polled(3);
        QCOMPARE(asked, before + 1);
    }

    // The board goes up as soon as its own answer is in: a pick list or the riders' cash still on
    // its way holds nothing back, and fills in when it comes.
    void theBoardShowsBeforeItsListsAreIn_data() {
        QTest::addColumn<QString>("held");
        QTest::newRow("the riders") << u"dispatch/riders"_s;
        QTest::newRow("the failure reasons") << u"delivery-failure-reasons"_s;
        QTest::newRow("the riders' cash") << u"dispatch/settlements"_s;
    }
    void theBoardShowsBeforeItsListsAreIn() {
        QFETCH(QString, held);
        DispatchTill till;
        const auto gate = std::make_shared<FakeGate>();
        FakeRoute &route = till.service.on("GET", held).waitFor(gate);
        if (held == u"dispatch/settlements")
            route.reply(200, {{"data", Json::array({DispatchTill::run(8, "Bilal Khan")})},
                              {"meta", {{"enabled", true}}}});
        else
            route.reply(200, {{"data", Json::array({{{"id", 8}, {"name", "Bilal Khan"}}})}});
        DispatchScreenController controller(till.registry.registry());
        QSignalSpy loaded(&controller, &DispatchScreenController::loaded);
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kPatience);
        QCOMPARE(boardCards(controller), QStringList{u"o55:pending"_s});
        QCOMPARE(till.service.count("GET", held), 1);
        const bool cashHeld = held == u"dispatch/settlements";
        // The lists not held back come in on their own, a moment after the board or before it.
        QTRY_COMPARE_WITH_TIMEOUT(controller.showsCash(), !cashHeld, kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(controller.riderList().empty(), held == u"dispatch/riders", kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(controller.reasonList().empty(), held == u"delivery-failure-reasons",
                                  kPatience);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(controller.showsCash() && !controller.riderList().empty() &&
                                     !controller.reasonList().empty(),
                                 kPatience);
        QCOMPARE(loaded.size(), 1);
    }

    void aTillWithoutABranchReadsNothing() {
        FakeServiceTill till;
        DispatchScreenController controller(till.registry.registry());
        awaitTask(controller.runPickers());
        awaitTask(controller.runLoad(false));
        QCOMPARE(controller.error(), DispatchScreenController::notPairedError);
        QVERIFY(!controller.loading());
        QVERIFY(till.service.requests().isEmpty());
    }

    // Without the service the last board read stands in with its time; without one only the
    // till's own deliveries show. Any other refusal is the board's error.
    void whenTheBoardCannotBeRead_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("error");
        QTest::newRow("no connection, a board kept")
            << 0 << true << true << QStringList{u"o55:pending"_s, u"hp:pending"_s} << QString();
        QTest::newRow("no connection, none kept")
            << 0 << false << true << QStringList{u"hp:pending"_s} << QString();
        QTest::newRow("the server fails")
            << 500 << true << true << QStringList{u"o55:pending"_s, u"hp:pending"_s} << QString();
        QTest::newRow("signed out on the service")
            << 401 << true << true << QStringList{u"o55:pending"_s, u"hp:pending"_s} << QString();
        QTest::newRow("refused") << 403 << true << false << QStringList{}
                                 << u"Dispatch is not on this plan."_s;
    }
    void whenTheBoardCannotBeRead() {
        QFETCH(int, status);
        QFETCH(bool, snapshot);
        QFETCH(bool, offline);
        QFETCH(QStringList, cards);
        QFETCH(QString, error);
        DispatchTill till;
        till.parkDelivery(u"p"_s);
        if (snapshot) {
            // A good read keeps the board.
            const auto first = till.board();
            QVERIFY(first->offline() == false);
        }
        if (status == 0)
            till.service.on("GET", u"dispatch/board"_s).drop();
        else
            till.service.on("GET", u"dispatch/board"_s)
                .reply(status, {{"message", "Dispatch is not on this plan."}});
        DispatchScreenController controller(till.registry.registry());
        awaitTask(controller.runLoad(false));
        QCOMPARE(controller.offline(), offline);
        QCOMPARE(boardCards(controller), cards);
        QCOMPARE(controller.error(), error);
        QVERIFY(!controller.showsCash());
        QCOMPARE(controller.snapshotAt().has_value(), offline && snapshot);
        if (offline && snapshot) {
            QVERIFY(controller.offlineNotice().startsWith(u"No internet. Showing the board as it was at "_s +
                                                          controller.snapshotAt()->toString(u"HH:mm"_s)));
            QCOMPARE(controller.businessDate(), std::optional<QString>(u"2024-03-05"_s));
        } else if (offline) {
            QCOMPARE(
                controller.offlineNotice(),
                u"No internet. Showing the deliveries on this till — every step taken now goes up when the "
                u"connection is back."_s);
        }
    }

    void aQuietReloadKeepsTheCardsOnARefusal() {
        DispatchTill till;
        const auto controller = till.board();
        till.service.on("GET", u"dispatch/board"_s).reply(422, {{"message", "Not now."}});
        awaitTask(controller->runLoad(true));
        QCOMPARE(controller->error(), QString());
        QCOMPARE(boardCards(*controller), QStringList{u"o55:pending"_s});
        awaitTask(controller->runLoad(false));
        QCOMPARE(controller->error(), u"Not now."_s);
        QCOMPARE(boardCards(*controller), QStringList{u"o55:pending"_s});
    }

    // The first read is held back until the second has put its board up: the first answer must
    // not bring the older board back.
    void anOlderAnswerNeverReplacesANewerOne() {
        DispatchTill till;
        const auto gate = std::make_shared<FakeGate>();
        int reads = 0;
        till.service.on("GET", u"dispatch/board"_s).handle([&reads, gate](const ReceivedRequest &) {
            FakeReply reply = FakeReply::json(
                200, {{"data", Json::array({DispatchTill::row(++reads == 1 ? 55 : 56, "pending")})}});
            if (reads == 1) reply.gate = gate;
            return reply;
        });
        DispatchScreenController controller(till.registry.registry());
        TaskWatch older(controller.runLoad(true));
        QTRY_COMPARE_WITH_TIMEOUT(reads, 1, kPatience);
        awaitTask(controller.runLoad(true));
        QCOMPARE(boardCards(controller), QStringList{u"o56:pending"_s});
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(older.isDone(), kPatience);
        QCOMPARE(boardCards(controller), QStringList{u"o56:pending"_s});
    }

    void aLiveStepPostsItsBody_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<Json>("body");
        QTest::newRow("assign") << u"assign"_s << u"pending"_s << Json{{"rider_id", 8}};
        QTest::newRow("take off") << u"unassign"_s << u"assigned"_s << Json::object();
        QTest::newRow("out") << u"out"_s << u"assigned"_s << Json::object();
        QTest::newRow("came back") << u"failed"_s << u"out"_s << Json{{"failed_reason_id", 3}};
        QTest::newRow("delivered") << u"delivered"_s << u"out"_s << Json::object();
    }
    void aLiveStepPostsItsBody() {
        QFETCH(QString, action);
        QFETCH(QString, status);
        QFETCH(Json, body);
        DispatchTill till;
        till.answerBoard(Json::array({DispatchTill::row(55, status.toUtf8().constData())}));
        const QString path = u"orders/55/dispatch/"_s + action;
        till.service.on("POST", path).reply(200, {{"data", DispatchTill::row(55, "out")}});
        const auto controller = till.board();
        const std::optional<Json> result =
            awaitTask(controller->act(u"o55"_s, action, Rider{8, u"Bilal Khan"_s}, Rider{3, u"No answer"_s}));
        QVERIFY(result.has_value());
        QCOMPARE(result->value("id", 0), 55);
        Json sent = till.service.requestsTo("POST", path).last().json;
        // Every step goes with a key of its own.
        QVERIFY(!sent.value("client_uuid", std::string()).empty());
        sent.erase("client_uuid");
        COMPARE_JSON(sent, body);
        QVERIFY(till.queued().empty());
        QVERIFY(!controller->isBusy(u"o55"_s));
    }

    // Without the service a step waits in the outbox with the time it was taken, and the card
    // shows it taken; a refusal of another kind queues nothing.
    void aStepTheServiceCannotTakeIsQueued_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("queued");
        QTest::newRow("no connection") << 0 << true;
        QTest::newRow("the server fails") << 500 << true;
        QTest::newRow("signed out on the service") << 401 << true;
        QTest::newRow("refused") << 422 << false;
    }
    void aStepTheServiceCannotTakeIsQueued() {
        QFETCH(int, status);
        QFETCH(bool, queued);
        DispatchTill till;
        const auto controller = till.board();
        if (status == 0)
            till.service.on("POST", u"orders/55/dispatch/assign"_s).drop();
        else
            till.service.on("POST", u"orders/55/dispatch/assign"_s)
                .reply(status, {{"message", "Rider is off duty."}});
        const std::optional<Json> result =
            awaitTask(controller->act(u"o55"_s, u"assign"_s, Rider{8, u"Bilal Khan"_s}));
        const std::vector<DispatchEvent> events = till.queued();
        QCOMPARE(events.size(), std::size_t(queued ? 1 : 0));
        if (!queued) {
            QVERIFY(!result);
            QCOMPARE(controller->error(), u"Rider is off duty."_s);
            return;
        }
        COMPARE_JSON(*result, Json::object());
        // Kept under the key it went with: a service that acted on it takes it once.
        const QString sentKey =
            QString::fromStdString(till.service.requestsTo("POST", u"orders/55/dispatch/assign"_s)
                                       .first()
                                       .json.value("client_uuid", ""));
        QVERIFY(!sentKey.isEmpty());
        QCOMPARE(events[0].clientUuid, std::optional(sentKey));
        QCOMPARE(events[0].action, u"assign"_s);
        QCOMPARE(events[0].orderId, std::optional<std::int64_t>(55));
        QCOMPARE(events[0].riderId, std::optional<std::int64_t>(8));
        QCOMPARE(events[0].riderName, std::optional<QString>(u"Bilal Khan"_s));
        QCOMPARE(events[0].branchId, 3);
        QVERIFY(events[0].occurredAt.isUtc());
        QCOMPARE(events[0].occurredAt.instant(), till.registry->read(trustedClockProvider).now());
        QTRY_VERIFY_WITH_TIMEOUT(!controller->orders().empty() && controller->orders()[0].queued == 1,
                                 kPatience);
        QCOMPARE(controller->orders()[0].status, u"assigned"_s);
        QCOMPARE(controller->orders()[0].rider, std::optional<QString>(u"Bilal Khan"_s));
    }

    // Once an order has a step waiting, its next one waits behind it even on a live board, so
    // the service gets them in the order they were taken; a parked delivery never goes live.
    void aCardWithQueuedStepsQueuesItsNext() {
        DispatchTill till;
        till.parkDelivery(u"p"_s);
        till.service.on("POST", u"orders/55/dispatch/assign"_s).drop();
        const auto controller = till.board();
        awaitTask(controller->act(u"o55"_s, u"assign"_s, Rider{8, u"Bilal Khan"_s}));
        awaitTask(controller->runLoad(false));
        QVERIFY(!controller->offline());
        QCOMPARE(controller->orders()[0].queued, 1);
        till.service.clearLog();
        awaitTask(controller->act(u"o55"_s, u"out"_s));
        awaitTask(controller->act(u"hp"_s, u"assign"_s, Rider{9, u"Omar"_s}));
        QCOMPARE(till.service.count("POST", u"orders/55/dispatch/out"_s), 0);
        QCOMPARE(till.service.count("POST", u"orders/0/dispatch/assign"_s), 0);
        const std::vector<DispatchEvent> events = till.queued();
        QCOMPARE(events.size(), std::size_t(3));
        QCOMPARE(events[1].action, u"out"_s);
        QCOMPARE(events[2].holdUuid, std::optional<QString>(u"p"_s));
        QCOMPARE(events[2].orderId, std::optional<std::int64_t>());
    }

    // A second tap while the card's step is on its way posts nothing.
    void aBusyCardTakesNoSecondStep() {
        DispatchTill till;
        const auto gate = std::make_shared<FakeGate>();
        till.service.on("POST", u"orders/55/dispatch/assign"_s)
            .waitFor(gate)
            .reply(200, {{"data", DispatchTill::row(55, "assigned")}});
        const auto controller = till.board();
        TaskWatch first(controller->act(u"o55"_s, u"assign"_s, Rider{8, u"Bilal Khan"_s}));
        QVERIFY(controller->isBusy(u"o55"_s));
        QCOMPARE(controller->lanes()[0].toMap()[u"cards"_s].toList()[0].toMap()[u"busy"_s].toBool(), true);
        const std::optional<Json> second =
            awaitTask(controller->act(u"o55"_s, u"assign"_s, Rider{9, u"Omar"_s}));
        QVERIFY(!second);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(first.isDone(), kPatience);
        QCOMPARE(till.service.count("POST", u"orders/55/dispatch/assign"_s), 1);
        QVERIFY(!controller->isBusy(u"o55"_s));
        QVERIFY(till.queued().empty());
    }

    // "Came back" drops the till's copy of an order only when the step was queued.
    void cameBackDropsTheTillsCopyWhenQueued_data() {
        QTest::addColumn<bool>("live");
        QTest::newRow("taken live") << true;
        QTest::newRow("queued") << false;
    }
    void cameBackDropsTheTillsCopyWhenQueued() {
        QFETCH(bool, live);
        DispatchTill till;
        awaitTask(till.offline().rememberServerHold(3, DispatchTill::row(55, "out")));
        if (live)
            till.service.on("POST", u"orders/55/dispatch/failed"_s)
                .reply(200, {{"data", DispatchTill::row(55, "failed")}});
        else
            till.service.on("POST", u"orders/55/dispatch/failed"_s).drop();
        const auto controller = till.board();
        controller->fail(u"o55"_s, u"3"_s);
        // The queued step may go again with the sync pass it starts.
        QTRY_VERIFY_WITH_TIMEOUT(till.service.count("POST", u"orders/55/dispatch/failed"_s) >= 1, kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(awaitTask(till.offline().rememberedHolds(3)).empty(), !live, kPatience);
        QTest::qWait(50);
        QCOMPARE(awaitTask(till.offline().rememberedHolds(3)).empty(), !live);
    }

    // "Delivered" loads the order into the cart and opens the pay sheet; a fresh sale in the cart
    // is asked about first.
    void deliveredTakesTheMoney() {
        DispatchTill till;
        till.answerBoard(Json::array({DispatchTill::row(55, "out")}));
        till.service.on("POST", u"orders/55/dispatch/delivered"_s)
            .reply(200, {{"data", DispatchTill::row(55, "delivered")}});
        const auto controller = till.board();
        controller->deliver(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.sheets, 1, kPatience);
        QCOMPARE(till.cart().cart().orderId, std::optional<std::int64_t>(55));
        QCOMPARE(till.cart().cart().itemCount(), 1);
    }

    void aFreshSaleInTheCartIsAskedAboutFirst() {
        DispatchTill till;
        till.answerBoard(Json::array({DispatchTill::row(55, "out")}));
        till.service.on("POST", u"orders/55/dispatch/delivered"_s)
            .reply(200, {{"data", DispatchTill::row(55, "delivered")}});
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const std::optional<MenuMatch> cola = MenuLookup::byVariantId(*menu, 200);
        till.cart().add(std::shared_ptr<const Product>(menu, cola->product), *cola->variant);
        till.cart().add(std::shared_ptr<const Product>(menu, cola->product), *cola->variant);
        const auto controller = till.board();
        QSignalSpy asked(controller.get(), &DispatchScreenController::deliverAsked);
        controller->deliver(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kPatience);
        QCOMPARE(asked[0][1].toString(),
                 u"2 item(s) in the cart have not been paid for. Taking the money for D-55 replaces them."_s);
        QCOMPARE(till.sheets, 0);
        QVERIFY(!till.cart().cart().orderId);
        controller->takeMoney(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.sheets, 1, kPatience);
        QCOMPARE(till.cart().cart().orderId, std::optional<std::int64_t>(55));
    }

    void deliveredWithNothingOnTheMenuOpensNoSheet() {
        DispatchTill till;
        Json row = DispatchTill::row(55, "out");
        row["items"] = Json::array({{{"product_variant_id", 999}, {"quantity", 1}}});
        till.answerBoard(Json::array({row}));
        till.service.on("POST", u"orders/55/dispatch/delivered"_s).drop();
        const auto controller = till.board();
        controller->deliver(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(
            controller->error(),
            u"Nothing on D-55 is on this menu any more, so it cannot be settled here. It is "
            u"still marked delivered."_s,
            kPatience);
        QCOMPARE(till.sheets, 0);
        QCOMPARE(till.queued().size(), std::size_t(1));
    }

    void sendAgainClearsTheRefusal() {
        DispatchTill till;
        const std::int64_t id = awaitTask(
            till.offline().queueDispatchEvent(u"out"_s, 3, std::nullopt, till.clock->now(), 55, std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt));
        awaitTask(till.offline().markDispatchEventFailed(id, u"Rider is off duty."_s));
        till.service.on("POST", u"orders/55/dispatch/out"_s).reply(200);
        const auto controller = till.board();
        QCOMPARE(controller->orders()[0].pushError, std::optional<QString>(u"Rider is off duty."_s));
        QCOMPARE(controller->orders()[0].failedEventId, std::optional<std::int64_t>(id));
        controller->sendAgain(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/55/dispatch/out"_s), 1, kPatience);
    }

    // A step refused for good is dropped from its card: it is never sent, and the steps taken after
    // it, which waited behind it, go up.
    void dropThrowsTheRefusedStepAway() {
        DispatchTill till;
        const std::int64_t id =
            awaitTask(till.offline().queueDispatchEvent(u"failed"_s, 3, std::nullopt, till.clock->now(), 55,
                                                        3, u"No answer"_s, std::nullopt, std::nullopt));
        awaitTask(till.offline().markDispatchEventFailed(id, u"This delivery came back and was voided."_s));
        awaitTask(till.offline().queueDispatchEvent(u"out"_s, 3, std::nullopt,
                                                    till.clock->now() + std::chrono::minutes(1), 55,
                                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        till.service.on("POST", u"orders/55/dispatch/out"_s)
            .reply(200, {{"data", DispatchTill::row(55, "out")}});
        const auto controller = till.board();
        QCOMPARE(controller->orders()[0].failedEventId, std::optional<std::int64_t>(id));
        controller->dropRefused(u"o55"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/55/dispatch/out"_s), 1, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(till.queued().empty(), kPatience);
        QCOMPARE(till.service.count("POST", u"orders/55/dispatch/failed"_s), 0);
    }

    void aSettlementPostsTheCount_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<Json>("sentNotes");
        QTest::newRow("blank notes") << u"   "_s << Json();
        QTest::newRow("notes") << u" Short by a hundred "_s << Json("Short by a hundred");
    }
    void aSettlementPostsTheCount() {
        QFETCH(QString, notes);
        QFETCH(Json, sentNotes);
        DispatchTill till;
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 1}}}});
        const auto controller = till.board();
        awaitTask(controller->runSettle(8, 1600, notes));
        Json sent = till.service.requestsTo("POST", u"dispatch/settlements"_s).last().json;
        QVERIFY(sent.value("client_uuid", Json()).is_string());
        sent.erase("client_uuid");
        COMPARE_JSON(
            sent, (Json{{"branch_id", 3}, {"rider_id", 8}, {"declared_cash", 1600.0}, {"notes", sentNotes}}));
        QVERIFY(controller->error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(till.service.count("GET", u"dispatch/settlements"_s) >= 2, kPatience);
    }

    // A count whose outcome is not known (no answer, a 5xx, a 2xx without the count) says so and
    // where to look; a refusal is the service's words. Nothing is kept on the till for the pass.
    void aFailedSettlementIsTheBoardsError_data() {
        writeOutcomeRows(DispatchScreenController::unknownCountMessage, u"The rider is not on duty."_s);
    }
    void aFailedSettlementIsTheBoardsError() {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        DispatchTill till;
        answerWrite(till.service.on("POST", u"dispatch/settlements"_s), answer,
                    u"The rider is not on duty."_s);
        const auto controller = till.board();
        const qsizetype reads = till.service.count("GET", u"dispatch/settlements"_s);
        awaitTask(controller->runSettle(8, 1600, QString()));
        QCOMPARE(controller->error(), error);
        QVERIFY(till.queued().empty());
        QTest::qWait(50);
        QCOMPARE(till.service.count("GET", u"dispatch/settlements"_s), reads);
    }

    // A board read under way when a count fails ends after it: the count's sentence stays, whatever
    // the read brought, until the cashier acts again. A read clears only what a read said.
    void aCountsSentenceOutlivesABoardReadUnderWay_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("the board read") << 200;
        QTest::newRow("the board refused") << 403;
    }
    void aCountsSentenceOutlivesABoardReadUnderWay() {
        QFETCH(int, status);
        DispatchTill till;
        const auto controller = till.board();
        const auto gate = std::make_shared<FakeGate>();
        till.service.on("GET", u"dispatch/board"_s)
            .reply(status, {{"data", Json::array({DispatchTill::row(55, "pending")})},
                            {"message", "Dispatch is not on this plan."}})
            .waitFor(gate);
        const qsizetype reads = till.service.count("GET", u"dispatch/board"_s);
        TaskWatch reading(controller->runLoad(false));
        QTRY_VERIFY_WITH_TIMEOUT(till.service.count("GET", u"dispatch/board"_s) > reads, kPatience);
        till.service.on("POST", u"dispatch/settlements"_s).drop();
        awaitTask(controller->runSettle(8, 1550, QString()));
        QCOMPARE(controller->error(), DispatchScreenController::unknownCountMessage);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(reading.isDone(), kPatience);
        QCOMPARE(controller->error(), DispatchScreenController::unknownCountMessage);

        // The read's own sentence goes with the next good read; the count's only when counted again.
        till.answerBoard(Json::array({DispatchTill::row(55, "pending")}));
        awaitTask(controller->runLoad(false));
        QCOMPARE(controller->error(), DispatchScreenController::unknownCountMessage);
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 4}}}});
        awaitTask(controller->runSettle(8, 1550, QString()));
        QCOMPARE(controller->error(), QString());
    }

    // A count sent again after an answer that never came carries the key of its first attempt, also
    // from a board opened again, which starts the count at the figure that got no answer; another
    // figure is a count of its own. Once the count is answered its key is done with.
    void aCountSentAgainKeepsItsKey() {
        DispatchTill till;
        till.service.on("POST", u"dispatch/settlements"_s).drop();
        {
            const auto controller = till.board();
            awaitTask(controller->runSettle(8, 1550, u"Short by 150"_s));
            QCOMPARE(controller->error(), DispatchScreenController::unknownCountMessage);
        }
        const auto controller = till.board();
        QCOMPARE(controller->cashRows().at(0).toMap().value(u"declared"_s), QVariant(1550.0));
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 4}}}});
        awaitTask(controller->runSettle(8, 1550, u"Short by 150"_s));
        QVERIFY(controller->error().isEmpty());
        awaitTask(controller->runSettle(8, 1550, u"Short by 150"_s));
        const auto sent = till.service.requestsTo("POST", u"dispatch/settlements"_s);
        QCOMPARE(sent.size(), 3);
        QVERIFY(sent[0].json.value("client_uuid", Json()).is_string());
        COMPARE_JSON(sent[1].json["client_uuid"], sent[0].json["client_uuid"]);
        QVERIFY(sent[2].json["client_uuid"] != sent[0].json["client_uuid"]);

        // Another figure after a lost answer goes under a key of its own.
        till.service.on("POST", u"dispatch/settlements"_s).drop();
        awaitTask(controller->runSettle(8, 1600, QString()));
        awaitTask(controller->runSettle(8, 1650, QString()));
        const auto again = till.service.requestsTo("POST", u"dispatch/settlements"_s);
        QCOMPARE(again.size(), 5);
        QVERIFY(again[4].json["client_uuid"] != again[3].json["client_uuid"]);
    }

    // A count sent again after a lost answer, then turned away before the service looked at it (a
    // session refused, too many requests), may still have been taken the first time: its key stays
    // and the count goes under it once more. Only a refusal of the count itself lets the key go.
    void aResentCountTurnedAwayKeepsItsKey_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("session refused") << 401 << true;
        QTest::newRow("too many requests") << 429 << true;
        QTest::newRow("the count refused") << 422 << false;
    }
    void aResentCountTurnedAwayKeepsItsKey() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        DispatchTill till;
        till.service.on("POST", u"dispatch/settlements"_s).drop();
        const auto controller = till.board();
        awaitTask(controller->runSettle(8, 1550, QString()));
        till.service.on("POST", u"dispatch/settlements"_s).reply(status, {{"message", "Not now."}});
        awaitTask(controller->runSettle(8, 1550, QString()));
        QVERIFY(!controller->error().isEmpty());
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 4}}}});
        awaitTask(controller->runSettle(8, 1550, QString()));
        QVERIFY(controller->error().isEmpty());
        const auto sent = till.service.requestsTo("POST", u"dispatch/settlements"_s);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[2].json["client_uuid"] == sent[0].json["client_uuid"], kept);
    }

    // A count whose answer was lost, or that was under way when the till stopped, is on the till
    // after a restart: the board starts its rider's count at that figure, and the count sent again
    // is the first one as it went, under its key. Answered, it is gone from the till.
    void aCountWithoutAnOutcomeOutlivesARestart_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("its answer lost") << true;
        QTest::newRow("stopped before an answer") << false;
    }
    void aCountWithoutAnOutcomeOutlivesARestart() {
        QFETCH(bool, answered);
        KeptTill kept;
        Json first;
        {
            DispatchTill till(&kept);
            auto gate = std::make_shared<FakeGate>();
            if (answered)
                till.service.on("POST", u"dispatch/settlements"_s).drop();
            else
                till.service.on("POST", u"dispatch/settlements"_s).waitFor(gate);
            const auto controller = till.board();
            if (answered) {
                awaitTask(controller->runSettle(8, 1550, u"Short by 150"_s));
                QCOMPARE(controller->error(), DispatchScreenController::unknownCountMessage);
            } else {
                controller->settle(u"8"_s, 1550, u"Short by 150"_s);
                QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"dispatch/settlements"_s), 1,
                                          kPatience);
            }
            first = till.service.requestsTo("POST", u"dispatch/settlements"_s).last().json;
        }

        DispatchTill till(&kept);
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 4}}}});
        const auto controller = till.board();
        QCOMPARE(controller->cashRows().at(0).toMap().value(u"declared"_s), QVariant(1550.0));
        awaitTask(controller->runSettle(8, 1550, QString()));
        QVERIFY(controller->error().isEmpty());
        const auto sent = till.service.requestsTo("POST", u"dispatch/settlements"_s);
        QCOMPARE(sent.size(), 1);
        COMPARE_JSON(sent[0].json, first);

        const auto later = till.board();
        QCOMPARE(later->cashRows().at(0).toMap().value(u"declared"_s), QVariant());
    }

    // A count below nothing or beyond the till's largest amount never goes up.
    void aCountThatIsNoAmountSettlesNothing_data() {
        QTest::addColumn<double>("counted");
        QTest::newRow("negative") << -1.0;
        QTest::newRow("beyond the largest amount") << 1e13;
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("not a number") << std::nan("");
    }
    void aCountThatIsNoAmountSettlesNothing() {
        QFETCH(double, counted);
        DispatchTill till;
        const auto controller = till.board();
        controller->settle(u"8"_s, counted, QString());
        QTest::qWait(50);
        QCOMPARE(till.service.count("POST", u"dispatch/settlements"_s), 0);
    }
};

QTEST_MAIN(TestDispatchBoard)
#include "tst_dispatch_board.moc"
