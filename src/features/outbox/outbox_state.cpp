/*
 * Adds kitchen rounds to the store's sale counts: a round without a pushError is pending, one with
 * it is refused, so none counts as both.
 */
#include "features/outbox/outbox_state.h"

#include <algorithm>

int OutboxState::pending() const {
    // With 3 unsent sales and 2 rounds, one carrying a pushError, the result is 4.
    const auto waiting = std::ranges::count_if(rounds, [](const PendingRound &r) { return !r.pushError; });
    return int(counts.unsent + waiting);
}

int OutboxState::refused() const {
    const auto refusedRounds =
        std::ranges::count_if(rounds, [](const PendingRound &r) { return r.pushError.has_value(); });
    return int(counts.rejected + refusedRounds);
}

int OutboxState::needsAttention() const { return refused() + int(counts.discrepancy); }
