#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The result of one running piece of work that several callers wait for. Copies share the
// same state; the first resolve() wins and resumes every waiter at once. Results only: the
// work behind it catches its own failures.
template <typename T>
class SharedResult {
public:
    SharedResult() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->value.has_value(); }
    bool sameAs(const SharedResult& other) const { return m_state == other.m_state; }

    void resolve(T value) const
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        auto keep = m_state;
        auto waiters = std::move(keep->waiters);
        keep->waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) const { m_state->waiters.push_back(waiter); }
    T await_resume() const { return *m_state->value; }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state;
};
