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
    static void report(const QString& error, const QString& stack)
    {
        Q_UNUSED(error);
        Q_UNUSED(stack);
    }
    static void setTokenProvider(TokenProvider provider) { tokenProviderSlot() = std::move(provider); }
    static const TokenProvider& tokenProvider() { return tokenProviderSlot(); }

private:
    static TokenProvider& tokenProviderSlot()
    {
        static TokenProvider provider;
        return provider;
    }
};
