#pragma once

// A till for the sales screen's tests: paired as "Front till" (7) on the business date 2024-03-05,
// with a menu of two products whose shop offers dine-in, takeaway and delivery, Asha signed in and
// drawer 11 open. The day's sales the fake service answers are the test's to set.

#include "core/app_state.h"
#include "domain/menu_bundle.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "support/await_task.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/patience.h"

#include <QTest>

struct SalesTill : FakeServiceTill {
    using Json = nlohmann::ordered_json;

    static inline const QString businessDay = QStringLiteral("2024-03-05");

    explicit SalesTill(bool drawerOpen = true, KeptTill *kept = nullptr) : FakeServiceTill(kept) {
        Json data = {{"version", "v1"},
                     {"generated_at", toIsoUtcText(clock->now()).toStdString()},
                     {"max_age_hours", 24},
                     {"settings", {{"order.enabled_types", {"dine_in", "takeaway", "delivery"}}}},
                     {"categories", Json::array({Json{{"id", 1}, {"name", "Pizzas"}}})},
                     {"products", jsonOf(R"([
                         {"id": 10, "name": "Margherita", "category_id": 1,
                          "variants": [{"id": 100, "name": "Large", "price": 850}]},
                         {"id": 20, "name": "Cola", "category_id": 1,
                          "variants": [{"id": 200, "name": "Can", "price": 120}]}])")}};
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
        pair(Json{{"id", 7},
                  {"name", "Front till"},
                  {"branch_id", 3},
                  {"offline_selling", true},
                  {"business_date", businessDay.toStdString()}});
        BundleHolder &bundle = registry->read(bundleProvider);
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor(
                [&] {
                    return bundle.status() != LoadStatus::loading && menu.status() != LoadStatus::loading;
                },
                patient(60'000)))
            qFatal("the bundle did not settle");
        registry->set(cashierNameProvider, std::optional<QString>(QStringLiteral("Asha")));
        if (drawerOpen) {
            const UtcTime opened = UtcTime::fromMilliseconds(
                QDateTime(QDate(2024, 3, 5), QTime(8, 30), Qt::LocalTime).toMSecsSinceEpoch());
            registry->read(currentShiftProvider)
                .replace(LocalShift{.clientUuid = QStringLiteral("d-11"),
                                    .serverId = 11,
                                    .branchId = 3,
                                    .terminalId = 7,
                                    .openedBy = QStringLiteral("Asha"),
                                    .openedAt = opened,
                                    .openingFloat = 1000});
        }
        // A test that holds an answer back keeps it as long as the suite's patience, however
        // loaded the machine is; the client must not give up on it first.
        registry->read(apiProvider)
            .setTimeouts({.connect = std::chrono::milliseconds(kPatience),
                          .receive = std::chrono::milliseconds(kPatience)});
    }

    // A sale as the service lists it.
    static Json sale(int id, const char *type, std::int64_t shift, int hour = 10) {
        return {{"id", id},
                {"order_no", "A-" + std::to_string(1000 + id)},
                {"total", 850 + id},
                {"status", "completed"},
                {"type", type},
                {"client_uuid", "c-" + std::to_string(id)},
                {"business_date", businessDay.toStdString()},
                {"completed_at", QDateTime(QDate(2024, 3, 5), QTime(hour, id % 60), Qt::LocalTime)
                                     .toUTC()
                                     .toString(Qt::ISODateWithMs)
                                     .toStdString()},
                {"cashier", "Asha"},
                {"shift_id", shift},
                {"shift",
                 {{"id", shift},
                  {"opened_at", QDateTime(QDate(2024, 3, 5), QTime(shift == 11 ? 8 : 6, 30), Qt::LocalTime)
                                    .toUTC()
                                    .toString(Qt::ISODateWithMs)
                                    .toStdString()},
                  {"opened_by", shift == 11 ? "Asha" : "Bilal"},
                  {"is_open", shift == 11}}},
                {"items", Json::array({{{"name", "Margherita"}, {"quantity", 1}},
                                       {{"name", "Cola"}, {"quantity", 2}}})},
                {"payments",
                 Json::array({{{"method", "cash"}, {"method_label", "Cash"}, {"amount", 850 + id}}})}};
    }

    // The day's answer: the sales of `list` that match the query's drawer, when it names one.
    void answerOrders(Json list) {
        service.on("GET", QStringLiteral("orders")).handle([list](const ReceivedRequest &request) {
            const QString shift = request.queryValue(QStringLiteral("shift_id"));
            Json data = Json::array();
            for (const Json &order : list)
                if (shift.isEmpty() || QString::number(order.value("shift_id", 0)) == shift)
                    data.push_back(order);
            return FakeReply::json(200, {{"data", data}});
        });
    }

    OfflineStore &offline() { return store(); }
};
