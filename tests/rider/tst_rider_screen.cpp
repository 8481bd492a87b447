// The rider screen on the fake service and a fake rider phone: the duty card, the notices and the
// order cards as the rider sees them on duty, off duty on this platform's phone and without a
// signal; the questions before ending duty and signing out; the reasons a delivery failed; and a
// sign-out that tells the service and forgets the stored sign-in, also without a signal.

#include "core/secure_store.h"
#include "features/rider/rider_screen_controller.h"
#include "rider_ground.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/in_memory_secret_backend.h"
#include "support/qml_harness.h"
#include "support/wide_ids.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace rider_ground;

namespace {

// Plays the rider against the QML screen: finds items by name, taps them, then compares the texts
// shown and the requests the fake service received. A test builds a RiderGround and scripts its
// answers before the screen loads, because loading fetches the profile and the orders. The screen
// works on the ground's registry, so a test can also reach the store, the notices or the
// controller behind it. Changes arrive later, so checks after an action wait with a QTRY macro,
// and the plain checks that follow lean on that wait.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }
// Searches inside one card, since the cards repeat the same item names. A missing card gives an
// empty text, so the comparison fails instead of following a null pointer.
QString textIn(QQuickItem *item, const QString &name) {
    return item ? textOf(itemIn(item, name)) : QString();
}

// One order for each way the screen shows them: assigned, out and late, finished, and waiting for
// a rider. The extra fields given to orderJson replace whole top-level keys, so order 2 has a
// `collect` with no amount at all and its Deal takes the place of the Biryani line.
Json busyDay() {
    return {{"data",
             Json::array(
                 {orderJson(1, "assigned", {{"promised_at", "2024-03-07T14:05:00Z"}}),
                  orderJson(2, "out",
                            {{"promised_at", "2024-03-07T13:30:00Z"},
                             {"minutes_late", 12},
                             {"notes", "Ring twice"},
                             {"collect", {{"how", "paid_online"}}},
                             {"items",
                              Json::array({{{"name", "Deal"},
                                            {"quantity", 1},
                                            {"options", {"No onion"}},
                                            {"components", Json::array({{{"quantity", 2},
                                                                         {"name", "Fries"},
                                                                         {"variant_name", "Large"}}})}}})}}),
                  orderJson(3, "delivered")})},
            {"waiting", Json::array({orderJson(4, "pending")})}};
}

} // namespace

