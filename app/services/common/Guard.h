#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

// How tasks are written here: every awaited task or awaiter is made in a statement of its own
// (`auto loading = load(); co_await std::move(loading);`), never as a temporary inside the
// co_await: GCC 12 can destroy the argument temporaries of a co_await full-expression twice.
//
// The guarded zone of the start-up: the body and every task it starts without waiting run
// inside it. An error that escapes goes to crash.log and then to the crash reporter. C++ has no
// stack trace to give, so the stack part stays empty.
class Guard {
public:
    using Reporter = std::function<void(const QString& error, const QString& stack)>;
    // Gets the error itself, so the reporter can tell its kind (network trouble is not reported).
    using ErrorReporter = std::function<void(std::exception_ptr error, const QString& stack)>;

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

    // The zone handler: logs, then reports.
    static void handle(const QString& message, const QString& stack = QString());
    // What the zone's errors are reported to (the entry sets the crash reporter); until set
    // they are only logged.
    static void setReporter(Reporter reporter);
    // Takes the place of the text reporter for the zone's exceptions while set.
    static void setErrorReporter(ErrorReporter reporter);
    static void resetReporter();
    static void report(const QString& error, const QString& stack);

private:
    static QCoro::Task<> watch(QCoro::Task<> task);
    template <typename T>
    static QCoro::Task<> dropResult(QCoro::Task<T> task)
    {
        co_await task;
    }
    static void handleError(std::exception_ptr error);
};
