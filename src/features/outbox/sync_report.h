#pragma once

// What one sync pass did, in the one sentence the outbox screen shows for it.

#include <QString>

#include <optional>

// How sending one sale ended, in this order.
enum class SyncOutcome { synced, discrepancy, rejected, deferred };

struct UploadResult {
    SyncOutcome outcome = SyncOutcome::synced;
    // Why the pass must stop; only a deferred sale may carry one.
    std::optional<QString> because{};
};

struct SyncReport {
    // Sales that went up at the price the till quoted.
    int sent = 0;
    // Sales the service priced differently.
    int toCheck = 0;
    // Sales the service refused.
    int needManager = 0;
    // Why the pass stopped early; none when it went to its end.
    std::optional<QString> reason{};
    // The pass sent as many sales as one pass takes: more may be waiting behind them.
    bool full = false;

    // "3 sent · 1 to check." or, when no sale was settled, the reason or "Nothing to send.".
    QString sentence() const;
    bool operator==(const SyncReport &) const = default;
};
