#pragma once

// A one-shot outcome that coroutines can co_await: settled once, with a value or a failure. Copies
// share one state, so the side that settles it and the side that waits can live apart. Waiters are
// resumed at once, inside `resolve`/`fail`, so work that finishes without waiting finishes without
// the event loop.

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

template <class T = void> class Completion {
    struct Nothing {};
    using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    struct State {
        std::variant<std::monostate, Stored, std::exception_ptr> outcome;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion() : m_state(std::make_shared<State>()) {}

    bool isSettled() const { return !std::holds_alternative<std::monostate>(m_state->outcome); }

    // The first settlement wins; later ones are ignored and answer false.
    template <class... Args> bool resolve(Args &&...args) {
        if (isSettled()) return false;
        m_state->outcome.template emplace<Stored>(std::forward<Args>(args)...);
        wake();
        return true;
    }

    bool fail(std::exception_ptr failure) {
        if (isSettled()) return false;
        m_state->outcome = std::move(failure);
        wake();
        return true;
    }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept {
                return !std::holds_alternative<std::monostate>(state->outcome);
            }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
            T await_resume() const {
                if (auto *failure = std::get_if<std::exception_ptr>(&state->outcome))
                    std::rethrow_exception(*failure);
                if constexpr (!std::is_void_v<T>) return std::get<Stored>(state->outcome);
            }
        };
        return Awaiter{m_state};
    }

private:
    void wake() {
        // A resumed waiter may drop the last other copy of this completion: keep the state here.
        const std::shared_ptr<State> state = m_state;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};
