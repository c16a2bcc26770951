#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

template <typename T>
class SharedResult;

// Cover pictures of local audio files as encoded image bytes: a user-chosen override image, or
// the first picture in the file's tags. Reads run on background workers, at most two at a
// time, in the order they were asked for; results stay in a least-recently-used cache bounded
// by a byte budget and an entry count. UI thread only. A read still running when this object
// goes finishes for its callers: the reads share the cache's state with it.
class CoverArt {
public:
    static constexpr int maxReads = 2;
    static constexpr int maxEntries = 500;
    static constexpr qint64 defaultMaxBytes = 32LL * 1024 * 1024;

    CoverArt();
    ~CoverArt();
    CoverArt(const CoverArt&) = delete;
    CoverArt& operator=(const CoverArt&) = delete;

    // The cover bytes, or none (also for an empty path and for remote addresses). Never fails.
    QCoro::Task<std::optional<QByteArray>> load(QString path);

    // Sets (or with none removes) the override image of an audio file and drops its cache
    // entry. A read of the file already running finishes for its callers but no longer
    // stores its picture.
    void setOverride(const QString& path, const std::optional<QString>& image);
    // Replaces every override and empties the cache.
    void setOverrides(const QHash<QString, QString>& overrides);
    // Empties the cache.
    void clear();

    qint64 maxBytes() const;
    // A lower budget takes effect at the next insertion.
    void setMaxBytes(qint64 bytes);

    // Inserts a result at the most-recently-used end, then trims to the budget (keeping at
    // least the new entry) and to the entry count.
    void put(const QString& path, const std::optional<QByteArray>& bytes);

    // What the cache holds; a cached "no cover" is an engaged outer optional holding none.
    std::optional<std::optional<QByteArray>> peek(const QString& path) const;
    qint64 cachedBytes() const;
    int cachedEntries() const;
    int activeReads() const;
    int waitingReads() const;
    // Called on the UI thread whenever a read takes its slot (tests watch the order).
    void setReadObserver(std::function<void(const QString&)> observer);
    // Called after an override changed the cover of a file, with its path, or with an empty
    // path when every override was replaced: views showing that cover read it again.
    void setChangeObserver(std::function<void(const QString&)> observer);

private:
    struct State;

    static QCoro::Task<std::optional<QByteArray>> loadWith(std::shared_ptr<State> state, QString path);
    static QCoro::Task<> finishRead(
        std::shared_ptr<State> state, QString path, SharedResult<std::optional<QByteArray>> shared);
    static QCoro::Task<std::optional<QByteArray>> read(std::shared_ptr<State> state, QString path);
    static std::optional<QByteArray> readBytes(const QString& path, const QString& overridePath);

    std::shared_ptr<State> m_state;
};
