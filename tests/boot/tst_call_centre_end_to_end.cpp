// Call-centre orders and the kitchen pass through the whole till against the local service
// program: the operator adds a call-centre order, the till screen's banner shows it and rings,
// accepting it prints its kitchen ticket on the kitchen printer; when the operator marks its
// lines ready the pass banner shows them, and a tap collects one.

#include "boot/selling_till.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "kitchen_alerts/fake_sound_sink.h"

using namespace Qt::StringLiterals;

class TestCallCentreEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void anIncomingOrderIsAcceptedAndItsPlatesCollected() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        QVERIFY(operatorCall(service.baseUrl(), u"incoming"_s, R"({"customer": "Amina"})"));
        TillGround ground;
        SellingTill till(ground);
        auto sink = std::make_unique<FakeSoundSink>();
        FakeSoundSink *sounds = sink.get();
        till.root.registry().put<SoundSink>(soundSinkProvider, std::move(sink));
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"incoming-waiting"_s), kStepTimeout);
        QCOMPARE(till.textOf(u"incoming-title"_s), u"1 order waiting to be accepted"_s);
        QTRY_VERIFY_WITH_TIMEOUT(sounds->played.count(OrderAlerts::orderAlarm()) >= 1, kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-incoming-banner"_s).isEmpty());

        QVERIFY(till.h.click(u"incoming-accept-1"_s));
        QVERIFY(SellingTill::printed(till.kitchenPrinter, 1));
        QVERIFY(till.kitchenPrinter.connections().at(0).contains("CC-0001"));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"incoming-banner"_s), kStepTimeout);
        QVERIFY(!till.shown(u"incoming-print-note"_s));
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders/1/accept 200"_s), 1);

        // Its lines ready at the pass: the pizza and the colas, this till's own.
        QVERIFY(operatorCall(service.baseUrl(), u"kitchen/ready"_s, R"({"order_id": 1})"));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pass-banner"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"pass-title"_s), u"Ready to collect · 2"_s, kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(sounds->played.count(OrderAlerts::plateChime()) == 2, kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-pass-banner"_s).isEmpty());
        QVERIFY(till.h.click(u"pass-plate-1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"pass-title"_s), u"Ready to collect · 1"_s, kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(callsSeen(service, u"POST /api/v1/kitchen/plates/1/collected 200"_s), 1,
                                  kStepTimeout);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestCallCentreEndToEnd)
#include "tst_call_centre_end_to_end.moc"