// The tests declare the ground before the harness. Locals are destroyed in reverse order, so the
// window goes first, while the registry and the service it uses still stand.
class TestRiderScreen : public QObject {
    Q_OBJECT
private slots:
    void onDutyWithOrders() {
        RiderGround ground;
        ground.serve(profileJson(true), busyDay());
        QmlHarness h({500, 900});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        // An order card on the screen means the answers have arrived; the plain checks below need
        // this wait.
        QTRY_VERIFY(shown(h.find(u"rider-order-1"_s)));
        QCOMPARE(textOf(h.find(u"screen-scaffold-title"_s)), u"Asif Khan"_s);
        QCOMPARE(textOf(h.find(u"rider-duty-heading"_s)), u"Gulberg · R-07"_s);
        // The fake channel has permission but has sent no fix, so the card is still looking for a
        // position.
        QCOMPARE(textOf(h.find(u"rider-duty-status"_s)), u"On duty. Finding your position…"_s);
        QVERIFY(!shown(h.find(u"rider-location-off"_s)));
        QVERIFY(!shown(h.find(u"rider-signal"_s)));

        QQuickItem *assigned = h.find(u"rider-order-1"_s);
        // The buttons follow the order's status: an assigned order can be taken out, and delivered
        // or failed are offered once it is out.
        QVERIFY(shown(itemIn(assigned, u"rider-out"_s)));
        QVERIFY(!shown(itemIn(assigned, u"rider-delivered"_s)));
        QCOMPARE(textIn(assigned, u"rider-collect-figure"_s), u"Rs 1,250.00"_s);
        QCOMPARE(textIn(assigned, u"rider-item-line"_s), u"2 × Biryani — Large"_s);
        QQuickItem *out = h.find(u"rider-order-2"_s);
        QVERIFY(shown(itemIn(out, u"rider-delivered"_s)));
        QVERIFY(shown(itemIn(out, u"rider-failed"_s)));
        // Order 2 is paid online, so the card says so in words instead of showing an amount of
        // zero.
        QCOMPARE(textIn(out, u"rider-collect-figure"_s), u"Collect nothing"_s);
        QCOMPARE(itemIn(out, u"rider-order-badge"_s)->property("label").toString(), u"On the way"_s);
        // Just the end is compared, because the time before it depends on the time zone of the
        // machine; the 12 is the service's `minutes_late`.
        QVERIFY(textIn(out, u"rider-order-promised"_s).endsWith(u" · 12 min late"_s));
        QCOMPARE(textIn(out, u"rider-item-detail"_s), u"No onion"_s);
        QVERIFY(shown(itemIn(h.find(u"rider-order-4"_s), u"rider-claim"_s)));
        QCOMPARE(h.find(u"rider-waiting-heading"_s)->property("label").toString(),
                 u"Waiting for a rider (1)"_s);
        QCOMPARE(h.find(u"rider-finished-heading"_s)->property("label").toString(), u"Finished today (1)"_s);
        // A delivered order leaves the cards for a short row with its own name, rider-done- and
        // the id.
        QCOMPARE(textIn(h.find(u"rider-done-3"_s), u"rider-done-line"_s), u"D-3 · Sara"_s);
        QVERIFY(!h.screenshot(u"rider-screen-on-duty"_s).isEmpty());

        // Leaving with an order: the card moves on and the notice says so. (The service's lists say so
        // too, as the screen reloads them when the window comes forward.)
        Json later = busyDay();
        // Entry 0 is order 1. The script changes before the tap, so a reload that follows cannot
        // put the card back to assigned.
        later["data"][0]["dispatch_status"] = "out";
        ground.till.service.on("GET", "rider/orders").reply(200, later);
        // The step's own POST has no script here and gets the ground's catch-all 200.
        QVERIFY(h.tap(itemIn(assigned, u"rider-out"_s)));
        QTRY_COMPARE(textOf(h.find(u"rider-notice"_s)->findChild<QQuickItem *>(u"inline-notice-message"_s)),
                     u"On the way — D-1."_s);
        // The card is looked up again by name instead of through `assigned`, as a reload may have
        // built a new item for it.
        QTRY_VERIFY(shown(itemIn(h.find(u"rider-order-1"_s), u"rider-delivered"_s)));
        QML_VERIFY_CLEAN(h);
    }

    void offDutyOnThisPlatform() {
        // `false` leaves out the native side, so the device has no position, dialler or map app to
        // offer.
        RiderGround ground(false);
        ground.serve(profileJson(false),
                     {{"data", Json::array()}, {"waiting", Json::array({orderJson(4, "pending")})}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"rider-order-4"_s)));
        QCOMPARE(textOf(h.find(u"rider-duty-status"_s)), u"Off duty. Your location is not shared."_s);
        // The waiting order can be read off duty, but not claimed.
        QVERIFY(!shown(itemIn(h.find(u"rider-order-4"_s), u"rider-claim"_s)));
        // This computer has no location to allow: no button that does nothing.
        QVERIFY(!shown(h.find(u"rider-open-settings"_s)));
        QVERIFY(!shown(h.find(u"rider-location-off"_s)));
        QVERIFY(!h.screenshot(u"rider-screen-off-duty"_s).isEmpty());

