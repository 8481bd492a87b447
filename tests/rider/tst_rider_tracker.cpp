// The rider tracker on the fake service and a fake rider phone: loading with the read cache and
// the kept steps laid over it, duty changes and steps with their bodies and where they are kept,
// the kept steps sent in strict order with refused keys held back, the pings in batches with the
// 48-hour cut, the upload runs one after another, and the pace of the phone's tracking.

#include "features/auth/session.h"
#include "rider_ground.h"
#include "support/metatypes.h"
#include "support/outside_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace rider_ground;
using namespace std::chrono_literals;

namespace {

std::vector<QString> pathsOf(const QList<ReceivedRequest> &requests) {
    std::vector<QString> out;
    for (const auto &r : requests)
        if (r.method == "POST") out.push_back(r.path);
    return out;
}

RiderOrder orderOf(const Json &json, bool waiting = false) { return RiderOrder::fromJson(json, waiting); }

} // namespace

class TestRiderTracker : public QObject {
    Q_OBJECT
private slots:
    void loadsAndFallsBackOnTheCache() {
        RiderGround ground;
        ground.serve(profileJson(),
                     {{"data", Json::array({orderJson(1, "assigned")})}, {"waiting", Json::array()}});
        {
            auto tracker = ground.tracker();
            awaitTask(tracker->load());
            QCOMPARE(tracker->state().profile->riderName, u"Asif Khan"_s);
            QCOMPARE(tracker->state().orders.size(), std::size_t(1));
            QVERIFY(!tracker->state().readAt);
            QVERIFY(!tracker->state().loading);
        }
        const UtcTime fetched = ground.till.clock->now();
        ground.till.clock->advance(10min);
        ground.till.service.on("GET", "rider/me").reply(503);
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        QCOMPARE(tracker->state().orders.at(0).orderNo, u"D-1"_s);
        QVERIFY(tracker->state().readAt);
        QVERIFY(*tracker->state().readAt - fetched < 1s);
        QVERIFY(!tracker->state().error);
    }

