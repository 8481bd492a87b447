/*
 * Describes three tables, each through three types that must stay in step. A record holds a whole
 * row, a companion holds the column values for a write, and a table struct names the SQL table and
 * ties each column to one member of both. A new column therefore needs a field in the record, a
 * field in the companion and an entry in `columns`. The insert() functions start a companion from
 * the required values, and the caller fills in the rest.
 */
#pragma once

// Delivery work done on this device that the service does not have yet: actions on the till's
// dispatch board (dispatch_events), a rider's duty and order steps (rider_steps) and the rider
// device's location fixes (rider_pings). Each row waits to be sent and is deleted once taken.

#include "data/db/table_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

// Declared ahead because records and companions alias their table, while the table's `columns`
// takes pointers to their members and so needs both complete first.
struct DispatchEventsTable;
struct RiderStepsTable;
struct RiderPingsTable;

// ---- dispatch_events ----------------------------------------------------------------------------

struct DispatchEvent {
    using Table = DispatchEventsTable;
    // The zero is only a starting value; the column is an auto-increment key, so the database
    // numbers new rows.
    std::int64_t id = 0;
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    std::optional<std::int64_t> orderId{};
    // orderId and holdUuid may each be missing and nothing here ties one to the other, so a reader
    // must cope with either being absent.
    std::optional<QString> holdUuid{};
    QString action{};
    std::optional<std::int64_t> riderId{};
    std::optional<QString> riderName{};
    std::optional<std::int64_t> reasonId{};
    std::optional<QString> reasonName{};
    StoredDateTime occurredAt = UtcTime();
    // None means that no error text is stored, which is distinct from an empty text.
    std::optional<QString> pushError{};
    StoredDateTime createdAt = UtcTime();
    // The step's key from its first sending on, so that the service takes it once however often
    // it goes; none on a step kept before steps had keys.
    std::optional<QString> clientUuid{};
    // Compares every member, id and createdAt included, so two rows that record the same action
    // are still unequal.
    bool operator==(const DispatchEvent &) const = default;
};

struct DispatchEventsCompanion {
    using Table = DispatchEventsTable;
    Value<std::int64_t> id{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    // Whether a column may be null shows in the record, where this one is std::optional, and not
    // in the Value type here.
    Value<std::int64_t> orderId{};
    Value<QString> holdUuid{};
    Value<QString> action{};
    Value<std::int64_t> riderId{};
    Value<QString> riderName{};
    Value<std::int64_t> reasonId{};
    Value<QString> reasonName{};
    Value<StoredDateTime> occurredAt{};
    Value<QString> pushError{};
    Value<StoredDateTime> createdAt{};
    Value<QString> clientUuid{};
    bool operator==(const DispatchEventsCompanion &) const = default;

    // These four are the columns that are neither optional in the record nor auto-increment.
    // Company, order, rider, reason and clientUuid have to be set on the returned companion.
    static DispatchEventsCompanion insert(std::int64_t branchId, QString action, StoredDateTime occurredAt,
                                          StoredDateTime createdAt);
};

struct DispatchEventsTable {
    using Record = DispatchEvent;
    using Companion = DispatchEventsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "dispatch_events";
    static constexpr const char *recordName = "DispatchEvent";
    // Repeats the SQL name used in `columns` as plain text, so the two must be renamed together.
    static constexpr std::array primaryKey{"id"};
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("order_id", &R::orderId, &C::orderId),
        column("hold_uuid", &R::holdUuid, &C::holdUuid),
        column("action", &R::action, &C::action),
        column("rider_id", &R::riderId, &C::riderId),
        column("rider_name", &R::riderName, &C::riderName),
        column("reason_id", &R::reasonId, &C::reasonId),
        column("reason_name", &R::reasonName, &C::reasonName),
        column("occurred_at", &R::occurredAt, &C::occurredAt),
        column("push_error", &R::pushError, &C::pushError),
        column("created_at", &R::createdAt, &C::createdAt),
        column("client_uuid", &R::clientUuid, &C::clientUuid),
    };
};

// ---- rider_steps --------------------------------------------------------------------------------

struct RiderStep {
    using Table = RiderStepsTable;
    std::int64_t id = 0;
    QString action{};
    std::optional<std::int64_t> orderId{};
    std::optional<QString> orderNo{};
    std::optional<std::int64_t> reasonId{};
    std::optional<QString> reasonName{};
    StoredDateTime occurredAt = UtcTime();
    // A step can be kept without a position, unlike a ping, whose coordinates are required. lat
    // and lng are independent optionals, so check both before using them as a point.
    std::optional<double> lat{};
    std::optional<double> lng{};
    std::optional<double> pinAccuracy{};
    std::optional<QString> pushError{};
    StoredDateTime createdAt = UtcTime();
    // The rider whose step it is: it goes up only under that rider's session.
    std::optional<std::int64_t> riderId{};
    // The step's key from its first sending on; none on a step kept before steps had keys.
    std::optional<QString> clientUuid{};
    bool operator==(const RiderStep &) const = default;
};

