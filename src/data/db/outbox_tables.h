#pragma once

// Orders the service has not received yet, or that the till must know while it is out of reach:
// paid sales (outbox_orders), orders parked on the till (local_holds), copies of the service's open
// orders (server_holds) and kitchen rounds waiting to go up (pending_rounds).

#include "data/db/table_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

// The states of a row of outbox_orders, stored in `status` under their names.
enum class OutboxStatus { pending, syncing, synced, discrepancy, rejected };

// The state whose name equals `name` exactly; `pending` for any other text.
OutboxStatus outboxStatusFrom(QStringView name);
// "pending", "syncing", ...: the stored name.
QString outboxStatusName(OutboxStatus status);
// "OutboxStatus.pending", ...
QString toText(OutboxStatus status);

// The outbox's sales by state, counted by the database rather than read.
struct OutboxCounts {
    // Not gone up: pending, half-sent, or in a state this till does not know (read as pending).
    std::int64_t unsent = 0;
    std::int64_t rejected = 0;
    std::int64_t discrepancy = 0;
    // Every sale, whatever its state.
    std::int64_t all = 0;
    bool operator==(const OutboxCounts &) const = default;
};

struct OutboxOrdersTable;
struct LocalHoldsTable;
struct ServerHoldsTable;
struct PendingRoundsTable;

// ---- outbox_orders ------------------------------------------------------------------------------

struct OutboxOrder {
    using Table = OutboxOrdersTable;
    std::int64_t id = 0;
    QString clientUuid{};
    std::int64_t branchId = 0;
    StoredDateTime rungAt = UtcTime();
    QString payload{};
    QString quotedTotals{};
    QString localRef{};
    QString status{};
    std::int64_t attempts = 0;
    std::optional<QString> lastError{};
    std::optional<std::int64_t> settlesOrderId{};
    std::optional<QString> settlesHoldUuid{};
    std::optional<std::int64_t> serverOrderId{};
    std::optional<QString> orderNo{};
    std::optional<QString> serverTotals{};
    std::optional<StoredDateTime> syncedAt{};
    StoredDateTime createdAt = UtcTime();
    // The drawer the payload names ("shift_client_uuid"), kept beside it so that a drawer's sales
    // are found by an index rather than by reading every payload.
    std::optional<QString> shiftClientUuid{};
    // The payload's order type ("type") as text, empty when it names none: the sales board's lane,
    // read without the payload.
    std::optional<QString> orderType{};
    // The payload's "payments" as JSON text, none when it has none: the drawer's figures are
    // summed from these and the quoted totals without reading a payload.
    std::optional<QString> payments{};
    bool operator==(const OutboxOrder &) const = default;
};

struct OutboxOrdersCompanion {
    using Table = OutboxOrdersTable;
    Value<std::int64_t> id{};
    Value<QString> clientUuid{};
    Value<std::int64_t> branchId{};
    Value<StoredDateTime> rungAt{};
    Value<QString> payload{};
    Value<QString> quotedTotals{};
    Value<QString> localRef{};
    Value<QString> status{};
    Value<std::int64_t> attempts{};
    Value<QString> lastError{};
    Value<std::int64_t> settlesOrderId{};
    Value<QString> settlesHoldUuid{};
    Value<std::int64_t> serverOrderId{};
    Value<QString> orderNo{};
    Value<QString> serverTotals{};
    Value<StoredDateTime> syncedAt{};
    Value<StoredDateTime> createdAt{};
    Value<QString> shiftClientUuid{};
    Value<QString> orderType{};
    Value<QString> payments{};
    bool operator==(const OutboxOrdersCompanion &) const = default;

    // The drawer, the order type and the payments are read from the payload.
    static OutboxOrdersCompanion insert(QString clientUuid, std::int64_t branchId, StoredDateTime rungAt,
                                        QString payload, QString quotedTotals, QString localRef,
                                        StoredDateTime createdAt);
};

