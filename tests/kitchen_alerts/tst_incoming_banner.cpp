// The incoming-orders banner on the fake service and a fake kitchen printer: the waiting orders
// as rows, polling only while it is shown, accepting (its kitchen tickets printed, also when the
// banner has gone), the print note with "Try again", rejecting with a reason, each row busy on
// its own, and the service's refusals. Screenshots of the banner.

#include "features/kitchen_alerts/incoming_banner_controller.h"
#include "features/kitchen_alerts/kept_accepts.h"
#include "features/printing/local_printers.h"
#include "kitchen_alerts/incoming_till.h"
#include "support/fake_printer.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/wide_ids.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
const QByteArray incomingPart = R"(
import QtQuick
import Tavrilo
Item {
    width: 1000
    height: 640
    IncomingBanner { width: parent.width; symbol: "KES" }
}
)";

QString shownText(QmlHarness &h, const QString &name) {
    QQuickItem *item = h.findVisible(name);
    return item ? item->property("text").toString() : u"<hidden>"_s;
}

QString rowText(QmlHarness &h, int id, const QString &name) {
    QQuickItem *row = h.findVisible(u"incoming-row-"_s + QString::number(id));
    if (!row) return u"<no row>"_s;
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *from) -> QQuickItem * {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name && shown(child)) return child;
            if (QQuickItem *deeper = walk(child)) return deeper;
        }
        return nullptr;
    };
    QQuickItem *item = walk(row);
    return item ? item->property("text").toString() : u"<hidden>"_s;
}

bool enabledControl(QmlHarness &h, const QString &name) {
    QQuickItem *item = h.findVisible(name);
    return item && item->isEnabled();
}
} // namespace

class TestIncomingBanner : public QObject {
    Q_OBJECT
private slots:
    // The waiting orders only, each with its title, detail and total; polling for the till's
    // branch while shown, and stopped once the banner has gone.
    void showsTheWaitingOrders() {
        IncomingTill till;
        {
            QmlHarness h({1000, 640});
            QVERIFY(h.loadSource(incomingPart));
            QTRY_VERIFY(h.findVisible(u"incoming-waiting"_s));
            QCOMPARE(shownText(h, u"incoming-title"_s), u"2 orders waiting to be accepted"_s);
            QTRY_COMPARE(rowText(h, 1, u"incoming-row-title"_s), u"CC-101 · Amina"_s);
            QCOMPARE(rowText(h, 1, u"incoming-row-detail"_s), u"Phone · Delivery · North · 45 min"_s);
            QCOMPARE(rowText(h, 2, u"incoming-row-title"_s), u"R-7 · No name"_s);
            QCOMPARE(rowText(h, 2, u"incoming-row-detail"_s), u"Pickup · Juma"_s);
            QVERIFY(!h.findVisible(u"incoming-row-3"_s));
            QCOMPARE(shownText(h, u"incoming-accept-1"_s), u"Accept"_s);
            QVERIFY(!h.findVisible(u"incoming-error"_s));
            QVERIFY(!h.findVisible(u"incoming-print-note"_s));
            const auto polls = till.service().requestsTo("GET", u"orders/incoming"_s);
            QCOMPARE(polls.size(), 1);
            QCOMPARE(polls[0].queryValue(u"branch_id"_s), u"7"_s);
            QVERIFY(till.notifier().state().polling);
            QCOMPARE(till.notifier().state().alertSeconds, 15);
            QVERIFY(!h.screenshot(u"incoming-banner"_s).isEmpty());
            QML_VERIFY_CLEAN(h);
        }
        QTRY_VERIFY(!till.notifier().state().polling);
        QVERIFY(till.notifier().state().orders.isEmpty());
    }

