// The compact till against the local service program, where the cart strip's main action and
// the cart sheet's share one till: one F6 makes one order; a hold whose button goes (the cart
// sheet opened over it) still clears the cart and tells the cashier; a hold whose answer is lost
// is parked under the key the service already has, so the next pass does not make it twice; a pay
// sheet closed while its sale saves lets no second one open, and a cart changed while its sale
// saves is cleared once it is saved.

#include "boot/selling_till.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "features/outbox/outbox_notifier.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Longer than the till waits for an answer in this test.
constexpr int kLostAnswer = 4'000;
const QString placedText = u"Order placed. The kitchen has it."_s;

struct CompactTill : SellingTill {
    using SellingTill::SellingTill;

    // The orders the service made, and those it answered again for a key it already had.
    static int made(const LocalServiceProcess &service) {
        return callsSeen(service, u"POST /api/v1/orders 201"_s);
    }
    static int knownAgain(const LocalServiceProcess &service) {
        return callsSeen(service, u"POST /api/v1/orders 200"_s);
    }
    // The service's open orders for `table`.
    int openOrdersFor(const QString &table) {
        const Json answer = awaitTask(
            root.registry().read(apiProvider).get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}}));
        int count = 0;
        for (const Json &order : answer.value("data", Json::array()))
            if (const auto number = order.find("table_number");
                number != order.end() && number->is_string() &&
                number->get<std::string>() == table.toStdString())
                ++count;
        return count;
    }
    void press(Qt::Key key) { QTest::keyClick(&h.view(), key); }
    // Water scanned with the cart sheet closed; the order type and table are set on the cart, as
    // their bar is the sheet's.
    void ringWater(const QString &table = {}) {
        scanOneLine(waterCode);
        CartController &cart = root.registry().read(cartProvider);
        cart.setOrderType(table.isEmpty() ? u"takeaway"_s : u"dine_in"_s);
        if (!table.isEmpty()) cart.setTableNumber(table);
        root.registry().read(noticeMessengerProvider).dismiss();
    }
    bool paySheetShown() const { return shown(u"pay.charge"_s) || shown(u"paid.next"_s); }
    void waitUntilSettled() {
        QTRY_VERIFY_WITH_TIMEOUT(cartLines() == 0, kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!paySheetShown() && !shown(u"cart-sheet-grip"_s), kStepTimeout);
    }
};
} // namespace

class TestCompactOrdersEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void anOrderOrASaleGoesUpOnce() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        CompactTill till(ground);
        QVERIFY(till.load());
        till.pairAndStartSelling(service.baseUrl());
        if (QTest::currentTestFailed()) return;
        till.setUpPrinters();
        till.goCompact();
        if (QTest::currentTestFailed()) return;

        // One F6, one order.
        till.ringWater();
        QCOMPARE(till.textOf(u"primary-main"_s), u"Pay"_s);
        till.press(Qt::Key_F6);
        QTRY_COMPARE_WITH_TIMEOUT(till.notice(), placedText, kStepTimeout);
        QCOMPARE(till.cartLines(), 0);
        QTest::qWait(200);
        QCOMPARE(CompactTill::made(service), 1);

        // "Hold" on the strip, then the cart sheet opened over it while the order is on its way.
        QVERIFY(delayAnswers(service.baseUrl(), 1500));
        till.ringWater();
        QVERIFY(till.h.click(u"primary-second"_s));
        QVERIFY(till.h.click(u"cart-strip-tap"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"cart-sheet-grip"_s), kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(till.notice(), placedText, kStepTimeout);
        till.waitUntilSettled();
        QCOMPARE(CompactTill::made(service), 2);
        QVERIFY(delayAnswers(service.baseUrl(), 0));

        // Table 4 held, its answer lost: parked here under the key the service has, and the pass
        // that sends it makes no second order.
        TavriloApi &api = till.root.registry().read(apiProvider);
        api.setTimeouts(
            {.connect = std::chrono::milliseconds(2000), .receive = std::chrono::milliseconds(1500)});
        QVERIFY(delayAnswers(service.baseUrl(), kLostAnswer));
        till.ringWater(u"4"_s);
        till.press(Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(till.notice().startsWith(u"Table parked on this till"_s), kStepTimeout);
        QCOMPARE(till.cartLines(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(CompactTill::made(service), 3, kStepTimeout);
        QVERIFY(delayAnswers(service.baseUrl(), 0));
        api.setTimeouts({});
        OfflineStore &store = till.root.registry().read(offlineStoreProvider);
        OutboxNotifier &outbox = till.root.registry().read(outboxProvider);
        QTRY_VERIFY_WITH_TIMEOUT((awaitTask(outbox.sync()), awaitTask(store.localHolds()).empty()),
                                 kStepTimeout);
        QCOMPARE(CompactTill::made(service), 3);
        QCOMPARE(CompactTill::knownAgain(service), 1);
        QCOMPARE(till.openOrdersFor(u"4"_s), 1);

        // The pay sheet closed while its sale saves: Pay opens nothing more until it is saved, and
        // the sale goes up once.
        QVERIFY(delayAnswers(service.baseUrl(), 2000));
        till.ringWater();
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(CompactTill::made(service), 4, kStepTimeout);
        till.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!till.paySheetShown(), kStepTimeout);
        if (till.cartLines() > 0) {
            QVERIFY(till.h.click(u"primary-main"_s));
            till.press(Qt::Key_F2);
            QTest::qWait(100);
            QVERIFY(!till.paySheetShown());
        }
        till.waitUntilSettled();
        QTest::qWait(200);
        QCOMPARE(CompactTill::made(service), 4);

        // A choice made on the cart while its sale saves: saved, the cart is cleared.
        till.ringWater();
        till.payExactCash();
        QTRY_COMPARE_WITH_TIMEOUT(CompactTill::made(service), 5, kStepTimeout);
        till.root.registry().read(cartProvider).setTableNumber(u"7"_s);
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"paid.title"_s), u"Sale saved"_s, kStepTimeout);
        QCOMPARE(till.cartLines(), 0);
        QVERIFY(till.h.click(u"paid.next"_s));
        till.waitUntilSettled();
        QCOMPARE(CompactTill::made(service), 5);
        QVERIFY(delayAnswers(service.baseUrl(), 0));
        QML_VERIFY_CLEAN(till.h);
    }
};

QTEST_MAIN(TestCompactOrdersEndToEnd)
#include "tst_compact_orders_end_to_end.moc"
