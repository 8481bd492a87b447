/*
 * Turns a waiter's cart into order requests and reads the service's orders back as open tables and
 * send results. A new order is built by `newOrderBody` and sent by `placeOrder`; more lines for an
 * open one go through `linesBody` and `addLines`. After a refused add, `afterAChange` reads the
 * order again and settles on a conflict, a send that had already arrived, or one more try. Reading
 * is lenient: a missing or mistyped field becomes empty text, a count of 0 or no id.
 */
#include "features/waiter/waiter_orders.h"

#include "core/tavrilo_api.h"
#include "domain/open_orders_read.h"
#include "domain/order_lines.h"
#include "features/holds/changed_elsewhere.h"

#include <cmath>
#include <limits>
#include <map>

using Json = nlohmann::ordered_json;

namespace {

// A whole number within range; a fraction is cut to its whole part as the service's ids never
// carry one.
std::optional<std::int64_t> orderIdOf(const Json &value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.get<double>();
    // The largest 64-bit integer rounds up to 2^63 as a double, which no longer fits, hence `>=`
    // at the top; the smallest is exact, so `<` is enough there. Converting a number outside this
    // range would be undefined.
    if (!std::isfinite(number) || number < double(std::numeric_limits<std::int64_t>::min()) ||
        number >= double(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return std::int64_t(number);
}

int entriesOf(const Json &order, const char *key) {
    const auto found = order.find(key);
    return found != order.end() && found->is_array() ? int(found->size()) : 0;
}

Json valueOf(const Json &object, const char *key) {
    // `find` gives `end()` on a value that is not an object, so a null or a list also yields null
    // here and nothing throws.
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

// The quantity of each variant over a list of lines, as the service lists them ("product_variant_id")
// or as the till sends them ("variant_id"); a line without a variant id counts under none.
std::map<std::optional<std::int64_t>, double> quantitiesOf(const Json &items) {
    std::map<std::optional<std::int64_t>, double> quantities;
    if (!items.is_array()) return quantities;
    for (const Json &item : items) {
        if (!item.is_object()) continue;
        std::optional<std::int64_t> variant = orderIdOf(valueOf(item, "product_variant_id"));
        if (!variant) variant = orderIdOf(valueOf(item, "variant_id"));
        const Json quantity = valueOf(item, "quantity");
        // A quantity that is missing or not a number counts as 1: two lines of variant 7, one with
        // quantity 2 and one without any, add up to 3.
        quantities[variant] += quantity.is_number() ? quantity.get<double>() : 1.0;
    }
    return quantities;
}

} // namespace

QString waiter_orders::textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    // Fifteen significant digits hide binary rounding and drop trailing zeros: 12.0 becomes "12"
    // and 0.1 stays "0.1".
    if (value.is_number_float()) return QString::number(value.get<double>(), 'g', 15);
    return {};
}

std::optional<WaiterOpenOrder> WaiterOpenOrder::fromOrder(const Json &order) {
    if (!order.is_object()) return std::nullopt;
    // Another type of order, or one without a usable id, is no open table; a missing number or
    // table name is let through as empty text.
    if (waiter_orders::textOf(valueOf(order, "type")) != u"dine_in") return std::nullopt;
    const std::optional<std::int64_t> id = orderIdOf(valueOf(order, "id"));
    if (!id) return std::nullopt;
    return WaiterOpenOrder{.id = *id,
                           .number = waiter_orders::textOf(valueOf(order, "order_no")),
                           .table = waiter_orders::textOf(valueOf(order, "table_number")),
                           .itemCount = entriesOf(order, "items"),
                           .order = order};
}

WaiterSent WaiterSent::fromAnswer(const Json &answer) {
    // An answer without a "data" object does not throw: `data` keeps its default and the fields
    // below are read from that.
    WaiterSent sent;
    if (answer.is_object()) {
        if (const auto data = answer.find("data"); data != answer.end() && data->is_object())
            sent.data = *data;
    }
    sent.id = orderIdOf(valueOf(sent.data, "id"));
    sent.number = waiter_orders::textOf(valueOf(sent.data, "order_no"));
    sent.itemCount = entriesOf(sent.data, "items");
    return sent;
}

Json waiter_orders::newOrderBody(const Cart &cart, std::int64_t branchId, const QString &table,
                                 const QString &clientUuid) {
    // The keys set here replace whatever `toPayload` put under them. The uuid comes from the
    // caller and is not made here, so a repeated send can carry the same one.
    Json body = cart.toPayload(branchId);
    body["table_number"] = table.trimmed().toStdString();
    body["status"] = "confirmed";
    body["type"] = "dine_in";
    body["client_uuid"] = clientUuid.toStdString();
    return body;
}

Json waiter_orders::linesBody(const Cart &cart, std::int64_t branchId) {
    Json payload = cart.toPayload(branchId);
    const auto items = payload.find("items");
    // Only the lines are taken from the payload; one without "items" gives an empty list.
    return Json{{"items", items != payload.end() ? *items : Json::array()}};
}

bool waiter_orders::holdsEvery(const Json &order, const Json &sent) {
    // Compares totals per variant, not line by line: an order with 3 of variant 7 holds a send of
    // 2 but not one of 4. Other variants in the order are ignored, and a send without lines is
    // held by any order.
    const auto held = quantitiesOf(valueOf(order, "items"));
    for (const auto &[variant, quantity] : quantitiesOf(valueOf(sent, "items"))) {
        const auto found = held.find(variant);
        if (found == held.end() || found->second < quantity) return false;
    }
    return true;
}

// Both sends take only the service's object for an answer: a bodyless or stray one leaves the send
// unknown, and the waiter sends again (the same key, or the whole list the service merges).
QCoro::Task<WaiterSent> waiter_orders::placeOrder(TavriloApi &api, Json body) {
    auto posting = api.postObject(QStringLiteral("orders"), std::move(body));
    const Json answer = co_await posting;
    co_return WaiterSent::fromAnswer(answer);
}

QCoro::Task<WaiterSent> waiter_orders::addLines(TavriloApi &api, std::int64_t orderId, Json body) {
    auto posting = api.postObject(QStringLiteral("orders/%1/lines").arg(orderId), std::move(body));
    const Json answer = co_await posting;
    co_return WaiterSent::fromAnswer(answer);
}

QCoro::Task<WaiterSent> waiter_orders::afterAChange(TavriloApi &api, std::int64_t orderId, Json body,
                                                    order_readback::Known known, ApiFailure refusal) {
    Json order;
    std::optional<ApiFailure> unread;
    try {
        auto reading = readHeldOrder(api, orderId);
        order = co_await reading;
    } catch (const ApiFailure &failure) {
        unread.emplace(failure);
    }
    // If the order cannot be read, the first refusal is thrown when no sends are known, and the
    // read's own failure otherwise.
    if (unread) throw known.sends.empty() ? refusal : *unread;
    const order_readback::ReadBack back = order_readback::readBack(known, valueOf(body, "items"), order);
    // Tested before `holdsMine`, so a change by another is reported even if the lines are there
    // too. `back` is worked out first because `order` is moved away here.
    if (back.moved == order_readback::Moved::byAnother)
        throw ChangedElsewhere(refusal, std::move(order), back);
    // The lines have already arrived, so they are not sent a second time; the order is wrapped in
    // "data" because `fromAnswer` looks for it there.
    if (back.holdsMine) co_return WaiterSent::fromAnswer(Json{{"data", std::move(order)}});
    // The retry must not carry the version of the refused send: it takes the one just read, or
    // none if the order gave none.
    if (back.version)
        body["expected_lines_version"] = *back.version;
    else
        body.erase("expected_lines_version");
    // Tried once, with no loop: a second refusal goes to the caller.
    auto adding = addLines(api, orderId, std::move(body));
    co_return co_await adding;
}

QCoro::Task<std::vector<WaiterOpenOrder>> waiter_orders::openTables(TavriloApi &api) {
    auto asking = open_orders::readAll(api);
    const PagedList listed = co_await asking;
    std::vector<WaiterOpenOrder> orders;
    // Entries that `fromOrder` turns down are skipped without an error, and the rest keep the
    // order of the list.
    for (const Json &entry : listed.entries)
        if (std::optional<WaiterOpenOrder> order = WaiterOpenOrder::fromOrder(entry))
            orders.push_back(*order);
    co_return orders;
}
