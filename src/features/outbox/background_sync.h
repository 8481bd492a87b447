#pragma once

// The seam where a platform that can run work while the application is closed would send the
// outbox. This till's platform has no such scheduler: the outbox goes up only while the
// application runs, so the exit guard asks before it closes with anything unsent.

#include "core/registry.h"

#include <qcoro/qcorotask.h>

#include <memory>

class BackgroundSync {
public:
    virtual ~BackgroundSync() = default;
    // Asks for a background pass while anything is pending.
    virtual QCoro::Task<> schedule() = 0;
    // Nothing is pending any more (or the till is about to be wiped).
    virtual QCoro::Task<> cancel() = 0;
    // A scheduler can send the outbox while the application is closed.
    virtual bool sendsInBackground() const = 0;
};

class NoBackgroundSync final : public BackgroundSync {
public:
    QCoro::Task<> schedule() override;
    QCoro::Task<> cancel() override;
    bool sendsInBackground() const override { return false; }
};

inline const Provider<BackgroundSync> backgroundSyncProvider{
    "backgroundSync",
    [](Registry &) -> std::unique_ptr<BackgroundSync> { return std::make_unique<NoBackgroundSync>(); }};
