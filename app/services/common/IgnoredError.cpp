#include "services/common/IgnoredError.h"

#include <QLoggingCategory>

#include "services/common/ErrorText.h"

namespace {
Q_LOGGING_CATEGORY(ignoredErrors, "tavix.ignored", QtInfoMsg)
} // namespace

void IgnoredError::note(std::exception_ptr error, const char* reason) noexcept
{
    try {
        qCDebug(ignoredErrors).noquote() << reason << "-" << describeError(std::move(error));
    } catch (...) {
        // Out of memory for the line: the note is lost, the error stays ignored.
    }
}

QCoro::Task<> IgnoredError::await(QCoro::Task<> task, const char* reason)
{
    try {
        co_await std::move(task);
    } catch (...) {
        note(std::current_exception(), reason);
    }
}
