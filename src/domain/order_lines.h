#pragma once

// Whether an order the service holds already carries the lines a till sent it. A round or a
// parked order whose answer was lost may have reached the service or not; a round says no key of
// its own, so what tells is the order itself: the same lines in the same numbers as the sent ones.
// The free lines the service adds itself (a campaign's offer, the cashier's gift) are no line the
// till sent.

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <optional>

class TavriloApi;

// `order` as the service answers it (its "items"), `payload` as the till sends it (its "items"):
// the same lines, line by whole line (see order_readback.h), in the same numbers.
bool orderHoldsLines(const nlohmann::ordered_json &order, const nlohmann::ordered_json &payload);

// The order's lines version, when it names one.
std::optional<QString> linesVersionOf(const nlohmann::ordered_json &order);

// An order still open on the service: held, or placed and not paid. An answer naming one is no
// sale taken.
bool orderStillOpen(const nlohmann::ordered_json &order);
// An order the service holds as paid.
bool orderPaid(const nlohmann::ordered_json &order);

// The order as the service holds it now ("orders/" + id): its record, the "data" with that id.
// A failed read throws its ApiFailure; an answer without the order throws `TavriloApi::strayAnswer`,
// as it says nothing of the order.
QCoro::Task<nlohmann::ordered_json> readHeldOrder(TavriloApi &api, std::int64_t orderId);
