/*
 * Caches cover bytes per audio path in a least-recently-used list with a hash index, a byte total
 * and an entry cap, all held in a State shared with running coroutines. load checks the cache
 * first, then joins a pending read of the same path, and otherwise registers a SharedResult and
 * starts finishRead, which runs read. read waits for one of maxReads slots, reads on a
 * QtConcurrent worker, passes its slot to the next waiter, and stores the result unless the path's
 * generation has moved. Override changes raise generations and drop pending entries, so stale
 * reads finish for their callers without storing.
 */
#include "services/media/CoverArt.h"

#include <QFile>
#include <QFileInfo>
#include <QQueue>
#include <QtConcurrent/QtConcurrentRun>
#include <list>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/media/AudioTags.h"
#include "services/common/SharedResult.h"
#include "services/common/FutureAwaiter.h"

namespace {

using Bytes = std::optional<QByteArray>;
using Entry = std::pair<QString, Bytes>;

// A cached "no cover" costs nothing against the byte budget.
qint64 lengthOf(const Bytes& bytes)
{
    return bytes ? bytes->size() : 0;
}

} // namespace

struct CoverArt::State {
    QHash<QString, QString> overrides;
    std::list<Entry> lru; // least recently used first
    // Maps each cached path to its node in lru. List iterators survive splices and erasures of
    // other nodes, so the two stay in step while every change goes through drop, dropOldest, put
    // or empty.
    QHash<QString, std::list<Entry>::iterator> index;
    qint64 total = 0;
    qint64 maxBytes = CoverArt::defaultMaxBytes;
    // One shared result per path being read, so concurrent loads of one path start a single read.
    QHash<QString, SharedResult<Bytes>> pending;
    // Raised for a path whenever its override changes: a read begun before must not store.
    QHash<QString, quint64> generation;
    // active counts reads that hold a slot; waiting holds one turn for each read queued behind
    // them, in arrival order.
    int active = 0;
    QQueue<SharedResult<bool>> waiting;
    std::function<void(const QString&)> observer;
    std::function<void(const QString&)> changed;

    void drop(const QString& path)
    {
        const auto it = index.find(path);
        if (it == index.end())
            return;
        total -= lengthOf(it.value()->second);
        lru.erase(it.value());
        index.erase(it);
    }

    void dropOldest()
    {
        // Called only while lru is non-empty, which put's loop conditions ensure.
        const Entry& oldest = lru.front();
        total -= lengthOf(oldest.second);
        index.remove(oldest.first);
        lru.pop_front();
    }

    void empty()
    {
        lru.clear();
        index.clear();
        total = 0;
    }

    void put(const QString& path, const Bytes& bytes)
    {
        // Dropping first moves a re-put path to the most-recent end and takes its old size off
        // total.
        drop(path);
        lru.emplace_back(path, bytes);
        index.insert(path, std::prev(lru.end()));
        total += lengthOf(bytes);
        // Trimming stops at one entry, so a picture larger than the budget is kept. With a 32 MiB
        // budget and a new 40 MiB picture, every older entry goes and the 40 MiB one stays.
        while (total > maxBytes && lru.size() >= 2)
            dropOldest();
        // The count cap then applies, and it can drop entries even within the budget.
        while (lru.size() > size_t(CoverArt::maxEntries))
            dropOldest();
    }
};

CoverArt::CoverArt() : m_state(std::make_shared<State>())
{}

CoverArt::~CoverArt()
{
    // Reads still running keep the state; what they call back belongs to this owner.
    m_state->observer = nullptr;
    m_state->changed = nullptr;
}

QCoro::Task<> CoverArt::finishRead(
    std::shared_ptr<State> state, QString path, SharedResult<std::optional<QByteArray>> shared)
{
    auto reading = read(state, path);
    const Bytes bytes = co_await std::move(reading);
    State& s = *state;
    // Only the read still registered for the path leaves the table.
    if (const auto it = s.pending.constFind(path); it != s.pending.constEnd() && it->sameAs(shared))
        s.pending.remove(path);
    // The result is resolved even when an override change replaced or removed the entry, so
    // callers of a stale read still get its bytes.
    shared.resolve(bytes);
}

QCoro::Task<std::optional<QByteArray>> CoverArt::load(QString path)
{
    return loadWith(m_state, std::move(path));
}

