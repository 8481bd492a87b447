#pragma once

// What rider mode knows, as plain values: who the rider is ("rider/me"), the rider's orders and
// the branch's orders still waiting for a rider ("rider/orders"), and the one state the rider
// tracker publishes for the screen. The readers are strict about the shape of the service's JSON:
// a field of the wrong JSON type makes the whole answer unreadable (`RiderReadError`), so a broken
// answer is never shown as half an order. The same readers take the copies kept in the read cache.

#include "core/date_time.h"
#include "platform/rider_device.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class RiderReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GeoPoint {
    double lat = 0;
    double lng = 0;

    // None unless `value` is an object whose "lat" and "lng" are both numbers.
    static std::optional<GeoPoint> fromJson(const nlohmann::ordered_json &value);
    // Haversine, on a sphere 12742017.6 m across.
    double metresTo(const GeoPoint &other) const;
    bool operator==(const GeoPoint &) const = default;
};

struct FailureReason {
    std::int64_t id = 0;
    QString name;
    bool operator==(const FailureReason &) const = default;
};

struct RiderProfile {
    std::int64_t riderId = 0;
    QString riderName;
    std::optional<QString> code;
    std::optional<std::int64_t> branchId;
    std::optional<QString> branchLabel;
    std::optional<QString> branchPhone;
    bool onDuty = false;
    std::optional<UtcTime> startedAt;
    std::int64_t outSeconds = 15;
    std::int64_t idleSeconds = 60;
    bool selfAssign = false;
    std::int64_t batch = 100;
    std::vector<FailureReason> failureReasons;
    double pinAccuracyMetres = 50;
    double pinMoveMetres = 75;

    // `data` of "rider/me". Throws RiderReadError.
    static RiderProfile fromJson(const nlohmann::ordered_json &data);
    RiderProfile withDuty(bool open, std::optional<UtcTime> started) const;
};

struct RiderItem {
    QString name;
    std::optional<QString> variantName;
    double quantity = 0;
    QStringList options;
    QStringList components;
    std::optional<QString> notes;

    // Throws RiderReadError.
    static RiderItem fromJson(const nlohmann::ordered_json &object);
};

struct RiderOrder {
    std::int64_t id = 0;
    QString orderNo;
    QString status;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> address;
    std::optional<QString> areaLabel;
    std::optional<QString> notes;
    std::optional<UtcTime> promisedAt;
    std::optional<std::int64_t> lateMinutes;
    double collectAmount = 0;
    QString collectHow = QStringLiteral("cash");
    std::vector<RiderItem> items;
    std::optional<QString> branchPhone;
    bool waiting = false;
    // The action of a step of this order that waits on the device.
    std::optional<QString> pending;
    // Why the service refused the first waiting step of this order.
    std::optional<QString> error;
    std::optional<GeoPoint> drop;
    bool pinSaveable = false;
    std::optional<GeoPoint> currentPin;

    // Throws RiderReadError.
    static RiderOrder fromJson(const nlohmann::ordered_json &object, bool waiting = false);
    // A step's answer read over this order: a key the answer lacks (a money figure above all)
    // keeps this order's value until the next full read, so the card never loses an amount it
    // knew. Its `waiting`, `pending` and `error` are this order's. Throws RiderReadError.
    RiderOrder readOver(const nlohmann::ordered_json &object) const;

    bool isOut() const { return status == u"out"; }
    bool isAssigned() const { return status == u"assigned"; }
    bool isDone() const { return status == u"delivered" || status == u"failed"; }
    // `waiting` changes only when given; `pending` and `error` always take what is given.
    RiderOrder moved(QString newStatus, std::optional<bool> nowWaiting, std::optional<QString> nowPending,
                     std::optional<QString> nowError) const;
};

// Reads the entries of a list key ("data", "waiting") of "rider/orders": missing or null is empty,
// entries that are not objects are skipped. Throws RiderReadError.
std::vector<RiderOrder> riderOrdersIn(const nlohmann::ordered_json &answer, const char *key, bool waiting);

// A quantity as the rider reads it: 2, 1.5.
QString riderQuantityText(double quantity);

struct RiderState {
    std::optional<RiderProfile> profile;
    std::vector<RiderOrder> orders;
    std::vector<RiderOrder> waiting;
    bool loading = true;
    bool busy = false;
    std::optional<QString> error;
    std::optional<QString> notice;
    std::optional<UtcTime> readAt;
    std::optional<LocationPermission> permission;
    std::optional<UtcTime> lastFixAt;
    std::optional<double> lastAccuracy;
    std::int64_t waitingPings = 0;
    std::int64_t waitingSteps = 0;
    // A duty change the service refused, kept on the device: its message, and whether the rider may
    // now drop it (after it was refused again).
    std::optional<QString> dutyError;
    bool dutyMayDrop = false;

    // What to change; fields left out keep their value. The producers may give none, to clear.
    struct Changes {
        std::optional<RiderProfile> profile{};
        std::optional<std::vector<RiderOrder>> orders{};
        std::optional<std::vector<RiderOrder>> waiting{};
        std::optional<bool> loading{};
        std::optional<bool> busy{};
        std::function<std::optional<QString>()> error{};
        std::function<std::optional<QString>()> notice{};
        std::function<std::optional<UtcTime>()> readAt{};
        std::optional<LocationPermission> permission{};
        std::optional<UtcTime> lastFixAt{};
        std::function<std::optional<double>()> lastAccuracy{};
        std::optional<std::int64_t> waitingPings{};
        std::optional<std::int64_t> waitingSteps{};
    };
    RiderState copyWith(const Changes &changes) const;
    bool hasOrderOut() const;
};

// The time of day as the rider reads it, in the device's zone: 12:05 AM, 1:40 PM.
QString riderClock(UtcTime time);
