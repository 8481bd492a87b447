#pragma once

// The kitchen jobs the local service renders, as the service puts them in its answer to a hold, a
// delivery placed or a round: for each kitchen printer of the demo shop, one ticket of the lines
// new to the kitchen and one of the lines taken off, as plain ESC/POS text.

#include "local_service/demo_data.h"

#include <QString>

namespace local_service {

// `before` and `after` are the order's "items", as the service lists them, as the kitchen had them
// and as they now stand (an empty list for a new order). Each job is {"escpos": base64, "printer": {"id",
// "name"}, "note": null}; none when nothing changed or the shop has no kitchen printer. `type` is the order's
// type word ("delivery"); the ticket names it as the till's own ticket does.
Json kitchenJobs(const DemoData &data, const Json &before, const Json &after, const QString &orderNo,
                 const QString &table, const QString &type);

// "Dine-in", "Takeaway", "Delivery", "Retail" for the order type words; any other word as it is.
QString orderTypeLabel(const QString &type);

} // namespace local_service
