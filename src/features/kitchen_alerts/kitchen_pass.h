#pragma once

// Plates the kitchen has marked ready wait at the pass until someone carries them out. While a
// pass banner is on screen the notifier asks the service every 10 seconds which plates of the
// branch are ready, and chimes once for every plate it has not seen before.

#include "core/date_time.h"
#include "core/device_clock.h"
#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/stay_awake.h"
#include "core/tavrilo_api.h"
#include "features/kitchen_alerts/order_alerts.h"
#include "features/kitchen_alerts/strict_fields.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

struct Plate {
    qint64 id = 0;
    double quantity = 0;
    QString name;
    std::optional<QString> orderNo;
    std::optional<QString> tableNumber;
    std::optional<QString> variantName;
    std::optional<UtcTime> readyTime;

    bool operator==(const Plate &) const = default;

    // Throws UnreadableAnswer for a value of the wrong JSON type.
    static Plate fromJson(const nlohmann::ordered_json &json);
    // "Table 4", else the order number, else empty.
    QString where() const;
    // "2 × Burger · Large".
    QString dish() const;
    // Whole minutes since it was ready, 0 to 1440; 0 without a ready time.
    int minutesStanding(UtcTime now) const;
};

struct PassState {
    QList<Plate> plates;
    int warnMinutes = 5;
    AlertPermission permission = AlertPermission::unavailable;
    bool polling = false;
};

class PassNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollEvery{10'000};

    // The services must outlive the notifier.
    PassNotifier(TavriloApi &api, OrderAlerts &alerts, StayAwake &stayAwake, QObject *parent = nullptr);
    ~PassNotifier() override;

    const PassState &state() const { return m_state; }

    // Polls the branch's pass while `enabled` and a branch is known (with "mine" = 1 when `mine`);
    // stops otherwise.
    QCoro::Task<> configure(bool enabled, std::optional<qint64> branchId, bool mine = false);
    // One poll. Its answer is published unless a later poll's answer has been already; one started
    // before a plate was collected is dropped, so a collected plate never comes back to chime.
    QCoro::Task<> refresh();
    // Takes the plate off the pass at once and tells the service. A plate already being collected
    // is not sent again.
    QCoro::Task<> collect(qint64 plateId);

    int holders() const { return m_holders; }
    void hold() { ++m_holders; }
    void letGo() { --m_holders; }

signals:
    void stateChanged();

private:
    QCoro::Task<> start();
    void stop();
    void publish(PassState next);
    bool running() const { return m_pollTimer != nullptr; }

    TavriloApi &m_api;
    OrderAlerts &m_alerts;
    StayAwake &m_stayAwake;
    PassState m_state;
    std::optional<qint64> m_branchId;
    bool m_enabled = false;
    bool m_mine = false;
    QTimer *m_pollTimer = nullptr;
    // Plates that have chimed.
    QSet<qint64> m_announced;
    // Plates whose collection is on its way to the service.
    QSet<qint64> m_collecting;
    LatestAnswer m_polls;
    int m_holders = 0;
};

inline const Provider<PassNotifier> passProvider{"pass", [](Registry &r) {
                                                     return std::make_unique<PassNotifier>(
                                                         r.read(apiProvider), r.read(orderAlertsProvider),
                                                         r.read(stayAwakeProvider));
                                                 }};
