#pragma once

// Times a screen's work to the end of the first frame drawn once what it should show holds: the
// screen benchmarks start it at a tap, at a screen made, or when the fake service answers a poll,
// and read the time when the window has drawn the outcome.
//
// The offscreen platform draws a requested frame when its update timer fires, 5 ms after the
// request, so a time has that floor; QT_QPA_UPDATE_IDLE_TIME=0 in the environment leaves the work
// alone.

#include "event_wait.h"

#include <QElapsedTimer>
#include <QQuickWindow>

#include <functional>
#include <optional>
#include <utility>

class FrameTimer {
public:
    explicit FrameTimer(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::afterFrameEnd, &window,
            [this] {
                if (m_timer.isValid() && m_shownAfter < 0 && m_shown && m_shown())
                    m_shownAfter = m_timer.nsecsElapsed();
            },
            Qt::DirectConnection);
    }

    // Starts the clock now; a frame counts once `shown` holds after it is drawn.
    void start(std::function<bool()> shown) {
        arm(std::move(shown));
        m_timer.start();
    }
    // Waits for the clock to be started elsewhere (the fake service's answer) with restart().
    void arm(std::function<bool()> shown) {
        m_shown = std::move(shown);
        m_shownAfter = -1;
        m_markedAt = -1;
        m_timer.invalidate();
    }
    void restart() { m_timer.start(); }
    // Notes the time now (the screen's state published), so the share of the view is known.
    void mark() {
        if (m_timer.isValid()) m_markedAt = m_timer.nsecsElapsed();
    }
    // The nanoseconds from the last mark to the end of the frame; none without a mark.
    std::optional<qint64> sinceMark() const {
        if (m_markedAt < 0 || m_shownAfter < 0) return std::nullopt;
        return m_shownAfter - m_markedAt;
    }

    // The nanoseconds from the start to the end of that frame; none when none came within two
    // minutes (a generous limit: under callgrind a screen opens fifty times slower).
    std::optional<qint64> wait() {
        const bool drawn = waitFor([this] { return m_shownAfter >= 0; }, 120'000);
        m_timer.invalidate();
        if (!drawn) return std::nullopt;
        return m_shownAfter;
    }

private:
    QElapsedTimer m_timer;
    std::function<bool()> m_shown;
    qint64 m_shownAfter = -1;
    qint64 m_markedAt = -1;
};
