#pragma once

// The support screens' timers in a test's hands: every timer they make is listed while it lives,
// and fires only when the test says its time has passed.

#include "features/support/support_timers.h"
#include "support/manual_retry_timer.h"

#include <algorithm>
#include <memory>
#include <vector>

struct SupportTimerBench {
    class Timer final : public RetryTimer {
    public:
        explicit Timer(std::vector<Timer *> &live) : m_live(live) { m_live.push_back(this); }
        ~Timer() override { std::erase(m_live, this); }
        void start(std::chrono::milliseconds after, std::function<void()> fire) override {
            m_inner.start(after, std::move(fire));
        }
        void cancel() override { m_inner.cancel(); }
        bool isArmed() const override { return m_inner.isArmed(); }
        std::optional<std::chrono::milliseconds> armedFor() const { return m_inner.armedFor(); }
        void elapse() { m_inner.elapse(); }

    private:
        std::vector<Timer *> &m_live;
        ManualRetryTimer m_inner;
    };

    std::vector<Timer *> live;

    void placeIn(Registry &registry) {
        registry.put(supportTimersProvider, std::make_unique<SupportTimers>(SupportTimers{
                                                .make = [this] { return std::make_unique<Timer>(live); }}));
    }
    // The armed timers, in the order they were made.
    std::vector<Timer *> armed() const {
        std::vector<Timer *> out;
        std::ranges::copy_if(live, std::back_inserter(out), [](Timer *t) { return t->isArmed(); });
        return out;
    }
};
