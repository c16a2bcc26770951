#include "services/common/Guard.h"

#include <exception>
#include <utility>

#include "services/common/CrashLog.h"

namespace {

Guard::Reporter& reporterSlot()
{
    static Guard::Reporter reporter;
    return reporter;
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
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
    const QString message = describe(error);
    if (!errorReporterSlot()) {
        handle(message);
        return;
    }
    CrashLog::logCrash(message, QString());
    try {
        errorReporterSlot()(error, QString());
    } catch (...) {
    }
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
