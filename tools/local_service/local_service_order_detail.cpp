// One sale as the order detail reads it: the order with its lines, payments, taxes and returns,
// its receipt printed again, and the kitchen's tickets of it with their reprint. Every till of the
// branch reads every order of the branch: a waiter's table is placed on the waiter's device and
// printed, paid and reprinted at the counter. The kitchen tickets are not kept: they are the
// tickets a new order sends to each kitchen printer of the demo shop, numbered from the order's id,
// so a ticket's number alone finds them again.

#include "local_service/local_service.h"

#include "local_service/kitchen_jobs.h"
#include "local_service/order_page.h"
#include "local_service/service_text.h"

namespace local_service {

namespace {

// Tickets of an order are numbered order id × 100 + the kitchen printer's place from 1.
constexpr std::int64_t ticketsPerOrder = 100;

QString shownText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::number(value.get<double>());
    return {};
}

} // namespace

Json LocalService::detailedOrder(const OrderRecord &order) const {
    Json data = listedOrder(order);
    for (const char *key : {"items", "payments", "tax_breakdown", "returns"})
        if (!data.contains(key) || !data[key].is_array()) data[key] = Json::array();
    return data;
}

LocalService::Answer LocalService::showOrder(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    return {200, {{"data", detailedOrder(*order)}}};
}

LocalService::Answer LocalService::printOrder(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    const QUrlQuery &query = context.call.query;
    const int width = query.queryItemValue(QStringLiteral("paper")) == QStringLiteral("58mm") ? 32 : 48;
    const bool cut = query.queryItemValue(QStringLiteral("cut")) != QStringLiteral("0");
    const QByteArray bytes = orderPageBytes(m_data.menu, detailedOrder(*order),
                                            {.companyName = m_data.companyName,
                                             .branchName = m_data.branchName,
                                             .width = width,
                                             .bill = false,
                                             .cut = cut});
    return {200, {{"data", {{"escpos", bytes.toBase64().toStdString()}}}}};
}

Json LocalService::kitchenJobsOf(const OrderRecord &order) const {
    const Json listed = listedOrder(order);
    return kitchenJobs(m_data, Json::array(), order.data.value("items", Json::array()),
                       shownText(listed.value("order_no", Json())),
                       shownText(listed.value("table_number", Json())),
                       QString::fromStdString(order.data.value("type", std::string())));
}

LocalService::Answer LocalService::kitchenTickets(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", "This order is not known to the service."}}};
    const Json jobs = kitchenJobsOf(*order);
    const Json detailed = detailedOrder(*order);
    Json lines = Json::array();
    for (const Json &item : detailed["items"])
        if (item.is_object())
            lines.push_back(
                {{"quantity", item.value("quantity", Json())}, {"name", item.value("name", Json())}});
    Json tickets = Json::array();
    for (std::size_t at = 0; at < jobs.size() && std::int64_t(at + 1) < ticketsPerOrder; ++at) {
        const Json printer = jobs[at].value("printer", Json::object());
        tickets.push_back({{"id", order->id * ticketsPerOrder + std::int64_t(at + 1)},
                           {"department", printer.value("name", Json())},
                           {"kind", "new"},
                           {"kind_label", "New"},
                           {"printer", printer.value("name", Json())},
                           {"lines", lines}});
    }
    return {200, {{"data", std::move(tickets)}}};
}

LocalService::Answer LocalService::reprintKitchenTicket(Context &context) {
    const std::int64_t orderId = context.pathId / ticketsPerOrder;
    const std::int64_t place = context.pathId % ticketsPerOrder;
    const OrderRecord *order = orderById(orderId);
    if (!order || place < 1) return {404, {{"message", "This kitchen ticket is not known to the service."}}};
    const Json jobs = kitchenJobsOf(*order);
    if (std::size_t(place) > jobs.size())
        return {404, {{"message", "This kitchen ticket is not known to the service."}}};
    return {200, {{"data", jobs[std::size_t(place - 1)]}}};
}

} // namespace local_service