        QVERIFY(h.click(u"rider-start-duty"_s));
        // Claiming opens up with the duty, although the scripted profile still says off duty: the
        // answer to the start is the catch-all 200.
        QTRY_VERIFY(shown(itemIn(h.find(u"rider-order-4"_s), u"rider-claim"_s)));
        // Said once, instead of a search for a position that never ends.
        QCOMPARE(
            textOf(h.find(u"rider-duty-status"_s)),
            u"On duty. This computer cannot tell where it is, so the shop does not see your position."_s);
        QVERIFY(!shown(h.find(u"rider-location-off"_s)));
        QVERIFY(!shown(h.find(u"rider-open-settings"_s)));
        QVERIFY(!h.screenshot(u"rider-screen-on-duty-here"_s).isEmpty());
        QCOMPARE(ground.sent("POST", u"rider/duty/start"_s).size(), 1);

        // No dialler here: the rider is told to call from the phone.
        QVERIFY(h.tap(itemIn(h.find(u"rider-order-4"_s), u"rider-call"_s)));
        auto &messenger = ground.till.registry->read(noticeMessengerProvider);
        // The device answers that nothing was opened, and the notice then gives the customer's
        // number so that the rider can dial it elsewhere.
        QTRY_COMPARE(messenger.message(), u"Call 0300-1234567 from your phone."_s);
        QVERIFY(h.tap(itemIn(h.find(u"rider-order-4"_s), u"rider-navigate"_s)));
        QTRY_COMPARE(messenger.message(), u"No map app could be opened on this phone."_s);

