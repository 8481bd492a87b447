#pragma once

// The picture of the outbox the screens show: every sale held on the till with its status, the
// kitchen rounds waiting to go up, whether a pass runs and what the last one reported.

#include "data/db/outbox_tables.h"
#include "features/outbox/sync_report.h"

#include <optional>
#include <vector>

struct OutboxState {
    // Every outbox sale, newest ring time first, whatever its status.
    std::vector<OutboxOrder> held{};
    // This company's kitchen rounds, oldest first.
    std::vector<PendingRound> rounds{};
    bool syncing = false;
    // The last pass this controller ran.
    std::optional<SyncReport> lastReport{};

    // Sales still to go up (pending or half-sent) and rounds nobody refused.
    int pending() const;
    // Sales and rounds the service refused: not up, and waiting for the cashier. With `pending`,
    // all that has not gone up.
    int refused() const;
    // The refused ones and the sales the service priced differently. Those went up and stay so, so
    // only the outbox screen counts them; what counts as waiting does not.
    int needsAttention() const;
    // Sales that have gone up stay listed, so an outbox holding only those is not empty.
    bool isEmpty() const { return held.empty() && rounds.empty(); }

    bool operator==(const OutboxState &) const = default;
};
