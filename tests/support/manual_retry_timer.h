#pragma once

// A retry timer that fires only when the test says the time has passed.

#include "features/outbox/retry_timer.h"

#include <chrono>
#include <functional>
#include <optional>

class ManualRetryTimer final : public RetryTimer {
public:
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        m_after = after;
        m_fire = std::move(fire);
        ++m_starts;
    }
    void cancel() override { m_after.reset(); }
    bool isArmed() const override { return m_after.has_value(); }

    // How long the armed shot waits; none when nothing is armed.
    std::optional<std::chrono::milliseconds> armedFor() const { return m_after; }
    int starts() const { return m_starts; }
    // The time has come: the armed shot fires (once).
    void elapse() {
        if (!m_after) return;
        m_after.reset();
        m_fire();
    }

private:
    std::optional<std::chrono::milliseconds> m_after;
    std::function<void()> m_fire;
    int m_starts = 0;
};
