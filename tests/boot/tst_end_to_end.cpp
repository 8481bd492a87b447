// The till's first day against the local service program: a fresh till is paired and waits for the
// owner's approval, a cashier signs in, opens the drawer the shop requires and reaches selling, signs
// out; the next start of the till goes straight to sign-in with the cashier's PIN offered, and the
// cashier carries on selling on that drawer.

#include "boot/end_to_end_till.h"

using namespace Qt::StringLiterals;

namespace {
// The owner approves every waiting till through the service's operator switch.
bool approveWaitingTills(const QUrl &baseUrl) { return operatorCall(baseUrl, u"terminals/approve"_s); }
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void pairSignInOpenTheDrawerAndStartAgain() {
        LocalServiceProcess service;
        // Approvals come only from the operator, so the waiting step can be seen.
        QVERIFY(service.start({u"--approve-after"_s, u"0"_s}));
        TillGround ground;

        {
            EndToEndTill till(ground);
            QVERIFY(till.load());
            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pairing-form-step"_s), kStepTimeout);
            till.h.find(u"stage-pairing"_s)->setProperty("pollInterval", 200);

            QVERIFY(till.h.click(u"pairing-change-server"_s));
            till.type(u"pairing-server"_s, service.baseUrl().toString());
            till.type(u"pairing-name"_s, u"iPad front counter"_s);
            till.type(u"pairing-code"_s, u"demowait"_s);
            // The name stays as typed: the keyboard only suggests capitals.
            QCOMPARE(till.h.find(u"pairing-name"_s)->property("text").toString(), u"iPad front counter"_s);
            QVERIFY(till.h.click(u"pairing-register"_s));

            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pairing-waiting-step"_s), kStepTimeout);
            QVERIFY(!till.h.screenshot(u"end-to-end-waiting"_s).isEmpty());
            QVERIFY(approveWaitingTills(service.baseUrl()));

            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-email"_s), kStepTimeout);
            till.type(u"sign-in-email"_s, u"cashier@demo.tavrilo.test"_s);
            till.type(u"sign-in-secret"_s, u"Cashier-demo-2024"_s);
            QVERIFY(till.h.click(u"sign-in-submit"_s));

            // The demo shop requires a drawer. A fresh till has no menu bundle yet: the one the
            // sign-in fetches closes the gate when it arrives.
            till.reachSelling(true);
            if (QTest::currentTestFailed()) return;

            QVERIFY(till.h.click(u"rail-sign-out"_s));
            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-secret"_s), kStepTimeout);
            QML_VERIFY_CLEAN(till.h);
            till.root.registry().teardown();
        }

        // The next start: paired, nobody signed in, the cashier's PIN e-mail remembered.
        EndToEndTill again(ground);
        QVERIFY(again.load());
        QTRY_VERIFY_WITH_TIMEOUT(again.shown(u"sign-in-secret"_s), kStepTimeout);
        QTRY_VERIFY(!again.shown(u"sign-in-email"_s));
        QCOMPARE(again.h.findVisible(u"setup-subtitle"_s)->property("text").toString(),
                 u"cashier@demo.tavrilo.test"_s);
        // The shop's settings are known before the service has been asked again: the bundle kept
        // on the first day speaks for it.
        QVERIFY(again.root.registry().read(shiftsRequiredProvider).value());
        again.type(u"sign-in-secret"_s, u"1234"_s);
        QVERIFY(again.h.click(u"sign-in-submit"_s));
        // The drawer of the first day is still open on the service, which the sign-in asks.
        again.reachSelling(false);
        if (QTest::currentTestFailed()) return;
        const auto &drawer = again.root.registry().read(currentShiftProvider).state();
        QVERIFY(drawer);
        QCOMPARE(drawer->openingFloat, 5000.0);
        QCOMPARE(drawer->openedBy, std::optional(u"Cara Cashier"_s));
        QVERIFY(drawer->openSynced); // the local service holds it
        QVERIFY(drawer->serverId);
        QML_VERIFY_CLEAN(again.h);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
