// An expense through the whole till against the local service program: the manager, selling with
// a drawer open, records what was paid out from the rail's Expenses, and the screen lists it from
// the service, counted against the drawer.

#include "boot/selling_till.h"

using namespace Qt::StringLiterals;

// Drives one expense through the real screens and checks it twice, in the service's call log and
// in the row and total shown. The steps build on each other: the empty list seen first means the
// later number, row and total can come only from this one expense.
class TestExpensesEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void anExpenseRecordedWithADrawerOpenIsListed() {
        // Locals are destroyed in reverse order, so the till goes first, then its ground, and the
        // service outlives both.
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl(), u"manager@demo.tavrilo.test"_s, u"Manager-demo-2024"_s);
        // A failed check inside a helper returns only from that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed()) return;

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"rail-expenses"_s), kStepTimeout);
        QVERIFY(till.h.click(u"rail-expenses"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"expenses-empty"_s), kStepTimeout);
        QCOMPARE(till.textOf(u"expenses-empty"_s), u"Nothing has been paid out of this drawer."_s);
        QVERIFY(till.textOf(u"expenses-drawer-text"_s).startsWith(u"Drawer open since "_s));

        QVERIFY(till.h.click(u"expenses-record"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"record-spend-head-1"_s), kStepTimeout);
        // The bank pile is offered but not tapped, so the row's detail below reads "Till".
        QVERIFY(till.shown(u"record-spend-pile-bank"_s));
        till.type(u"record-spend-amount"_s, u"120"_s);
        QVERIFY(till.h.click(u"record-spend-head-1"_s));
        till.type(u"record-spend-payee"_s, u"Milk man"_s);
        QVERIFY(till.h.click(u"record-spend-save"_s));

        // Only the row is waited for; the checks after it run at once, so the form must already be
        // gone.
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"expense-row-0"_s), kStepTimeout);
        QVERIFY(!till.shown(u"record-spend-save"_s));
        QCOMPARE(callsSeen(service, u"POST /api/v1/expenses 201"_s), 1);
        QQuickItem *row = till.shown(u"expense-row-0"_s);
        QCOMPARE(itemIn(row, u"expense-number"_s)->property("text").toString(), u"EX-0001"_s);
        QCOMPARE(itemIn(row, u"expense-detail"_s)->property("text").toString(),
                 u"Tea and snacks · Till · Milk man"_s);
        QCOMPARE(till.textOf(u"expenses-heading"_s), u"Paid out of this drawer"_s);
        // The typed 120 is the sole expense, so the total is Rs 120.00.
        QCOMPARE(till.textOf(u"expenses-total-amount"_s), u"Rs 120.00"_s);
        QVERIFY(!till.h.screenshot(u"end-to-end-expenses"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestExpensesEndToEnd)
#include "tst_expenses_end_to_end.moc"
