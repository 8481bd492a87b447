#pragma once

// Waits for a coroutine in a test, with the failure it ended in. (QCoro::waitFor never returns
// when the awaited task throws.)

#include "core/api_failure.h"
#include "support/patience.h"

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace await_detail {
// A coroutine that never finishes would leave frames pointing into this stack; stop the test.
inline void stopIfStuck(QTimer &watchdog) {
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout,
                     [] { qFatal("awaitTask: the task did not finish in %d s", patient(60'000) / 1000); });
    watchdog.start(patient(60'000));
}
} // namespace await_detail

// Runs the event loop until `task` ends; returns its value or rethrows its exception.
template <class T> T awaitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) {
        QTimer watchdog;
        await_detail::stopIfStuck(watchdog);
        loop.exec();
    }
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The ApiFailure `task` ended in; none when it succeeded. Other exceptions pass through.
template <class T> std::optional<ApiFailure> apiFailureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}
