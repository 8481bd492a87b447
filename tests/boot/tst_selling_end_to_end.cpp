// Selling against the local service program, through the till's own screens: a scanned item held
// for a table online; the link cut, a table parked on this till and a round for the first table
// recalled from the open orders the till remembers; the link back, one pass sends the parked
// table, then the round; signing out tells the service. A cash sale online, then the link cut and a cash sale
// taken offline with its receipt and kitchen ticket printed here; the link back, the sale goes up once.

#include "boot/end_to_end_till.h"
#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/local_printers.h"
#include "support/await_task.h"
#include "support/fake_printer.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Mineral water, one variant and no options: a scan rings it at once.
const QString waterCode = u"8964000003013"_s;
const QString colaCanCode = u"5449000000996"_s;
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
    // Opens the open-orders board from the rail and waits for the card whose heading names `table`.
    bool openOrders(const QString &table) {
        if (!h.click(u"rail-openOrders"_s)) return false;
        return QTest::qWaitFor([&] { return cardOf(table) != nullptr; }, kStepTimeout);
    }
    // The card (named "table-card-<its key>") whose heading names `table`.
    QQuickItem *cardOf(const QString &table) { return cardIn(h.view().contentItem(), table); }
    static QQuickItem *cardIn(QQuickItem *item, const QString &table) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == u"table-card-heading"_s &&
            item->property("text").toString().contains(table)) {
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
                if (up->objectName().startsWith(u"table-card-"_s)) return up;
            return nullptr;
        }
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = cardIn(child, table)) return found;
        return nullptr;
    }
    // Taps a control of that card. Cards are delegates: their parts are items under them, not
    // always their QObject children.
    bool tapOnCard(const QString &table, const QString &control) {
        QQuickItem *card = cardOf(table);
        QQuickItem *target = card ? itemIn(card, control) : nullptr;
        return target && target->isVisible() && h.tap(target);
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
    // A scanner's burst is told from typing by its pace (at most 60 ms between keys); on a machine
    // loaded far beyond a till's, the test's keys can come slower than that and land in the search
    // box instead. Such a scan is cleared and made again, as a cashier would.
    void scanOneLine(const QString &code) {
        const int before = cartLines();
        for (int attempt = 0; attempt < 3 && cartLines() == before; ++attempt) {
            scan(code);
            if (QTest::qWaitFor([&] { return cartLines() > before; }, 3000)) break;
            h.find(u"menu-search"_s)->setProperty("text", QString());
        }
        QCOMPARE(cartLines(), before + 1);
    }
    // Water rung for a table, or for takeaway when no table is given.
    void ringWaterFor(const QString &table) {
        scanOneLine(waterCode);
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
        QVERIFY(till.h.click(u"paid.next"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.shown(u"pay-sheet"_s), kStepTimeout);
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
