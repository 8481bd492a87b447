#pragma once

// The open-orders board's read: the tables parked on this till, then the service's held and
// confirmed orders of the branch, every page of them, which replace the ones the till remembers. Without a
// connection the remembered ones stand in, with a notice that says what the board is; any other refusal of
// the service is the board's error, and the parked tables are not shown under it.

#include "core/registry.h"
#include "features/sales/open_order.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

struct TablesRead {
    // The parked tables first, then the service's (or the remembered) orders.
    std::vector<OpenOrder> orders{};
    // Replaces the board; none when the list was read.
    std::optional<QString> error{};
    // Above the board when it is an offline copy, or when the list was cut short.
    std::optional<QString> notice{};
};

inline const QString tablesNeedInternetError =
    QStringLiteral("Placed tables live on the server, so this list needs the internet. The till can still "
                   "take a sale without it.");
inline const QString tablesLocalOnlyNotice = QStringLiteral(
    "No internet, so the other tills' tables are not shown. These are the ones parked on this till.");
inline const QString tablesRememberedNotice =
    QStringLiteral("No internet. These are the tables as this till last saw them — another till may have "
                   "settled one since.");
// A read that failed for any reason but a refusal the service put in words: the database, or an
// answer that is not a list of orders.
inline const QString tablesUnreadableError =
    QStringLiteral("The open orders could not be read on this till. Try again in a moment.");

// Reads the board of branch `branchId` on the services of `registry`. Throws PagedListError for
// an answer that is not a list, and passes on the database's failures. Once the registry's
// generation is gone it answers an empty read and touches nothing more.
QCoro::Task<TablesRead> readOpenOrders(Registry &registry, std::int64_t branchId);
