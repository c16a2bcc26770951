#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "models/json/JsonText.h"
#include "services/updates/ProgramVersion.h"

class PreferencesStore;
class QNetworkAccessManager;
class SerialChain;

// Collects the program's unexpected errors, strips personal data from them, keeps them in
// "crash_queue.json" in the application-support folder and uploads them to the hosted service.
// Network trouble is not reported, one error goes once per run (one object is one run), at most
// 10 leave one run, and the queue never holds more than the 20 newest. Nothing here ever throws
// to a caller.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    // Gives the active account's session token for the uploads; may give none.
    using TokenProvider = std::function<std::optional<QString>()>;

    // The whole exchange's limit of one upload, unless set otherwise (tests shorten it).
    static constexpr int uploadMs = 15000;

    static constexpr int maxReportsPerRun = 10;
    static constexpr int maxQueued = 20;
    static constexpr int maxMessage = 2000;
    static constexpr int maxStack = 12000;

    // The store keeps the switch; both outlive this object.
    CrashReporter(PreferencesStore& store, TokenProvider tokenProvider, QObject* parent = nullptr);
    ~CrashReporter() override;

    // Reads the switch ("crash_reports_enabled", absent: on), then starts sending
    // what earlier runs left in the queue without waiting for that.
    void start();
    // Queues and sends in the background when the rules let the error through; returns at once.
    void report(const std::exception& error, const std::optional<QString>& stackTrace = std::nullopt);
    void report(std::exception_ptr error, const std::optional<QString>& stackTrace = std::nullopt);
    // An error known only by its text (a message of the UI toolkit's error handler).
    void reportText(const QString& message, const std::optional<QString>& stackTrace = std::nullopt);
    // Switched off: the queue file is deleted and nothing is written until switched on again.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    void setUploadLimit(int ms) { m_uploadMs = ms; }

    // The personal-data filter: home folders, e-mail addresses, bearer tokens, long hexadecimal
    // runs and query strings.
    static QString scrub(const QString& text);
    // The queue file's path.
    static QString queuePath();

    // Completes once every queue step asked for so far has run (for tests and orderly shutdown).
    QCoro::Task<> settled();

private:
    void accept(const QString& text, const std::optional<QString>& stackTrace);
    void serial(std::function<QCoro::Task<>()> step);
    QCoro::Task<> enqueue(nlohmann::ordered_json record);
    QCoro::Task<> send();
    static QList<nlohmann::ordered_json> readQueue();
    static void writeQueue(const QList<nlohmann::ordered_json>& records);

    PreferencesStore& m_store;
    TokenProvider m_tokenProvider;
    bool m_enabled = true;
    QString m_version = ProgramVersion::current();
    QSet<QString> m_seen;
    int m_reportCount = 0;
    int m_uploadMs = uploadMs;
    QNetworkAccessManager* m_network;
    std::unique_ptr<SerialChain> m_chain;
};