        // Signing out asks about the duty, and speaks of no location this computer never shared.
        QVERIFY(h.click(u"rider-sign-out"_s));
        QTRY_VERIFY(shown(h.find(u"rider-question-title"_s)));
        QCOMPARE(textOf(h.find(u"rider-question-title"_s)), u"End duty and sign out?"_s);
        QCOMPARE(textOf(h.find(u"rider-question-text"_s)), u"You go off duty as you sign out."_s);
        QVERIFY(!h.screenshot(u"rider-sign-out-here"_s).isEmpty());
        // "No" closes the question and leaves the rider signed in and on duty.
        QVERIFY(h.click(u"rider-question-no"_s));
        QTRY_VERIFY(!shown(h.find(u"rider-question-title"_s)));
        QML_VERIFY_CLEAN(h);
    }

    // The order of the steps matters: load once with a line to fill the store, note the time, cut
    // the line, keep a step, and only then open the screen. Without the first load there would be
    // no list to show.
    void withoutASignal() {
        RiderGround ground;
        ground.serve(profileJson(true),
                     {{"data", Json::array({orderJson(1, "assigned"), orderJson(2, "out")})}});
        {
            // This controller's load leaves the lists in the store. Its block ends before the
            // window opens, so the screen has to get them from the store and not from this
            // controller.
            RiderScreenController first(ground.till.registry.registry());
            awaitTask(first.tracker().load());
        }
        // Taken right after the load, so it is the time the notice must name.
        const QDateTime fetched = ground.till.clock->now().toQDateTime();
        ground.unplug();
        // Kept after the line is cut, so it cannot go up. Order 1 was last fetched as assigned;
        // this step is what makes it read as out below.
        awaitTask(ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now(),
                                                {.orderId = 1, .orderNo = u"D-1"_s}));
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"rider-order-1"_s)));
        const QString signal = h.find(u"rider-signal"_s)
                                   ->findChild<QQuickItem *>(u"inline-notice-message"_s)
                                   ->property("text")
                                   .toString();
        QCOMPARE(signal,
                 u"No signal. This is the list as it was at "_s +
                     riderClock(UtcTime::fromMilliseconds(fetched.toMSecsSinceEpoch())) +
                     u". What you mark here is kept on this phone and goes up when there is a line."_s);
        QVERIFY(shown(itemIn(h.find(u"rider-order-1"_s), u"rider-order-pending"_s)));
        // The kept step is laid over the stored list: the order is marked as pending and already
        // offers the next button, as if the service had taken the step.
        QVERIFY(shown(itemIn(h.find(u"rider-order-1"_s), u"rider-delivered"_s)));
        QTRY_COMPARE(textOf(h.find(u"rider-duty-waiting"_s)), u"1 step(s) waiting to go up."_s);
        QVERIFY(!h.screenshot(u"rider-screen-offline"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // A step the service refuses for good shows on the row where it was taken, a finished one
    // too, with the service's words; sent again it goes up, dropped it is forgotten and the
    // order reads as the service has it.
    void aRefusedStepOnAFinishedRow_data() {
        // The count includes the first, refused attempt: sending again makes 2 posts, dropping
        // leaves it at 1.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("failedPosts");
        QTest::newRow("sent again") << u"rider-done-retry"_s << 2;
        QTest::newRow("dropped") << u"rider-done-drop"_s << 1;
    }
    void aRefusedStepOnAFinishedRow() {
        QFETCH(QString, action);
        QFETCH(int, failedPosts);
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(5, "out")})}});
        const QString voided = u"This delivery came back and was voided."_s;
        ground.till.service.on("POST", u"orders/5/dispatch/failed"_s)
            .reply(422, {{"message", voided.toStdString()}});
        // The order as the service has it does not show the step: the refusal stands.
        ground.till.service.on("GET", u"orders/5"_s).reply(200, {{"data", orderJson(5, "out")}});
        // The step is kept before the screen opens, so the screen's own run sends it and meets the
        // 422. Rider 7 is the one in the scripted profile, and reason 1 is one of its reasons.
        awaitTask(
            ground.store().queueRiderStep(u"failed"_s, {}, {}, ground.now(),
                                          {.orderId = 5, .orderNo = u"D-5"_s, .reasonId = 1, .riderId = 7}));
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        // The service lists order 5 as out, yet it stands among the finished rows, because the
        // kept step already reads as failed.
        QTRY_VERIFY(shown(h.find(u"rider-done-5"_s)));
        QTRY_COMPARE(textIn(h.find(u"rider-done-5"_s), u"inline-notice-message"_s), voided);
        QVERIFY(shown(itemIn(h.find(u"rider-done-5"_s), u"rider-done-drop"_s)));
        QVERIFY(!h.screenshot(u"rider-screen-refused-step"_s).isEmpty());

        // The new answer is scripted only after the refusal has shown; any earlier, the first
        // attempt could have gone through and left nothing to retry.
        if (action == u"rider-done-retry")
            ground.till.service.on("POST", u"orders/5/dispatch/failed"_s)
                .reply(200, {{"data", orderJson(5, "failed")}});
        else
            ground.serve(profileJson(true), {{"data", Json::array({orderJson(5, "out")})}});
        QVERIFY(h.click(action));
        // Both ways end with an empty store: the step went up or was forgotten.
        QTRY_VERIFY(awaitTask(ground.store().riderSteps()).empty());
        QCOMPARE(ground.sent("POST", u"orders/5/dispatch/failed"_s).size(), failedPosts);
        // Either ending will do: the row has gone, or it remains without its error.
        QTRY_VERIFY(!shown(h.find(u"rider-done-5"_s)) ||
                    !shown(itemIn(h.find(u"rider-done-5"_s), u"rider-done-error"_s)));
        // With the step dropped, nothing covers the service's answer any more, so order 5 returns
        // as a card that is out.
        if (action == u"rider-done-drop") QTRY_VERIFY(shown(h.find(u"rider-order-5"_s)));
        QML_VERIFY_CLEAN(h);
    }

    void endingDutyWithAnOrderOutAsksFirst() {
        RiderGround ground;
        ground.serve(profileJson(true), {{"data", Json::array({orderJson(2, "out")})}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"rider-end-duty"_s)));
        // With order 2 still out, the button asks before it sends anything.
        QVERIFY(h.click(u"rider-end-duty"_s));
        QTRY_VERIFY(shown(h.find(u"rider-question-title"_s)));
        QCOMPARE(textOf(h.find(u"rider-question-title"_s)), u"End duty?"_s);
        QVERIFY(h.click(u"rider-question-no"_s));
        QTRY_VERIFY(!shown(h.find(u"rider-question-title"_s)));
        // Checked once the question has closed: "no" must not have ended the duty on the service.
        QVERIFY(ground.sent("POST", u"rider/duty/end"_s).isEmpty());
        QVERIFY(h.click(u"rider-end-duty"_s));
        QTRY_VERIFY(shown(h.find(u"rider-question-yes"_s)));
        QVERIFY(h.click(u"rider-question-yes"_s));
        // Exactly one post after two presses of the button, so the press that was answered with
        // "no" left nothing behind.
        QTRY_COMPARE(ground.sent("POST", u"rider/duty/end"_s).size(), 1);
        QTRY_VERIFY(shown(h.find(u"rider-start-duty"_s)));
        QML_VERIFY_CLEAN(h);
    }

    void couldNotDeliver() {
        RiderGround ground;
        Json profile = profileJson(true);
        ground.serve(profile, {{"data", Json::array({orderJson(2, "out")})}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"rider-failed"_s)));
        QVERIFY(h.click(u"rider-failed"_s));
        QTRY_VERIFY(shown(h.find(u"rider-reasons-title"_s)));
        QCOMPARE(textOf(h.find(u"rider-reasons-title"_s)), u"Why did D-2 come back?"_s);
        // Reason 2 is "Refused" in the ground's profile; the tap on it sends the step with no
        // further question.
        QVERIFY(h.click(u"rider-reason-2"_s));
        QTRY_COMPARE(ground.sent("POST", u"orders/2/dispatch/failed"_s).size(), 1);
        // The default of 0 makes a missing field fail the comparison instead of throwing.
        QCOMPARE(ground.sent("POST", u"orders/2/dispatch/failed"_s).at(0).json.value("failed_reason_id", 0),
                 2);
        QTRY_COMPARE(textOf(h.find(u"rider-notice"_s)->findChild<QQuickItem *>(u"inline-notice-message"_s)),
                     u"D-2 marked as not delivered."_s);
        QML_VERIFY_CLEAN(h);
    }

    // An order id (and a failure reason's id) no JS number holds reaches the service whole from the
    // card's buttons, never as the order beside it; a text that is no id does nothing.
    void wideIdsGoUpWhole_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("id");
        // Per row: the status that makes the button appear, the button, and the last part of the
        // path it posts to. Claiming posts to `assign`. Each is crossed with the wide ids, one
        // test row per pair.
        const QStringList steps[] = {{u"pending"_s, u"rider-claim"_s, u"assign"_s},
                                     {u"assigned"_s, u"rider-out"_s, u"out"_s},
                                     {u"out"_s, u"rider-delivered"_s, u"delivered"_s},
                                     {u"out"_s, u"rider-failed"_s, u"failed"_s}};
        for (const QStringList &step : steps)
            for (const wide_ids::WideId &wide : wide_ids::all)
                QTest::addRow("%s %s", qPrintable(step[2]), wide.name)
                    << step[0] << step[1] << step[2] << qint64(wide.id);
    }
    void wideIdsGoUpWhole() {
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(QString, step);
        QFETCH(qint64, id);
        RiderGround ground;
        Json profile = profileJson(true);
        // The neighbour's id is one less, because that is where a rounded id can land: a double
        // cannot hold 9007199254740993 (2^53 + 1) and turns it into 9007199254740992. A lost digit
        // then hits a real reason or order and shows up.
        profile["failure_reasons"] =
            Json::array({{{"id", id}, {"name", "Nobody home"}}, {{"id", id - 1}, {"name", "Refused"}}});
        Json ours = orderJson(1, status.toLatin1().constData());
        // Set afterwards, as orderJson takes an int, which is too narrow for these ids.
        ours["id"] = id;
        Json beside = orderJson(2, status.toLatin1().constData());
        beside["id"] = id - 1;
        // Pending orders belong to the `waiting` list, the others to the rider's own `data`; the
        // claim button is looked for on a waiting card.
        const bool waiting = status == u"pending";
        ground.serve(profile, {{"data", waiting ? Json::array() : Json::array({ours, beside})},
                               {"waiting", waiting ? Json::array({ours, beside}) : Json::array()}});
        QmlHarness h({500, 900});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        // The card's name carries the id in full, so finding it already shows that the id came
        // through the list unrounded.
        const QString card = u"rider-order-"_s + QString::number(id);
        QTRY_VERIFY_WITH_TIMEOUT(shown(itemIn(h.find(card), button)), 10'000);
        auto *screen = h.root()->property("controller").value<RiderScreenController *>();
        QVERIFY(screen);
        // Nothing is checked inside the loop. The count of dispatch requests at the end covers it:
        // had one of these calls sent a step, the total would be more than 1.
        for (const QString &garbage : wide_ids::garbage) {
            screen->claim(garbage);
            screen->goOut(garbage);
            screen->requestDelivered(garbage);
            screen->requestFailed(garbage);
            // The reason takes two ids, so the bad text is tried on either side with a good id on
            // the other.
            screen->chooseReason(garbage, QString::number(id));
            screen->chooseReason(QString::number(id), garbage);
            screen->retry(garbage);
        }
        // The cards and the reasons sheet place their controls when next laid out (until then a tap
        // lands elsewhere), and our card may stand below the fold: laid out and scrolled to, as a
        // rider sees it.
        h.view().grabWindow();
        scrollInto(h.find(u"rider-orders"_s), itemIn(h.find(card), button));
        h.view().grabWindow();
        QVERIFY(h.tap(itemIn(h.find(card), button)));
        if (step == u"failed") {
            QTRY_VERIFY(shown(h.find(u"rider-reason-"_s + QString::number(id))));
            h.view().grabWindow();
            // Every reason stands on the screen, the last one too.
            QQuickItem *reason = h.findVisible(u"rider-reason-"_s + QString::number(id - 1));
            QVERIFY(reason);
            // The bottom edge of the last reason, in the window's coordinates, must not lie below
            // the window.
            QTRY_VERIFY(reason->mapToScene(QPointF(0, reason->height())).y() <= h.view().height());
            h.screenshot(u"rider-reasons-wide-ids"_s);
            QVERIFY(h.click(u"rider-reason-"_s + QString::number(id)));
        }
        // The `%1` stays open so that the same pattern serves our order and its neighbour.
        const QString path = u"orders/%1/dispatch/"_s + step;
        QTRY_COMPARE(ground.sent("POST", path.arg(id)).size(), 1);
        if (step == u"failed")
            COMPARE_JSON(ground.sent("POST", path.arg(id)).at(0).json["failed_reason_id"], Json(id));
        // A rounded id would have been posted here.
        QCOMPARE(ground.sent("POST", path.arg(id - 1)).size(), 0);
        qsizetype steps = 0;
        for (const ReceivedRequest &request : ground.till.service.requests())
            steps += request.path.contains(u"/dispatch/"_s);
        // Counts dispatch posts for whatever id, so a step sent under a third, mangled id fails
        // the test too.
        QCOMPARE(steps, 1);
        QML_VERIFY_CLEAN(h);
    }

    // Works on the controller without a window. An empty list of reasons leaves nothing to choose
    // from, so asking to fail the order must neither open the question nor change the order.
    void withoutReasonsOnlyTheMessagesClear() {
        RiderGround ground;
        Json profile = profileJson(true);
        profile["failure_reasons"] = Json::array();
        ground.serve(profile, {{"data", Json::array({orderJson(2, "assigned")})}});
        RiderScreenController screen(ground.till.registry.registry());
        QSignalSpy asked(&screen, &RiderScreenController::reasonsAsked);
        awaitTask(screen.tracker().load());
        // Puts the order out and leaves a notice behind, which gives the next call something to
        // clear.
        awaitTask(screen.tracker().goOut(screen.state().orders.at(0)));
        QVERIFY(!screen.notice().isEmpty());
        screen.requestFailed(u"2"_s);
        QVERIFY(screen.notice().isEmpty());
        QCOMPARE(asked.count(), 0);
        // Still out: without a reason the order was not marked as failed.
        QCOMPARE(screen.state().orders.at(0).status, u"out"_s);
    }

    // A sign-out that cannot forget the stored sign-in says so and stays; once the store
    // answers, it goes through.
    void aSignOutThatCannotForgetTheSignInStays() {
        RiderGround ground;
        auto &secure = ground.till.registry->read(secureStoreProvider);
        // Stores a sign-in first, so that there is something to forget.
        awaitTask(secure.setSessionToken(u"token-1"_s));
        awaitTask(secure.setSession(uR"({"role": "rider"})"_s));
        // Off duty and with no step kept, so the sign-out runs without a question in between.
        ground.serve(profileJson(), {{"data", Json::array()}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        // The signal is declared in QML, so the root has no C++ member to point to and the spy
        // needs the signature as text.
        QSignalSpy out(h.root(), SIGNAL(signedOut()));
        QTRY_VERIFY(shown(h.find(u"rider-duty-card"_s)));
        auto *screen = qvariant_cast<RiderScreenController *>(h.root()->property("controller"));
        // Removing the token is what fails; reading and writing it still work.
        ground.till.secrets->failKey(InMemorySecrets::Op::Remove, u"tavrilo.auth.token"_s);
        QVERIFY(h.click(u"rider-sign-out"_s));
        const auto &notices = ground.till.registry->read(noticeMessengerProvider).state();
        QTRY_COMPARE(notices.message, RiderScreenController::signOutUnfinished);
        // The screen must be free again, or the second press below would have no effect.
        QVERIFY(!screen->busy());
        QCOMPARE(out.count(), 0);
        // The stored copy of the rider's profile must outlast the failed attempt, as the rider is
        // still signed in.
        QVERIFY(awaitTask(ground.store().lastRead(u"rider:me/"_s)));

        ground.till.secrets->clearFailures();
        QVERIFY(h.click(u"rider-sign-out"_s));
        QTRY_COMPARE(out.count(), 1);
        QVERIFY(!awaitTask(secure.sessionToken()));
        // This time the stored profile goes together with the token.
        QVERIFY(!awaitTask(ground.store().lastRead(u"rider:me/"_s)));
        QML_VERIFY_CLEAN(h);
    }

    // Signing out first sends what the rider kept, then the duty's end, while the session is
    // still theirs; when that cannot go up the rider is told and may sign out anyway, and what
    // was kept stays on the phone under that rider.
    void signingOut_data() {
        // `posts` lists what the service receives from the press on, in order. Without a signal it
        // is empty, because no request reaches the service.
        QTest::addColumn<bool>("onDuty");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("keptStep");
        QTest::addColumn<QStringList>("posts");
        QTest::newRow("off duty") << false << true << false << QStringList{u"auth/logout"_s};
        QTest::newRow("on duty") << true << true << false
                                 << QStringList{u"rider/duty/end"_s, u"auth/logout"_s};
        QTest::newRow("on duty, no signal") << true << false << false << QStringList{};
        // The kept step comes before the duty's end, and the logout comes last, because the first
        // two need the session.
        QTest::newRow("on duty, a step kept")
            << true << true << true
            << QStringList{u"orders/1/dispatch/out"_s, u"rider/duty/end"_s, u"auth/logout"_s};
        QTest::newRow("off duty, a step kept, no signal") << false << false << true << QStringList{};
    }
    void signingOut() {
        QFETCH(bool, onDuty);
        QFETCH(bool, reachable);
        QFETCH(bool, keptStep);
        QFETCH(QStringList, posts);
        RiderGround ground;
        auto &secure = ground.till.registry->read(secureStoreProvider);
        awaitTask(secure.setSessionToken(u"token-1"_s));
        awaitTask(secure.setSession(uR"({"role": "rider"})"_s));
        ground.serve(profileJson(onDuty), {{"data", Json::array()}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/rider/RiderScreen.qml"_s));
        QSignalSpy out(h.root(), SIGNAL(signedOut()));
        QTRY_VERIFY(shown(h.find(u"rider-duty-card"_s)));
        auto *screen = qvariant_cast<RiderScreenController *>(h.root()->property("controller"));
        QVERIFY(screen);
        // Whatever run the load started has ended before the step is kept behind its back.
        awaitTask(screen->tracker().push());
        // Kept under rider 7, the one in the profile; the check at the end looks for that id.
        if (keptStep)
            awaitTask(
                ground.store().queueRiderStep(u"out"_s, {}, {}, ground.now(), {.orderId = 1, .riderId = 7}));
        if (!reachable) ground.unplug();
        // Counted after the load, so that the comparison below sees just what the sign-out sent.
        const auto before = ground.till.service.requests().size();
        QVERIFY(h.click(u"rider-sign-out"_s));
        // Off duty there is no first question; the sign-out starts with the press.
        if (onDuty) {
            QTRY_VERIFY(shown(h.find(u"rider-question-title"_s)));
            QCOMPARE(textOf(h.find(u"rider-question-title"_s)), u"End duty and sign out?"_s);
            QCOMPARE(textOf(h.find(u"rider-question-text"_s)), u"Your location stops being shared."_s);
            QVERIFY(h.click(u"rider-question-yes"_s));
        }
        // What could not go up brings a second question. Until it is answered the rider stays
        // signed in, with the token still stored.
        if (!reachable) {
            QTRY_COMPARE(textOf(h.find(u"rider-question-title"_s)), u"Sign out anyway?"_s);
            QCOMPARE(textOf(h.find(u"rider-question-text"_s)), RiderScreenController::keptOnPhone);
            QCOMPARE(out.count(), 0);
            QVERIFY(awaitTask(secure.sessionToken()));
            QVERIFY(!h.screenshot(u"rider-sign-out-anyway"_s).isEmpty());
            QVERIFY(h.click(u"rider-question-yes"_s));
        }
        QTRY_COMPARE(out.count(), 1);
        QStringList sent;
        const auto requests = ground.till.service.requests();
        // Reloads may mix GET requests in between, so just the posts are compared.
        for (qsizetype at = before; at < requests.size(); ++at)
            if (requests[at].method == "POST") sent.append(requests[at].path);
        QCOMPARE(sent, posts);
        QVERIFY(!awaitTask(secure.sessionToken()));
        // Holds without a signal too: the phone forgets the sign-in even when the service could
        // not be told.
        QVERIFY(!awaitTask(secure.session()));
        // What could not go up is kept, each step under its rider.
        const auto kept = awaitTask(ground.store().riderSteps());
        // Without a signal there is one step for the kept `out` and one for the duty's end: on
        // duty alone gives 0 + 1, off duty with a step gives 1 + 0. With a line everything went up
        // and none remain.
        QCOMPARE(kept.size(), std::size_t(reachable ? 0 : int(keptStep) + int(onDuty)));
        for (const RiderStep &step : kept)
            QCOMPARE(step.riderId, std::optional<std::int64_t>(7));
        QML_VERIFY_CLEAN(h);
    }
};

// Supplies main() and runs the private slots as tests. The .moc include after it is needed because
// a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestRiderScreen)
#include "tst_rider_screen.moc"
