#pragma once

// An outbox picture as the store gives it when every sale it holds is listed: the counts by state
// follow the rows the test put in `held`.

#include "features/outbox/outbox_state.h"

inline void countListed(OutboxState &state) {
    state.counts = {};
    for (const OutboxOrder &row : state.held) {
        ++state.counts.all;
        switch (outboxStatusFrom(row.status)) {
        case OutboxStatus::pending:
        case OutboxStatus::syncing:
            ++state.counts.unsent;
            break;
        case OutboxStatus::rejected:
            ++state.counts.rejected;
            break;
        case OutboxStatus::discrepancy:
            ++state.counts.discrepancy;
            break;
        case OutboxStatus::synced:
            break;
        }
    }
}