struct OutboxOrdersTable {
    using Record = OutboxOrder;
    using Companion = OutboxOrdersCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "outbox_orders";
    static constexpr const char *recordName = "OutboxOrder";
    static constexpr std::array primaryKey{"id"};
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("client_uuid", &R::clientUuid, &C::clientUuid, uniqueColumn),
        column("branch_id", &R::branchId, &C::branchId),
        column("rung_at", &R::rungAt, &C::rungAt),
        column("payload", &R::payload, &C::payload),
        column("quoted_totals", &R::quotedTotals, &C::quotedTotals),
        column("local_ref", &R::localRef, &C::localRef),
        column("status", &R::status, &C::status, withDefault("'pending'")),
        column("attempts", &R::attempts, &C::attempts, withDefault("0")),
        column("last_error", &R::lastError, &C::lastError),
        column("settles_order_id", &R::settlesOrderId, &C::settlesOrderId),
        column("settles_hold_uuid", &R::settlesHoldUuid, &C::settlesHoldUuid),
        column("server_order_id", &R::serverOrderId, &C::serverOrderId),
        column("order_no", &R::orderNo, &C::orderNo),
        column("server_totals", &R::serverTotals, &C::serverTotals),
        column("synced_at", &R::syncedAt, &C::syncedAt),
        column("created_at", &R::createdAt, &C::createdAt),
        column("shift_client_uuid", &R::shiftClientUuid, &C::shiftClientUuid),
        column("order_type", &R::orderType, &C::orderType),
        column("payments", &R::payments, &C::payments),
    };
};

// What a sale's stored payload gives the columns kept beside it; all none when the text is not a
// JSON object.
struct OutboxPayloadColumns {
    // "shift_client_uuid" when it is a text.
    std::optional<QString> drawer{};
    // "type" as a text gives itself, absent or null gives an empty text, anything else its JSON text.
    std::optional<QString> orderType{};
    // "payments", whatever it holds, as JSON text; none when absent.
    std::optional<QString> payments{};
    bool operator==(const OutboxPayloadColumns &) const = default;
};
OutboxPayloadColumns outboxPayloadColumns(const QString &payload);
OutboxPayloadColumns outboxPayloadColumns(std::string_view payload);

// ---- local_holds --------------------------------------------------------------------------------

struct LocalHold {
    using Table = LocalHoldsTable;
    QString clientUuid{};
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    QString orderType{};
    std::optional<QString> tableNumber{};
    StoredDateTime heldAt = UtcTime();
    QString payload{};
    QString quotedTotals{};
    QString localRef{};
    std::optional<QString> cashierName{};
    std::optional<QString> shiftClientUuid{};
    std::optional<QString> pushError{};
    std::optional<StoredDateTime> closedAt{};
    StoredDateTime createdAt = UtcTime();
    bool operator==(const LocalHold &) const = default;
};

