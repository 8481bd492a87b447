#pragma once

// One of the queues a sync pass sends before the sales, as a table: the pass reads its rows, passes
// by those that wait, opens a row's drawer on the service first where it names one and sends each
// of the others as its `KeptRow` says. A lost link ends the queue; nothing in it stops the pass.

#include "core/kept_row.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

template <class Row> struct SyncQueue {
    // The rows waiting to go up, in the order they go.
    std::function<QCoro::Task<std::vector<Row>>()> read{};
    // A row that does not go on this pass.
    std::function<bool(const Row &)> waits{};
    // Unset when every row goes on its own. Set, the rows of one group go in order: once one of
    // them does not go (it waits, is kept or refused), the group's later rows wait behind it.
    std::function<QString(const Row &)> inOrderOf{};
    // Unset when no row needs a drawer. The drawer whose opening must reach the service before the
    // row; its going up or not does not stop the row.
    std::function<std::optional<QString>(const Row &)> drawerOf{};
    std::function<KeptRow(const Row &)> rowOf{};
};
