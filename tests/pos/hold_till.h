#pragma once

// A till for hold tests: paired as "Front till" (7) at branch 3, selling offline, with a menu of a
// pizza and a drink whose bundle turns kitchen tickets on, and one network kitchen printer (service
// id 31) played by a fake printer. The hold service runs over its registry.

#include "core/tavrilo_api.h"
#include "domain/menu_bundle.h"
#include "features/holds/hold_service.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"

#include <QTest>

#include <chrono>

struct HoldTill : FakeServiceTill {
    using Json = nlohmann::ordered_json;

    static inline const Json pairedTill = {{"id", 7},
                                           {"name", "Front till"},
                                           {"branch_id", 3},
                                           {"branch", "Westlands"},
                                           {"offline_selling", true}};

    fake_printer::FakePrinter kitchen;
    HoldService holds{registry.registry()};

    // `products` of another shape than a list leave the till without a menu.
    explicit HoldTill(Json settings = Json{{"kitchen.enabled", true}}, Json terminal = pairedTill,
                      Json products = menuProducts()) {
        serveBundle(std::move(settings), std::move(products));
        pair(terminal);
        if (!kitchen.listen()) qFatal("the fake kitchen printer could not listen");
        LocalPrinter printer{.id = QStringLiteral("k1"),
                             .name = QStringLiteral("Kitchen"),
                             .role = PrinterRole::kitchen,
                             .host = QStringLiteral("127.0.0.1"),
                             .port = kitchen.port(),
                             .serverPrinterId = 31};
        awaitTask(registry->read(localPrintersProvider).save(printer));
        waitForBundle();
    }

    // The bundle the service hands out from now on.
    void serveBundle(Json settings, Json products = menuProducts()) {
        Json data = {{"version", "v1"},
                     {"generated_at", toIsoUtcText(clock->now()).toStdString()},
                     {"max_age_hours", 24},
                     {"settings", std::move(settings)},
                     {"branch", {{"name", "Westlands"}}},
                     {"categories", Json::array({Json{{"id", 1}, {"name", "Pizzas"}}})},
                     {"products", std::move(products)}};
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
    }
    static Json menuProducts() {
        return jsonOf(R"([
          {"id": 10, "name": "Margherita", "category_id": 1,
           "variants": [{"id": 100, "name": "Large", "price": 850}]},
          {"id": 20, "name": "Cola", "category_id": 1, "variants": [{"id": 200, "name": "Can", "price": 120}]}])");
    }

    // The menu of the served bundle, also for a till that could not build it.
    static const Menu &menu() {
        static const Menu built = Menu::fromBundle(Json{{"products", menuProducts()}});
        return built;
    }

    void waitForBundle(bool again = false) {
        BundleHolder &holder = registry->read(bundleProvider);
        MenuHolder &menu = registry->read(menuProvider);
        if (again) holder.refresh();
        if (!QTest::qWaitFor(
                [&] {
                    return holder.status() != LoadStatus::loading && menu.status() != LoadStatus::loading;
                },
                patient(60'000)))
            qFatal("the bundle did not settle");
    }

    // The kept bundle grows older than it may be and the service cannot give a new one.
    void staleBundle() {
        clock->advance(std::chrono::hours(25));
        service.on("GET", QStringLiteral("pos/offline-bundle")).drop();
        waitForBundle(true);
        if (!registry->read(bundleProvider).value() || !registry->read(bundleProvider).value()->isStale)
            qFatal("the bundle did not go stale");
    }

    void openDrawer(const QString &clientUuid) {
        registry->read(currentShiftProvider)
            .replace(LocalShift{.clientUuid = clientUuid, .branchId = 3, .terminalId = 7});
    }

    // Answers in a fraction of a second, so a hanging service is a time-out in tests.
    void shortTimeouts() {
        registry->read(apiProvider)
            .setTimeouts(
                {.connect = std::chrono::milliseconds(500), .receive = std::chrono::milliseconds(500)});
    }

    // Waits until the kitchen printer has taken `tickets` connections and all of them ended.
    bool kitchenGot(int tickets) {
        return QTest::qWaitFor([&] { return kitchen.closedCount() >= tickets; }, patient(5'000)) &&
               kitchen.connections().size() == tickets;
    }
};

// A cart line of the served menu.
inline CartLine holdLine(const Menu &menu, std::size_t product, std::int64_t quantity,
                         std::optional<QString> notes = {}) {
    static int keys = 0;
    const auto shared = std::make_shared<const Product>(menu.products.at(product));
    return CartLine({.key = QStringLiteral("line-%1").arg(++keys),
                     .product = shared,
                     .variant = shared->variants.at(0),
                     .quantity = quantity,
                     .notes = std::move(notes)});
}