    // On a compact window the buttons stand under the title and total; wider, beside them.
    void theRowsLayout_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("below");
        QTest::newRow("compact") << QSize(500, 800) << true;
        QTest::newRow("expanded") << QSize(1000, 640) << false;
    }
    void theRowsLayout() {
        QFETCH(QSize, window);
        QFETCH(bool, below);
        IncomingTill till;
        QmlHarness h(window);
        QVERIFY(h.loadSource(QByteArray(incomingPart)
                                 .replace("width: 1000", "width: " + QByteArray::number(window.width()))
                                 .replace("height: 640", "height: " + QByteArray::number(window.height()))));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        QQuickItem *title = h.findVisible(u"incoming-row-title"_s);
        QQuickItem *accept = h.findVisible(u"incoming-accept-1"_s);
        const QRectF titleAt = title->mapRectToScene(title->boundingRect());
        const QRectF acceptAt = accept->mapRectToScene(accept->boundingRect());
        QCOMPARE(acceptAt.top() >= titleAt.bottom(), below);
        QVERIFY(acceptAt.right() <= window.width());
        QVERIFY(
            !h.screenshot(u"incoming-banner-"_s + QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // Nothing waits: the banner takes no space.
    void nothingWaitingTakesNoSpace() {
        IncomingTill till;
        till.service().on("GET", u"orders/incoming"_s).reply(200, {{"data", Json::array()}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_COMPARE(till.service().requestsTo("GET", u"orders/incoming"_s).size(), 1);
        QVERIFY(!h.findVisible(u"incoming-banner"_s));
    }

    // Accept goes without a body, the row leaves with the next poll, and the kitchen's tickets
    // print on the kitchen printer.
    void acceptPrintsTheKitchenTickets() {
        IncomingTill till;
        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(200, {{"data", {{"id", 1}}},
                         {"kitchen", {incomingKitchenJob("GRILL\n"), "stray", incomingKitchenJob("BAR\n")}}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        till.listWithout(1);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\nBAR\n"));
        const auto accepts = till.service().requestsTo("POST", u"orders/1/accept"_s);
        QCOMPARE(accepts.size(), 1);
        QVERIFY(accepts[0].body.isEmpty());
        QTRY_COMPARE(shownText(h, u"incoming-title"_s), u"1 order waiting to be accepted"_s);
        // The row's delegate leaves with the list's own change, which may come after the title's.
        QTRY_VERIFY(!h.findVisible(u"incoming-row-1"_s));
        QVERIFY(!h.findVisible(u"incoming-print-note"_s));
        QML_VERIFY_CLEAN(h);
    }

    // An accepted order leaves the banner at once, also when the list cannot be read again just
    // then: shown as waiting it would be accepted again, and its tickets printed twice.
    void anAcceptedOrderLeavesWhenTheListCannotBeRead() {
        IncomingTill till;
        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(200, {{"data", {{"id", 1}}}, {"kitchen", {incomingKitchenJob("GRILL\n")}}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        till.service().on("GET", u"orders/incoming"_s).reply(503);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
        QTRY_COMPARE(shownText(h, u"incoming-title"_s), u"1 order waiting to be accepted"_s);
        QTRY_VERIFY(!h.findVisible(u"incoming-row-1"_s));
        QVERIFY(h.findVisible(u"incoming-accept-2"_s));
        QML_VERIFY_CLEAN(h);
    }

    // What went wrong with the kitchen print, each sentence once; "Try again" prints every job
    // again; a close clears it. Bytes the till cannot read print nothing.
    void thePrintNote_data() {
        QTest::addColumn<bool>("kitchenPrinter");
        QTest::addColumn<QByteArray>("kitchen");
        QTest::addColumn<QString>("note");
        QTest::newRow("no kitchen printer")
            << false
            << QByteArray(R"([{"escpos": "R1JJTEwK", "printer": {"id": 2}}, {"escpos": "QkFSCg=="}])")
            << u"No kitchen printer is set up on this till yet — add one under Printers."_s;
        QTest::newRow("not from the app")
            << true
            << QByteArray(
                   R"([{"escpos": null, "note": "Prints on the KDS."}, {"note": "Prints on the KDS."}])")
            << u"Prints on the KDS."_s;
        QTest::newRow("garbled bytes")
            << true << QByteArray(R"([{"escpos": "@@not base64@@", "printer": {"id": 2}}])")
            << u"The service sent print data the till cannot read. Nothing was printed."_s;
    }
    void thePrintNote() {
        QFETCH(bool, kitchenPrinter);
        QFETCH(QByteArray, kitchen);
        QFETCH(QString, note);
        IncomingTill till(kitchenPrinter);
        till.service().on("POST", u"orders/1/accept"_s).reply(200, {{"kitchen", jsonOf(kitchen)}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        till.listWithout(1);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(shownText(h, u"incoming-print-note-text"_s), note);
        QCOMPARE(till.printer.received(), QByteArray());
        QVERIFY(!h.screenshot(u"incoming-banner-print-note-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());

        auto *controller = h.root()->findChild<IncomingBannerController *>();
        QSignalSpy printed(controller, &IncomingBannerController::stateChanged);
        QVERIFY(h.click(u"incoming-print-retry"_s));
        QTRY_VERIFY(!printed.isEmpty());
        QCOMPARE(shownText(h, u"incoming-print-note-text"_s), note);
        QVERIFY(h.click(u"incoming-print-dismiss"_s));
        QTRY_VERIFY(!h.findVisible(u"incoming-print-note"_s));
        QML_VERIFY_CLEAN(h);
    }

    // With no order left but a note, the note stands alone; a print that works clears it; an
    // accept without tickets leaves the last jobs for "Try again".
    void tryAgainPrintsEveryJobAgain() {
        IncomingTill till;
        till.printer.stopListening();
        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(200, {{"kitchen", {incomingKitchenJob("ONE\n"), incomingKitchenJob("TWO\n")}}});
        till.service().on("POST", u"orders/2/accept"_s).reply(200, Json::object());
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        till.listWithout(1);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_VERIFY(h.findVisible(u"incoming-print-note"_s));
        till.service().on("GET", u"orders/incoming"_s).reply(200, {{"data", Json::array()}});
        QVERIFY(h.click(u"incoming-accept-2"_s));
        QTRY_VERIFY(!h.findVisible(u"incoming-waiting"_s));
        // Starting an accept cleared the note; the accept without tickets left none.
        QVERIFY(!h.findVisible(u"incoming-print-note"_s));
        QVERIFY(till.printer.listen(till.printer.port()));
        auto *controller = h.root()->findChild<IncomingBannerController *>();
        QVERIFY(controller);
        controller->retryPrint();
        QTRY_COMPARE(till.printer.received(), QByteArray("ONE\nTWO\n"));
        QTRY_VERIFY(!h.findVisible(u"incoming-print-note"_s));
    }

    // Accepting prints the kitchen's tickets even when the till has left the screen meanwhile.
    void acceptPrintsAfterTheBannerHasGone() {
        IncomingTill till;
        auto gate = std::make_shared<FakeGate>();
        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(200, {{"kitchen", {incomingKitchenJob("GRILL\n")}}})
            .waitFor(gate);
        {
            QmlHarness h({1000, 640});
            QVERIFY(h.loadSource(incomingPart));
            QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
            QVERIFY(h.click(u"incoming-accept-1"_s));
            QTRY_COMPARE(till.service().requestsTo("POST", u"orders/1/accept"_s).size(), 1);
        }
        gate->open();
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
    }

    // Each row is busy on its own: accepting a second order leaves the first one's buttons off,
    // so the first can never be accepted twice.
    void eachRowIsBusyOnItsOwn() {
        IncomingTill till;
        auto gate = std::make_shared<FakeGate>();
        till.service().on("POST", u"orders/1/accept"_s).reply(200).waitFor(gate);
        till.service().on("POST", u"orders/2/accept"_s).reply(200).waitFor(gate);
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(shownText(h, u"incoming-accept-1"_s), u"Accepting…"_s);
        QVERIFY(!enabledControl(h, u"incoming-reject-1"_s));
        QVERIFY(enabledControl(h, u"incoming-accept-2"_s));
        QVERIFY(h.click(u"incoming-accept-2"_s));
        QTRY_COMPARE(shownText(h, u"incoming-accept-2"_s), u"Accepting…"_s);
        QCOMPARE(shownText(h, u"incoming-accept-1"_s), u"Accepting…"_s);
        QVERIFY(!enabledControl(h, u"incoming-accept-1"_s));
        h.root()->findChild<IncomingBannerController *>()->accept(u"1"_s);
        QVERIFY(!h.screenshot(u"incoming-banner-busy"_s).isEmpty());
        till.listWithout(1);
        gate->open();
        QTRY_COMPARE(shownText(h, u"incoming-title"_s), u"1 order waiting to be accepted"_s);
        QCOMPARE(till.service().requestsTo("POST", u"orders/1/accept"_s).size(), 1);
    }

    // The service's refusal stands under the title; the order stays and can be tried again.
    void aRefusedAccept() {
        IncomingTill till;
        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(422, {{"message", "The call centre cancelled this order."}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(shownText(h, u"incoming-error"_s), u"The call centre cancelled this order."_s);
        QVERIFY(enabledControl(h, u"incoming-accept-1"_s));
        QCOMPARE(shownText(h, u"incoming-accept-1"_s), u"Accept"_s);
        QVERIFY(!h.screenshot(u"incoming-banner-error"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // An accept whose answer was lost is read back: taken, its tickets print as a reprint renders
    // them and the banner says so; not taken, the banner says so and to accept again (nothing of it
    // is kept on the till). A refusal with no answer lost before it is not read back.
    void anAcceptWhoseAnswerWasLost_data() {
        QTest::addColumn<int>("acceptStatus");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("readBacks");
        // The till the read-back order names as the one that accepted it ("" for none).
        QTest::addColumn<QString>("acceptedBy");
        QTest::newRow("lost and taken") << 0 << true << QByteArray("GRILL\nBAR\n")
                                        << u"Order CC-101 was accepted."_s << QString() << 1 << QString();
        QTest::newRow("lost and taken, named as this till")
            << 0 << true << QByteArray("GRILL\nBAR\n") << u"Order CC-101 was accepted."_s << QString() << 1
            << u"Front"_s;
        QTest::newRow("lost and taken by another till")
            << 0 << true << QByteArray() << u"Order CC-101 was accepted on another till."_s << QString() << 1
            << u"Back office"_s;
        QTest::newRow("a service error and taken")
            << 502 << true << QByteArray("GRILL\nBAR\n") << u"Order CC-101 was accepted."_s << QString() << 1
            << QString();
        QTest::newRow("lost and still waiting")
            << 0 << false << QByteArray() << QString()
            << u"Not accepted: the service did not take it. Accept it again."_s << 1 << QString();
        QTest::newRow("refused") << 422 << true << QByteArray() << QString()
                                 << u"This order is no longer waiting to be accepted."_s << 0 << QString();
    }
    void anAcceptWhoseAnswerWasLost() {
        QFETCH(int, acceptStatus);
        QFETCH(bool, taken);
        QFETCH(QString, acceptedBy);
        QFETCH(QByteArray, printed);
        QFETCH(QString, note);
        QFETCH(QString, error);
        QFETCH(int, readBacks);
        IncomingTill till;
        if (acceptStatus == 0)
            till.service().on("POST", u"orders/1/accept"_s).drop();
        else
            till.service()
                .on("POST", u"orders/1/accept"_s)
                .reply(acceptStatus, {{"message", "This order is no longer waiting to be accepted."}});
        Json order{{"id", 1}, {"order_no", "CC-101"}, {"accepted_at", nullptr}};
        if (taken) order["accepted_at"] = "2026-12-16T09:01:00Z";
        if (!acceptedBy.isEmpty()) order["terminal"] = acceptedBy.toStdString();
        till.service().on("GET", u"orders/1"_s).reply(200, {{"data", order}});
        till.service()
            .on("GET", u"orders/1/kitchen-tickets"_s)
            .reply(200, {{"data", {{{"id", 11}}, {{"id", 12}}}}});
        till.service()
            .on("POST", u"kitchen-tickets/11/reprint"_s)
            .reply(200, {{"data", incomingKitchenJob("GRILL\n")}});
        till.service()
            .on("POST", u"kitchen-tickets/12/reprint"_s)
            .reply(200, {{"data", incomingKitchenJob("BAR\n")}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        if (taken) till.listWithout(1);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        if (note.isEmpty()) {
            QTRY_COMPARE(shownText(h, u"incoming-error"_s), error);
            QVERIFY(!h.findVisible(u"incoming-accepted-note"_s));
            QVERIFY(enabledControl(h, u"incoming-accept-1"_s));
        } else {
            QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), note);
            QTRY_COMPARE(till.printer.received(), printed);
            // Settled: nothing of it is kept to print at the next start.
            QTRY_VERIFY(awaitTask(till.alerts.till.registry->read(keptAcceptsProvider).all()).isEmpty());
            QTRY_VERIFY(!h.findVisible(u"incoming-row-1"_s));
            QVERIFY(!h.findVisible(u"incoming-error"_s));
            QVERIFY(!h.screenshot(u"incoming-banner-accepted"_s).isEmpty());
            QVERIFY(h.click(u"incoming-accepted-dismiss"_s));
            QTRY_VERIFY(!h.findVisible(u"incoming-accepted-note"_s));
        }
        QCOMPARE(till.service().requestsTo("GET", u"orders/1"_s).size(), readBacks);
        QCOMPARE(till.printer.received(), printed);
        QML_VERIFY_CLEAN(h);
    }

    // Tapped again after a lost answer that could not be read back yet, the accept is refused as
    // the order no longer waits: that refusal is read back too, and the tickets print.
    void aSecondAcceptAfterALostAnswer() {
        IncomingTill till;
        till.service().on("POST", u"orders/1/accept"_s).drop();
        till.service().on("GET", u"orders/1"_s).drop();
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_VERIFY(h.findVisible(u"incoming-error"_s));
        QTRY_VERIFY(enabledControl(h, u"incoming-accept-1"_s));

        till.service()
            .on("POST", u"orders/1/accept"_s)
            .reply(422, {{"message", "This order is no longer waiting to be accepted."}});
        till.serveAccepted();
        till.listWithout(1);
        QVERIFY(h.click(u"incoming-accept-1"_s));
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
        QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), u"Order CC-101 was accepted."_s);
        QCOMPARE(till.service().requestsTo("POST", u"orders/1/accept"_s).size(), 2);
        QML_VERIFY_CLEAN(h);
    }

    // An accept the service may have taken, and that cannot be read back yet, is never let go: the
    // banner says it is not known yet, keeps the order after the service stops listing it, and asks
    // again at each poll until the service says; then its tickets print.
    void anAcceptNotKnownYetStaysUntilTheServiceSays_data() {
        QTest::addColumn<FakeReply>("accept");
        QTest::newRow("no answer") << FakeReply::dropped();
        QTest::newRow("a server failure") << FakeReply::json(503);
        QTest::newRow("a portal's page")
            << FakeReply::raw(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html");
    }
    void anAcceptNotKnownYetStaysUntilTheServiceSays() {
        QFETCH(FakeReply, accept);
        IncomingTill till;
        till.service().on("POST", u"orders/1/accept"_s).handle([accept](const ReceivedRequest &) {
            return accept;
        });
        till.service().on("GET", u"orders/1"_s).drop();
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
        QVERIFY(h.click(u"incoming-accept-1"_s));
        const QString notKnown =
            u"Not known yet whether the order was accepted: the service did not answer. It "
            u"stays here until the service says, and its kitchen tickets print then."_s;
        QTRY_COMPARE(shownText(h, u"incoming-error"_s), notKnown);

        // The service no longer lists it, and still cannot say: the order stays.
        till.listWithout(1);
        awaitTask(till.notifier().refresh());
        QTRY_VERIFY(till.service().requestsTo("GET", u"orders/1"_s).size() >= 2);
        QTRY_VERIFY(enabledControl(h, u"incoming-accept-1"_s));
        QVERIFY(h.findVisible(u"incoming-row-1"_s));
        QCOMPARE(shownText(h, u"incoming-title"_s), u"2 orders waiting to be accepted"_s);
        QCOMPARE(shownText(h, u"incoming-error"_s), notKnown);
        QCOMPARE(till.printer.received(), QByteArray());
        QVERIFY(!h.screenshot(u"incoming-banner-not-known-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());

        // The next poll finds it accepted: its tickets print and it goes.
        till.serveAccepted();
        awaitTask(till.notifier().refresh());
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
        QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), u"Order CC-101 was accepted."_s);
        QTRY_VERIFY(!h.findVisible(u"incoming-row-1"_s));
        QVERIFY(!h.findVisible(u"incoming-error"_s));
        QCOMPARE(till.service().requestsTo("POST", u"orders/1/accept"_s).size(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // An accept whose outcome the till did not know when it stopped (its answer lost, or the till
    // stopped before it came) is asked after once the till starts again, when the service no longer
    // lists the order: taken, its tickets print once and the order goes; still waiting, it is shown
    // as before and nothing prints.
    void anAcceptOutlivesARestart_data() {
        QTest::addColumn<bool>("answerLost");
        QTest::addColumn<bool>("taken");
        QTest::newRow("answer lost, taken") << true << true;
        QTest::newRow("stopped before the answer, taken") << false << true;
        QTest::newRow("answer lost, still waiting") << true << false;
    }
    void anAcceptOutlivesARestart() {
        QFETCH(bool, answerLost);
        QFETCH(bool, taken);
        KeptTill kept;
        {
            IncomingTill till(true, &kept);
            auto gate = std::make_shared<FakeGate>();
            if (answerLost)
                till.service().on("POST", u"orders/1/accept"_s).drop();
            else
                till.service().on("POST", u"orders/1/accept"_s).waitFor(gate);
            till.service().on("GET", u"orders/1"_s).drop();
            QmlHarness h({1000, 640});
            QVERIFY(h.loadSource(incomingPart));
            QTRY_VERIFY(h.findVisible(u"incoming-accept-1"_s));
            QVERIFY(h.click(u"incoming-accept-1"_s));
            if (answerLost)
                QTRY_COMPARE(shownText(h, u"incoming-error"_s), IncomingBannerController::acceptUnknownText);
            else
                QTRY_COMPARE(till.service().requestsTo("POST", u"orders/1/accept"_s).size(), 1);
            QML_VERIFY_CLEAN(h);
        }

        IncomingTill till(true, &kept);
        if (taken) {
            till.listWithout(1);
            till.serveAccepted();
        } else {
            till.service()
                .on("GET", u"orders/1"_s)
                .reply(200, {{"data", {{"id", 1}, {"order_no", "CC-101"}, {"accepted_at", nullptr}}}});
        }
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        if (taken) {
            QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
            QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), u"Order CC-101 was accepted."_s);
            QTRY_VERIFY(!h.findVisible(u"incoming-row-1"_s));
        } else {
            QTRY_VERIFY(till.service().count("GET", u"orders/1"_s) >= 1);
            QTRY_VERIFY(enabledControl(h, u"incoming-accept-1"_s));
            QVERIFY(!h.findVisible(u"incoming-accepted-note"_s));
        }
        QVERIFY(!h.findVisible(u"incoming-error"_s));
        // Known now: nothing is left to ask after at the next start.
        QTRY_VERIFY(awaitTask(till.alerts.till.registry->read(keptAcceptsProvider).all()).isEmpty());
        QCOMPARE(till.service().count("POST", u"orders/1/accept"_s), 0);
        QCOMPARE(till.printer.received(), taken ? QByteArray("GRILL\n") : QByteArray());
        QML_VERIFY_CLEAN(h);
    }

    // A till that stopped after handing an accepted order's tickets to the kitchen printer, before it
    // could forget the accept, does not print them again at its next start (a kitchen given the
    // ticket twice makes the order twice), nor reads the order back: the printer gave no receipt,
    // so the banner tells the cashier to look, and "Try again" prints them once.
    void anAcceptStoppedWhilePrinting() {
        IncomingTill till;
        till.listWithout(1);
        till.serveAccepted();
        // The record a till leaves when it stops with the tickets on their way to the printer.
        Json kept{{"orders",
                   {{{"order_id", 1},
                     {"reference", "CC-101"},
                     {"title", "CC-101 · Amina"},
                     {"detail", ""},
                     {"total", 1850},
                     {"printing", {incomingKitchenJob("GRILL\n")}}}}}};
        awaitTask(till.alerts.till.registry->read(offlineStoreProvider)
                      .rememberRead(OfflineStore::keptAcceptsKey, kept));
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_COMPARE(shownText(h, u"incoming-print-note-text"_s),
                     u"The till stopped while the kitchen ticket of order CC-101 was printing, so it may not "
                     u"have come out. Check the kitchen printer, and tap Try again if it is not there."_s);
        QTRY_VERIFY(awaitTask(till.alerts.till.registry->read(keptAcceptsProvider).all()).isEmpty());
        QVERIFY(!h.findVisible(u"incoming-row-1"_s));
        QCOMPARE(till.printer.received(), QByteArray());
        QCOMPARE(till.service().count("GET", u"orders/1"_s), 0);
        QVERIFY(!h.screenshot(u"incoming-banner-stopped-while-printing"_s).isEmpty());

        QVERIFY(h.click(u"incoming-print-retry"_s));
        QTRY_COMPARE(till.printer.received(), QByteArray("GRILL\n"));
        QTRY_VERIFY(!h.findVisible(u"incoming-print-note"_s));
        QCOMPARE(till.service().count("POST", u"orders/1/accept"_s), 0);
        QML_VERIFY_CLEAN(h);
    }

    // A reject the service did not answer may have been taken: the till reads the order back before
    // it says anything or sends the reject again. Rejected, the banner says so and the order goes;
    // still waiting, it says the reject did not go and the next press sends it again; when the
    // order cannot be read, it says that is not known yet, and the next press reads it back first
    // (so a reject that went through is never answered "no longer waiting").
    void aRejectWhoseAnswerWasLost_data() {
        QTest::addColumn<QString>("firstRead");
        // What the read-back finds at the second press; "" for no second press.
        QTest::addColumn<QString>("secondRead");
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("rejectsSent");
        const QString notRejected = u"Not rejected: the service did not take it. Reject it again."_s;
        const QString unknown = IncomingBannerController::rejectUnknownText;
        QTest::newRow("taken") << u"rejected"_s << QString() << QString() << u"Order R-7 was rejected."_s
                               << 1;
        QTest::newRow("not taken, sent again") << u"pending"_s << u"sent"_s << notRejected << QString() << 2;
        QTest::newRow("not known, then found taken")
            << u"lost"_s << u"rejected"_s << unknown << u"Order R-7 was rejected."_s << 1;
        QTest::newRow("not known, then found waiting and sent again")
            << u"lost"_s << u"pending"_s << unknown << QString() << 2;
        QTest::newRow("not known, then found accepted")
            << u"lost"_s << u"accepted"_s << unknown << QString() << 1;
        // No press: the service stops listing the order, and the poll reads it back to say so.
        QTest::newRow("not known, then no longer listed")
            << u"lost"_s << u"polled"_s << unknown << u"Order R-7 was rejected."_s << 1;
    }
    void aRejectWhoseAnswerWasLost() {
        QFETCH(QString, firstRead);
        QFETCH(QString, secondRead);
        QFETCH(QString, firstError);
        QFETCH(QString, note);
        QFETCH(int, rejectsSent);
        IncomingTill till;
        // What the service holds of order 2: "pending", "rejected" or "accepted"; "lost" drops the read.
        auto holds = std::make_shared<QString>(u"pending"_s);
        auto read = std::make_shared<QString>(firstRead);
        auto posts = std::make_shared<int>(0);
        till.service().on("POST", u"orders/2/reject"_s).handle([holds, posts](const ReceivedRequest &) {
            // The first reject lands and its answer is lost unless the read-back is to find it
            // waiting; any later one is answered as the service answers it.
            if (++*posts > 1) {
                if (*holds != u"pending")
                    return FakeReply::json(422,
                                           {{"message", "This order is no longer waiting to be accepted."}});
                *holds = u"rejected"_s;
                return FakeReply::json(200, {{"data", {{"id", 2}, {"status", "rejected"}}}});
            }
            return FakeReply::dropped();
        });
        till.service().on("GET", u"orders/2"_s).handle([read](const ReceivedRequest &) {
            if (*read == u"lost") return FakeReply::dropped();
            Json order{{"id", 2}, {"call_ref", "R-7"}, {"status", "pending"}, {"accepted_at", nullptr}};
            if (*read == u"rejected") {
                order["status"] = "rejected";
                order["rejected_at"] = "2026-12-16T09:02:00Z";
            } else if (*read == u"accepted") {
                order["status"] = "confirmed";
                order["accepted_at"] = "2026-12-16T09:02:00Z";
                order["terminal"] = "Back office";
            }
            return FakeReply::json(200, {{"data", order}});
        });
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        const auto rejectWith = [&h](const QString &reason) {
            QTRY_VERIFY(enabledControl(h, u"incoming-reject-2"_s));
            QVERIFY(h.click(u"incoming-reject-2"_s));
            QTRY_VERIFY(h.findVisible(u"incoming-reject-reason"_s));
            h.findVisible(u"incoming-reject-reason"_s)->setProperty("text", reason);
            QVERIFY(h.click(u"incoming-reject-confirm"_s));
        };
        rejectWith(u"Out of dough tonight"_s);
        if (firstRead == u"rejected") till.listWithout(2);
        if (firstError.isEmpty()) {
            QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), note);
        } else {
            QTRY_COMPARE(shownText(h, u"incoming-error"_s), firstError);
            QTRY_VERIFY(enabledControl(h, u"incoming-reject-2"_s));
            QVERIFY(!h.findVisible(u"incoming-accepted-note"_s));
            QVERIFY(
                !h.screenshot(u"incoming-banner-reject-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','))
                     .isEmpty());
        }
        QCOMPARE(till.service().count("GET", u"orders/2"_s), 1);

        if (!secondRead.isEmpty()) {
            // The service now holds what the read-back is to find.
            if (secondRead == u"polled") {
                *read = *holds = u"rejected"_s;
                till.listWithout(2);
                awaitTask(till.notifier().refresh());
            } else {
                if (secondRead != u"sent") *read = secondRead;
                if (secondRead == u"rejected" || secondRead == u"accepted") *holds = secondRead;
                rejectWith(u"Closed early"_s);
            }
            if (secondRead == u"accepted") {
                QTRY_COMPARE(shownText(h, u"incoming-error"_s),
                             u"Order R-7 was accepted on another till, so it was not rejected."_s);
            } else {
                till.listWithout(2);
                if (!note.isEmpty()) QTRY_COMPARE(shownText(h, u"incoming-accepted-note-text"_s), note);
                QTRY_VERIFY(!h.findVisible(u"incoming-row-2"_s));
                QTRY_VERIFY(!h.findVisible(u"incoming-error"_s));
            }
        } else if (!note.isEmpty()) {
            QTRY_VERIFY(!h.findVisible(u"incoming-row-2"_s));
        }
        QTRY_COMPARE(till.service().count("POST", u"orders/2/reject"_s), qsizetype(rejectsSent));
        // A reject of unknown outcome sent again is the same request, with its own reason; one known
        // not to have gone is a new one, with the reason typed for it.
        const std::string lastReason = firstRead == u"lost" ? "Out of dough tonight" : "Closed early";
        QCOMPARE(till.service().requestsTo("POST", u"orders/2/reject"_s).last().json,
                 Json({{"reason", rejectsSent > 1 ? lastReason : "Out of dough tonight"}}));
        QVERIFY(!h.findVisible(u"incoming-error"_s) || secondRead == u"accepted");
        QML_VERIFY_CLEAN(h);
    }

    // The reason is asked for, sent trimmed, and required; "Cancel" sends nothing.
    void rejectWithAReason() {
        IncomingTill till;
        till.service().on("POST", u"orders/2/reject"_s).reply(200);
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        QTRY_VERIFY(h.findVisible(u"incoming-reject-2"_s));

        QVERIFY(h.click(u"incoming-reject-2"_s));
        QTRY_VERIFY(h.findVisible(u"incoming-reject-reason"_s));
        QCOMPARE(shownText(h, u"incoming-reject-title"_s), u"Reject R-7?"_s);
        QVERIFY(h.click(u"incoming-reject-cancel"_s));
        QTRY_VERIFY(!h.findVisible(u"incoming-reject-reason"_s));

        QVERIFY(h.click(u"incoming-reject-2"_s));
        QTRY_VERIFY(h.findVisible(u"incoming-reject-reason"_s));
        QQuickItem *field = h.findVisible(u"incoming-reject-reason"_s);
        QCOMPARE(field->property("text").toString(), QString());
        field->setProperty("text", u"   "_s);
        QVERIFY(!enabledControl(h, u"incoming-reject-confirm"_s));
        field->setProperty("text", u"  Out of dough tonight  "_s);
        QVERIFY(enabledControl(h, u"incoming-reject-confirm"_s));
        QVERIFY(!h.screenshot(u"incoming-reject-sheet"_s).isEmpty());
        till.listWithout(2);
        QVERIFY(h.click(u"incoming-reject-confirm"_s));
        QTRY_COMPARE(till.service().requestsTo("POST", u"orders/2/reject"_s).size(), 1);
        QCOMPARE(till.service().requestsTo("POST", u"orders/2/reject"_s)[0].json,
                 Json({{"reason", "Out of dough tonight"}}));
        QTRY_VERIFY(!h.findVisible(u"incoming-row-2"_s));
        QML_VERIFY_CLEAN(h);
    }

    // An order id no JS number holds goes up whole from the banner's buttons, never as the order
    // beside it (whose kitchen tickets would print); a text that is no id answers nothing.
    void wideIdsGoUpWhole_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("id");
        for (const char *action : {"accept", "reject"})
            for (const wide_ids::WideId &wide : wide_ids::all)
                QTest::addRow("%s %s", action, wide.name) << QString::fromLatin1(action) << qint64(wide.id);
    }
    void wideIdsGoUpWhole() {
        QFETCH(QString, action);
        QFETCH(qint64, id);
        IncomingTill till(false);
        const QString ours = QString::number(id);
        const QString beside = QString::number(id - 1);
        till.service()
            .on("GET", u"orders/incoming"_s)
            .reply(200, {{"data",
                          {{{"id", id}, {"order_no", "CC-1"}, {"total", 10}},
                           {{"id", id - 1}, {"order_no", "CC-2"}, {"total", 20}}}}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(incomingPart));
        auto *incoming = h.root()->findChild<IncomingBannerController *>();
        for (const QString &garbage : wide_ids::garbage) {
            incoming->accept(garbage);
            incoming->reject(garbage, u"Closed"_s);
        }
        QTRY_VERIFY(h.findVisible(u"incoming-"_s + action + u"-"_s + ours));
        QVERIFY(h.click(u"incoming-"_s + action + u"-"_s + ours));
        if (action == u"reject") {
            QTRY_VERIFY(h.findVisible(u"incoming-reject-reason"_s));
            h.findVisible(u"incoming-reject-reason"_s)->setProperty("text", u"Closed"_s);
            QVERIFY(h.click(u"incoming-reject-confirm"_s));
        }
        QTRY_COMPARE(till.service().requestsTo("POST", u"orders/"_s + ours + u"/"_s + action).size(), 1);
        QCOMPARE(till.service().requestsTo("POST", u"orders/"_s + beside + u"/"_s + action).size(), 0);
        // The garbage came first; had any of it gone up, it would stand before the order's.
        qsizetype posts = 0;
        for (const ReceivedRequest &request : till.service().requests())
            posts += request.method == "POST";
        QCOMPARE(posts, 1);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestIncomingBanner)
#include "tst_incoming_banner.moc"
