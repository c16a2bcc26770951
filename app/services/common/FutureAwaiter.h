#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <coroutine>
#include <memory>

// Awaits a QFuture (work on the thread pool) and resumes the coroutine exactly once, on the
// thread that awaits. QCoro 0.8's own QFuture awaiter can resume a coroutine a second time when
// the future finishes while its watcher is being attached, which runs a destroyed frame.
// It always suspends, so callers behave the same whether the work was quick or slow.
//
// Keep the awaiter in a named variable: `FutureAwaiter pending(future); co_await pending;`
// (see Guard.h).
template <typename T>
class FutureAwaiter {
public:
    explicit FutureAwaiter(QFuture<T> future) : m_future(std::move(future)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto* watcher = new QFutureWatcher<T>();
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting, resumed]() {
            if (*resumed)
                return;
            *resumed = true;
            watcher->disconnect();
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume()
    {
        if constexpr (std::is_void_v<T>)
            m_future.waitForFinished();
        else
            return m_future.result();
    }

private:
    QFuture<T> m_future;
};
