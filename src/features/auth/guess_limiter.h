#pragma once

// Slows down guessing of PINs and passwords that the till judges by itself (offline sign-in and
// manager approval without the service). A PIN has few digits; without a limit anyone at the till
// could try them all while the network is down. The count and its wait are kept in the database,
// so neither restarting the till nor signing out and in wipes them.
//
// After five misses in a row the till refuses checks for 30 s; each further miss doubles the wait.
// A success, or any answer in which the service judged the secret itself, starts the count again.

#include "core/date_time.h"
#include "core/service_lifetime.h"
#include "data/db/offline_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class GuessLimiter {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    using WallClock = std::function<UtcTime()>;

    // `wall` dates a wait that must outlive the process; `monotonic` times it while the till runs
    // (the steady clock unless a test gives its own), so moving the device's clock cannot end it.
    GuessLimiter(OfflineStore &store, WallClock wall, Clock monotonic = {});

    // The sentence refusing a check now, or none when a check may run.
    QCoro::Task<std::optional<QString>> refusal();
    // Written before it completes.
    QCoro::Task<> missed();
    // Before anything was read, it touches no database (the service's answers reset it, and those
    // must not wait for the database to open): the count is cleared from the database when it is
    // first read, or by `settle`.
    QCoro::Task<> reset();
    // Reads the kept count, or clears it when a reset came first. For callers that write the
    // database anyway.
    QCoro::Task<> settle();

    int misses() const { return m_misses; }

private:
    static constexpr int freeMisses = 4;
    static constexpr std::chrono::milliseconds firstWait{30'000};

    static std::chrono::milliseconds waitAfter(int misses);
    std::chrono::milliseconds now() const;
    QCoro::Task<> load();
    QCoro::Task<> keep();

    OfflineStore &m_store;
    WallClock m_wall;
    Clock m_clock;
    bool m_loaded = false;
    bool m_clearOnLoad = false;
    int m_misses = 0;
    std::optional<std::chrono::milliseconds> m_lockedUntil;
    ServiceLifetime m_lifetime{"the guess limiter"};
};
