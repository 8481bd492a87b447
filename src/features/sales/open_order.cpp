/*
 * Wraps the JSON map of one order and works out what the board shows from it on demand. Three
 * factories set the kind; a local order also gets its hold and a remembered one the time it was
 * seen. The getters read the map anew at each call and cache nothing. Where a hold is present, it
 * takes precedence for the cashier and is the sole source of the amount.
 */
#include "features/sales/open_order.h"

#include "core/bounded_json.h"
#include "features/sales/order_fields.h"
#include "features/sales/sales_texts.h"

#include <QStringList>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// A number, or a text that spells one; nothing otherwise.
std::optional<double> numberOf(const Json &value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        // Infinity and NaN count as no number, so they can't spoil a sum or an amount.
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number)) return number;
    }
    return std::nullopt;
}

std::optional<QString> textOrNone(const Json &value) {
    // Only null counts as absent and lets the callers move on to their fallback.
    if (value.is_null()) return std::nullopt;
    return order_fields::text(value);
}

} // namespace

OpenOrder OpenOrder::local(Json order, LocalHold hold) {
    OpenOrder made(Kind::local, std::move(order));
    // This is the one place that sets the hold, so a present m_hold also means the order is local.
    made.m_hold = std::move(hold);
    return made;
}

OpenOrder OpenOrder::server(Json order) { return OpenOrder(Kind::server, std::move(order)); }

OpenOrder OpenOrder::remembered(Json order, UtcTime seenAt) {
    OpenOrder made(Kind::remembered, std::move(order));
    made.m_seenAt = seenAt;
    return made;
}

QString OpenOrder::orderType() const { return order_fields::text(order_fields::at(m_order, "type")); }

std::optional<std::int64_t> OpenOrder::orderId() const {
    // Decided by the kind before the map is read: an "id" inside a parked order's payload is never
    // handed out as a service id.
    if (isLocal()) return std::nullopt;
    return salesIdOf(order_fields::at(m_order, "id"));
}

bool OpenOrder::isConfirmed() const {
    return order_fields::text(order_fields::at(m_order, "status")) == u"confirmed";
}

bool OpenOrder::fromWaiter() const {
    return order_fields::text(order_fields::at(m_order, "source")) == u"waiter";
}

bool OpenOrder::fromCallCentre() const {
    // Either mark is enough, so an order with a call reference counts even before it has an
    // acceptance time.
    return !order_fields::text(order_fields::at(m_order, "call_ref")).isEmpty() ||
           !order_fields::text(order_fields::at(m_order, "accepted_at")).isEmpty();
}

std::optional<QString> OpenOrder::tableNumber() const {
    return textOrNone(order_fields::at(m_order, "table_number"));
}

QString OpenOrder::label() const {
    if (const std::optional<QString> table = tableNumber()) return QStringLiteral("Table ") + *table;
    return typeLabel();
}

QString OpenOrder::typeLabel() const {
    if (const std::optional<QString> given = textOrNone(order_fields::at(m_order, "type_label")))
        return *given;
    return openOrderTitled(orderType());
}

std::optional<QString> OpenOrder::reference() const {
    if (const std::optional<QString> number = textOrNone(order_fields::at(m_order, "order_no")))
        return number;
    return textOrNone(order_fields::at(m_order, "call_ref"));
}

QString OpenOrder::cashier() const {
    // The name in the hold is optional; a hold without one falls through to the order's own
    // "cashier".
    if (m_hold && m_hold->cashierName) return *m_hold->cashierName;
    return order_fields::text(order_fields::at(m_order, "cashier"));
}

std::vector<Json> OpenOrder::items() const { return order_fields::maps(order_fields::at(m_order, "items")); }

std::int64_t OpenOrder::units() const {
    std::int64_t sum = 0;
    for (const Json &item : items())
        if (const std::optional<double> quantity = numberOf(order_fields::at(item, "quantity")))
            sum += order_fields::integer(Json(*quantity));
    return sum;
}

double OpenOrder::amount() const {
    if (m_hold) {
        // The quoted totals are kept as JSON text and parsed at every call. The order's own
        // "total" is not used as a fallback here: a hold without a readable "items_total" gives 0.
        const Json totals = bounded_json::parse(m_hold->quotedTotals.toUtf8());
        return numberOf(order_fields::at(totals, "items_total")).value_or(0);
    }
    return numberOf(order_fields::at(m_order, "total")).value_or(0);
}

QString openOrderTitled(const QString &word) {
    if (word.isEmpty()) return QStringLiteral("Order");
    QStringList pieces;
    // Empty pieces are dropped, so "dine__in" still gives "Dine In" with one blank. Only the first
    // letter changes; the rest of a piece keeps its case.
    for (const QString &piece : word.split(u'_', Qt::SkipEmptyParts))
        pieces.append(piece.left(1).toUpper() + piece.mid(1));
    return pieces.join(u' ');
}
