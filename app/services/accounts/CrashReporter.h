#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "models/json/OrderedJson.h"

// Collects the program's unexpected errors, strips personal data from them, keeps them in
// "crash_queue.json" in the application-support folder and uploads them to the hosted service.
// Network trouble is not reported, one error goes once per run, at most 10 leave one run, and the
// queue never holds more than the 20 newest. Process-wide; nothing here ever throws to a caller.
class CrashReporter {
public:
    using TokenProvider = std::function<std::optional<QString>()>;

    // The whole exchange's limit of one upload.
    static constexpr int uploadMs = 15000;

    static constexpr int maxReportsPerRun = 10;
    static constexpr int maxQueued = 20;
    static constexpr int maxMessage = 2000;
    static constexpr int maxStack = 12000;

    // Reads the switch ("crash_reports_enabled", absent: on) and the version, then starts sending
    // what earlier runs left in the queue; completes without waiting for that.
    static QCoro::Task<> init();
    // Queues and sends in the background when the rules let the error through; returns at once.
    static void report(const std::exception& error, const std::optional<QString>& stackTrace = std::nullopt);
    static void report(std::exception_ptr error, const std::optional<QString>& stackTrace = std::nullopt);
    // An error known only by its text (a message of the UI toolkit's error handler).
    static void reportText(const QString& message, const std::optional<QString>& stackTrace = std::nullopt);
    static void report(const QString& message, const QString& stackTrace) { reportText(message, stackTrace); }
    // Switched off: the queue file is deleted and nothing is written until switched on again.
    static void setEnabled(bool on);
    static bool enabled();
    // The personal-data filter: home folders, e-mail addresses, bearer tokens, long hexadecimal
    // runs and query strings.
    static QString scrub(const QString& text);

    // Gives the active account's session token for the uploads; may stay unset.
    static TokenProvider& tokenProvider();
    static void setTokenProvider(TokenProvider provider) { tokenProvider() = std::move(provider); }
    static QString version();

    // The queue file's path.
    static QString queuePath();
    // Completes once every queue step asked for so far has run (for tests and orderly shutdown).
    static QCoro::Task<> settled();
    // Forgets this run's state (tests).
    static void reset();

private:
    static void accept(const QString& text, const std::optional<QString>& stackTrace);
    static void serial(std::function<QCoro::Task<>()> step);
    static QCoro::Task<> enqueue(OrderedJson record);
    static QCoro::Task<> send();
    static QList<OrderedJson> readQueue();
    static void writeQueue(const QList<OrderedJson>& records);
};
