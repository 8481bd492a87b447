// A delivery through the till's own screens against the local service program: a water placed for
// delivery (the demo shop takes a delivery's money when the rider is back), then on the dispatch
// board given to a rider, sent out and marked delivered, and its money taken through the pay
// sheet. The service ends with the order paid and delivered by that rider.

#include "boot/selling_till.h"
#include "core/tavrilo_api.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

struct DispatchingTill : SellingTill {
    using SellingTill::SellingTill;

    // Waits for the step of the board's one card, then taps it.
    bool tapStep(const QString &step) {
        if (!QTest::qWaitFor([&] { return shown(step) && shown(step)->isEnabled(); }, patient(kStepTimeout)))
            return false;
        // A board just read may not be laid out yet; a grab lays the window out first.
        h.view().grabWindow();
        return h.tap(shown(step));
    }
    // The controller of a pay sheet that has priced the cart, on the service or here.
    PaySheetController *pricedSheet(bool here) {
        PaySheetController *found = nullptr;
        const bool priced = QTest::qWaitFor(
            [&] {
                found = nullptr;
                for (auto *sheet : h.view().contentItem()->findChildren<PaySheetController *>())
                    if (sheet->hasQuote() && sheet->quotedHere() == here) found = sheet;
                return found != nullptr;
            },
            patient(kStepTimeout));
        return priced ? found : nullptr;
    }
    double deliveryRow() {
        QQuickItem *row = shown(u"pay.row-amount.delivery"_s);
        return row ? row->property("amount").toDouble() : -1;
    }
    // The board's rows as the service lists them.
    Json board() {
        const Json answer =
            awaitTask(root.registry().read(apiProvider).get(u"dispatch/board"_s, {{u"branch_id"_s, u"1"_s}}));
        return answer.value("data", Json::array());
    }
};

} // namespace

class TestDispatchEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void aDeliveryIsGivenToARiderDeliveredAndPaid() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        DispatchingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        till.scanOneLine(waterCode);
        QVERIFY(till.pickSegment(u"order-type"_s, u"Delivery"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"primary-main"_s), u"Place order"_s, kStepTimeout);
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.notice().startsWith(u"Delivery placed"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.cartLines(), 0, kStepTimeout);
        const Json placed = till.board();
        QCOMPARE(placed.size(), std::size_t(1));
        const std::int64_t orderId = placed[0].value("id", 0);

        QVERIFY(till.h.click(u"rail-dispatch"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"delivery-card-o%1"_s.arg(orderId)), kStepTimeout);
        QVERIFY(till.tapStep(u"delivery-card-assign"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"dispatch-pick-row-0"_s), kStepTimeout);
        QVERIFY(till.tapStep(u"dispatch-pick-row-0"_s));
        QVERIFY(till.tapStep(u"delivery-card-out"_s));
        QVERIFY(till.tapStep(u"delivery-card-delivered"_s));

        // The rider's money is taken as any sale's.
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s), kStepTimeout);
        if (till.exactInView()) QVERIFY(till.h.click(u"pay.exact"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"pay.charge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        till.nextSale();

        const Json done = till.board();
        QCOMPARE(done.size(), std::size_t(1));
        QCOMPARE(done[0].value("dispatch_status", std::string()), "delivered");
        QCOMPARE(done[0].value("status", std::string()), "completed");
        QCOMPARE(done[0].value("rider", std::string()), "Bilal Khan");
        // The board is read again once the sheet has closed: the rider's cash is owed and may be
        // counted in.
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"riders-cash-count-1"_s) &&
                                     till.shown(u"riders-cash-count-1"_s)->isEnabled(),
                                 kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-dispatch-delivered"_s).isEmpty());
    }

    void aDeliveryCostsTheSameOnlineAndOffline() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        DispatchingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;

        till.scanOneLine(waterCode);
        QVERIFY(till.pickSegment(u"order-type"_s, u"Delivery"_s));
        // The demo shop places a delivery first; "Pay now" beside it takes the money at once.
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"primary-main"_s), u"Place order"_s, kStepTimeout);
        QVERIFY(till.h.click(u"primary-second"_s));
        QPointer<PaySheetController> online = till.pricedSheet(false);
        QVERIFY(online);
        const double onlineTotal = online->total();
        // The demo shop's "order.delivery_charge".
        QTRY_COMPARE_WITH_TIMEOUT(till.deliveryRow(), 150.0, kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-delivery-priced-online"_s).isEmpty());
        QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!online, kStepTimeout);

        QVERIFY(cutTheLink(service.baseUrl(), true));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"primary-second"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"primary-second"_s));
        QPointer<PaySheetController> offline = till.pricedSheet(true);
        QVERIFY(offline);
        QCOMPARE(offline->total(), onlineTotal);
        QCOMPARE(till.deliveryRow(), 150.0);
        QTest::keyClick(&till.h.view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!offline, kStepTimeout);

        // Charged online, the service keeps the charge it quoted.
        QVERIFY(cutTheLink(service.baseUrl(), false));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"primary-second"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"primary-second"_s));
        QVERIFY(till.pricedSheet(false));
        if (till.exactInView()) QVERIFY(till.h.click(u"pay.exact"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"pay.charge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        const Json sold = till.board();
        QCOMPARE(sold.size(), std::size_t(1));
        QCOMPARE(sold[0].value("total", 0.0), onlineTotal);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestDispatchEndToEnd)
#include "tst_dispatch_end_to_end.moc"
