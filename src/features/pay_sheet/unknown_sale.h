#pragma once

// A new sale is kept on the till with its key and its request from before it goes until the
// service's answer holds it or refuses it. It is kept under its own key, never under what the order
// holds: the next customer's same order is a sale of its own. While the cart carries it, Charge
// sends it again under the same key; once the cart lets it go, `UnknownSales` settles it by itself.

#include "core/registry.h"

#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace unknown_sale {
// Throws what the database throws: a sale whose key could not be kept is not sent.
QCoro::Task<> keep(Registry &registry, QString clientUuid, nlohmann::ordered_json body);
// Its outcome is known (or the outbox keeps it). A failing database leaves the key kept.
QCoro::Task<> forget(QPointer<Registry> registry, QString clientUuid);
} // namespace unknown_sale
