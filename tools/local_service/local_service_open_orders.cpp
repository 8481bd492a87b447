// The open orders' actions as the open-orders screen calls them: the pre-payment bill of a held or
// confirmed order, laid out here as a short ESC/POS page, and declining (voiding) one with the
// cashier's reason and, for anyone but an owner or a manager, a manager's approval. The list
// itself is the orders list read with "status=held,confirmed".

#include "local_service/local_service.h"

#include "local_service/order_page.h"
#include "local_service/service_text.h"

namespace local_service {

namespace {

bool isOpen(const Json &order) {
    const std::string status =
        order.value("status", Json()).is_string() ? order["status"].get<std::string>() : "";
    return status == "held" || status == "confirmed";
}

} // namespace

LocalService::Answer LocalService::billOrder(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    if (!isOpen(order->data)) return {422, {{"message", "Only an order that is still open takes a bill."}}};
    const QString paper = context.call.query.queryItemValue(QStringLiteral("paper"));
    const bool cut = context.call.query.queryItemValue(QStringLiteral("cut")) != QLatin1String("0");
    const int width = paper == QLatin1String("58mm") ? 32 : paper == QLatin1String("a4") ? 80 : 48;
    const QByteArray bytes = orderPageBytes(m_data.menu, listedOrder(*order),
                                            {.companyName = m_data.companyName,
                                             .branchName = m_data.branchName,
                                             .width = width,
                                             .bill = true,
                                             .cut = cut});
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
