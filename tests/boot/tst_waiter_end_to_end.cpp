// A waiter's device against the local service program: the till paired, the demo waiter signed
// in, and the waiter screen in the boot's place for it. A water for table 7 is sent to the counter
// from the screen's own controls and reaches the service as a confirmed dine-in order; a second
// water goes as the order's lines; signing out returns to sign-in and forgets the session.

#include "boot/selling_till.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "support/await_task.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
constexpr std::int64_t drinksCategory = 3;
constexpr std::int64_t mineralWater = 31;
} // namespace

class TestWaiterEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void aWaiterSendsATable() {
        LocalServiceProcess service;
        QVERIFY(service.start());
        TillGround ground;
        EndToEndTill till(ground);
        QVERIFY(till.load());

        till.pairAndSignIn(service.baseUrl(), u"Floor phone"_s, u"waiter@demo.tavrilo.test"_s,
                           u"Waiter-demo-2024"_s);
        if (QTest::currentTestFailed()) return;

        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"stage-waiting"_s), kStepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"waiter-categories"_s), kStepTimeout);
        const QString drinks = u"category-chip-%1"_s.arg(drinksCategory);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(drinks), kStepTimeout);
        // A grab lays the window out first, so the tap lands where the chip stands now.
        till.h.view().grabWindow();
        QVERIFY(till.h.click(drinks));
        const QString water = u"product-tile-%1"_s.arg(mineralWater);
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(water), kStepTimeout);
        till.h.view().grabWindow();
        QVERIFY(till.h.tap(till.shown(water)));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"waiter-cart-summary"_s), u"1 on 1 line"_s, kStepTimeout);
        till.type(u"waiter-table"_s, u"7"_s);
        QVERIFY(till.h.click(u"waiter-send"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"waiter-sent"_s), kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), 1);
        QVERIFY(!till.h.screenshot(u"end-to-end-waiter-sent"_s).isEmpty());

        TavriloApi &api = till.root.registry().read(apiProvider);
        const Json open = awaitTask(api.get(u"orders"_s, {{u"status"_s, u"held,confirmed"_s}}));
        std::optional<Json> placed;
        for (const Json &order : open.value("data", Json::array()))
            if (order.value("table_number", Json()) == "7") placed = order;
        QVERIFY(placed);
        COMPARE_JSON((*placed)["status"], "confirmed");
        COMPARE_JSON((*placed)["type"], "dine_in");
        QCOMPARE((*placed)["items"].size(), 1u);
        const std::int64_t id = (*placed)["id"].get<std::int64_t>();
        QCOMPARE(till.textOf(u"waiter-send"_s),
                 u"Add to order "_s + QString::fromStdString((*placed)["order_no"].get<std::string>()));

        QVERIFY(till.h.tap(till.shown(water)));
        QTRY_COMPARE_WITH_TIMEOUT(till.textOf(u"waiter-cart-summary"_s), u"2 on 1 line"_s, kStepTimeout);
        QVERIFY(till.h.click(u"waiter-send"_s));
        QTRY_COMPARE_WITH_TIMEOUT(callsSeen(service, u"POST /api/v1/orders/%1/lines 200"_s.arg(id)), 1,
                                  kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/orders 201"_s), 1);

        QVERIFY(till.h.click(u"waiter-sign-out"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-email"_s), kStepTimeout);
        QCOMPARE(callsSeen(service, u"POST /api/v1/auth/logout 200"_s), 1);
        SecureStore &store = till.root.registry().read(secureStoreProvider);
        QCOMPARE(awaitTask(store.sessionToken()), std::nullopt);
        QCOMPARE(awaitTask(store.session()), std::nullopt);
        QVERIFY2(till.h.warnings().isEmpty(), qPrintable(till.h.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestWaiterEndToEnd)
#include "tst_waiter_end_to_end.moc"
