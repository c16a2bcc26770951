#include "services/media/CoverArt.h"

#include <QFile>
#include <QFileInfo>
#include <QQueue>
#include <QtConcurrent/QtConcurrentRun>
#include <list>

#include "services/common/Guard.h"
#include "services/media/AudioTags.h"
#include "services/common/SharedResult.h"
#include "services/common/FutureAwaiter.h"

namespace {

using Bytes = std::optional<QByteArray>;
using Entry = std::pair<QString, Bytes>;

struct State {
    QHash<QString, QString> overrides;
    std::list<Entry> lru; // least recently used first
    QHash<QString, std::list<Entry>::iterator> index;
    qint64 total = 0;
    qint64 maxBytes = CoverArt::defaultMaxBytes;
    QHash<QString, SharedResult<Bytes>> pending;
    // Raised for a path whenever its override changes: a read begun before must not store.
    QHash<QString, quint64> generation;
    quint64 epoch = 0;
    int active = 0;
    QQueue<SharedResult<bool>> waiting;
    std::function<void(const QString&)> observer;
};

State& state()
{
    static State s;
    return s;
}

qint64 lengthOf(const Bytes& bytes)
{
    return bytes ? bytes->size() : 0;
}

void drop(State& s, const QString& path)
{
    const auto it = s.index.find(path);
    if (it == s.index.end())
        return;
    s.total -= lengthOf(it.value()->second);
    s.lru.erase(it.value());
    s.index.erase(it);
}

void dropOldest(State& s)
{
    const Entry& oldest = s.lru.front();
    s.total -= lengthOf(oldest.second);
    s.index.remove(oldest.first);
    s.lru.pop_front();
}

void emptyCache(State& s)
{
    s.lru.clear();
    s.index.clear();
    s.total = 0;
}

} // namespace

QCoro::Task<> CoverArt::finishRead(QString path, SharedResult<std::optional<QByteArray>> shared)
{
    auto reading = read(path);
    const Bytes bytes = co_await std::move(reading);
    State& s = state();
    // Only the read still registered for the path leaves the table.
    if (const auto it = s.pending.constFind(path); it != s.pending.constEnd() && it->sameAs(shared))
        s.pending.remove(path);
    shared.resolve(bytes);
}

QCoro::Task<std::optional<QByteArray>> CoverArt::load(QString path)
{
    if (path.isEmpty() || path.contains(QLatin1String("://")))
        co_return std::nullopt;
    State& s = state();
    if (const auto it = s.index.find(path); it != s.index.end()) {
        s.lru.splice(s.lru.end(), s.lru, it.value());
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the cache.
        const Bytes hit = it.value()->second;
        co_return hit;
    }
    if (const auto it = s.pending.constFind(path); it != s.pending.constEnd()) {
        const auto shared = *it;
        co_return co_await shared;
    }
    SharedResult<Bytes> shared;
    s.pending.insert(path, shared);
    Guard::start(finishRead(path, shared));
    co_return co_await shared;
}

QCoro::Task<std::optional<QByteArray>> CoverArt::read(QString path)
{
    State& s = state();
    const quint64 epoch = s.epoch;
    const quint64 generation = s.generation.value(path);
    if (s.active >= maxReads) {
        SharedResult<bool> turn;
        s.waiting.enqueue(turn);
        co_await turn; // the slot of the read that released it is ours now
    } else {
        ++s.active;
    }
    const QString overridePath = s.overrides.value(path);
    if (s.observer)
        s.observer(path);

    Bytes result;
    try {
        auto future = QtConcurrent::run(&CoverArt::readBytes, path, overridePath);
        FutureAwaiter pending(future);
        result = co_await pending;
    } catch (...) {
        result.reset();
    }

    if (epoch == s.epoch) {
        if (!s.waiting.isEmpty())
            s.waiting.dequeue().resolve(true);
        else
            --s.active;
        if (generation == s.generation.value(path))
            put(path, result);
    }
    co_return result;
}

std::optional<QByteArray> CoverArt::readBytes(const QString& path, const QString& overridePath)
{
    try {
        if (!overridePath.isEmpty() && QFileInfo(overridePath).isFile()) {
            QFile image(overridePath);
            if (image.open(QIODevice::ReadOnly))
                return image.readAll();
        }
        if (QFileInfo(path).isFile())
            return AudioTags::firstPicture(path);
    } catch (...) {}
    return std::nullopt;
}

void CoverArt::put(const QString& path, const std::optional<QByteArray>& bytes)
{
    State& s = state();
    drop(s, path);
    s.lru.emplace_back(path, bytes);
    s.index.insert(path, std::prev(s.lru.end()));
    s.total += lengthOf(bytes);
    while (s.total > s.maxBytes && s.lru.size() >= 2)
        dropOldest(s);
    while (s.lru.size() > size_t(maxEntries))
        dropOldest(s);
}

void CoverArt::setOverride(const QString& path, const std::optional<QString>& image)
{
    State& s = state();
    if (image)
        s.overrides.insert(path, *image);
    else
        s.overrides.remove(path);
    drop(s, path);
    s.generation[path] += 1;
    s.pending.remove(path);
}

void CoverArt::setOverrides(const QHash<QString, QString>& overrides)
{
    State& s = state();
    s.overrides = overrides;
    emptyCache(s);
    // Reads begun under the old overrides finish for their callers but store nothing.
    for (auto it = s.pending.keyBegin(); it != s.pending.keyEnd(); ++it)
        s.generation[*it] += 1;
    s.pending.clear();
}

void CoverArt::clear()
{
    emptyCache(state());
}

qint64 CoverArt::maxBytes()
{
    return state().maxBytes;
}

void CoverArt::setMaxBytes(qint64 bytes)
{
    state().maxBytes = bytes;
}

std::optional<std::optional<QByteArray>> CoverArt::peek(const QString& path)
{
    const State& s = state();
    const auto it = s.index.constFind(path);
    if (it == s.index.constEnd())
        return std::nullopt;
    return it.value()->second;
}

qint64 CoverArt::cachedBytes()
{
    return state().total;
}

int CoverArt::cachedEntries()
{
    return int(state().lru.size());
}

int CoverArt::activeReads()
{
    return state().active;
}

int CoverArt::waitingReads()
{
    return int(state().waiting.size());
}

void CoverArt::setReadObserver(std::function<void(const QString&)> observer)
{
    state().observer = std::move(observer);
}

void CoverArt::reset()
{
    State& s = state();
    ++s.epoch;
    s.overrides.clear();
    emptyCache(s);
    s.maxBytes = defaultMaxBytes;
    s.pending.clear();
    s.generation.clear();
    s.active = 0;
    s.waiting.clear();
    s.observer = nullptr;
}
