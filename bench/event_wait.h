#pragma once

// Runs the event loop until a condition holds, for the benchmarks that wait on the till's work.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds or `limitMs` pass. The thread sleeps until an event comes,
// as the till's own loop does: a loop that polls would keep a CPU busy, away from the work it waits
// on, and on a loaded machine would wait its turn like any other busy thread. The timer looks at
// `done` again now and then, for a condition another thread turns.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 5000) {
    QElapsedTimer waited;
    waited.start();
    QTimer again;
    again.start(5);
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
