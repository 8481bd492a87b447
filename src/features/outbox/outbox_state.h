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
    // Sales the service priced differently or refused, and refused rounds.
    int needsAttention() const;
    // Sales that have gone up stay listed, so an outbox holding only those is not empty.
    bool isEmpty() const { return held.empty() && rounds.empty(); }

    bool operator==(const OutboxState &) const = default;
};
