#pragma once

// A till paired and signed in against the local service program on loopback, with its drawer
// "drawer-1" open there and kept on the till as gone up, as a till is after its first sale: the
// ground of the benchmarks whose sales go up through the till's own outbox. The service runs in
// its own process (tests/support/local_service_process.cpp is built into the benchmark).

#include "features/outbox/retry_timer.h"
#include "features/outbox/sync_service.h"
#include "store_ground.h"
#include "support/local_service_process.h"

#include <QDateTime>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace local_service_till {
using Json = nlohmann::ordered_json;

// The bodies and answers of the first day, built outside the coroutine below: GCC 12 cannot keep
// string literals of a braced initialiser in a coroutine frame.
inline Json registration() {
    return {{"name", "Bench till"}, {"pairing_code", "DEMOAUTO"}, {"device_serial", "bench-serial-1"}};
}
inline Json cashier() { return {{"email", "cashier@demo.tavrilo.test"}, {"password", "Cashier-demo-2024"}}; }
inline Json opening(const QDateTime &openedAt) {
    return {{"client_uuid", "drawer-1"},
            {"opening_float", 5000},
            {"opened_at", openedAt.toString(Qt::ISODateWithMs).toStdString()}};
}
inline QString textOf(const Json &answer, const char *key) {
    return QString::fromStdString(answer.at(key).get<std::string>());
}
inline std::int64_t dataId(const Json &answer) { return answer.at("data").at("id").get<std::int64_t>(); }

// Pairs the till with a code the demo shop approves at once, signs the demo cashier in and opens
// the drawer "drawer-1" on the service; answers the service's id of the drawer.
inline QCoro::Task<std::int64_t> firstDay(TavriloApi &api, SecureStore &secure, QDateTime openedAt) {
    const Json paired = co_await api.post(QStringLiteral("terminals/register"), registration());
    co_await secure.setDeviceToken(textOf(paired, "device_token"));
    const Json signedIn = co_await api.post(QStringLiteral("auth/login"), cashier());
    co_await secure.setSessionToken(textOf(signedIn, "token"));
    const Json drawer = co_await api.post(QStringLiteral("shifts/open"), opening(openedAt));
    co_return dataId(drawer);
}

} // namespace local_service_till

struct LocalServiceTill : StoreGround {
    using Json = nlohmann::ordered_json;

    LocalServiceProcess service;
    TavriloApi api{secure};
    SyncService sync{api, store, clock};

    // Empty when the till is ready; else why not.
    std::string start() {
        if (!service.start() || !api.setBaseUrl(service.baseUrl().toString()))
            return "the local service did not start";
        try {
            const std::int64_t drawerId =
                awaitTask(local_service_till::firstDay(api, secure, QDateTime::currentDateTimeUtc()));
            // The drawer is up already, as it is after its first sale: no opening goes before each sale.
            auto drawer = LocalShiftsCompanion::insert(QStringLiteral("drawer-1"), 3, 7, clock.now());
            drawer.serverId = drawerId;
            drawer.openSynced = true;
            awaitTask(store.saveShift(drawer));
        } catch (const std::exception &failure) {
            return failure.what();
        }
        return {};
    }

    // The total the service prices a sale of these items at: one held order of them tells it.
    Json quote(Json payload) {
        payload.erase("payments");
        payload["hold"] = true;
        const Json quoted = awaitTask(api.post(QStringLiteral("orders"), payload));
        return quoted.at("data").at("total");
    }
};

// The controller's timer, firing on the next turn of the event loop whatever it was asked, and
// adding up what it was asked.
class TallyTimer final : public RetryTimer {
public:
    explicit TallyTimer(std::chrono::milliseconds &waited) : m_waited(waited) {
        m_timer.setSingleShot(true);
        // Counted only when the shot fires: a pass started otherwise cancels it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_armed) m_waited += *m_armed;
            m_armed.reset();
            if (m_fire) m_fire();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        m_armed = after;
        m_fire = std::move(fire);
        m_timer.start(0);
    }
    void cancel() override {
        m_timer.stop();
        m_armed.reset();
    }
    bool isArmed() const override { return m_timer.isActive(); }

private:
    std::chrono::milliseconds &m_waited;
    std::optional<std::chrono::milliseconds> m_armed;
    std::function<void()> m_fire;
    QTimer m_timer;
};
