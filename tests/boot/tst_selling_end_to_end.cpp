// Selling against the local service program, through the till's own screens: a scanned item held
// for a table online; the link cut, a table parked on this till; the link back, one pass sends the
// parked table; signing out tells the service. A cash sale online, then the link cut and a cash sale taken
// offline with its receipt and kitchen ticket printed here; the link back, the sale goes up once.

#include "boot/end_to_end_till.h"
#include "data/db/offline_store.h"
#include "features/outbox/outbox_notifier.h"
#include "features/pos/cart_controller.h"
#include "features/printing/local_printers.h"
#include "support/await_task.h"
#include "support/fake_printer.h"

using namespace Qt::StringLiterals;

namespace {
// Mineral water, one variant and no options: a scan rings it at once.
const QString waterCode = u"8964000003013"_s;
// Long enough for the link monitor's probe and the pass after it.
constexpr int kLinkBack = 60'000;

// How often the program printed a till call "<method> /api/v1/<path> <status>".
int callsSeen(const LocalServiceProcess &service, const QString &call) {
    return int(QString::fromUtf8(service.output()).split(u'\n').count(call));
}

struct SellingTill : EndToEndTill {
    fake_printer::FakePrinter receiptPrinter;
    fake_printer::FakePrinter kitchenPrinter;

    using EndToEndTill::EndToEndTill;

    // The demo branch's counter and kitchen printers (the service's 1 and 2), played here.
    void setUpPrinters() {
        QVERIFY(receiptPrinter.listen() && kitchenPrinter.listen());
        LocalPrinters &printers = root.registry().read(localPrintersProvider);
        for (const auto &[id, role, port, serverId] :
             {std::tuple(u"counter"_s, PrinterRole::receipt, receiptPrinter.port(), 1),
              std::tuple(u"kitchen"_s, PrinterRole::kitchen, kitchenPrinter.port(), 2)})
            awaitTask(printers.save(LocalPrinter{.id = id,
                                                 .name = id,
                                                 .role = role,
                                                 .host = u"127.0.0.1"_s,
                                                 .port = port,
                                                 .serverPrinterId = serverId}));
    }
    // The main action's "Pay", then "Exact" and "Charge" on the pay sheet, which starts on cash.
    void payExactCash() {
        QVERIFY(h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"pay.exact"_s), kStepTimeout);
        QVERIFY(h.click(u"pay.exact"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"pay.charge"_s) && shown(u"pay.charge"_s)->isEnabled(), kStepTimeout);
        QVERIFY(h.click(u"pay.charge"_s));
    }
    // Waits until a printer has taken `count` connections and all of them ended.
    static bool printed(fake_printer::FakePrinter &printer, int count) {
        return QTest::qWaitFor([&] { return printer.closedCount() >= count; }, kStepTimeout) &&
               printer.connections().size() == count;
    }

    QString notice() const { return textOf(u"notice-message"_s); }
    int cartLines() { return int(root.registry().read(cartProvider).cart().lines.size()); }
    // Water rung for a table, or for takeaway when no table is given.
    void ringWaterFor(const QString &table) {
        const int before = cartLines();
        scan(waterCode);
        QTRY_COMPARE_WITH_TIMEOUT(cartLines(), before + 1, kStepTimeout);
        QVERIFY(pickSegment(u"order-type"_s, table.isEmpty() ? u"Takeaway"_s : u"Dine-in"_s));
        if (!table.isEmpty()) type(u"table-field"_s, table);
    }
};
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

        QVERIFY(cutTheLink(service.baseUrl(), true));
        till.ringWaterFor(u"9"_s);
        QVERIFY(till.h.click(u"primary-main"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.notice().startsWith(u"Table parked on this till"_s), kStepTimeout);
        QVERIFY(!till.h.screenshot(u"end-to-end-parked"_s).isEmpty());
        OfflineStore &store = till.root.registry().read(offlineStoreProvider);
        QCOMPARE(awaitTask(store.localHolds()).size(), size_t(1));

        // The link monitor's next probe finds the service again (within its 20 s) and a pass runs.
        QVERIFY(cutTheLink(service.baseUrl(), false));
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(store.localHolds()).empty(), kLinkBack);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), 2);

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
        QVERIFY(till.h.click(u"paid.next"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"pay-sheet"_s), kStepTimeout);
        const int receiptsBefore = till.receiptPrinter.closedCount();
        const int ticketsBefore = till.kitchenPrinter.closedCount();

        QVERIFY(cutTheLink(service.baseUrl(), true));
        till.ringWaterFor(QString());
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Saved on this till"_s, kStepTimeout);
        QVERIFY(SellingTill::printed(till.receiptPrinter, receiptsBefore + 1));
        QVERIFY(SellingTill::printed(till.kitchenPrinter, ticketsBefore + 1));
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
};

QTEST_MAIN(TestSellingEndToEnd)
#include "tst_selling_end_to_end.moc"
