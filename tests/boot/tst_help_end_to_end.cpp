// Help, the announcements and past drawers through the whole till against the local service
// program: the demo shop's announcements stand over the till once the cashier is signed in; the
// rail's "Help" asks the demo manual and lists the question under "Past questions"; a drawer
// closed with its count is listed under "Drawers" and its slip prints again as the service renders it.

#include "boot/selling_till.h"

using namespace Qt::StringLiterals;

class TestHelpEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void announcementsHelpAndPastDrawers() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.setUpPrinters();
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"announcement-2"_s), kStepTimeout);
        QVERIFY(till.shown(u"announcement-1"_s));
        QCOMPARE(
            itemIn(till.shown(u"announcement-1"_s), u"announcement-title"_s)->property("text").toString(),
            u"Stock count tonight  "_s);
        QVERIFY(!itemIn(till.shown(u"announcement-2"_s), u"announcement-title"_s)->isVisible());
        QVERIFY(!till.h.screenshot(u"end-to-end-announcements"_s).isEmpty());

        QVERIFY(till.h.click(u"rail-help"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"help-screen"_s), kStepTimeout);
        till.type(u"help-question"_s, u"Where do I add a printer?"_s);
        QVERIFY(till.h.click(u"help-ask"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"help-turn-1"_s), kStepTimeout);
        QCOMPARE(itemIn(till.shown(u"help-turn-1"_s), u"help-chapter-title"_s)->property("text").toString(),
                 u"Adding a printer"_s);
        QCOMPARE(callsSeen(service, u"POST /api/v1/help/ask 200"_s), 1);
        QVERIFY(till.h.click(u"help-past-questions"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"help-past-0"_s), kStepTimeout);
        QCOMPARE(itemIn(till.shown(u"help-past-0"_s), u"help-past-title"_s)->property("text").toString(),
                 u"Where do I add a printer?"_s);
        QVERIFY(!till.h.screenshot(u"end-to-end-help"_s).isEmpty());

        // The drawer opened to sell is closed with its count.
        QVERIFY(till.h.click(u"rail-drawer"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-count"_s), kStepTimeout);
        till.type(u"close-shift-count"_s, u"5000"_s);
        QTRY_VERIFY_WITH_TIMEOUT(till.h.findVisible(u"close-shift-submit"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"close-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-done"_s), kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!till.receiptPrinter.received().isEmpty(), kStepTimeout);
        QVERIFY(till.h.click(u"close-shift-done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"close-shift-done"_s), kStepTimeout);
        till.receiptPrinter.clear();

        QVERIFY(till.h.click(u"rail-drawers"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"past-drawer-0"_s), kStepTimeout);
        QVERIFY(!till.shown(u"past-drawer-1"_s));
        QVERIFY(itemIn(till.shown(u"past-drawer-0"_s), u"past-drawer-detail"_s)
                    ->property("text")
                    .toString()
                    .contains(u"by "_s));
        QVERIFY(till.h.tap(itemIn(till.shown(u"past-drawer-0"_s), u"past-drawer-print"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"past-drawers-outcome"_s), kStepTimeout);
        QCOMPARE(till.shown(u"past-drawers-outcome"_s)->property("message").toString(),
                 u"Printed on counter."_s);
        QTRY_VERIFY_WITH_TIMEOUT(!till.receiptPrinter.received().isEmpty(), kStepTimeout);
        QCOMPARE(callsSeen(service, u"GET /api/v1/shifts/1/print 200"_s), 2);
        QVERIFY(!till.h.screenshot(u"end-to-end-past-drawers"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestHelpEndToEnd)
#include "tst_help_end_to_end.moc"
