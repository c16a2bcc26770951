/*
 * Errors that escape from run or from a started task are described, written to crash.log, then
 * handed to the one process-wide sink. handle does the same for an error known only by its text,
 * and report reaches the sink without logging.
 */
#include "services/common/Guard.h"

#include <exception>
#include <utility>

#include "services/common/CrashLog.h"
#include "services/common/ErrorText.h"
#include "services/common/IgnoredError.h"

namespace {

Guard::Sink& sinkSlot()
{
    static Guard::Sink sink;
    return sink;
}

} // namespace

void Guard::setSink(Sink sink)
{
    sinkSlot() = std::move(sink);
}

void Guard::clearSink()
{
    sinkSlot() = nullptr;
}

void Guard::toSink(const EscapedError& escaped)
{
    try {
        // An empty sink is skipped, because calling an empty std::function throws
        // bad_function_call.
        if (sinkSlot())
            sinkSlot()(escaped);
    } catch (...) {
        // A sink that throws is only noted, so no handler here ever throws to its caller.
        IgnoredError::note(std::current_exception(), "the sink never fails; a failure of it must not escape either");
    }
}

void Guard::handleError(std::exception_ptr error)
{
    const QString message = describeError(error);
    CrashLog::logCrash(message, QString());
    toSink({message, QString(), error});
}

void Guard::report(const QString& error, const QString& stack)
{
    toSink({error, stack, nullptr});
}

void Guard::handle(const QString& message, const QString& stack)
{
    CrashLog::logCrash(message, stack);
    report(message, stack);
}

void Guard::run(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        handleError(std::current_exception());
    }
}

void Guard::start(QCoro::Task<> task)
{
    // The watcher owns the task; a finished watcher frees itself.
    watch(std::move(task));
}

QCoro::Task<> Guard::watch(QCoro::Task<> task)
{
    try {
        // The error is caught inside watch, so the task that watch returns never fails itself.
        co_await task;
    } catch (...) {
        handleError(std::current_exception());
    }
}
