#pragma once

// The cash side of the till: every drawer this till opened or took over (local_shifts), and cash
// movements and expenses recorded while the service was out of reach (outbox_cash_movements,
// outbox_spends), which wait until the sync pass has sent them.

#include "data/db/table_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

struct LocalShiftsTable;
struct OutboxCashMovementsTable;
struct OutboxSpendsTable;

// ---- local_shifts -------------------------------------------------------------------------------

struct LocalShift {
    using Table = LocalShiftsTable;
    QString clientUuid{};
    std::optional<std::int64_t> serverId{};
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    std::int64_t terminalId = 0;
    QString terminalName{};
    std::optional<QString> openedBy{};
    StoredDateTime openedAt = UtcTime();
    double openingFloat = 0;
    std::optional<StoredDateTime> closedAt{};
    std::optional<double> countedCash{};
    QString status{};
    bool openSynced = false;
    bool closeSynced = false;
    std::optional<QString> totals{};
    bool operator==(const LocalShift &) const = default;
};

struct LocalShiftsCompanion {
    using Table = LocalShiftsTable;
    Value<QString> clientUuid{};
    Value<std::int64_t> serverId{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<std::int64_t> terminalId{};
    Value<QString> terminalName{};
    Value<QString> openedBy{};
    Value<StoredDateTime> openedAt{};
    Value<double> openingFloat{};
    Value<StoredDateTime> closedAt{};
    Value<double> countedCash{};
    Value<QString> status{};
    Value<bool> openSynced{};
    Value<bool> closeSynced{};
    Value<QString> totals{};
    Value<std::int64_t> rowid{};
    bool operator==(const LocalShiftsCompanion &) const = default;

    static LocalShiftsCompanion insert(QString clientUuid, std::int64_t branchId, std::int64_t terminalId,
                                       StoredDateTime openedAt);
    // The same companion with `companyId` replaced; absent members stay absent.
    LocalShiftsCompanion copyWith(Value<std::int64_t> companyId) const;
};

struct LocalShiftsTable {
    using Record = LocalShift;
    using Companion = LocalShiftsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "local_shifts";
    static constexpr const char *recordName = "LocalShift";
    static constexpr std::array primaryKey{"client_uuid"};
    static constexpr auto columns = std::tuple{
        column("client_uuid", &R::clientUuid, &C::clientUuid),
        column("server_id", &R::serverId, &C::serverId),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("terminal_id", &R::terminalId, &C::terminalId),
        column("terminal_name", &R::terminalName, &C::terminalName, withDefault("''")),
        column("opened_by", &R::openedBy, &C::openedBy),
        column("opened_at", &R::openedAt, &C::openedAt),
        column("opening_float", &R::openingFloat, &C::openingFloat, withDefault("0.0")),
        column("closed_at", &R::closedAt, &C::closedAt),
        column("counted_cash", &R::countedCash, &C::countedCash),
        column("status", &R::status, &C::status, withDefault("'open'")),
        column("open_synced", &R::openSynced, &C::openSynced, withDefault("0")),
        column("close_synced", &R::closeSynced, &C::closeSynced, withDefault("0")),
        column("totals", &R::totals, &C::totals),
    };
};

// ---- outbox_cash_movements ----------------------------------------------------------------------

struct OutboxCashMovement {
    using Table = OutboxCashMovementsTable;
    std::int64_t id = 0;
    QString clientUuid{};
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    QString shiftClientUuid{};
    QString direction{};
    double amount = 0;
    std::int64_t reasonId = 0;
    QString reasonName{};
    std::optional<QString> note{};
    std::optional<QString> recordedBy{};
    StoredDateTime rungAt = UtcTime();
    std::optional<QString> pushError{};
    StoredDateTime createdAt = UtcTime();
    bool operator==(const OutboxCashMovement &) const = default;
};

struct OutboxCashMovementsCompanion {
    using Table = OutboxCashMovementsTable;
    Value<std::int64_t> id{};
    Value<QString> clientUuid{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<QString> shiftClientUuid{};
    Value<QString> direction{};
    Value<double> amount{};
    Value<std::int64_t> reasonId{};
    Value<QString> reasonName{};
    Value<QString> note{};
    Value<QString> recordedBy{};
    Value<StoredDateTime> rungAt{};
    Value<QString> pushError{};
    Value<StoredDateTime> createdAt{};
    bool operator==(const OutboxCashMovementsCompanion &) const = default;

    static OutboxCashMovementsCompanion insert(QString clientUuid, std::int64_t branchId,
                                               QString shiftClientUuid, QString direction, double amount,
                                               std::int64_t reasonId, QString reasonName,
                                               StoredDateTime rungAt, StoredDateTime createdAt);
};

struct OutboxCashMovementsTable {
    using Record = OutboxCashMovement;
    using Companion = OutboxCashMovementsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "outbox_cash_movements";
    static constexpr const char *recordName = "OutboxCashMovement";
    static constexpr std::array primaryKey{"id"};
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("client_uuid", &R::clientUuid, &C::clientUuid, uniqueColumn),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("shift_client_uuid", &R::shiftClientUuid, &C::shiftClientUuid),
        column("direction", &R::direction, &C::direction),
        column("amount", &R::amount, &C::amount),
        column("reason_id", &R::reasonId, &C::reasonId),
        column("reason_name", &R::reasonName, &C::reasonName),
        column("note", &R::note, &C::note),
        column("recorded_by", &R::recordedBy, &C::recordedBy),
        column("rung_at", &R::rungAt, &C::rungAt),
        column("push_error", &R::pushError, &C::pushError),
        column("created_at", &R::createdAt, &C::createdAt),
    };
};

// ---- outbox_spends ------------------------------------------------------------------------------

struct OutboxSpend {
    using Table = OutboxSpendsTable;
    std::int64_t id = 0;
    QString clientUuid{};
    std::optional<std::int64_t> companyId{};
    std::int64_t branchId = 0;
    StoredDateTime rungAt = UtcTime();
    QString payload{};
    double amount = 0;
    std::optional<QString> categoryName{};
    std::optional<QString> payee{};
    std::optional<QString> pushError{};
    StoredDateTime createdAt = UtcTime();
    bool operator==(const OutboxSpend &) const = default;
};

struct OutboxSpendsCompanion {
    using Table = OutboxSpendsTable;
    Value<std::int64_t> id{};
    Value<QString> clientUuid{};
    Value<std::int64_t> companyId{};
    Value<std::int64_t> branchId{};
    Value<StoredDateTime> rungAt{};
    Value<QString> payload{};
    Value<double> amount{};
    Value<QString> categoryName{};
    Value<QString> payee{};
    Value<QString> pushError{};
    Value<StoredDateTime> createdAt{};
    bool operator==(const OutboxSpendsCompanion &) const = default;

    static OutboxSpendsCompanion insert(QString clientUuid, std::int64_t branchId, StoredDateTime rungAt,
                                        QString payload, double amount, StoredDateTime createdAt);
};

struct OutboxSpendsTable {
    using Record = OutboxSpend;
    using Companion = OutboxSpendsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "outbox_spends";
    static constexpr const char *recordName = "OutboxSpend";
    static constexpr std::array primaryKey{"id"};
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id, autoIncrementKey),
        column("client_uuid", &R::clientUuid, &C::clientUuid, uniqueColumn),
        column("company_id", &R::companyId, &C::companyId),
        column("branch_id", &R::branchId, &C::branchId),
        column("rung_at", &R::rungAt, &C::rungAt),
        column("payload", &R::payload, &C::payload),
        column("amount", &R::amount, &C::amount),
        column("category_name", &R::categoryName, &C::categoryName),
        column("payee", &R::payee, &C::payee),
        column("push_error", &R::pushError, &C::pushError),
        column("created_at", &R::createdAt, &C::createdAt),
    };
};
