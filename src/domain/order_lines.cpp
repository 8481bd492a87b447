/*
 * Judges an order from its JSON: whether it holds the sent lines, which version they have, and
 * whether it is open or paid, a missing or mistyped field giving no or none; only readHeldOrder
 * asks the service.
 */
#include "domain/order_lines.h"

#include "core/json_values.h"
#include "core/tavrilo_api.h"
#include "domain/order_readback.h"

#include <cstdint>
#include <optional>
#include <utility>

using Json = nlohmann::ordered_json;
using json_values::at;
using json_values::wholeId;

bool orderHoldsLines(const Json &order, const Json &payload) {
    const Json &held = at(order, "items");
    const Json &sent = at(payload, "items");
    // Quantities are summed by line identity before comparing, so the order of lines does not
    // matter and two equal lines of 1 match one of 2.
    return held.is_array() && sent.is_array() &&
           order_readback::countsOf(held) == order_readback::countsOf(sent);
}

std::optional<QString> linesVersionOf(const Json &order) {
    const Json &version = at(order, "lines_version");
    if (!version.is_string()) return std::nullopt;
    return QString::fromStdString(version.get<std::string>());
}

bool orderStillOpen(const Json &order) {
    const Json &status = at(order, "status");
    return status.is_string() && (status.get_ref<const std::string &>() == "held" ||
                                  status.get_ref<const std::string &>() == "confirmed");
}

bool orderPaid(const Json &order) {
    const Json &status = at(order, "status");
    return status.is_string() && status.get_ref<const std::string &>() == "completed";
}

QCoro::Task<Json> readHeldOrder(TavriloApi &api, std::int64_t orderId) {
    auto reading = api.getObject(QStringLiteral("orders/%1").arg(orderId));
    const Json answer = co_await reading;
    std::optional<Json> order = json_values::recordIn(answer);
    // A record without a whole id is refused too, as an empty optional never equals orderId.
    if (!order || wholeId(at(*order, "id")) != orderId) throw TavriloApi::strayAnswer();
    co_return std::move(*order);
}
