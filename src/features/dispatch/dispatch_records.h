#pragma once

// The dispatch board's records: a delivery card, a rider's day for the riders' cash, a rider or a
// failure reason, and the projection that lays this till's own work (remembered service orders,
// deliveries parked here, steps waiting in the outbox) over the service's board rows.

#include "data/db/delivery_tables.h"
#include "data/db/outbox_tables.h"
#include "domain/dispatch_step.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct DeliveryOrder {
    using Json = nlohmann::ordered_json;

    // The row as the service sent it; for a delivery parked on this till, its order payload.
    Json sourceMap = Json::object();
    // Set only for a delivery parked on this till.
    std::optional<QString> holdUuid{};
    // How many queued steps are laid over the card.
    int queued = 0;
    std::optional<QString> pushError{};
    std::optional<std::int64_t> failedEventId{};
    std::int64_t id = 0;
    QString orderNo = QStringLiteral("—");
    QString status{};
    double total = 0;
    std::optional<QString> customerName{};
    std::optional<QString> address{};
    std::optional<QString> areaLabel{};
    std::optional<QString> rider{};
    std::optional<QString> failureReason{};
    // Negative: minutes still in hand.
    std::optional<int> lateMinutes{};
    bool isLate = false;

    static DeliveryOrder fromJson(const Json &row);

    bool isFailed() const { return status == u"failed"; }
    bool isDone() const { return status == u"delivered" || isFailed(); }
    // "h" + the hold's UUID for a parked delivery, else "o" + the order id: cards, queued steps and
    // busy marks are matched by it.
    QString key() const;
};

struct RiderRun {
    using Json = nlohmann::ordered_json;

    std::int64_t riderId = 0;
    QString name{};
    int delivered = 0;
    int failed = 0;
    // Delivered orders whose money the till has not taken yet.
    int unpaid = 0;
    double cash = 0;
    double card = 0;
    std::optional<double> declared{};
    std::optional<double> variance{};
    bool settled = false;

    static RiderRun fromJson(const Json &row);
};

// A rider, or a delivery failure reason: the dialogs offer both the same way.
struct Rider {
    std::int64_t id = 0;
    QString name{};

    static Rider fromJson(const nlohmann::ordered_json &row);
};

// The maps of a list answer's "data"; none when it is not a list. A board is long: an answer
// given up (moved in) gives its rows up without a copy.
std::vector<nlohmann::ordered_json> dispatchRows(nlohmann::ordered_json answer);
// The rows of a list as riders (or reasons); entries that are not maps are skipped.
std::vector<Rider> ridersOf(const nlohmann::ordered_json &list);

// What the projection lays the service's rows over.
struct DispatchLocalWork {
    std::vector<ServerHold> remembered{};
    // Closed ones included.
    std::vector<LocalHold> parked{};
    std::vector<DispatchEvent> queued{};
};

// The board's cards: the service's rows in their order, then remembered service deliveries and
// deliveries parked here that the rows lack, each with the queued steps laid over it.
std::vector<DeliveryOrder> projectBoard(const std::vector<nlohmann::ordered_json> &rows,
                                        const DispatchLocalWork &local);

struct DispatchLane {
    QString title;
    QString hint;
    std::vector<DeliveryOrder> cards;
};

// Always the four lanes, Waiting, With a rider, Out and Done; a card of any other status is in none.
std::array<DispatchLane, 4> dispatchLanes(const std::vector<DeliveryOrder> &orders);
// The lane of a card (0 to 3), or none for a status no lane holds.
std::optional<std::size_t> dispatchLaneOf(const DeliveryOrder &order);
