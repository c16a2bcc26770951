#include "services/common/Guard.h"

#include <exception>
#include <utility>

#include "services/common/CrashLog.h"
#include "services/common/ErrorText.h"

namespace {

Guard::Reporter& reporterSlot()
{
    static Guard::Reporter reporter;
    return reporter;
}

Guard::ErrorReporter& errorReporterSlot()
{
    static Guard::ErrorReporter reporter;
    return reporter;
}

} // namespace

void Guard::setErrorReporter(ErrorReporter reporter)
{
    errorReporterSlot() = std::move(reporter);
}

void Guard::handleError(std::exception_ptr error)
{
    const QString message = describeError(error);
    if (!errorReporterSlot()) {
        handle(message);
        return;
    }
    CrashLog::logCrash(message, QString());
    try {
        errorReporterSlot()(error, QString());
    } catch (...) {}
}

void Guard::setReporter(Reporter reporter)
{
    reporterSlot() = std::move(reporter);
}

void Guard::resetReporter()
{
    reporterSlot() = nullptr;
    errorReporterSlot() = nullptr;
}

void Guard::report(const QString& error, const QString& stack)
{
    try {
        if (reporterSlot())
            reporterSlot()(error, stack);
    } catch (...) {
        // The reporter never fails; a failure of it must not escape either.
    }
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
        co_await task;
    } catch (...) {
        handleError(std::current_exception());
    }
}
