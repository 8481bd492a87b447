#pragma once

// One kitchen ticket built on the till: the order's header facts and the lines one kitchen printer
// is to prepare, either the whole order or one department's share of it. The maps are kept as the
// builder wrote them and read leniently.

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

class KitchenTicketDocument {
public:
    using Json = nlohmann::ordered_json;

    // "new", "addition", "cancellation" or "advance".
    QString kind = QStringLiteral("new");
    // "branch", "order_no", "table_number", "type", "customer", "wanted_at", "date", "time",
    // "cashier", "terminal", "notes".
    Json header = Json::object();
    // In the order they print: "name", "quantity", "variant_name", "department", "notes",
    // "modifiers", "halves", "half_modifiers", "components".
    QList<Json> lines;
    // The department of a per-department ticket; none for the whole order.
    std::optional<QString> department;
    // 1-based among the per-department tickets of one print.
    int sequence = 1;
    bool asImage = false;

    // "kind", "header", "lines", "department", "sequence", "as_image".
    Json toJson() const;

    // The header's value, as stored (null when missing).
    const Json &value(const char *key) const;
    // "ADDED TO ORDER", "CANCELLED", "ADVANCE ORDER", else "NEW ORDER".
    QString kindLabel() const;
    // The lines' quantities added up.
    double units() const;
};

// One ticket to print and the service id of the kitchen printer it is meant for (none for a
// combined ticket: it goes to the default kitchen printer).
struct KitchenSlip {
    KitchenTicketDocument document;
    std::optional<std::int64_t> printerId;
};
