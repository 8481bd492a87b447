#pragma once

// What the till knows of the company's suppliers, all read from the service and never kept: a
// supplier with what it is owed, its open bills, where a payment may come from after the user's
// role, and whether the user may pay suppliers at all.

#include "features/auth/session.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

struct PayableSupplier {
    std::int64_t id = 0;
    QString name{};
    // Above zero owed, below zero paid ahead, zero settled; not rounded.
    double balance = 0;
    // 0: on delivery.
    std::int64_t termsDays = 0;

    bool operator==(const PayableSupplier &) const = default;

    // "On delivery", else "<days> days".
    QString terms() const;

    // A supplier object of the service; none without a numeric id.
    static std::optional<PayableSupplier> fromJson(const nlohmann::ordered_json &object);
    // The service's list ("data": supplier objects), owed the most first.
    static QList<PayableSupplier> listFrom(const nlohmann::ordered_json &answer);
};

struct OpenSupplierBill {
    // Names the bill within the sheet: "bill_key", else "purchase:<purchase id>".
    QString billRef{};
    std::optional<std::int64_t> purchaseRef{};
    std::optional<std::int64_t> assetRef{};
    std::optional<std::int64_t> chargeRef{};
    double outstanding = 0;
    bool isPastDue = false;
    std::optional<QString> purchaseNumber{};
    std::optional<QString> reference{};
    std::optional<QString> description{};
    std::optional<QString> businessDate{};

    bool operator==(const OpenSupplierBill &) const = default;

    // The supplier's reference, else the purchase number, else the key; " · " and the
    // description after it when there is one.
    QString label() const;
    // The one key that names the bill in a payment: the purchase charge, else the fixed asset, else
    // the purchase.
    nlohmann::ordered_json payload() const;

    // Names a purchase charge, a fixed asset or a purchase.
    bool payable() const;

    static OpenSupplierBill fromJson(const nlohmann::ordered_json &object);
    // The bills of an open-bills answer, in its order; entries that are not objects, and bills that
    // name nothing to pay against, are left out.
    static QList<OpenSupplierBill> listFrom(const nlohmann::ordered_json &bills);
};

// Where a supplier payment may come from.
struct SupplierPile {
    QString label;
    QString value;
    bool operator==(const SupplierPile &) const = default;
};

namespace payables {

// The till alone, or for an owner or a branch manager also petty cash and the bank.
QList<SupplierPile> pilesFor(const std::optional<Session> &session);

} // namespace payables
