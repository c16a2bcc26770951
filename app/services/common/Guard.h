#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

// What escaped the guarded zone: its text, the stack if there is one, and the exception itself
// when it was one (so the sink can tell its kind: network trouble is not reported).
struct EscapedError {
    QString message;
    QString stack;
    std::exception_ptr error;
};

// How tasks are written here: every awaited task or awaiter is made in a statement of its own
// (`auto loading = load(); co_await std::move(loading);`), never as a temporary inside the
// co_await: GCC 12 can destroy the argument temporaries of a co_await full-expression twice.
// A wrapper whose member makes the task (`qCoro(reply)`) is kept in a local of its own too, so it
// outlives the wait. scripts/check-idioms finds a co_await that breaks this.
//
// The guarded zone of the start-up: the body and every task it starts without waiting run
// inside it. An error that escapes goes to crash.log and then to the zone's sink. C++ has no
// stack trace to give, so the stack part stays empty.
class Guard {
public:
    using Sink = std::function<void(const EscapedError& escaped)>;

    // Runs `body` at once; an escaping error is handled and does not reach the caller.
    static void run(const std::function<void()>& body);
    // The one way to start a task without waiting: its escaping error is handled once. A
    // result, if any, is dropped.
    static void start(QCoro::Task<> task);
    template <typename T>
    static void start(QCoro::Task<T> task)
    {
        start(dropResult(std::move(task)));
    }

    // The zone handler for an error known by its text: logs, then hands it to the sink.
    static void handle(const QString& message, const QString& stack = QString());
    // Hands an error to the sink without logging it.
    static void report(const QString& error, const QString& stack);

    // The one sink of the process. It is global because a task started anywhere ends up here and
    // Qt's message handler, which takes a plain function, reports through it too. Its owner sets
    // it and clears it before going; until set, errors are only logged.
    static void setSink(Sink sink);
    static void clearSink();

private:
    static QCoro::Task<> watch(QCoro::Task<> task);
    template <typename T>
    static QCoro::Task<> dropResult(QCoro::Task<T> task)
    {
        co_await task;
    }
    static void handleError(std::exception_ptr error);
    static void toSink(const EscapedError& escaped);
};
