#pragma once

// A till that may sell offline, for the pay sheet's held sales: paired as "Front till" (7) at
// branch 3, a bundle of a Burger (500) and a Cola (120) with a receipt block and kitchen tickets
// on, a receipt printer and a kitchen printer played by fake printers, and a service whose
// "orders/quote" answers while its "orders" cannot be reached, so every charge is held here.

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/printing/local_printers.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"

#include <QTest>

#include <memory>

struct PayHoldTill : FakeServiceTill {
    using Json = nlohmann::ordered_json;

    static inline const Json offlineTill = {{"id", 7},
                                            {"name", "Front till"},
                                            {"branch_id", 3},
                                            {"branch", "Westlands"},
                                            {"offline_selling", true}};

    fake_printer::FakePrinter receiptPrinter;
    fake_printer::FakePrinter kitchenPrinter;

    // On files of its own, or on those `kept` holds: a till started again.
    explicit PayHoldTill(Json settings = Json{{"kitchen.enabled", true}}, Json terminal = offlineTill,
                         Json accounts = Json::array(), KeptTill *kept = nullptr)
        : FakeServiceTill(kept) {
        serveBundle(std::move(settings), std::move(accounts));
        pair(terminal);
        if (!receiptPrinter.listen() || !kitchenPrinter.listen()) qFatal("a fake printer could not listen");
        addPrinter(u"r1", PrinterRole::receipt, receiptPrinter.port(), std::nullopt);
        addPrinter(u"k1", PrinterRole::kitchen, kitchenPrinter.port(), 31);
        waitForBundle();
        service.on("POST", QStringLiteral("orders")).drop();
    }

    void addPrinter(QStringView id, PrinterRole role, quint16 port, std::optional<std::int64_t> serverId) {
        LocalPrinter printer{.id = id.toString(),
                             .name = role == PrinterRole::kitchen ? QStringLiteral("Kitchen")
                                                                  : QStringLiteral("Counter"),
                             .role = role,
                             .host = QStringLiteral("127.0.0.1"),
                             .port = port,
                             .serverPrinterId = serverId};
        awaitTask(registry->read(localPrintersProvider).save(printer));
    }

    void serveBundle(Json settings, Json accounts = Json::array()) {
        Json data = {{"version", "v1"},
                     {"generated_at", toIsoUtcText(clock->now()).toStdString()},
                     {"max_age_hours", 24},
                     {"settings", std::move(settings)},
                     {"branch", {{"name", "Westlands"}}},
                     {"receipt", {{"company", {{"name", "Tavrilo Grill"}}}}},
                     {"categories", Json::array({Json{{"id", 1}, {"name", "Grill"}}})},
                     {"payment_accounts", std::move(accounts)}};
        data["products"] = jsonOf(R"([
          {"id": 1, "name": "Burger", "category_id": 1,
           "variants": [{"id": 10, "product_id": 1, "name": "Regular", "price": 500}]},
          {"id": 4, "name": "Cola", "category_id": 1,
           "variants": [{"id": 40, "product_id": 4, "name": "Regular", "price": 120}]}])");
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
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

    CartController &cart() { return registry->read(cartProvider); }
    std::shared_ptr<const Menu> menu() { return registry->read(menuProvider).value(); }

    // `count` Burgers (product 1) or Colas (product 4).
    void ring(std::int64_t productId, std::int64_t count = 1) {
        for (const Product &product : menu()->products)
            if (product.id == productId)
                cart().add(std::make_shared<const Product>(product), product.variants.front(),
                           {.quantity = count});
    }

    // Every quote is answered with this total.
    void quoteAt(double total, Json more = Json::object()) {
        more["totals"] = {{"items_total", total}, {"total", total}};
        service.on("POST", QStringLiteral("orders/quote")).reply(200, {{"data", more}});
    }

    std::unique_ptr<PaySheetController> openPriced(PaySheetParts parts = {}) {
        if (!parts.menu) parts.menu = menu();
        if (!parts.holdOffline) parts.holdOffline = holdOnTill(registry.registry());
        auto sheet = std::make_unique<PaySheetController>(registry.registry(), std::move(parts));
        if (!QTest::qWaitFor([&] { return !sheet->quoting(); }, patient(10'000)))
            qFatal("the first quote did not end");
        return sheet;
    }

    std::vector<OutboxOrder> outbox() { return awaitTask(store().allHeld()); }

    // Waits until a printer has taken `count` connections and all of them ended.
    static bool got(fake_printer::FakePrinter &printer, int count) {
        return QTest::qWaitFor([&] { return printer.closedCount() >= count; }, patient(10'000)) &&
               printer.connections().size() == count;
    }
};
