#pragma once

// Money paid out for the business (to a tea seller, a rickshaw) and written down on the service
// against an expense head and the place it came from: the expense as the Expenses screen lists it,
// whether the service has it or it still waits on the till, the heads and places the record sheet
// offers, and who may record expenses and pay suppliers at all.

#include "core/derived_value.h"
#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "domain/menu_bundle.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

struct Spend {
    static inline const QString waitingText = QStringLiteral("Waiting to go up");
    static inline const QString refusedText = QStringLiteral("Needs a manager");
    static inline const QString tillLabel = QStringLiteral("Till");
    static inline const QString tillValue = QStringLiteral("till");

    // Held on this till; the service has not received it yet.
    bool waiting = false;
    // The service's id; 0 for a held one.
    std::int64_t id = 0;
    // The service's expense number; a held one's state text instead.
    QString number{};
    double amount = 0;
    // Where the money came from, as the service labels it.
    QString pileLabel{};
    // Its wire value ("till", "safe"); none when the service did not say.
    std::optional<QString> pile{};
    bool voided = false;
    // The service lets the signed-in user void it.
    bool mayVoid = false;
    std::optional<QString> category{};
    std::optional<QString> payee{};
    // The uuid the till sent it under: a held one and the service's copy of it are one expense.
    std::optional<QString> clientUuid{};
    // A held one the service refused: its words.
    std::optional<QString> pushError{};

    bool operator==(const Spend &) const = default;

    // The head, the place and the payee that are given and not empty, joined with " · ".
    QString detail() const;
    // Paid out of a drawer's cash: from the till, or from a place the service did not name.
    bool fromTill() const { return !pile || *pile == tillValue; }

    // One row of the service's list; none for a row without a numeric "id".
    static std::optional<Spend> fromJson(const nlohmann::ordered_json &row);
};

namespace WaitingSpend {
// An expense held on this till: "Needs a manager" once the service has refused it, and always
// out of the till, whatever place its payload names.
Spend of(const OutboxSpend &row);
} // namespace WaitingSpend

struct SpendCategory {
    std::int64_t id = 0;
    QString name{};

    bool operator==(const SpendCategory &) const = default;

    // None without a numeric "id".
    static std::optional<SpendCategory> fromJson(const nlohmann::ordered_json &map);
};

struct SpendPile {
    // The wire value ("till").
    QString value{};
    QString label{};

    bool operator==(const SpendPile &) const = default;

    static SpendPile fromJson(const nlohmann::ordered_json &map);
};

// The rights as they follow from a role and the shop's settings (null: the bundle has no settings
// map). Only the boolean true lets a cashier record; only the boolean false stops a cashier who
// records from paying suppliers.
bool mayRecordSpend(const QString &role, const nlohmann::ordered_json *settings);
bool mayPaySuppliers(const QString &role, const nlohmann::ordered_json *settings);

// Whether the signed-in user may record expenses, and so whether the Expenses place is offered;
// worked out again on every sign-in, sign-out and bundle.
std::unique_ptr<DerivedValue<bool>> buildMayRecordSpend(Registry &registry);
inline const Provider<DerivedValue<bool>> mayRecordSpendProvider{"mayRecordSpend", buildMayRecordSpend};

// Whether the Suppliers place is offered.
std::unique_ptr<DerivedValue<bool>> buildMayPaySuppliers(Registry &registry);
inline const Provider<DerivedValue<bool>> mayPaySuppliersProvider{"mayPaySuppliers", buildMayPaySuppliers};
