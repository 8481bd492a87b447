#pragma once

// Cash put into or taken out of the open drawer outside a sale: its direction, the movement as a
// drawer lists it (from the service, or still waiting on the till) and the reasons the shop offers.

#include "core/date_time.h"
#include "data/db/drawer_tables.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

enum class CashDirection { cashIn, cashOut };

namespace cash_direction {
// "out" is cash out; anything else, nothing at all included, is cash in.
CashDirection from(const nlohmann::ordered_json &value);
CashDirection from(const QString &wire);
// "in" or "out".
QString wire(CashDirection direction);
// "Cash in" or "Cash out".
QString label(CashDirection direction);
} // namespace cash_direction

struct CashMove {
    std::optional<std::int64_t> id{};
    std::optional<QString> clientUuid{};
    // The service's movement number; empty until it has one.
    QString number{};
    CashDirection direction = CashDirection::cashIn;
    // Always positive: the direction says which way the cash went.
    double amount = 0;
    QString reason{};
    std::optional<std::int64_t> reasonId{};
    std::optional<QString> note{};
    std::optional<QString> recordedBy{};
    std::optional<LocalTime> at{};
    bool mayEdit = false;
    bool isWaiting = false;
    // The message of the service's last refusal of a waiting movement.
    std::optional<QString> pushError{};
    bool edited = false;

    bool operator==(const CashMove &) const = default;

    // A movement object of the service; a wrong type gives the field's default.
    static CashMove fromJson(const nlohmann::ordered_json &object);
    // A movement still held in the outbox.
    static CashMove waiting(const OutboxCashMovement &row);
};

struct CashMovementReason {
    std::int64_t id = 0;
    QString name{};
    // "in", "out" or "both".
    QString direction = QStringLiteral("both");

    bool operator==(const CashMovementReason &) const = default;

    bool allows(CashDirection direction) const;
    // The bundle's "cash_movement_reasons" in its order; entries that are not objects, or carry no
    // whole id, are left out. Anything but a list gives none.
    static QList<CashMovementReason> listFrom(const nlohmann::ordered_json &reasons);
};
