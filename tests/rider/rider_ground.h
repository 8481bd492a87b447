#pragma once

// A rider's phone on the fake service: the till's registry with a rider device over a fake native
// side, and the service's answers for a rider and the rider's orders.

#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "features/rider/rider_tracker.h"
#include "platform/rider_device.h"
#include "support/await_task.h"
#include "support/fake_rider_channel.h"
#include "support/fake_service_till.h"
#include "support/refused_address.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

namespace rider_ground {

using Json = nlohmann::ordered_json;

inline Json profileJson(bool onDuty = false) {
    return Json{
        {"rider", {{"id", 7}, {"name", "Asif Khan"}, {"code", "R-07"}}},
        {"branch", {{"id", 3}, {"name", "Gulberg"}, {"phone", "042-111"}}},
        {"duty",
         {{"is_open", onDuty}, {"started_at", onDuty ? Json("2024-03-07T09:00:00Z") : Json(nullptr)}}},
        {"ping_seconds_out", 15},
        {"ping_seconds_idle", 60},
        {"batch", 100},
        {"failure_reasons",
         Json::array({{{"id", 1}, {"name", "Nobody home"}}, {{"id", 2}, {"name", "Refused"}}})},
        {"pin_accuracy_metres", 50},
        {"pin_move_metres", 75}};
}

inline Json orderJson(int id, const char *status, Json more = Json::object()) {
    Json order = {
        {"id", id},
        {"order_no", "D-" + std::to_string(id)},
        {"dispatch_status", status},
        {"customer", {{"name", "Sara"}, {"phone", "0300-1234567"}, {"address", "12 Canal Road"}}},
        {"area_name", "Model Town"},
        {"collect", {{"amount", 1250}, {"how", "cash"}}},
        {"items", Json::array({{{"name", "Biryani"}, {"quantity", 2}, {"variant_name", "Large"}}})}};
    for (auto &[key, value] : more.items())
        order[key] = value;
    return order;
}

struct RiderGround {
    FakeServiceTill till;
    FakeRiderChannel *channel = nullptr;
    RiderDevice *device = nullptr;

    // `supported`: a phone with a native side; else this platform's device.
    explicit RiderGround(bool supported = true) {
        auto native = supported ? std::make_unique<FakeRiderChannel>() : nullptr;
        channel = native.get();
        auto made = std::make_unique<RiderDevice>(till.registry->read(deviceClockProvider), channel);
        if (native) native->setParent(made.get()), native.release();
        device = &till.registry->put(riderDeviceProvider, std::move(made));
        if (channel) channel->answers[QStringLiteral("permission")] = QStringLiteral("granted");
        // The service takes whatever a test has not scripted otherwise.
        till.service.otherwise().reply(200);
    }

    void serve(const Json &profile, const Json &orders) {
        till.service.on("GET", "rider/me").reply(200, {{"data", profile}});
        till.service.on("GET", "rider/orders").reply(200, orders);
    }

    // Points the till at a port where nothing listens: every call is refused.
    void unplug() { till.registry->read(apiProvider).setBaseUrl(refusedServiceUrl()); }
    void plugIn() { till.registry->read(apiProvider).setBaseUrl(till.service.baseUrl()); }

    UtcTime now() { return till.registry->read(trustedClockProvider).now(); }
    OfflineStore &store() { return till.store(); }

    std::unique_ptr<RiderTracker> tracker() {
        return std::make_unique<RiderTracker>(till.registry.registry());
    }

    // The requests of one method and path, in order.
    QList<ReceivedRequest> sent(const QByteArray &method, const QString &path) const {
        QList<ReceivedRequest> out;
        for (const auto &request : till.service.requests())
            if (request.method == method && request.path == path) out.append(request);
        return out;
    }
};

} // namespace rider_ground
