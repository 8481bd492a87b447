#pragma once

// A till at branch 7 whose call centre lists orders 1 ("CC-101", waiting), 2 ("R-7", waiting) and
// 3 (accepted already), with a kitchen printer (service id 2) played by a fake printer.

#include "features/kitchen_alerts/incoming_orders.h"
#include "features/printing/local_printers.h"
#include "kitchen_alerts/alerts_till.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/json_of.h"

#include <nlohmann/json.hpp>

inline const nlohmann::ordered_json incomingOrders = jsonOf(R"({"data": [
    {"id": 1, "order_no": "CC-101", "customer": {"name": "Amina"}, "total": 1850,
     "source_label": "Phone", "type_label": "Delivery", "area_name": "North", "delivery_promise_minutes": 45},
    {"id": 2, "call_ref": "R-7", "total": 420.5, "type_label": "Pickup", "taken_by": "Juma"},
    {"id": 3, "order_no": "CC-99", "total": 10, "accepted_at": "2026-12-16T09:00:00Z"}],
    "meta": {"alert_seconds": 15}})");

// A kitchen job for the kitchen printer, as the service renders one.
inline nlohmann::ordered_json incomingKitchenJob(const QByteArray &bytes) {
    return {{"escpos", bytes.toBase64().toStdString()}, {"printer", {{"id", 2}}}, {"note", nullptr}};
}

struct IncomingTill {
    using Json = nlohmann::ordered_json;

    AlertsTill alerts;
    fake_printer::FakePrinter printer;

    explicit IncomingTill(bool kitchenPrinter = true, KeptTill *kept = nullptr) : alerts(kept) {
        alerts.till.pair(Json{{"id", 5}, {"name", "Front"}, {"branch_id", 7}, {"branch", "Centre"}});
        if (kitchenPrinter) {
            if (!printer.listen()) qFatal("the fake printer could not listen");
            awaitTask(alerts.till.registry->read(localPrintersProvider)
                          .save(LocalPrinter{.id = QStringLiteral("k1"),
                                             .name = QStringLiteral("Hot kitchen"),
                                             .role = PrinterRole::kitchen,
                                             .host = QStringLiteral("127.0.0.1"),
                                             .port = printer.port(),
                                             .serverPrinterId = 2}));
        }
        service().on("GET", QStringLiteral("orders/incoming")).reply(200, incomingOrders);
    }
    FakeService &service() { return alerts.service(); }
    IncomingNotifier &notifier() { return alerts.till.registry->read(incomingOrdersProvider); }
    // After an order is answered the service no longer lists it.
    void listWithout(int id) {
        Json answer = incomingOrders;
        Json kept = Json::array();
        for (const Json &order : answer["data"])
            if (order["id"] != id) kept.push_back(order);
        answer["data"] = kept;
        service().on("GET", QStringLiteral("orders/incoming")).reply(200, answer);
    }
    // Order 1 read back as accepted, with one kitchen ticket (11) that renders as "GRILL".
    void serveAccepted() {
        service()
            .on("GET", QStringLiteral("orders/1"))
            .reply(200,
                   {{"data", {{"id", 1}, {"order_no", "CC-101"}, {"accepted_at", "2026-12-16T09:01:00Z"}}}});
        service()
            .on("GET", QStringLiteral("orders/1/kitchen-tickets"))
            .reply(200, {{"data", {{{"id", 11}}}}});
        service()
            .on("POST", QStringLiteral("kitchen-tickets/11/reprint"))
            .reply(200, {{"data", incomingKitchenJob("GRILL\n")}});
    }
};