struct RiderStepsCompanion {
    using Table = RiderStepsTable;
    Value<std::int64_t> id{};
    Value<QString> action{};
    Value<std::int64_t> orderId{};
    Value<QString> orderNo{};
    Value<std::int64_t> reasonId{};
    Value<QString> reasonName{};
    Value<StoredDateTime> occurredAt{};
    Value<double> lat{};
    Value<double> lng{};
    Value<double> pinAccuracy{};
    Value<QString> pushError{};
    Value<StoredDateTime> createdAt{};
    Value<std::int64_t> riderId{};
    Value<QString> clientUuid{};
    bool operator==(const RiderStepsCompanion &) const = default;

    // The rider is not asked for: set riderId on the result, or the stored step belongs to no
    // rider.
    static RiderStepsCompanion insert(QString action, StoredDateTime occurredAt, StoredDateTime createdAt);
};

struct RiderStepsTable {
    using Record = RiderStep;
    using Companion = RiderStepsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "rider_steps";
    static constexpr const char *recordName = "RiderStep";
    static constexpr std::array primaryKey{"id"};
    // Both member pointers of an entry must mean the same field. lat and lng have the same type,
    // so a mix-up between them would compile and store the coordinates exchanged.
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("action", &R::action, &C::action),
        column("order_id", &R::orderId, &C::orderId),
        column("order_no", &R::orderNo, &C::orderNo),
        column("reason_id", &R::reasonId, &C::reasonId),
        column("reason_name", &R::reasonName, &C::reasonName),
        column("occurred_at", &R::occurredAt, &C::occurredAt),
        column("lat", &R::lat, &C::lat),
        column("lng", &R::lng, &C::lng),
        column("pin_accuracy", &R::pinAccuracy, &C::pinAccuracy),
        column("push_error", &R::pushError, &C::pushError),
        column("created_at", &R::createdAt, &C::createdAt),
        column("rider_id", &R::riderId, &C::riderId),
        column("client_uuid", &R::clientUuid, &C::clientUuid),
    };
};

// ---- rider_pings --------------------------------------------------------------------------------

struct RiderPing {
    using Table = RiderPingsTable;
    std::int64_t id = 0;
    StoredDateTime recordedAt = UtcTime();
    // Zero is a valid coordinate, so a record that was never filled in looks the same as a fix at
    // 0, 0.
    double lat = 0;
    double lng = 0;
    // This and the next three are optional so that a value not stored stays apart from a real
    // zero, such as a speed of 0 when standing still.
    std::optional<double> accuracy{};
    std::optional<double> speed{};
    std::optional<double> heading{};
    std::optional<std::int64_t> battery{};
    // The rider whose position it is: it goes up only under that rider's session.
    std::optional<std::int64_t> riderId{};
    // A ping has no sending key, error text or creation time, unlike the rows of the other two
    // tables; recordedAt is its one time.
    bool operator==(const RiderPing &) const = default;
};

struct RiderPingsCompanion {
    using Table = RiderPingsTable;
    Value<std::int64_t> id{};
    Value<StoredDateTime> recordedAt{};
    Value<double> lat{};
    Value<double> lng{};
    Value<double> accuracy{};
    Value<double> speed{};
    Value<double> heading{};
    Value<std::int64_t> battery{};
    Value<std::int64_t> riderId{};
    bool operator==(const RiderPingsCompanion &) const = default;

    // Latitude comes before longitude; both are doubles, so swapped arguments compile. As with
    // steps, riderId is left for the caller to set.
    static RiderPingsCompanion insert(StoredDateTime recordedAt, double lat, double lng);
};

struct RiderPingsTable {
    using Record = RiderPing;
    using Companion = RiderPingsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "rider_pings";
    static constexpr const char *recordName = "RiderPing";
    static constexpr std::array primaryKey{"id"};
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("recorded_at", &R::recordedAt, &C::recordedAt),
        column("lat", &R::lat, &C::lat),
        column("lng", &R::lng, &C::lng),
        column("accuracy", &R::accuracy, &C::accuracy),
        column("speed", &R::speed, &C::speed),
        column("heading", &R::heading, &C::heading),
        column("battery", &R::battery, &C::battery),
        column("rider_id", &R::riderId, &C::riderId),
    };
};
