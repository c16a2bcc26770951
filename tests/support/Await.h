#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavix::test {

// Runs the event loop until the task ends and hands back its value, re-throwing its error
// (QCoro 0.8's waitFor swallows exceptions). Fails after `timeoutMs` so a hung task cannot
// hang the suite; a task that ends later finds its state still alive and quits nothing.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    struct State {
        QEventLoop* loop = nullptr;
        std::exception_ptr error;
        std::optional<T> result;
        bool done = false;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    auto runner = [](std::shared_ptr<State> s, QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            s->result.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (s->loop)
            s->loop->quit();
    };
    auto running = runner(state, std::move(task));
    // A timer of this wait's own, gone with it: a single-shot one would fire long after, as a
    // stray timer event in whatever test runs then.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    if (!state->done)
        loop.exec();
    state->loop = nullptr;
    if (!state->done)
        throw std::runtime_error("await: the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

inline void await(QCoro::Task<void> task, int timeoutMs = 20000)
{
    struct State {
        QEventLoop* loop = nullptr;
        std::exception_ptr error;
        bool done = false;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    auto runner = [](std::shared_ptr<State> s, QCoro::Task<void> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (s->loop)
            s->loop->quit();
    };
    auto running = runner(state, std::move(task));
    // A timer of this wait's own, gone with it: a single-shot one would fire long after, as a
    // stray timer event in whatever test runs then.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    if (!state->done)
        loop.exec();
    state->loop = nullptr;
    if (!state->done)
        throw std::runtime_error("await: the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
}

// Spins the event loop until `condition` holds or `timeoutMs` passes; returns whether it held.
template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace tavix::test
