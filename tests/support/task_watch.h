/*
 * Wraps the task in a coroutine that writes its result or exception into a state held by shared
 * pointer, which the accessors then read. The constructor starts it at once, so a task that never
 * suspends is already done when the constructor returns. The coroutine holds its own reference to
 * the state and can therefore finish after the watch is moved or destroyed.
 */
#pragma once

// Watches a QCoro task without an event loop (QCoro::waitFor never returns when the task throws):
// `isDone()` turns true when it ends, then `value()` or `failure()` tell how. Await asynchronous
// ends with QTRY_VERIFY(watch.isDone()).

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

template <class T = void> class TaskWatch {
    // Takes the place of void, which std::optional cannot hold.
    struct Nothing {};
    using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr failure;
    };

public:
    explicit TaskWatch(QCoro::Task<T> task) : m_state(std::make_shared<State>()) {
        watch(std::move(task), m_state);
    }

    bool isDone() const { return m_state->done; }
    bool succeeded() const { return m_state->done && !m_state->failure; }
    std::exception_ptr failure() const { return m_state->failure; }

    template <class E> bool failedWith() const {
        if (!m_state->failure) return false;
        try {
            std::rethrow_exception(m_state->failure);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    const Stored &value() const {
        if (!succeeded()) throw std::logic_error("the watched task has not succeeded");
        return *m_state->value;
    }

private:
    static QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value.emplace();
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->failure = std::current_exception();
        }
        // Set last on both paths, so whoever sees it true finds the value or the failure already
        // stored.
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};
