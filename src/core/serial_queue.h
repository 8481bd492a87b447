#pragma once

// Runs asynchronous operations strictly one after another, in the order they were asked for. An
// operation starts when the one before it has ended, well or badly; a failure reaches only the
// caller of the failed operation. One draining coroutine works through the waiting operations and
// shares the queue's state, so queued work goes on after the queue's owner is gone.

#include "core/completion.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SerialQueue {
public:
    SerialQueue() : m_state(std::make_shared<State>()) {}

    // Queues `operation` (called when its turn comes) and answers its own outcome.
    template <class T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation) {
        Completion<T> done;
        m_state->pending.push_back(
            [operation = std::move(operation), done] { return settle<T>(operation, done); });
        if (!m_state->draining) drain(m_state);
        co_return co_await done;
    }

private:
    struct State {
        std::deque<std::function<QCoro::Task<>()>> pending;
        bool draining = false;
    };

    static QCoro::Task<> drain(std::shared_ptr<State> state) {
        state->draining = true;
        while (!state->pending.empty()) {
            auto next = std::move(state->pending.front());
            state->pending.pop_front();
            co_await next(); // never fails: settle() hands every failure to its caller
        }
        state->draining = false;
    }

    template <class T>
    static QCoro::Task<> settle(std::function<QCoro::Task<T>()> operation, Completion<T> done) {
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await operation();
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                done.fail(failure);
            else
                done.resolve();
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await operation());
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                done.fail(failure);
            else
                done.resolve(std::move(*value));
        }
    }

    std::shared_ptr<State> m_state;
};
