#pragma once

// The timers of the help chat's progress and the announcements' refresh, made through one entry so
// a test decides when the time has passed.

#include "core/registry.h"
#include "features/outbox/retry_timer.h"

#include <functional>
#include <memory>

struct SupportTimers {
    std::function<std::unique_ptr<RetryTimer>()> make = [] { return std::make_unique<QtRetryTimer>(); };
};

inline const Provider<SupportTimers> supportTimersProvider{
    "supportTimers", [](Registry &) { return std::make_unique<SupportTimers>(); }};
