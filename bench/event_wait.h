#pragma once

// Runs the event loop until a condition holds, for the benchmarks that wait on drawn frames.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

// Runs the event loop until `done` holds or 5 s pass.
inline bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
