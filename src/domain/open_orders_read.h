#pragma once

// The branch's open orders as the service lists them, newest first: its held and confirmed orders,
// every page of them. Both the open-orders board and the waiter's tables read them this way.

#include "core/paged_list.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class TavriloApi;

namespace open_orders {

inline constexpr int perPage = 50;
// No shop keeps a thousand orders open; a service that keeps saying "more" is stopped there.
inline constexpr int maxPages = 20;
inline const QString cutNotice = QStringLiteral("Showing the newest 1,000 open orders.");

// GET "orders" with "status" = "held,confirmed", page after page. An order paid between the reads
// of two pages moves every later order one place up, and the one that slides onto a page already
// read is on neither read: a list of more than one page is read again until two reads list the
// same orders, at most `maxReads` times; lists that never agree give every order any read listed,
// marked `unsettled`. Throws as `readEveryPage` does.
QCoro::Task<PagedList> readAll(TavriloApi &api);
inline constexpr int maxReads = 3;

// How many open orders the service holds, for a word before a drawer closes or the till resets;
// none when that cannot be read, which stops neither.
QCoro::Task<std::optional<int>> countOpen(TavriloApi &api);
// "<n> open order(s) are still on the server, not paid." ("1,000 or more" past the bound); empty for
// none or for a count not known.
QString stillOpenSentence(std::optional<int> count);

} // namespace open_orders
