// Cash out of the drawer through the till's own screens against the local service program: after
// the drawer is opened, "Cash" on the rail, a bank deposit recorded on the service, listed, and its
// slip printed with the drawer kick on the counter printer.

#include "boot/selling_till.h"

using namespace Qt::StringLiterals;

class TestCashEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void aCashOutIsRecordedListedAndPrinted() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"rail-cash"_s), kStepTimeout);
        QVERIFY(till.h.click(u"rail-cash"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"cash-empty"_s), kStepTimeout);
        QVERIFY(till.h.click(u"cash-out"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"cash-amount"_s), kStepTimeout);
        till.type(u"cash-amount"_s, u"1250"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"cash-reason-0"_s), u"Bank deposit"_s, kStepTimeout);
        QVERIFY(till.h.click(u"cash-reason-0"_s));
        QVERIFY(till.h.click(u"cash-save"_s));

        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"cash-movement-sheet"_s) && till.shown(u"cash-move-0"_s),
                                 kStepTimeout);
        QCOMPARE(till.textOf(u"cash-move-0-title"_s), u"Cash out · Bank deposit"_s);
        QCOMPARE(till.textOf(u"cash-move-0-amount"_s), u"-Rs 1,250.00"_s);
        QVERIFY(till.textOf(u"cash-move-0-detail"_s).startsWith(u"CM-"_s));
        QVERIFY(!till.shown(u"cash-move-0-waiting"_s));
        QCOMPARE(till.textOf(u"cash-total-out-amount"_s), u"Rs 1,250.00"_s);
        QCOMPARE(callsSeen(service, u"POST /api/v1/cash-movements 201"_s), 1);

        QVERIFY(SellingTill::printed(till.receiptPrinter, 1));
        const QByteArray slip = till.receiptPrinter.received();
        QVERIFY(slip.contains("CASH OUT"));
        QVERIFY(slip.contains("Bank deposit"));
        QVERIFY(slip.contains("1250.00"));
        QVERIFY(slip.contains(QByteArray("\x1b\x70\x00\x19\xfa", 5)));
        QVERIFY(!till.h.screenshot(u"end-to-end-cash-out"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestCashEndToEnd)
#include "tst_cash_end_to_end.moc"
