#pragma once

// A new sale is kept on the till with its key from before it goes until the service's answer holds
// it or refuses it. It is kept under what the order is (its type, table, customer, drawer and
// lines), so the same order charged again, after its cart was cleared or the till started again,
// goes under the same key and the service answers with the sale it may already have taken.

#include "core/registry.h"

#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace unknown_sale {
// What a sale with this save body is kept under.
QString keptAs(const nlohmann::ordered_json &body);
// The key kept under `keptAs`; none when there is none or the database cannot say.
QCoro::Task<std::optional<QString>> keptKey(Registry &registry, QString keptAs);
// Throws what the database throws: a sale whose key could not be kept is not sent.
QCoro::Task<> keep(Registry &registry, QString keptAs, QString clientUuid, nlohmann::ordered_json body);
// Its outcome is known (or the outbox keeps it). A failing database leaves the key kept.
QCoro::Task<> forget(QPointer<Registry> registry, QString keptAs);
} // namespace unknown_sale
