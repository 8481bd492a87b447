#pragma once

// One order of the open-orders board: placed but not paid. It is a table parked on this till
// alone (with its local hold row), an order the service listed just now, or one the till
// remembers from its last good read (with the time it saw it). The getters read the order map
// leniently: a missing or mistyped key gives "", 0 or nothing, never a failure.

#include "core/date_time.h"
#include "data/db/outbox_tables.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

class OpenOrder {
public:
    using Json = nlohmann::ordered_json;
    enum class Kind { local, server, remembered };

    // `order` is the decoded payload of the hold.
    static OpenOrder local(Json order, LocalHold hold);
    static OpenOrder server(Json order);
    static OpenOrder remembered(Json order, UtcTime seenAt);

    Kind kind() const { return m_kind; }
    bool isLocal() const { return m_kind == Kind::local; }
    bool isRemembered() const { return m_kind == Kind::remembered; }
    const Json &order() const { return m_order; }
    const std::optional<LocalHold> &hold() const { return m_hold; }
    const std::optional<UtcTime> &seenAt() const { return m_seenAt; }

    // "type"; "" when missing.
    QString orderType() const;
    // "id" truncated; none for a local order, or when missing.
    std::optional<std::int64_t> orderId() const;
    bool isConfirmed() const;
    // "source" is "waiter".
    bool fromWaiter() const;
    // Taken by the call centre: it carries the call's reference, or when it was accepted at a till.
    // A delivery rung at the counter or a waiter's order is confirmed too, and carries neither.
    bool fromCallCentre() const;
    // "table_number" as text; none when null or missing.
    std::optional<QString> tableNumber() const;
    // "Table 4", else the type's label.
    QString label() const;
    // "type_label", else the type word titled ("dine_in" reads "Dine In", "" reads "Order").
    QString typeLabel() const;
    // "order_no", else "call_ref"; none when both are missing.
    std::optional<QString> reference() const;
    // The hold's cashier for a local order when it has one, else "cashier".
    QString cashier() const;
    // The maps of "items", in order.
    std::vector<Json> items() const;
    // The items' quantities truncated and added; a missing quantity adds 0.
    std::int64_t units() const;
    // A local order's goods ("items_total" of its quoted totals), another's "total"; 0 when missing.
    double amount() const;

private:
    OpenOrder(Kind kind, Json order) : m_kind(kind), m_order(std::move(order)) {}

    Kind m_kind;
    Json m_order;
    std::optional<LocalHold> m_hold{};
    std::optional<UtcTime> m_seenAt{};
};

// "" gives "Order"; otherwise each "_"-separated piece with its first letter in capitals, joined by
// blanks.
QString openOrderTitled(const QString &word);
