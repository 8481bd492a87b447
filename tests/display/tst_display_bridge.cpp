// The till's side of the customer display: while the selling frame stands, the bridge hands the
// sender the cart's state at once and again on every change of the cart, and nothing after the
// frame has gone.

#include "core/date_time.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/display/customer_display.h"
#include "features/display/customer_display_bridge.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// Keeps every state it is handed, in order.
class CountingDisplay : public CustomerDisplay {
public:
    // Filled by show() and never emptied, so a test can count pushes as well as read the latest
    // one.
    std::vector<DisplayState> shown;

    // A QCoro task starts running when it is called, so the state is in `shown` before the call
    // returns and the tests need no waiting. The brand is ignored.
    QCoro::Task<> show(DisplayState state, Brand) override {
        shown.push_back(std::move(state));
        co_return;
    }
};

// A paired till with one product and a recording display in place of the real sender. The
// constructor returns only once the menu has left its loading status, so a test can ring at once.
struct BridgeTill : FakeServiceTill {
    CountingDisplay *display = nullptr;

    BridgeTill() {
        pair(Json{{"id", 7}, {"name", "Front till"}, {"branch_id", 3}});
        auto counting = std::make_unique<CountingDisplay>();
        // The plain pointer is taken before ownership moves to the registry, and is good as long
        // as the registry keeps the display.
        display = counting.get();
        registry->put<CustomerDisplay>(customerDisplayProvider, std::move(counting));
        Json data = {{"version", "v1"}, {"generated_at", toIsoUtcText(clock->now()).toStdString()}};
        data["products"] = jsonOf(R"([
          {"id": 1, "name": "Burger", "category_id": 1,
           "variants": [{"id": 10, "product_id": 1, "name": "Regular", "price": 500}]}])");
        data["settings"] = {{"business.currency_symbol", "KES"}};
        data["receipt"] = {{"company", {{"name", "Mama Oliech"}}}};
        // The reply is in place before the menu is first read below, so the load finds it.
        service.on("GET", u"pos/offline-bundle"_s).reply(200, {{"data", data}});
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
    }

    CartController &cart() { return registry->read(cartProvider); }
    void ringBurger(std::int64_t count = 1) {
        const Product &burger = registry->read(menuProvider).value()->products.front();
        // The cart gets its own shared copy of the product, so the line does not depend on the
        // menu's list staying as it is.
        cart().add(std::make_shared<const Product>(burger), burger.variants.front(), {.quantity = count});
    }
};
} // namespace

class TestDisplayBridge : public QObject {
    Q_OBJECT
private slots:
    void everyCartChangeIsPushed() {
        BridgeTill till;
        // Declared after the till, so it is destroyed first, while the registry it works with
        // still stands.
        CustomerDisplayBridge bridge;
        // Building the bridge already pushes once, before any change of the cart.
        QCOMPARE(till.display->shown.size(), 1u);
        QCOMPARE(till.display->shown[0],
                 (DisplayState{.phase = DisplayPhase::idle, .shop = u"Mama Oliech"_s, .symbol = u"KES"_s}));

        till.ringBurger(2);
        // The exact counts show that one change gives one push, not several: 2 burgers at 500 make
        // 1000 here, and 3 make 1500 below.
        QCOMPARE(till.display->shown.size(), 2u);
        const DisplayState &rung = till.display->shown.back();
        QCOMPARE(rung.phase, DisplayPhase::cart);
        QCOMPARE(rung.lines,
                 (std::vector<DisplayLine>{{.name = u"Burger"_s, .quantity = 2, .amount = 1000}}));
        QCOMPARE(rung.itemsTotal, 1000.0);

        // Kept in a variable of its own, because the call below changes the line it was read from.
        const QString key = till.cart().cart().lines.front().key();
        till.cart().setQuantity(key, 3);
        QCOMPARE(till.display->shown.size(), 3u);
        QCOMPARE(till.display->shown.back().itemsTotal, 1500.0);

        // Emptying the cart sends the display back to its welcome.
        till.cart().clear();
        QCOMPARE(till.display->shown.size(), 4u);
        QCOMPARE(till.display->shown.back().phase, DisplayPhase::idle);
        QVERIFY(!till.display->shown.back().hasLines());
    }

    void nothingIsPushedOnceTheFrameHasGone() {
        BridgeTill till;
        { CustomerDisplayBridge bridge; }
        // Counted after the bridge has gone, so the push it made on being built is already
        // included.
        const std::size_t before = till.display->shown.size();
        till.ringBurger();
        QCOMPARE(till.display->shown.size(), before);
    }
};

QTEST_MAIN(TestDisplayBridge)
#include "tst_display_bridge.moc"
