#pragma once

// The waiter's calls to the service: a table's first send places a confirmed dine-in order, every
// later send posts the whole item list again as that order's lines, and the open tables are the
// branch's held and confirmed orders (every page). The waiter device keeps nothing for later:
// each call needs the service and fails with its ApiFailure.

#include "core/api_failure.h"
#include "domain/cart.h"
#include "domain/order_readback.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class TavriloApi;

// One open dine-in order of the branch, as the waiter screen binds to it.
struct WaiterOpenOrder {
    std::int64_t id = 0;
    QString number;
    QString table;
    // Entries of the order's "items".
    int itemCount = 0;
    // The order as the service sent it, for a recall into the cart.
    nlohmann::ordered_json order = nlohmann::ordered_json::object();

    // An order only when its "type" reads "dine_in" and its "id" is a number.
    static std::optional<WaiterOpenOrder> fromOrder(const nlohmann::ordered_json &order);
};

// What a send's answer tells: the order's "data", its id when that is a number, its number.
struct WaiterSent {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::optional<std::int64_t> id{};
    QString number;
    int itemCount = 0;

    static WaiterSent fromAnswer(const nlohmann::ordered_json &answer);
};

namespace waiter_orders {

// The text a value reads as on screen: a string as it is, a number in decimal, else empty.
QString textOf(const nlohmann::ordered_json &value);

// The first send of a table. `clientUuid` names the order to the service, so the same order sent
// again (its answer lost) is not placed twice.
nlohmann::ordered_json newOrderBody(const Cart &cart, std::int64_t branchId, const QString &table,
                                    const QString &clientUuid);
// A later send: every line now in the cart.
nlohmann::ordered_json linesBody(const Cart &cart, std::int64_t branchId);

// Whether an order's "items" hold at least the quantity of every variant of `sent` (a send's
// "items"). A first send answered with an order kept under its key from an earlier attempt holds
// only what that attempt carried: what was rung since has to follow as the order's lines.
bool holdsEvery(const nlohmann::ordered_json &order, const nlohmann::ordered_json &sent);

QCoro::Task<WaiterSent> placeOrder(TavriloApi &api, nlohmann::ordered_json body);
QCoro::Task<WaiterSent> addLines(TavriloApi &api, std::int64_t orderId, nlohmann::ordered_json body);

// After a send to open order `orderId` was turned away as changed (`refusal`). `known` is what the
// waiter knows of the order: the order as it last had it, and the item lists of its own sends since
// whose answers were lost. The order read back says whether only those moved it (the order holding
// `body`'s lines is that send done; otherwise `body` goes again against the version the order has
// now) or another till changed it: throws `ChangedElsewhere` with the order and the cart merged.
// An order that cannot be read throws `refusal` when the waiter sent nothing of unknown outcome (the
// change is another till's), else the read's own failure, as the send's outcome is then unknown.
QCoro::Task<WaiterSent> afterAChange(TavriloApi &api, std::int64_t orderId, nlohmann::ordered_json body,
                                     order_readback::Known known, ApiFailure refusal);

// The open dine-in orders in the order the service lists them, from every page. Throws the
// service's ApiFailure, and PagedListError for a page that is no list.
QCoro::Task<std::vector<WaiterOpenOrder>> openTables(TavriloApi &api);

} // namespace waiter_orders
