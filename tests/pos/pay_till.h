#pragma once

// A till for the pay sheet tests: paired as "Front till" (7) at branch 3, selling from a bundle of a
// Burger (500) and a Cola (120) with the shop settings and payment accounts the test gives, a cart
// in the registry, and a pay sheet opened on it. The service's "orders/quote" answers with the
// totals a test scripts.

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"

#include <QTest>

#include <memory>

struct PayTill : FakeServiceTill {
    using Json = nlohmann::ordered_json;

    static inline const Json pairedTill = {
        {"id", 7}, {"name", "Front till"}, {"branch_id", 3}, {"branch", "Westlands"}};
    static inline const Json fiscalAsked = {{"fiscal.enabled", true}, {"fiscal.ask_per_sale", true}};

    explicit PayTill(const Json &terminal = pairedTill) { pair(terminal); }

    // The bundle the service hands out, with these settings, accounts and campaigns; loaded now.
    void serveBundle(const Json &settings = Json::object(), const Json &accounts = Json::array(),
                     const Json &campaigns = Json::array()) {
        Json data = {{"version", "v1"}, {"generated_at", toIsoUtcText(clock->now()).toStdString()}};
        data["products"] = jsonOf(R"([
          {"id": 1, "name": "Burger", "category_id": 1,
           "variants": [{"id": 10, "product_id": 1, "name": "Regular", "price": 500}]},
          {"id": 4, "name": "Cola", "category_id": 1,
           "variants": [{"id": 40, "product_id": 4, "name": "Regular", "price": 120}]}])");
        data["settings"] = settings;
        data["payment_accounts"] = accounts;
        data["campaigns"] = campaigns;
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
    }

    CartController &cart() { return registry->read(cartProvider); }

    // `count` Burgers (product 1) or Colas (product 4).
    void ring(std::int64_t productId, std::int64_t count = 1) {
        const std::shared_ptr<const Menu> menu = registry->read(menuProvider).value();
        for (const Product &product : menu->products)
            if (product.id == productId)
                cart().add(std::make_shared<const Product>(product), product.variants.front(),
                           {.quantity = count});
    }

    // Every quote is answered with this total.
    void quoteAt(double total, Json more = Json::object()) {
        more["totals"] = {{"items_total", total}, {"total", total}};
        service.on("POST", QStringLiteral("orders/quote")).reply(200, {{"data", more}});
    }

    std::unique_ptr<PaySheetController> open(PaySheetParts parts = {}) {
        return std::make_unique<PaySheetController>(registry.registry(), std::move(parts));
    }

    // Opens the sheet and waits for its first quote.
    std::unique_ptr<PaySheetController> openPriced(PaySheetParts parts = {}) {
        auto sheet = open(std::move(parts));
        if (!QTest::qWaitFor([&] { return !sheet->quoting(); }, patient(10'000)))
            qFatal("the first quote did not end");
        return sheet;
    }

    QList<ReceivedRequest> quotes() const {
        return service.requestsTo("POST", QStringLiteral("orders/quote"));
    }
};

// Waits until no quote is being fetched.
#define PAY_QUOTED(sheet) QTRY_VERIFY((sheet).quoting() == false)
