#include "features/outbox/outbox_state.h"

#include <algorithm>

using namespace Qt::StringLiterals;

int OutboxState::pending() const {
    const auto sales = std::ranges::count_if(held, [](const OutboxOrder &row) {
        const OutboxStatus status = outboxStatusFrom(row.status);
        return status == OutboxStatus::pending || status == OutboxStatus::syncing;
    });
    const auto waiting = std::ranges::count_if(rounds, [](const PendingRound &r) { return !r.pushError; });
    return int(sales + waiting);
}

int OutboxState::refused() const {
    const auto sales =
        std::ranges::count_if(held, [](const OutboxOrder &row) { return row.status == u"rejected"_s; });
    const auto refusedRounds =
        std::ranges::count_if(rounds, [](const PendingRound &r) { return r.pushError.has_value(); });
    return int(sales + refusedRounds);
}

int OutboxState::needsAttention() const {
    const auto pricedApart =
        std::ranges::count_if(held, [](const OutboxOrder &row) { return row.status == u"discrepancy"_s; });
    return refused() + int(pricedApart);
}
