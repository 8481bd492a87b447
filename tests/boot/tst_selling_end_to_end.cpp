// Selling against the local service program, through the till's own screens: a scanned item held
// for a table online; the link cut, a table parked on this till and a round for the first table
// recalled from the open orders the till remembers; the link back, one pass sends the parked
// table, then the round; signing out tells the service. A cash sale online, then the link cut and a cash sale
// taken offline with its receipt (the shop's name, the tax) and kitchen ticket printed here; the link back,
// the sale goes up once. The drawer closed after a sale with the counted cash: on the service, with the
// service's figures and its rendering of the slip; without the service, on the till with the till's figures
// and slip. A cash sale after the drawer was closed: Pay asks for a drawer first, and the cash lands in it.

#include "boot/selling_till.h"
#include "data/db/offline_store.h"
#include "features/outbox/outbox_notifier.h"
#include "features/shifts/close_shift_form.h"
#include "features/shifts/current_shift.h"
#include "support/await_task.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Long enough for the link monitor's probe and the pass after it.
constexpr int kLinkBack = 60'000;
} // namespace

class TestSellingEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void holdOnlineParkOfflineAndSendOnReturn() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        till.ringWaterFor(u"4"_s);
        // A table places its order first: the main action reads "Place order".
        QCOMPARE(till.textOf(u"primary-main"_s), u"Place order"_s);
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.notice(), u"Order placed. The kitchen has it."_s, kStepTimeout);
        QCOMPARE(till.cartLines(), 0);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), 1);
        QVERIFY(SellingTill::printed(till.kitchenPrinter, 1));
        // The open orders read once online: the till remembers table 4 for when the link is gone.
        QVERIFY(till.openOrders(u"4"_s));
        QVERIFY(till.h.click(u"rail-till"_s));

        QVERIFY(cutTheLink(service.baseUrl(), true));
        till.ringWaterFor(u"9"_s);
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.notice().startsWith(u"Table parked on this till"_s), kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-parked"_s).isEmpty());
        OfflineStore &store = till.root.registry().read(offlineStoreProvider);
        QCOMPARE(awaitTask(store.localHolds()).size(), size_t(1));

        // Table 4 recalled from the remembered copy; its next round waits on the till.
        QVERIFY(till.openOrders(u"4"_s));
        QVERIFY(till.tapOnCard(u"4"_s, u"table-card-recall"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.cartLines(), 1, kStepTimeout);
        till.scanOneLine(colaCanCode);
        QCOMPARE(till.cartLines(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"primary-round"_s), kStepTimeout);
        QVERIFY(till.h.click(u"primary-round"_s));
        OutboxNotifier &outbox = till.root.registry().read(outboxProvider);
        QTRY_COMPARE_WITH_TIMEOUT(outbox.state().rounds.size(), size_t(1), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"status-waiting-text"_s), u"1 SALE WAITING TO SYNC"_s,
                                  kStepTimeout);
        QVERIFY(till.shown(u"rail-held"_s));
        QVERIFY(!till.h.screenshot(u"end-to-end-round-queued"_s).isEmpty());

        // The link monitor's next probe finds the service again (within its 20 s) and one pass
        // sends the parked table, then the round.
        QVERIFY(cutTheLink(service.baseUrl(), false));
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(store.localHolds()).empty() && outbox.state().rounds.empty(),
                                 kLinkBack);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), 2);
        const QString calls = QString::fromUtf8(service.output());
        const qsizetype parkedSent = calls.lastIndexOf(u"POST /api/v1/orders 201"_s);
        const qsizetype roundSent =
            calls.indexOf(QRegularExpression(u"POST /api/v1/orders/\\d+/lines 20\\d"_s));
        QVERIFY(parkedSent >= 0 && roundSent > parkedSent);
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"status-waiting"_s) && !till.shown(u"rail-held"_s),
                                 kStepTimeout);

        QVERIFY(till.h.click(u"rail-sign-out"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-secret"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(callsSeen(service, u"POST /api/v1/auth/logout 200"_s), 1, kStepTimeout);
        QML_VERIFY_CLEAN(till.h);
    }

    void cashSalesOnlineAndOfflineEachGoUpOnce() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        till.ringWaterFor(QString());
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        const int salesOnline = callsSeen(service, u"POST /api/v1/orders 201"_s);
        QCOMPARE(salesOnline, 1);
        till.nextSale();
        // The online sale's receipt first: on a loaded machine it can still be printing here, and
        // counted later it would pass for the offline sale's.
        QVERIFY(SellingTill::printed(till.receiptPrinter, 1));
        const int receiptsBefore = till.receiptPrinter.closedCount();
        const int ticketsBefore = till.kitchenPrinter.closedCount();

        QVERIFY(cutTheLink(service.baseUrl(), true));
        till.ringWaterFor(QString());
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Saved on this till"_s, kStepTimeout);
        QVERIFY(SellingTill::printed(till.receiptPrinter, receiptsBefore + 1));
        QVERIFY(SellingTill::printed(till.kitchenPrinter, ticketsBefore + 1));
        // The receipt built here reads as the service's: the shop's name and the tax it charged.
        const QByteArray offlineReceipt = till.receiptPrinter.connections().last();
        QVERIFY2(offlineReceipt.contains("Demo Bistro"), offlineReceipt.constData());
        QVERIFY2(offlineReceipt.contains("GST"), offlineReceipt.constData());
        QVERIFY(!till.h.screenshot(u"end-to-end-paid-offline"_s).isEmpty());
        QVERIFY(till.h.click(u"paid.next"_s));

        OutboxNotifier &outbox = till.root.registry().read(outboxProvider);
        const auto allUp = [&outbox] {
            const auto &held = outbox.state().held;
            return !held.empty() && std::ranges::all_of(held, [](const OutboxOrder &row) {
                return row.status == u"synced"_s;
            });
        };
        QVERIFY(!allUp());
        QVERIFY(cutTheLink(service.baseUrl(), false));
        QTRY_VERIFY_WITH_TIMEOUT(allUp(), kLinkBack);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), salesOnline + 1);
        // A further pass finds nothing to send.
        awaitTask(outbox.sync());
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), salesOnline + 1);
        QML_VERIFY_CLEAN(till.h);
    }

    void aDrawerClosesAfterASaleAndItsSlipPrints() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        till.sellWaterOnline();
        QVERIFY(SellingTill::printed(till.receiptPrinter, 1));
        const int receipts = int(till.receiptPrinter.connections().size());

        QVERIFY(till.h.click(u"status-drawer-tap"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-count"_s), kStepTimeout);
        CloseShiftForm *form =
            till.h.view().contentItem()->findChild<CloseShiftForm *>(u"close-shift-form"_s);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->figuresKnown(), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(callsSeen(service, u"GET /api/v1/shifts/1/declaration 200"_s), 1,
                                  kStepTimeout);
        // The service counted the sale's cash: the drawer should hold more than its float.
        QString expected;
        for (const QVariant &section : form->sections())
            for (const QVariant &row : section.toMap()[u"rows"_s].toList())
                if (row.toMap()[u"label"_s] == u"Expected in the drawer"_s)
                    expected = row.toMap()[u"amount"_s].toString().remove(u"Rs "_s).remove(u',');
        QVERIFY2(expected.toDouble() > 5000, qPrintable(expected));

        till.type(u"close-shift-count"_s, expected);
        QVERIFY(till.h.click(u"close-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(form->closed(), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(form->printedText(), u"Printed on counter."_s, kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/shifts/close 200"_s), 1);
        QCOMPARE(callsSeen(service, u"GET /api/v1/shifts/1/print 200"_s), 1);
        // The readiness check's connection, then the slip's.
        QVERIFY(SellingTill::printed(till.receiptPrinter, receipts + 2));
        QVERIFY(till.receiptPrinter.connections().last().contains("DRAWER DECLARATION"));
        QCOMPARE(form->banner()[u"label"_s].toString(), u"Balanced"_s);
        QVERIFY(!till.shown(u"close-shift-offline"_s));
        QVERIFY(!till.root.registry().read(currentShiftProvider).state());
        QVERIFY(!till.h.screenshot(u"end-to-end-drawer-closed"_s).isEmpty());

        QVERIFY(till.h.click(u"close-shift-done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"close-shift-done"_s), kStepTimeout);
        // With no drawer the till offers to open one again.
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"status-drawer-text"_s), u"NO DRAWER — TAP TO OPEN"_s,
                                  kStepTimeout);

        QVERIFY(till.h.click(u"rail-sign-out"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-secret"_s), kStepTimeout);
        QML_VERIFY_CLEAN(till.h);
    }

    void aSaleAfterTheDrawerClosedOpensADrawerFirst() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        QVERIFY(till.h.click(u"status-drawer-tap"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-count"_s), kStepTimeout);
        CloseShiftForm *form =
            till.h.view().contentItem()->findChild<CloseShiftForm *>(u"close-shift-form"_s);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->figuresKnown() && !form->submitLabel().isEmpty(), kStepTimeout);
        till.type(u"close-shift-count"_s, u"5000"_s);
        QVERIFY(till.h.click(u"close-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(form->closed(), kStepTimeout);
        QVERIFY(till.h.click(u"close-shift-done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"close-shift-done"_s), kStepTimeout);
        Registry &registry = till.root.registry();
        QVERIFY(!registry.read(currentShiftProvider).state());

        till.ringWaterFor(QString());
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"open-shift-amount"_s), kStepTimeout);
        QVERIFY(!till.shown(u"pay.charge"_s));
        QVERIFY(till.shown(u"stage-selling"_s));
        QVERIFY(!till.h.screenshot(u"end-to-end-pay-asks-for-a-drawer"_s).isEmpty());
        till.type(u"open-shift-amount"_s, u"3000"_s);
        QVERIFY(till.h.click(u"open-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(callsSeen(service, u"POST /api/v1/shifts/open 200"_s), 2, kStepTimeout);
        QVERIFY(registry.read(currentShiftProvider).state());
        if (till.exactInView()) QVERIFY(till.h.click(u"pay.exact"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pay.charge"_s)->isEnabled(), kStepTimeout);
        QVERIFY(till.h.click(u"pay.charge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        till.nextSale();

        // The water's cash is in the new drawer's figures on the service.
        QVERIFY(till.openSales());
        QTRY_VERIFY_WITH_TIMEOUT(till.figureShown(u"Cash in the drawer"_s) > 3000, kStepTimeout);
        QML_VERIFY_CLEAN(till.h);
    }

    void aDrawerClosesOnTheTillWithoutTheService() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        SellingTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();

        QVERIFY(cutTheLink(service.baseUrl(), true));
        QVERIFY(till.h.click(u"status-drawer-tap"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-count"_s), kStepTimeout);
        CloseShiftForm *form =
            till.h.view().contentItem()->findChild<CloseShiftForm *>(u"close-shift-form"_s);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->figuresKnown() && !form->submitLabel().isEmpty(), kStepTimeout);
        const int receipts = int(till.receiptPrinter.connections().size());
        till.type(u"close-shift-count"_s, u"4950"_s);
        QVERIFY(till.h.click(u"close-shift-submit"_s));
        QTRY_VERIFY_WITH_TIMEOUT(form->closed(), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(form->printedText(), u"Printed on counter."_s, kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"close-shift-offline"_s), kStepTimeout);
        // The till's own figures: 5,000 expected, 50 short.
        QCOMPARE(form->banner()[u"label"_s].toString(), u"Short"_s);
        QCOMPARE(form->banner()[u"amount"_s].toString(), u"-Rs 50.00"_s);
        QCOMPARE(callsSeen(service, u"GET /api/v1/shifts/1/print 200"_s), 0);
        QTRY_VERIFY_WITH_TIMEOUT(till.receiptPrinter.connections().size() >= receipts + 1 &&
                                     till.receiptPrinter.connections().last().contains("Front counter"),
                                 kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-drawer-closed-offline"_s).isEmpty());
        QVERIFY(till.h.click(u"close-shift-done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"close-shift-done"_s), kStepTimeout);
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestSellingEndToEnd)
#include "tst_selling_end_to_end.moc"
