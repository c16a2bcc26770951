#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Stand-in until the crash reporter is built: accepts reports and sends nothing.
class CrashReporter {
public:
    using TokenProvider = std::function<std::optional<QString>()>;

    static QCoro::Task<> init() { co_return; }
    static void reportText(const QString& error, std::optional<QString> stack = std::nullopt)
    {
        Q_UNUSED(error);
        Q_UNUSED(stack);
    }
    static TokenProvider& tokenProvider()
    {
        static TokenProvider provider;
        return provider;
    }
};
