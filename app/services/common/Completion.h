#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

// A one-shot completion that coroutines can co_await: the first resolve() or fail() wins, later
// ones are ignored. Copies share the same state, so a reply handler and its waiter can each hold
// one. Waiters are resumed synchronously from resolve()/fail().
class Completion {
public:
    Completion() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }

    void resolve(QVariant value = {}) const
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->value = std::move(value);
        wake();
    }

    void fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->error = std::move(error);
        wake();
    }

    template <typename E>
    void fail(E error) const
    {
        fail(std::make_exception_ptr(std::move(error)));
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) const { m_state->waiters.push_back(waiter); }
    QVariant await_resume() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return m_state->value;
    }

private:
    struct State {
        bool done = false;
        QVariant value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    void wake() const
    {
        auto keep = m_state;
        auto waiters = std::move(keep->waiters);
        keep->waiters.clear();
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// Runs `task` and waits for it at most `limit`; past the limit the wait fails with `timeoutText`
// while the task goes on by itself.
inline QCoro::Task<> withTimeout(QCoro::Task<> task, std::chrono::milliseconds limit, QString timeoutText)
{
    Completion done;
    auto run = [](QCoro::Task<> inner, Completion c) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
            c.resolve();
        } catch (...) {
            c.fail(std::current_exception());
        }
    };
    auto running = run(std::move(task), done);
    if (!done.isDone()) {
        QTimer::singleShot(limit, QCoreApplication::instance(),
            [done, timeoutText] { done.fail(std::runtime_error(timeoutText.toStdString())); });
    }
    co_await done;
}
