#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

template <typename T>
class SharedResult;

// Cover pictures of local audio files as encoded image bytes: a user-chosen override image, or
// the first picture in the file's tags. Reads run on background workers, at most two at a
// time, in the order they were asked for; results stay in a least-recently-used cache bounded
// by a byte budget and an entry count. One process-wide facility, static members only.
class CoverArt {
public:
    static constexpr int maxReads = 2;
    static constexpr int maxEntries = 500;
    static constexpr qint64 defaultMaxBytes = 32LL * 1024 * 1024;

    // The cover bytes, or none (also for an empty path and for remote addresses). Never fails.
    static QCoro::Task<std::optional<QByteArray>> load(QString path);

    // Sets (or with none removes) the override image of an audio file and drops its cache
    // entry. A read of the file already running finishes for its callers but no longer
    // stores its picture.
    static void setOverride(const QString& path, const std::optional<QString>& image);
    // Replaces every override and empties the cache.
    static void setOverrides(const QHash<QString, QString>& overrides);
    // Empties the cache.
    static void clear();

    static qint64 maxBytes();
    // A lower budget takes effect at the next insertion.
    static void setMaxBytes(qint64 bytes);

    // Inserts a result at the most-recently-used end, then trims to the budget (keeping at
    // least the new entry) and to the entry count.
    static void put(const QString& path, const std::optional<QByteArray>& bytes);

    // What the cache holds; a cached "no cover" is an engaged outer optional holding none.
    static std::optional<std::optional<QByteArray>> peek(const QString& path);
    static qint64 cachedBytes();
    static int cachedEntries();
    static int activeReads();
    static int waitingReads();
    // Called on the UI thread whenever a read takes its slot (tests watch the order).
    static void setReadObserver(std::function<void(const QString&)> observer);
    // Back to the state at start (tests).
    static void reset();

private:
    static QCoro::Task<> finishRead(QString path, SharedResult<std::optional<QByteArray>> shared);
    static QCoro::Task<std::optional<QByteArray>> read(QString path);
    static std::optional<QByteArray> readBytes(const QString& path, const QString& overridePath);
};