struct LocalHoldsCompanion {
    using Table = LocalHoldsTable;
    Value<QString> clientUuid{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<QString> orderType{};
    Value<QString> tableNumber{};
    Value<StoredDateTime> heldAt{};
    Value<QString> payload{};
    Value<QString> quotedTotals{};
    Value<QString> localRef{};
    Value<QString> cashierName{};
    Value<QString> shiftClientUuid{};
    Value<QString> pushError{};
    Value<StoredDateTime> closedAt{};
    Value<StoredDateTime> createdAt{};
    Value<std::int64_t> rowid{};
    bool operator==(const LocalHoldsCompanion &) const = default;

    static LocalHoldsCompanion insert(QString clientUuid, std::int64_t branchId, QString orderType,
                                      StoredDateTime heldAt, QString payload, QString quotedTotals,
                                      QString localRef, StoredDateTime createdAt);
};

struct LocalHoldsTable {
    using Record = LocalHold;
    using Companion = LocalHoldsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "local_holds";
    static constexpr const char *recordName = "LocalHold";
    static constexpr std::array primaryKey{"client_uuid"};
    static constexpr auto columns = std::tuple{
        column("client_uuid", &R::clientUuid, &C::clientUuid),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("order_type", &R::orderType, &C::orderType),
        column("table_number", &R::tableNumber, &C::tableNumber),
        column("held_at", &R::heldAt, &C::heldAt),
        column("payload", &R::payload, &C::payload),
        column("quoted_totals", &R::quotedTotals, &C::quotedTotals),
        column("local_ref", &R::localRef, &C::localRef),
        column("cashier_name", &R::cashierName, &C::cashierName),
        column("shift_client_uuid", &R::shiftClientUuid, &C::shiftClientUuid),
        column("push_error", &R::pushError, &C::pushError),
        column("closed_at", &R::closedAt, &C::closedAt),
        column("created_at", &R::createdAt, &C::createdAt),
    };
};

// ---- server_holds -------------------------------------------------------------------------------

struct ServerHold {
    using Table = ServerHoldsTable;
    std::int64_t orderId = 0;
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    std::optional<QString> tableNumber{};
    QString orderType{};
    QString payload{};
    StoredDateTime seenAt = UtcTime();
    bool operator==(const ServerHold &) const = default;
};

struct ServerHoldsCompanion {
    using Table = ServerHoldsTable;
    Value<std::int64_t> orderId{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<QString> tableNumber{};
    Value<QString> orderType{};
    Value<QString> payload{};
    Value<StoredDateTime> seenAt{};
    bool operator==(const ServerHoldsCompanion &) const = default;

    static ServerHoldsCompanion insert(std::int64_t branchId, QString payload, StoredDateTime seenAt);
};

struct ServerHoldsTable {
    using Record = ServerHold;
    using Companion = ServerHoldsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "server_holds";
    static constexpr const char *recordName = "ServerHold";
    static constexpr std::array primaryKey{"order_id"};
    static constexpr auto columns = std::tuple{
        column("order_id", &R::orderId, &C::orderId),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("table_number", &R::tableNumber, &C::tableNumber),
        column("order_type", &R::orderType, &C::orderType, withDefault("''")),
        column("payload", &R::payload, &C::payload),
        column("seen_at", &R::seenAt, &C::seenAt),
    };
};

// ---- pending_rounds -----------------------------------------------------------------------------

struct PendingRound {
    using Table = PendingRoundsTable;
    std::int64_t orderId = 0;
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    std::optional<QString> tableNumber{};
    QString payload{};
    std::optional<QString> expectedLinesVersion{};
    std::optional<QString> pushError{};
    StoredDateTime createdAt = UtcTime();
    bool operator==(const PendingRound &) const = default;
};

struct PendingRoundsCompanion {
    using Table = PendingRoundsTable;
    Value<std::int64_t> orderId{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<QString> tableNumber{};
    Value<QString> payload{};
    Value<QString> expectedLinesVersion{};
    Value<QString> pushError{};
    Value<StoredDateTime> createdAt{};
    bool operator==(const PendingRoundsCompanion &) const = default;

    // Carries `pushError` present with NULL, so a round queued again loses an earlier refusal.
    static PendingRoundsCompanion insert(std::int64_t branchId, QString payload, StoredDateTime createdAt);
};

struct PendingRoundsTable {
    using Record = PendingRound;
    using Companion = PendingRoundsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "pending_rounds";
    static constexpr const char *recordName = "PendingRound";
    static constexpr std::array primaryKey{"order_id"};
    static constexpr auto columns = std::tuple{
        column("order_id", &R::orderId, &C::orderId),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("table_number", &R::tableNumber, &C::tableNumber),
        column("payload", &R::payload, &C::payload),
        column("expected_lines_version", &R::expectedLinesVersion, &C::expectedLinesVersion),
        column("push_error", &R::pushError, &C::pushError),
        column("created_at", &R::createdAt, &C::createdAt),
    };
};
