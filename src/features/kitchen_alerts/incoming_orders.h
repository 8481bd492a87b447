#pragma once

// Orders the call centre takes for this branch wait on the till until a cashier accepts or
// rejects them. While the incoming-orders banner is on screen the notifier asks the service for
// them every 10 seconds and, once a second, rings the order alarm for each order still waiting
// that has not rung within the last "alert_seconds".

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/stay_awake.h"
#include "core/tavrilo_api.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "features/kitchen_alerts/strict_fields.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

struct IncomingOrder {
    qint64 id = 0;
    // "order_no", else "call_ref".
    QString reference;
    QString typeLabel;
    QString sourceText;
    double total = 0;
    std::optional<QString> customerName;
    std::optional<QString> areaLabel;
    std::optional<qint64> promiseMinutes;
    std::optional<QString> takerName;
    // Kept as the service wrote them; only their presence counts.
    std::optional<QString> acceptedTime;
    std::optional<QString> amendedTime;
    std::optional<LocalTime> scheduledFor;

    bool operator==(const IncomingOrder &) const = default;

    // Throws UnreadableAnswer for a value of the wrong JSON type.
    static IncomingOrder fromJson(const nlohmann::ordered_json &json);
    // Not yet accepted anywhere: it rings and may be answered here.
    bool waiting() const { return !acceptedTime; }
    // "Phone · Delivery · North · 45 min": what, where, when and who, in one line.
    QString detail() const;
};

struct IncomingState {
    QList<IncomingOrder> orders;
    int alertSeconds = 20;
    AlertPermission permission = AlertPermission::unavailable;
    bool polling = false;

    QList<IncomingOrder> waiting() const;
};

class IncomingNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollEvery{10'000};
    static constexpr std::chrono::milliseconds ringEvery{1'000};

    // The services must outlive the notifier.
    // `clock` times the repeat of the alarm: monotonic, so a clock set back never silences an order.
    IncomingNotifier(TavriloApi &api, OrderAlerts &alerts, StayAwake &stayAwake, const MonotonicClock &clock,
                     QObject *parent = nullptr);
    ~IncomingNotifier() override;

    const IncomingState &state() const { return m_state; }

    // Polls the branch's orders while `enabled` and a branch is known; stops otherwise. The same
    // branch and flag again change nothing; another branch while running is polled from the next tick.
    QCoro::Task<> configure(bool enabled, std::optional<qint64> branchId);
    // One poll. Its answer is published unless a later poll's answer has been already: an earlier
    // one that comes back late, or one started before an order was answered, is dropped, so an
    // answered order never comes back to ring.
    QCoro::Task<> refresh();
    // One tick of the alarm.
    void ring();
    // The service has taken the cashier's accept or reject of order `id`.
    QCoro::Task<> answered(qint64 id);

    // Banners on screen that keep polling going; the last to leave stops it.
    int holders() const { return m_holders; }
    void hold() { ++m_holders; }
    void letGo() { --m_holders; }

signals:
    void stateChanged();

private:
    QCoro::Task<> start();
    void stop();
    void publish(IncomingState next);
    bool running() const { return m_pollTimer != nullptr; }

    TavriloApi &m_api;
    OrderAlerts &m_alerts;
    StayAwake &m_stayAwake;
    const MonotonicClock &m_clock;
    IncomingState m_state;
    std::optional<qint64> m_branchId;
    bool m_enabled = false;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_ringTimer = nullptr;
    QHash<qint64, std::chrono::milliseconds> m_lastRung;
    LatestAnswer m_polls;
    int m_holders = 0;
};

inline const Provider<IncomingNotifier> incomingOrdersProvider{
    "incomingOrders", [](Registry &r) {
        return std::make_unique<IncomingNotifier>(r.read(apiProvider), r.read(orderAlertsProvider),
                                                  r.read(stayAwakeProvider), r.read(monotonicClockProvider));
    }};