    // Each rider's copy of the last answers is their own: another rider signed in on the same
    // phone without a signal sees none of it.
    void eachRiderReadsOnlyTheirOwnCopy() {
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array({orderJson(1, "assigned")})}});
        const auto signIn = [&](const char *email) {
            Session session;
            session.userName = u"Rider"_s;
            session.role = u"rider"_s;
            session.email = QString::fromLatin1(email);
            ground.till.registry->set(sessionProvider, std::optional(session));
        };
        signIn("asif@example.com");
        awaitTask(ground.tracker()->load());
        ground.unplug();

        signIn("bilal@example.com");
        auto other = ground.tracker();
        awaitTask(other->load());
        QCOMPARE(other->state().error, std::optional(RiderTracker::noProfileOffline));
        QVERIFY(!other->state().profile);
        QVERIFY(other->state().orders.empty());

        signIn("Asif@Example.com");
        auto same = ground.tracker();
        awaitTask(same->load());
        QVERIFY(same->state().profile);
        QCOMPARE(same->state().orders.at(0).orderNo, u"D-1"_s);

        awaitTask(same->forgetReads());
        auto after = ground.tracker();
        awaitTask(after->load());
        QCOMPARE(after->state().error, std::optional(RiderTracker::noProfileOffline));
    }

    void loadFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unreachable, nothing kept") << 503 << RiderTracker::noProfileOffline;
        QTest::newRow("not allowed") << 403 << u"Riders only."_s;
        QTest::newRow("a broken answer") << 200 << TavriloApi::unreadableAnswerMessage;
    }
    void loadFailures() {
        QFETCH(int, status);
        QFETCH(QString, error);
        RiderGround ground;
        if (status == 200)
            ground.serve({{"rider", "Asif"}}, Json::object());
        else
            ground.till.service.on("GET", "rider/me").reply(status, {{"message", "Riders only."}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        QCOMPARE(tracker->state().error, std::optional(error));
        QVERIFY(!tracker->state().profile);
        QVERIFY(!tracker->state().loading);
        // A broken answer is not kept over a good copy.
        QVERIFY(!awaitTask(ground.store().lastRead(u"rider:me/"_s)));
    }

    void aStepTakenOfflineShowsAfterARestart() {
        RiderGround ground;
        ground.serve(profileJson(true),
                     {{"data", Json::array()},
                      {"waiting", Json::array({orderJson(1, "pending"), orderJson(2, "pending")})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        ground.unplug();
        awaitTask(tracker->claim(tracker->state().waiting.at(1)));
        QCOMPARE(tracker->state().orders.size(), std::size_t(1));
        QCOMPARE(tracker->state().orders.at(0).status, u"assigned"_s);
        QCOMPARE(tracker->state().orders.at(0).pending, std::optional(u"assign"_s));
        QCOMPARE(tracker->state().waiting.size(), std::size_t(1));
        QCOMPARE(tracker->state().notice, std::optional(u"D-2 is yours."_s));
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(1));
        tracker.reset();

        auto again = ground.tracker();
        awaitTask(again->load());
        QVERIFY(again->state().readAt);
        QCOMPARE(again->state().orders.size(), std::size_t(1));
        QCOMPARE(again->state().orders.at(0).id, 2);
        QVERIFY(again->state().orders.at(0).pending);
        QCOMPARE(again->state().waiting.size(), std::size_t(1));
    }

    void dutyPosition_data() {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<bool>("placed");
        QTest::newRow("119 s, 150 m") << 119 << 150.0 << true;
        QTest::newRow("119 s ahead") << -119 << 150.0 << true;
        QTest::newRow("121 s") << 121 << 150.0 << false;
        QTest::newRow("201 m") << 10 << 201.0 << false;
    }
    void dutyPosition() {
        QFETCH(int, ageSeconds);
        QFETCH(double, accuracy);
        QFETCH(bool, placed);
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        const UtcTime fixAt = ground.now() - std::chrono::seconds(ageSeconds);
        tracker->addFix({.time = fixAt, .lat = 31.52, .lng = 74.35, .accuracy = accuracy});
        awaitTask(tracker->startDuty());
        QCOMPARE(tracker->state().notice, std::optional(RiderTracker::onDutyNotice));
        QVERIFY(tracker->state().profile->onDuty);
        const auto posts = ground.sent("POST", u"rider/duty/start"_s);
        QCOMPARE(posts.size(), 1);
        const Json body = posts.at(0).json;
        QVERIFY(body.contains("occurred_at"));
        QCOMPARE(body.contains("lat"), placed);
        QCOMPARE(body.contains("lng"), placed);
    }

    void aDeniedPermissionKeepsASupportedPhoneOffDuty() {
        RiderGround ground;
        ground.channel->answers[u"permission"_s] = u"denied"_s;
        ground.serve(profileJson(), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->startDuty());
        QCOMPARE(tracker->state().error, std::optional(RiderTracker::needsLocation));
        QVERIFY(!tracker->state().profile->onDuty);
        QVERIFY(ground.channel->methods().contains(u"requestPermission"_s));
        QVERIFY(ground.sent("POST", u"rider/duty/start"_s).isEmpty());

        // This platform's phone has no permission at all and still goes on duty.
        RiderGround desk(false);
        desk.serve(profileJson(), {{"data", Json::array()}});
        auto onDesk = desk.tracker();
        awaitTask(onDesk->load());
        awaitTask(onDesk->startDuty());
        QVERIFY(onDesk->state().profile->onDuty);
        QCOMPARE(onDesk->state().permission, std::optional(LocationPermission::denied));
    }

    void stepBodies() {
        RiderGround ground;
        ground.serve(profileJson(true),
                     {{"data", Json::array({orderJson(1, "out", {{"pin", {{"saveable", true}}}}),
                                            orderJson(2, "out")})},
                      {"waiting", Json::array({orderJson(3, "pending")})}});
        ground.till.service.on("POST", "orders/1/dispatch/delivered")
            .reply(200, {{"data", orderJson(1, "delivered")}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        tracker->addFix({.time = ground.now(), .lat = 31.52, .lng = 74.35, .accuracy = 20});
        const auto state = tracker->state();
        QVERIFY(tracker->offersToSavePin(state.orders.at(0)));
        awaitTask(tracker->delivered(state.orders.at(0), true));
        awaitTask(tracker->failed(state.orders.at(1), {2, u"Refused"_s}));
        awaitTask(tracker->claim(state.waiting.at(0)));

        const Json delivered = ground.sent("POST", u"orders/1/dispatch/delivered"_s).at(0).json;
        QCOMPARE(delivered.value("save_pin", false), true);
        QCOMPARE(delivered.value("accuracy", 0.0), 20.0);
        QCOMPARE(delivered.value("lat", 0.0), 31.52);
        const Json failed = ground.sent("POST", u"orders/2/dispatch/failed"_s).at(0).json;
        QCOMPARE(failed.value("failed_reason_id", 0), 2);
        QVERIFY(!failed.contains("save_pin"));
        const Json assign = ground.sent("POST", u"orders/3/dispatch/assign"_s).at(0).json;
        QCOMPARE(assign.value("rider_id", 0), 7);
        QVERIFY(!failed.contains("rider_id"));
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(0));
        QCOMPARE(tracker->state().notice, std::optional(u"D-3 is yours."_s));
    }

    void pinOffers_data() {
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<double>("metresNorth");
        QTest::addColumn<bool>("offered");
        // 0.0009 degrees of latitude is about 100 m.
        QTest::newRow("40 m accurate, 80 m away") << 40.0 << 80.0 << true;
        QTest::newRow("40 m accurate, 70 m away") << 40.0 << 70.0 << false;
        QTest::newRow("60 m accurate, far away") << 60.0 << 500.0 << false;
    }
    void pinOffers() {
        QFETCH(double, accuracy);
        QFETCH(double, metresNorth);
        QFETCH(bool, offered);
        RiderGround ground;
        ground.serve(
            profileJson(true),
            {{"data", Json::array({orderJson(
                          1, "out",
                          {{"pin", {{"saveable", true}, {"current", {{"lat", 31.5}, {"lng", 74.3}}}}}})})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        const double lat = 31.5 + metresNorth / 111195.0;
        tracker->addFix({.time = ground.now(), .lat = lat, .lng = 74.3, .accuracy = accuracy});
        QCOMPARE(tracker->offersToSavePin(tracker->state().orders.at(0)), offered);
    }

    void whereStepsAreKept() {
        RiderGround ground;
        ground.serve(profileJson(true),
                     {{"data", Json::array({orderJson(1, "assigned"), orderJson(2, "assigned")})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        ground.unplug();
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        ground.plugIn();
        // Order 1 has a kept step: the next step of it waits behind, though the service answers.
        awaitTask(tracker->delivered(tracker->state().orders.at(0), false));
        // Order 2 has none: its step goes at once.
        awaitTask(tracker->goOut(tracker->state().orders.at(1)));
        // Any kept step keeps a duty change too.
        awaitTask(tracker->endDuty());
        QVERIFY(ground.sent("POST", u"orders/1/dispatch/delivered"_s).isEmpty());
        QCOMPARE(ground.sent("POST", u"orders/2/dispatch/out"_s).size(), 1);
        QVERIFY(ground.sent("POST", u"rider/duty/end"_s).isEmpty());
        const auto steps = awaitTask(ground.store().riderSteps());
        QCOMPARE(steps.size(), std::size_t(3));
        QCOMPARE(tracker->state().orders.at(0).status, u"delivered"_s);
        QCOMPARE(tracker->state().orders.at(0).pending, std::optional(u"delivered"_s));
        QVERIFY(!tracker->state().orders.at(1).pending);
        QVERIFY(!tracker->state().profile->onDuty);
    }

    // The order a step's answer carries replaces the card, but what the answer leaves out keeps
    // the card's value until the next full read: no "Collect in cash Rs 0.00" after a step.
    void aStepAnswerKeepsWhatItLeavesOut_data() {
        QTest::addColumn<Json>("answered");
        QTest::addColumn<double>("collect");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("area");
        QTest::newRow("no collect, no customer")
            << Json{{"id", 1}, {"order_no", "D-1"}, {"dispatch_status", "out"}, {"total", 1250}} << 1250.0
            << u"cash"_s << u"Sara"_s << u"Model Town"_s;
        QTest::newRow("an amount without the way")
            << Json{{"id", 1}, {"dispatch_status", "out"}, {"collect", {{"amount", 900}}}} << 900.0
            << u"cash"_s << u"Sara"_s << u"Model Town"_s;
        QTest::newRow("paid since, area cleared")
            << Json{{"id", 1},
                    {"dispatch_status", "out"},
                    {"collect", {{"amount", 0}, {"how", "paid_online"}}},
                    {"area_name", nullptr}}
            << 0.0 << u"paid_online"_s << u"Sara"_s << QString();
        QTest::newRow("the whole order") << orderJson(1, "out", {{"customer", {{"name", "Ali"}}}}) << 1250.0
                                         << u"cash"_s << u"Ali"_s << u"Model Town"_s;
    }
    void aStepAnswerKeepsWhatItLeavesOut() {
        QFETCH(Json, answered);
        QFETCH(double, collect);
        QFETCH(QString, how);
        QFETCH(QString, customer);
        QFETCH(QString, area);
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        ground.till.service.on("POST", "orders/1/dispatch/out").reply(200, {{"data", answered}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        const RiderOrder &shown = tracker->state().orders.at(0);
        QCOMPARE(shown.status, u"out"_s);
        QCOMPARE(shown.orderNo, u"D-1"_s);
        QCOMPARE(shown.collectAmount, collect);
        QCOMPARE(shown.collectHow, how);
        QCOMPARE(shown.customerName.value_or(QString()), customer);
        QCOMPARE(shown.areaLabel.value_or(QString()), area);
        QCOMPARE(shown.items.size(), std::size_t(1));
        QVERIFY(!shown.pending);
    }

    // Any 2xx means the service took the step, also without an order in the answer.
    void aTakenStepWithoutAnOrderIsNotKept() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        ground.till.service.on("POST", "orders/1/dispatch/out").reply(204);
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        QCOMPARE(tracker->state().orders.at(0).status, u"out"_s);
        QVERIFY(!tracker->state().orders.at(0).pending);
        QVERIFY(awaitTask(ground.store().riderSteps()).empty());
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(0));
    }

    void aRefusedStepChangesNothing() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        ground.till.service.on("POST", "orders/1/dispatch/out").reply(422, {{"message", "Already out."}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        QCOMPARE(tracker->state().error, std::optional(u"Already out."_s));
        QVERIFY(!tracker->state().busy);
        QCOMPARE(tracker->state().orders.at(0).status, u"assigned"_s);
        QVERIFY(awaitTask(ground.store().riderSteps()).empty());
    }

    // Paths are made only of a positive order id and a step the service knows.
    void stepsWithoutAPathAreNeverSent() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array()}});
        auto &store = ground.store();
        awaitTask(store.queueRiderStep(u"../../void"_s, {}, {}, ground.now(), {.orderId = 4}));
        awaitTask(store.queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = -4}));
        awaitTask(store.queueRiderStep(u"out"_s, {}, {}, ground.now() + 1s, {.orderId = 5}));
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->push());
        QCOMPARE(pathsOf(ground.till.service.requests()), (std::vector<QString>{u"orders/5/dispatch/out"_s}));
        const auto kept = awaitTask(store.riderSteps());
        QCOMPARE(kept.size(), std::size_t(2));
        for (const RiderStep &step : kept)
            QCOMPARE(step.pushError, std::optional(RiderTracker::unsendable));
        // Nor is a step taken on an order without an id.
        awaitTask(tracker->goOut(orderOf({{"id", 0}, {"dispatch_status", "assigned"}})));
        QCOMPARE(pathsOf(ground.till.service.requests()).size(), std::size_t(1));
    }

    void keptStepsGoInOrderWithRefusedKeysHeldBack() {
        RiderGround ground;
        ground.serve(profileJson(true),
                     {{"data", Json::array({orderJson(1, "assigned"), orderJson(2, "assigned")})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        ground.unplug();
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        ground.till.clock->advance(1s);
        awaitTask(tracker->delivered(tracker->state().orders.at(0), false));
        ground.till.clock->advance(1s);
        awaitTask(tracker->goOut(tracker->state().orders.at(1)));
        ground.plugIn();
        ground.till.service.on("POST", "orders/1/dispatch/out")
            .reply(422, {{"message", "Order 1 was cancelled."}});
        ground.till.service.on("GET", "orders/1").reply(200, {{"data", orderJson(1, "cancelled")}});
        awaitTask(tracker->push());
        QCOMPARE(pathsOf(ground.till.service.requests()),
                 (std::vector<QString>{u"orders/1/dispatch/out"_s, u"orders/2/dispatch/out"_s}));
        QCOMPARE(tracker->state().orders.at(0).error, std::optional(u"Order 1 was cancelled."_s));
        QCOMPARE(tracker->state().orders.at(0).pending, std::optional(u"delivered"_s));
        QVERIFY(!tracker->state().orders.at(1).pending);
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(2));

        ground.till.service.on("POST", "orders/1/dispatch/out").reply(200, {{"data", orderJson(1, "out")}});
        awaitTask(tracker->retry(tracker->state().orders.at(0)));
        QCOMPARE(pathsOf(ground.till.service.requests()),
                 (std::vector<QString>{u"orders/1/dispatch/out"_s, u"orders/2/dispatch/out"_s,
                                       u"orders/1/dispatch/out"_s, u"orders/1/dispatch/delivered"_s}));
        QVERIFY(!tracker->state().orders.at(0).pending);
        QVERIFY(!tracker->state().orders.at(0).error);
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(0));
    }

    // Kept steps and pings go up only under the rider who kept them; those kept before they
    // carried a rider go under whoever is signed in. Another rider's are neither shown nor sent.
    void keptWorkGoesOnlyUnderItsRider_data() {
        QTest::addColumn<int>("keptBy"); // 0: no rider recorded
        QTest::addColumn<bool>("sent");
        QTest::newRow("this rider") << 7 << true;
        QTest::newRow("kept before riders were recorded") << 0 << true;
        QTest::newRow("another rider") << 9 << false;
    }
    void keptWorkGoesOnlyUnderItsRider() {
        QFETCH(int, keptBy);
        QFETCH(bool, sent);
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array({orderJson(1, "pending")})}});
        const std::optional<std::int64_t> rider = keptBy ? std::optional<std::int64_t>(keptBy) : std::nullopt;
        awaitTask(ground.store().queueRiderStep(u"assign"_s, {}, {}, ground.now(),
                                                {.orderId = 1, .riderId = rider}));
        awaitTask(ground.store().addRiderPing({}, {}, {}, 31.5, 74.3, ground.now(), {}, rider));
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(sent ? 1 : 0));
        QCOMPARE(tracker->state().waitingPings, std::int64_t(sent ? 1 : 0));
        awaitTask(tracker->push());
        const auto steps = ground.sent("POST", u"orders/1/dispatch/assign"_s);
        QCOMPARE(steps.size(), sent ? 1 : 0);
        if (sent) COMPARE_JSON(steps[0].json["rider_id"], 7);
        QCOMPARE(ground.sent("POST", u"rider/pings"_s).size(), sent ? 1 : 0);
        QCOMPARE(awaitTask(ground.store().riderSteps()).size(), std::size_t(sent ? 0 : 1));
        QCOMPARE(awaitTask(ground.store().riderPingCount()), std::int64_t(sent ? 0 : 1));
    }

    // What the phone keeps now carries the rider who did it.
    void keptStepsAndPingsCarryTheirRider() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        ground.unplug();
        tracker->addFix({.time = ground.now(), .lat = 31.5, .lng = 74.3});
        QTRY_COMPARE(tracker->state().waitingPings, std::int64_t(1));
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        awaitTask(tracker->endDuty());
        const auto steps = awaitTask(ground.store().riderSteps());
        QCOMPARE(steps.size(), std::size_t(2));
        for (const RiderStep &step : steps)
            QCOMPARE(step.riderId, std::optional<std::int64_t>(7));
        QCOMPARE(awaitTask(ground.store().riderPingCount(9)), std::int64_t(0));
        QCOMPARE(awaitTask(ground.store().riderPingCount(7)), std::int64_t(1));
    }

    // Steps go up in the order they were taken, also after the phone's clock was set back
    // between them.
    void stepsGoInTheOrderTakenWhateverTheClock() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        // Kept while the load could not reach the service, the second an hour "earlier".
        ground.unplug();
        awaitTask(
            ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = 1, .riderId = 7}));
        awaitTask(ground.store().queueRiderStep(u"delivered"_s, {}, {}, ground.now() - 1h,
                                                {.orderId = 1, .riderId = 7}));
        ground.plugIn();
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->push());
        QCOMPARE(pathsOf(ground.till.service.requests()),
                 (std::vector<QString>{u"orders/1/dispatch/out"_s, u"orders/1/dispatch/delivered"_s}));
        QCOMPARE(tracker->state().orders.at(0).status, u"delivered"_s);
    }

    // A step whose outcome is not known is kept under the key it went with, and goes again under
    // it: a service that acted on the first sending takes it once.
    void aStepWhoseAnswerWasLostGoesAgainUnderItsKey_data() {
        QTest::addColumn<FakeReply>("first");
        QTest::newRow("answer lost") << FakeReply::dropped();
        QTest::newRow("the service failed") << FakeReply::json(500);
        QTest::newRow("a portal's page") << FakeReply::raw(200, "<html></html>", "text/html");
    }
    void aStepWhoseAnswerWasLostGoesAgainUnderItsKey() {
        QFETCH(FakeReply, first);
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        ground.till.service.on("POST", "orders/1/dispatch/out")
            .handle([first, attempt = 0](const ReceivedRequest &) mutable {
                return attempt++ == 0 ? first : FakeReply::json(200, {{"data", orderJson(1, "out")}});
            });
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        QCOMPARE(awaitTask(ground.store().riderSteps()).size(), std::size_t(1));
        awaitTask(tracker->push());

        const auto sent = ground.sent("POST", u"orders/1/dispatch/out"_s);
        QCOMPARE(sent.size(), 2);
        const std::string key = sent[0].json.value("client_uuid", std::string());
        QVERIFY(!key.empty());
        COMPARE_JSON(sent[1].json["client_uuid"], key);
        QVERIFY(awaitTask(ground.store().riderSteps()).empty());
    }

    // A step whose first answer was lost may be refused when it goes again only because the service
    // took it then: the order as the service has it tells whether it stands where the step puts it.
    void aStepRefusedWhenSentAgainIsLookedForOnItsOrder_data() {
        QTest::addColumn<FakeReply>("order");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("error");
        QTest::newRow("the order shows it")
            << FakeReply::json(200, {{"data", orderJson(1, "out")}}) << false << QString();
        QTest::newRow("the order stands elsewhere")
            << FakeReply::json(200, {{"data", orderJson(1, "cancelled")}}) << true << u"Cannot go out."_s;
        QTest::newRow("the order is not shown")
            << FakeReply::json(404, {{"message", "No such order."}}) << true << u"Cannot go out."_s;
        QTest::newRow("another order answered")
            << FakeReply::json(200, {{"data", orderJson(2, "out")}}) << true << QString();
        QTest::newRow("the order cannot be read now") << FakeReply::json(503) << true << QString();
    }
    void aStepRefusedWhenSentAgainIsLookedForOnItsOrder() {
        QFETCH(FakeReply, order);
        QFETCH(bool, kept);
        QFETCH(QString, error);
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        ground.till.service.on("POST", "orders/1/dispatch/out")
            .handle([attempt = 0](const ReceivedRequest &) mutable {
                return attempt++ == 0 ? FakeReply::dropped()
                                      : FakeReply::json(422, {{"message", "Cannot go out."}});
            });
        ground.till.service.on("GET", "orders/1").handle([order](const ReceivedRequest &) { return order; });
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        ground.till.clock->advance(1s);
        awaitTask(tracker->delivered(tracker->state().orders.at(0), false));
        awaitTask(tracker->push());

        QCOMPARE(ground.sent("POST", u"orders/1/dispatch/out"_s).size(), 2);
        const auto steps = awaitTask(ground.store().riderSteps());
        if (!kept) {
            // Taken, it lets the order's next step go.
            QCOMPARE(ground.sent("POST", u"orders/1/dispatch/delivered"_s).size(), 1);
            QVERIFY(steps.empty());
            QVERIFY(!tracker->state().orders.at(0).error);
            return;
        }
        QCOMPARE(ground.sent("POST", u"orders/1/dispatch/delivered"_s).size(), 0);
        QCOMPARE(steps.size(), std::size_t(2));
        QCOMPARE(steps.at(0).pushError, error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(tracker->state().orders.at(0).error, error.isEmpty() ? std::nullopt : std::optional(error));
    }

    void aRefusedConnectionStopsTheRun() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        // On duty, the load starts a run of its own: unplugged first, it cannot take the steps
        // kept below up before the run under test.
        ground.unplug();
        awaitTask(ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = 1}));
        awaitTask(ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now() + 1s, {.orderId = 2}));
        awaitTask(ground.store().addRiderPing({}, {}, {}, 31.5, 74.3, ground.now(), {}));
        const auto before = ground.till.service.requests().size();
        awaitTask(tracker->push());
        QCOMPARE(ground.till.service.requests().size(), before);
        QCOMPARE(awaitTask(ground.store().riderSteps()).size(), std::size_t(2));
        QCOMPARE(awaitTask(ground.store().riderPingCount()), std::int64_t(1));
        QVERIFY(!awaitTask(ground.store().riderSteps()).at(0).pushError);
    }

    void aKeptDutyEndGoesFirstThenThePings() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        ground.unplug();
        tracker->addFix({.time = ground.now(), .lat = 31.5, .lng = 74.3});
        QTRY_COMPARE(tracker->state().waitingPings, std::int64_t(1));
        awaitTask(tracker->endDuty());
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(1));
        ground.plugIn();
        awaitTask(tracker->push());
        QCOMPARE(pathsOf(ground.till.service.requests()),
                 (std::vector<QString>{u"rider/duty/end"_s, u"rider/pings"_s}));
        QCOMPARE(tracker->state().waitingPings, std::int64_t(0));
        QCOMPARE(tracker->state().waitingSteps, std::int64_t(0));
    }

    void pingBatches_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<int>>("posts");
        QTest::newRow("250") << 250 << QList<int>{100, 100, 50};
        QTest::newRow("200") << 200 << QList<int>{100, 100};
        QTest::newRow("3") << 3 << QList<int>{3};
    }
    void pingBatches() {
        QFETCH(int, stored);
        QFETCH(QList<int>, posts);
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        // Stored newest first: the upload must put them in time order.
        for (int i = stored - 1; i >= 0; --i)
            awaitTask(ground.store().addRiderPing({}, {}, {}, 31.5, 74.3,
                                                  ground.now() - std::chrono::seconds(stored - i), {}));
        awaitTask(tracker->push());
        const auto sent = ground.sent("POST", u"rider/pings"_s);
        QList<int> sizes;
        QString previous;
        for (const auto &request : sent) {
            sizes.append(int(request.json["pings"].size()));
            for (const Json &ping : request.json["pings"]) {
                const QString at = QString::fromStdString(ping["recorded_at"].get<std::string>());
                QVERIFY(previous < at);
                previous = at;
            }
        }
        QCOMPARE(sizes, posts);
        QCOMPARE(awaitTask(ground.store().riderPingCount()), std::int64_t(0));
    }

    void pingFields() {
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        auto &store = ground.store();
        awaitTask(store.addRiderPing(5.0, 80, -5.0, 31.5, 74.3, ground.now() - 3s, 4.5));
        awaitTask(store.addRiderPing({}, {}, 400.0, 31.5, 74.3, ground.now() - 2s, {}));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 1s, {}));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 49h, {}));
        awaitTask(tracker->push());
        const auto sent = ground.sent("POST", u"rider/pings"_s);
        QCOMPARE(sent.size(), 1);
        const Json pings = sent.at(0).json["pings"];
        QCOMPARE(pings.size(), std::size_t(3));
        QCOMPARE(pings[0]["heading"].get<double>(), 0.0);
        QCOMPARE(pings[0]["battery"].get<int>(), 80);
        QCOMPARE(pings[0]["speed"].get<double>(), 4.5);
        QCOMPARE(pings[1]["heading"].get<double>(), 360.0);
        QVERIFY(!pings[2].contains("heading"));
        QVERIFY(!pings[2].contains("accuracy"));
    }

    // The old pings go even while a duty change waits that holds the pings back.
    void oldPingsGoWhileADutyChangeWaits() {
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        ground.till.service.on("POST", "rider/duty/start").reply(422, {{"message", "Your shift is over."}});
        auto &store = ground.store();
        awaitTask(store.queueRiderStep(u"duty_start"_s, {}, {}, ground.now()));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 49h, {}));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 1h, {}));
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->push());
        QVERIFY(ground.sent("POST", u"rider/pings"_s).isEmpty());
        QCOMPARE(awaitTask(store.riderPingCount()), std::int64_t(1));
        QCOMPARE(tracker->state().dutyError, std::optional(u"Your shift is over."_s));
    }

    // Without a signal and with a step kept, nothing goes up, yet pings older than 48 hours still
    // go: the cut-off runs apart from the uploads.
    void oldPingsGoWhileAStepWaitsOffline() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        awaitTask(ground.tracker()->load());
        ground.unplug();
        auto &store = ground.store();
        awaitTask(store.queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = 1, .riderId = 7}));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 49h, {}, 7));
        awaitTask(store.addRiderPing({}, {}, {}, 31.5, 74.3, ground.now() - 1h, {}, 7));
        auto tracker = ground.tracker();
        QVERIFY(tracker->trimming());
        awaitTask(tracker->load());
        awaitTask(tracker->push());
        QCOMPARE(awaitTask(store.riderSteps()).size(), std::size_t(1));
        QCOMPARE(awaitTask(store.riderPingCount()), std::int64_t(1));
        QCOMPARE(tracker->state().waitingPings, std::int64_t(1));
        tracker->dispose();
        QVERIFY(!tracker->trimming());
    }

    // A refused duty change may be sent again, and once refused again, dropped: the rider is never
    // held in rider mode by it.
    void aRefusedDutyChangeCanBeSentAgainThenDropped() {
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        ground.till.service.on("POST", "rider/duty/start").reply(422, {{"message", "Your shift is over."}});
        awaitTask(ground.store().queueRiderStep(u"duty_start"_s, {}, {}, ground.now()));
        awaitTask(ground.store().addRiderPing({}, {}, {}, 31.5, 74.3, ground.now(), {}));
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        awaitTask(tracker->push());
        QCOMPARE(tracker->state().dutyError, std::optional(u"Your shift is over."_s));
        QVERIFY(!tracker->state().dutyMayDrop);
        awaitTask(tracker->dropDuty()); // not yet: it was refused once
        QCOMPARE(awaitTask(ground.store().riderSteps()).size(), std::size_t(1));

        awaitTask(tracker->retryDuty());
        QCOMPARE(ground.sent("POST", u"rider/duty/start"_s).size(), 2);
        QVERIFY(tracker->state().dutyMayDrop);

        awaitTask(tracker->dropDuty());
        QVERIFY(awaitTask(ground.store().riderSteps()).empty());
        QVERIFY(!tracker->state().dutyError);
        QCOMPARE(ground.sent("POST", u"rider/pings"_s).size(), 1);
    }

    void twoPushesDuringARunGiveTwoMoreRuns() {
        RiderGround ground;
        ground.serve(profileJson(), {{"data", Json::array()}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        // Each run sends the kept duty change once; the service keeps failing it.
        awaitTask(ground.store().queueRiderStep(u"duty_end"_s, {}, {}, ground.now()));
        auto gate = std::make_shared<FakeGate>();
        int answered = 0;
        ground.till.service.on("POST", "rider/duty/end").handle([&](const ReceivedRequest &) {
            FakeReply reply = FakeReply::json(503);
            if (answered++ == 0) reply.gate = gate;
            return reply;
        });
        bool firstDone = false;
        auto first = [&]() -> QCoro::Task<> {
            co_await tracker->push();
            firstDone = true;
        }();
        QTRY_COMPARE(ground.sent("POST", u"rider/duty/end"_s).size(), 1);
        tracker->push();
        tracker->push();
        QTest::qWait(50);
        QCOMPARE(ground.sent("POST", u"rider/duty/end"_s).size(), 1); // no run overlaps the first
        gate->open();
        QTRY_VERIFY(firstDone);
        QTRY_COMPARE(ground.sent("POST", u"rider/duty/end"_s).size(), 3);
        QTest::qWait(100);
        QCOMPARE(ground.sent("POST", u"rider/duty/end"_s).size(), 3);
    }

    void trackingFollowsDutyAndOrders() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(1, "assigned")})}});
        auto tracker = ground.tracker();
        awaitTask(tracker->load());
        QVERIFY(tracker->tracking());
        QCOMPARE(tracker->trackingSeconds(), std::optional(60));
        QCOMPARE(ground.channel->calls.last().first, u"start"_s);
        QCOMPARE(ground.channel->calls.last().second.value(u"shop"_s).toString(), u"Gulberg"_s);

        awaitTask(tracker->goOut(tracker->state().orders.at(0)));
        QCOMPARE(tracker->trackingSeconds(), std::optional(15));
        const auto starts = ground.channel->methods().count(u"start"_s);
        ground.till.service.on("GET", "rider/orders")
            .reply(200, {{"data", Json::array({orderJson(1, "out")})}});
        awaitTask(tracker->refresh()); // the same pace is not sent again
        QCOMPARE(ground.channel->methods().count(u"start"_s), starts);

        ground.channel->sendFix(31.52, 74.35, {{u"accuracy"_s, 8.0}});
        QTRY_COMPARE(tracker->state().waitingPings, std::int64_t(1));
        QCOMPARE(tracker->state().lastAccuracy, std::optional(8.0));
        QVERIFY(tracker->state().lastFixAt);

        awaitTask(tracker->endDuty());
        QVERIFY(!tracker->tracking());
        QCOMPARE(ground.channel->methods().last(), u"stop"_s);
        QVERIFY(!tracker->trackingSeconds());
        QTRY_COMPARE(tracker->state().waitingPings, std::int64_t(0)); // going off duty sends what is kept
    }
};

QTEST_MAIN(TestRiderTracker)
#include "tst_rider_tracker.moc"
