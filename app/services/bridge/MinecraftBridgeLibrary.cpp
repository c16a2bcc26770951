// The library as the bridge answers it: sorted by title and written out on a worker, so that a
// game client reading or playing a large library never holds up the window.
#include "services/bridge/MinecraftBridge.h"

#include <QtConcurrent>
#include <numeric>
#include <vector>

#include "models/library/LocalSong.h"
#include "models/library/Song.h"
#include "services/common/FutureAwaiter.h"

QList<LocalSong> MinecraftBridge::sortedByTitle(const QList<LocalSong>& songs)
{
    // Each title is lowered once, not at every comparison.
    QStringList keys;
    keys.reserve(songs.size());
    for (const LocalSong& song : songs)
        keys.append(song.title.toLower());
    std::vector<qsizetype> order(size_t(songs.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<LocalSong> sorted;
    sorted.reserve(songs.size());
    for (const qsizetype i : order)
        sorted.append(songs[i]);
    return sorted;
}

QByteArray MinecraftBridge::libraryJson(const QList<LocalSong>& songs)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LocalSong& song : sortedByTitle(songs))
        list.push_back(localJson(song));
    return JsonText::toJson(nlohmann::ordered_json::object({{QStringLiteral("songs"), std::move(list)}}));
}

QList<Song> MinecraftBridge::librarySongs(const QList<LocalSong>& songs)
{
    QList<Song> out;
    out.reserve(songs.size());
    for (const LocalSong& local : sortedByTitle(songs))
        out.append(Song::fromLocal(local));
    return out;
}

QCoro::Task<QByteArray> MinecraftBridge::libraryBody(QList<LocalSong> unique)
{
    QFuture<QByteArray> writing = QtConcurrent::run(&MinecraftBridge::libraryJson, std::move(unique));
    FutureAwaiter pending(writing);
    co_return co_await pending;
}

QCoro::Task<QList<Song>> MinecraftBridge::libraryQueue(QList<LocalSong> unique)
{
    QFuture<QList<Song>> sorting = QtConcurrent::run(&MinecraftBridge::librarySongs, std::move(unique));
    FutureAwaiter pending(sorting);
    co_return co_await pending;
}
