// The open orders' actions as the open-orders screen calls them: the pre-payment bill of a held or
// confirmed order, laid out here as a short ESC/POS page, and declining (voiding) one with the
// cashier's reason and, for anyone but an owner or a manager, a manager's approval. The list
// itself is the orders list read with "status=held,confirmed".

#include "local_service/local_service.h"

#include "local_service/service_text.h"

#include <algorithm>
#include <cmath>

namespace local_service {

namespace {

bool isOpen(const Json &order) {
    const std::string status =
        order.value("status", Json()).is_string() ? order["status"].get<std::string>() : "";
    return status == "held" || status == "confirmed";
}

QByteArray billAscii(const QString &text) {
    QByteArray out;
    for (const QChar c : text)
        if (c.unicode() >= 32 && c.unicode() <= 126) out.append(char(c.unicode()));
    return out;
}

QString billAmount(const Json &value) {
    const double number = value.is_number() ? value.get<double>() : 0.0;
    const double rounded = std::round(number * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

QString billText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    return {};
}

// `order` as a list answers it, so its items carry their names.
QByteArray billBytes(const Json &order, const QString &branchName, const QString &paper, bool cut) {
    const int width = paper == QLatin1String("58mm") ? 32 : paper == QLatin1String("a4") ? 80 : 48;
    QByteArray out("\x1b@\x1b\x61\x01", 5);
    const auto line = [&](const QString &text) { out += billAscii(text).left(width) + '\n'; };
    const auto pair = [&](QString left, const QString &right) {
        left = left.left(std::max<qsizetype>(width - right.size() - 1, 1));
        line(left + QString(std::max<qsizetype>(width - left.size() - right.size(), 1), QLatin1Char(' ')) +
             right);
    };
    out += "\x1b\x45\x01";
    line(QStringLiteral("BILL"));
    out += "\x1b\x45\x00";
    line(branchName);
    out += "\x1b\x61\x00";
    line(QString(width, QLatin1Char('=')));
    pair(QStringLiteral("Order"), billText(order.value("order_no", Json())));
    if (const QString table = billText(order.value("table_number", Json())); !table.isEmpty())
        pair(QStringLiteral("Table"), table);
    line(QString(width, QLatin1Char('-')));
    if (const auto items = order.find("items"); items != order.end() && items->is_array())
        for (const Json &item : *items) {
            if (!item.is_object()) continue;
            const Json quantity = item.value("quantity", Json(1));
            line(billText(quantity) + QStringLiteral(" x ") + billText(item.value("name", Json("Item"))));
        }
    line(QString(width, QLatin1Char('-')));
    pair(QStringLiteral("Items"), billAmount(order.value("items_total", Json())));
    pair(QStringLiteral("Tax"), billAmount(order.value("tax_amount", Json())));
    out += "\x1b\x45\x01";
    pair(QStringLiteral("TO PAY"), billAmount(order.value("total", Json())));
    out += "\x1b\x45\x00";
    line(QString(width, QLatin1Char('=')));
    out += "\x1b\x61\x01";
    line(QStringLiteral("Not paid - this is not a receipt"));
    line(QStringLiteral("Printed by the local service"));
    out += cut ? QByteArray("\x1b\x64\x03\x1d\x56\x42\x00", 7) : QByteArray("\x1b\x64\x04", 3);
    return out;
}

} // namespace

LocalService::Answer LocalService::billOrder(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (!isOpen(order->data)) return {422, {{"message", "Only an order that is still open takes a bill."}}};
    const QString paper = context.call.query.queryItemValue(QStringLiteral("paper"));
    const bool cut = context.call.query.queryItemValue(QStringLiteral("cut")) != QLatin1String("0");
    const QByteArray bytes = billBytes(listedOrder(*order), m_data.branchName, paper, cut);
    return {200, {{"data", {{"escpos", bytes.toBase64().toStdString()}}}}};
}

LocalService::Answer LocalService::voidOrder(Context &context) {
    const Json &body = context.call.body;
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (!isOpen(order->data))
        return {422, {{"message", "This order is no longer open, so there is nothing to decline."}}};
    Refusal refusal;
    const QString reason = textIn(body, "reason").value_or(QString()).trimmed();
    if (reason.isEmpty()) refusal.add("reason", "Say why the order is being declined.");
    const QString role = context.user->role;
    const bool manager = role == QLatin1String("company_owner") || role == QLatin1String("branch_manager") ||
                         role == QLatin1String("platform_admin");
    // This service does not keep the tokens it hands out: any token stands for a manager's word.
    const QString token = textIn(body, "approval_token").value_or(QString()).trimmed();
    if (!manager && token.isEmpty())
        refusal.add("approval_token", "Declining a placed order needs a manager's approval.");
    if (refusal.any()) return {422, refusal.body()};

    order->data["status"] = "voided";
    order->data["void_reason"] = text(reason);
    order->data["voided_at"] = text(isoText(now()));
    order->data["voided_by"] = text(context.user->name);
    persist();
    return {200, {{"data", order->data}}};
}

} // namespace local_service
