#pragma once

// Slows down guessing of PINs and passwords that the till judges by itself (offline sign-in and
// manager approval without the service). A PIN has few digits; without a limit anyone at the till
// could try them all while the network is down. Misses are counted for the life of the process, so
// restarting the registry (or signing out and in) does not wipe the count.
//
// After five misses in a row the till refuses checks for 30 s; each further miss doubles the wait.
// A success, or any answer in which the service judged the secret itself, starts the count again.

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class GuessLimiter {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // `monotonic` tells elapsed time; the steady clock unless a test gives its own.
    explicit GuessLimiter(Clock monotonic = {});

    // The one limiter of the process.
    static GuessLimiter &process();

    // The sentence refusing a check now, or none when a check may run.
    std::optional<QString> refusal() const;
    void missed();
    void reset();

    int misses() const { return m_misses; }

private:
    static constexpr int freeMisses = 4;
    static constexpr std::chrono::milliseconds firstWait{30'000};

    std::chrono::milliseconds now() const;

    Clock m_clock;
    int m_misses = 0;
    std::optional<std::chrono::milliseconds> m_lockedUntil;
};
