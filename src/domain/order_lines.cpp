#include "domain/order_lines.h"

#include "core/json_values.h"
#include "core/tavrilo_api.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

using Json = nlohmann::ordered_json;
using json_values::at;
using json_values::wholeId;

namespace {

// A line by what is made: the product's variant and, for a half-and-half, its other half.
using LineKind = std::pair<std::int64_t, std::int64_t>;
using Counts = std::map<LineKind, double>;

double quantityOf(const Json &item) {
    const Json &quantity = at(item, "quantity");
    return quantity.is_number() ? quantity.get<double>() : 1;
}

void count(Counts &counts, const Json &item, const char *variantKey) {
    const std::optional<std::int64_t> variant = wholeId(at(item, variantKey));
    if (!variant) return;
    const LineKind kind{*variant, wholeId(at(item, "half_variant_id")).value_or(0)};
    counts[kind] += quantityOf(item);
}

// The lines of the order and of the payload by kind; none when either lists no items.
std::optional<std::pair<Counts, Counts>> heldAndSent(const Json &order, const Json &payload) {
    const Json &held = at(order, "items");
    const Json &sent = at(payload, "items");
    if (!held.is_array() || !sent.is_array()) return std::nullopt;

    Counts wanted;
    for (const Json &item : sent)
        count(wanted, item, "variant_id");
    Counts there;
    for (const Json &item : held) {
        // A line given free (an offer's, or the cashier's gift, which goes as a key of the order).
        const Json &free = at(item, "free_offer");
        if (free.is_object() || (free.is_boolean() && free.get<bool>())) continue;
        count(there, item, "product_variant_id");
    }
    return std::pair{std::move(there), std::move(wanted)};
}

} // namespace

bool orderHoldsLines(const Json &order, const Json &payload) {
    const auto counts = heldAndSent(order, payload);
    return counts && counts->first == counts->second;
}

bool orderWithinLines(const Json &order, const Json &payload) {
    const auto counts = heldAndSent(order, payload);
    if (!counts) return false;
    for (const auto &[kind, quantity] : counts->first) {
        const auto sent = counts->second.find(kind);
        if (sent == counts->second.end() || sent->second < quantity) return false;
    }
    return true;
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
    if (!order || wholeId(at(*order, "id")) != orderId) throw TavriloApi::strayAnswer();
    co_return std::move(*order);
}
