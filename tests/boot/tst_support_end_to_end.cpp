// The support screens through the whole till against the local service program: the operator
// offers an update and the till's banner shows it; the rail's "Support" opens the support screen,
// whose report reaches the service; the reset is refused while the drawer is open; and when the
// operator makes the update mandatory, "Check" puts the required screen in place of the till.

#include "boot/selling_till.h"

using namespace Qt::StringLiterals;

class TestSupportEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void theBannerSupportAndARequiredUpdate() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        QVERIFY(operatorCall(
            service.baseUrl(), u"update"_s,
            R"({"offered": true, "build": 50, "version": "1.0.50", "notes": "Faster receipts."})"));
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;

        // Served over plain http here, so the till offers the download, not an update of its own.
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"update-banner"_s), kStepTimeout);
        QCOMPARE(till.textOf(u"update-banner-text"_s), u"Tavrilo 1.0.50 (50) is out. Faster receipts."_s);
        QCOMPARE(till.textOf(u"update-banner-action"_s), u"Download"_s);
        QVERIFY(!till.h.screenshot(u"end-to-end-update-banner"_s).isEmpty());

        QVERIFY(till.h.click(u"rail-support"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"support-screen"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"support-update-status"_s), u"Tavrilo 1.0.50 (50) is out."_s,
                                  kStepTimeout);
        QCOMPARE(till.textOf(u"support-line-0"_s), u"Talking to the server"_s);
        QCOMPARE(till.textOf(u"support-line-1"_s), u"Up to date"_s);
        QQuickItem *report = till.h.find(u"support-report"_s);
        QVERIFY(report);
        report->forceActiveFocus();
        for (const QChar c : u"Printer jams"_s)
            QTest::keyClick(&till.h.view(), c.toLatin1());
        QVERIFY(till.h.click(u"support-send"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"support-result"_s),
                                  u"Sent to Tavrilo support as report 1. We will get back to you."_s,
                                  kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/terminals/diagnostics 200"_s), 1);
        QVERIFY(!till.h.screenshot(u"end-to-end-support"_s).isEmpty());

        // The drawer opened to sell is still open: nothing is wiped and no PIN is asked.
        scrollInto(till.h.find(u"support-content"_s), till.h.find(u"reset-till"_s));
        QVERIFY(till.h.click(u"reset-till"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"reset-blocked-text"_s), kStepTimeout);
        QVERIFY(till.textOf(u"reset-blocked-text"_s).endsWith(u"•  1 drawer still open — close it first"_s));
        QVERIFY(till.h.click(u"reset-blocked-ok"_s));
        QTRY_VERIFY(!till.shown(u"reset-blocked-text"_s));
        QCOMPARE(callsSeen(service, u"POST /api/v1/terminals/reset 200"_s), 0);

        QVERIFY(operatorCall(service.baseUrl(), u"update"_s, R"({"mandatory": true})"));
        scrollInto(till.h.find(u"support-content"_s), till.h.find(u"support-update-check"_s));
        QVERIFY(till.h.click(u"support-update-check"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"update-required"_s), kStepTimeout);
        QVERIFY(!till.shown(u"support-screen"_s));
        QVERIFY(!till.shown(u"update-banner"_s));
        QCOMPARE(till.textOf(u"update-required-required"_s), u"1.0.50 (50)"_s);
        QVERIFY(!till.h.screenshot(u"end-to-end-update-required"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestSupportEndToEnd)
#include "tst_support_end_to_end.moc"
