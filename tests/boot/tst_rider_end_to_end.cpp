// A rider's phone through the whole till against the local service program: paired, the demo rider
// signs in and the rider screen takes the riding stage; "Start duty" reaches the service, and
// signing out from duty ends it, tells the service and returns to the sign-in screen.

#include "boot/selling_till.h"

using namespace Qt::StringLiterals;

class TestRiderEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void aRiderGoesOnDutyAndSignsOut() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        EndToEndTill till(ground);
        QVERIFY(till.load());
        till.pairAndSignIn(service.baseUrl(), u"Rider phone"_s, u"rider@demo.tavrilo.test"_s,
                           u"Rider-demo-2024"_s);
        if (QTest::currentTestFailed()) return;

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"stage-riding"_s), kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"rider-start-duty"_s), kStepTimeout);
        QCOMPARE(till.textOf(u"screen-scaffold-title"_s), u"Riaz Rider"_s);
        QCOMPARE(till.textOf(u"rider-empty"_s), u"Start duty to be given deliveries."_s);
        QVERIFY(till.h.click(u"rider-start-duty"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"rider-end-duty"_s), kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/rider/duty/start 200"_s), 1);
        QVERIFY(!till.h.screenshot(u"end-to-end-rider-on-duty"_s).isEmpty());

        QVERIFY(till.h.click(u"rider-sign-out"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"rider-question-yes"_s), kStepTimeout);
        QVERIFY(till.h.click(u"rider-question-yes"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-email"_s), kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/rider/duty/end 200"_s), 1);
        QCOMPARE(callsSeen(service, u"POST /api/v1/auth/logout 200"_s), 1);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestRiderEndToEnd)
#include "tst_rider_end_to_end.moc"
