#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>
#include <utility>

#include "services/common/Completion.h"

// Runs asynchronous steps one at a time, in the order they were queued: a step starts only
// once every step queued before it has ended, whether that one succeeded or failed.
class SerialChain {
public:
    using Step = std::function<QCoro::Task<>()>;

    SerialChain() { m_tail.resolve(); }

    // Queues the step and completes when it has run; its error reaches the caller only.
    QCoro::Task<> run(Step step)
    {
        const Completion previous = m_tail;
        const Completion mine;
        m_tail = mine;
        ++m_queued;
        co_await previous;
        std::exception_ptr error;
        try {
            auto task = step();
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        mine.resolve();
        if (error)
            std::rethrow_exception(error);
    }

    // How many steps were queued so far.
    int queued() const { return m_queued; }
    // True when no queued step is still waiting or running.
    bool idle() const { return m_tail.isDone(); }

private:
    Completion m_tail;
    int m_queued = 0;
};
