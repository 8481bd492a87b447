#pragma once

// The picture of the outbox the screens show: the newest sales held on the till with their status,
// every sale counted by state, the kitchen rounds waiting to go up, whether a pass runs and what
// the last one reported.

#include "data/db/outbox_tables.h"
#include "features/outbox/sync_report.h"

#include <cstdint>
#include <optional>
#include <vector>

struct OutboxState {
    // The newest outbox sales, newest ring time first, whatever their status, as many as the list
    // has been scrolled to; without their payloads.
    std::vector<OutboxOrder> held{};
    // Every outbox sale, counted by state.
    OutboxCounts counts{};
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
    bool isEmpty() const { return counts.all == 0 && rounds.empty(); }
    // Older sales than those listed are held.
    bool hasOlder() const { return counts.all > std::int64_t(held.size()); }

    bool operator==(const OutboxState &) const = default;
};
