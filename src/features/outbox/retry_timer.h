#pragma once

// The outbox's one-shot retry timer, behind a seam so a test decides when a minute has passed.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class RetryTimer {
public:
    virtual ~RetryTimer() = default;
    // Replaces any armed shot.
    virtual void start(std::chrono::milliseconds after, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isArmed() const = 0;
};

class QtRetryTimer final : public RetryTimer {
public:
    QtRetryTimer();
    void start(std::chrono::milliseconds after, std::function<void()> fire) override;
    void cancel() override { m_timer.stop(); }
    bool isArmed() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