QCoro::Task<std::optional<QByteArray>> CoverArt::loadWith(std::shared_ptr<State> state, QString path)
{
    // "://" marks a remote address, which this cache never reads; an empty path has nothing to
    // read.
    if (path.isEmpty() || path.contains(QLatin1String("://")))
        co_return std::nullopt;
    State& s = *state;
    if (const auto it = s.index.find(path); it != s.index.end()) {
        // splice moves the hit to the most-recent end without invalidating the iterator held in
        // index.
        s.lru.splice(s.lru.end(), s.lru, it.value());
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the cache.
        const Bytes hit = it.value()->second;
        co_return hit;
    }
    if (const auto it = s.pending.constFind(path); it != s.pending.constEnd()) {
        // The shared result is copied out, so the await holds no iterator into pending, which
        // other calls may change meanwhile.
        const auto shared = *it;
        co_return co_await shared;
    }
    SharedResult<Bytes> shared;
    // It is registered before finishRead starts, so a second load of the same path during the read
    // joins this one.
    s.pending.insert(path, shared);
    Guard::start(finishRead(state, path, shared));
    co_return co_await shared;
}

QCoro::Task<std::optional<QByteArray>> CoverArt::read(std::shared_ptr<State> state, QString path)
{
    State& s = *state;
    // The generation is taken before any wait, so an override set while this read is queued or
    // running also stops it from storing.
    const quint64 generation = s.generation.value(path);
    if (s.active >= maxReads) {
        SharedResult<bool> turn;
        s.waiting.enqueue(turn);
        co_await turn; // the slot of the read that released it is ours now
    } else {
        ++s.active;
    }
    // The override is looked up after the slot is won, so it reflects changes made while queued.
    const QString overridePath = s.overrides.value(path);
    if (s.observer)
        s.observer(path);

    Bytes result;
    try {
        auto future = QtConcurrent::run(&CoverArt::readBytes, path, overridePath);
        FutureAwaiter pending(future);
        result = co_await pending;
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable file has no cover");
        result.reset();
    }

    // The slot passes straight to the oldest waiter without lowering active, which keeps active at
    // most maxReads.
    if (!s.waiting.isEmpty())
        s.waiting.dequeue().resolve(true);
    else
        --s.active;
    // If setOverride or setOverrides raised the generation since the start, the bytes may come
    // from an old override, so they are returned but not cached.
    if (generation == s.generation.value(path))
        s.put(path, result);
    co_return result;
}

std::optional<QByteArray> CoverArt::readBytes(const QString& path, const QString& overridePath)
{
    try {
        // An override that is not an existing regular file, or that fails to open, falls through
        // to the audio file's own tags.
        if (!overridePath.isEmpty() && QFileInfo(overridePath).isFile()) {
            QFile image(overridePath);
            if (image.open(QIODevice::ReadOnly))
                return image.readAll();
        }
        if (QFileInfo(path).isFile())
            return AudioTags::firstPicture(path);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable file has no cover");
    }
    return std::nullopt;
}

void CoverArt::put(const QString& path, const std::optional<QByteArray>& bytes)
{
    m_state->put(path, bytes);
}

void CoverArt::setOverride(const QString& path, const std::optional<QString>& image)
{
    State& s = *m_state;
    if (image)
        s.overrides.insert(path, *image);
    else
        s.overrides.remove(path);
    s.drop(path);
    // operator[] starts a missing count at zero, and read looks counts up with value(), which also
    // gives zero for a path never overridden.
    s.generation[path] += 1;
    // Removing the pending entry makes the next load start a fresh read instead of joining the
    // stale one.
    s.pending.remove(path);
    if (s.changed)
        s.changed(path);
}

void CoverArt::setOverrides(const QHash<QString, QString>& overrides)
{
    State& s = *m_state;
    s.overrides = overrides;
    s.empty();
    // Reads begun under the old overrides finish for their callers but store nothing.
    for (auto it = s.pending.keyBegin(); it != s.pending.keyEnd(); ++it)
        s.generation[*it] += 1;
    s.pending.clear();
    if (s.changed)
        s.changed(QString());
}

void CoverArt::clear()
{
    m_state->empty();
}

qint64 CoverArt::maxBytes() const
{
    return m_state->maxBytes;
}

void CoverArt::setMaxBytes(qint64 bytes)
{
    m_state->maxBytes = bytes;
}

std::optional<std::optional<QByteArray>> CoverArt::peek(const QString& path) const
{
    const State& s = *m_state;
    const auto it = s.index.constFind(path);
    if (it == s.index.constEnd())
        return std::nullopt;
    return it.value()->second;
}

qint64 CoverArt::cachedBytes() const
{
    return m_state->total;
}

int CoverArt::cachedEntries() const
{
    return int(m_state->lru.size());
}

int CoverArt::activeReads() const
{
    return m_state->active;
}

int CoverArt::waitingReads() const
{
    return int(m_state->waiting.size());
}

void CoverArt::setReadObserver(std::function<void(const QString&)> observer)
{
    m_state->observer = std::move(observer);
}

void CoverArt::setChangeObserver(std::function<void(const QString&)> observer)
{
    m_state->changed = std::move(observer);
}
