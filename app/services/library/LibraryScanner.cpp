#include "services/library/LibraryScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent>

#include "models/IdClock.h"
#include "services/common/FutureAwaiter.h"
#include "services/library/MusicFiles.h"
#include "services/store/SettingsService.h"

namespace {

qint64 sizeOrMinusOne(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

// The stored list as this scan holds it: read once after the walk, then kept in step with
// every write, so a batch costs one write and no re-read. Nothing else runs between the read
// and the last write (no suspension in between), so the copy cannot go stale.
struct StoredList {
    QList<LocalSong> songs;
    QSet<QString> ids;

    explicit StoredList(QList<LocalSong> list) : songs(std::move(list))
    {
        for (const LocalSong& s : songs)
            ids.insert(s.id);
    }

    // Appends the batch in one write.
    void store(const SettingsService& settings, QList<LocalSong>& batch)
    {
        if (batch.isEmpty())
            return;
        QList<LocalSong> next = songs;
        QSet<QString> nextIds = ids;
        for (const LocalSong& s : batch) {
            if (!nextIds.contains(s.id)) {
                nextIds.insert(s.id);
                next.append(s);
            }
        }
        settings.saveLocalSongs(next);
        songs = std::move(next);
        ids = std::move(nextIds);
        batch.clear();
    }
};

// Drops records whose file name is not audio; true when one was dropped.
bool dropNonAudioRecords(const SettingsService& settings, const QList<LocalSong>& songs)
{
    bool dropped = false;
    for (const LocalSong& song : songs) {
        const QString name = MusicFiles::fileNameOf(song.path);
        if (MusicFiles::isAudioFileName(name))
            continue;
        settings.removeLocalSong(song.id);
        dropped = true;
        if (name == QLatin1String("profileInstalled") || name.startsWith(QLatin1String("tavix_artwork_cache")))
            QFile::remove(song.path);
    }
    return dropped;
}

} // namespace

bool LibraryScanner::isListable(const QString& folder)
{
    const QDir dir(folder);
    return dir.exists() && dir.isReadable();
}

QString LibraryScanner::makeId(int index)
{
    const qint64 ms = IdClock::nextMillis();
    const qint64 us = IdClock::nextMicros();
    return QStringLiteral("local_%1_%2_%3").arg(QString::number(ms), QString::number(index), QString::number(us, 36));
}

QStringList LibraryScanner::walkAudioFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(MusicFiles::cacheKey()) || !MusicFiles::isAudioFileName(name))
            continue;
        files.append(path);
    }
    return files;
}

QCoro::Task<FolderSync> LibraryScanner::run(QStringList roots, const SettingsService& settingsRef)
{
    const SettingsService settings = settingsRef; // stateless: a copy outlives the caller
    FolderSync result;
    bool everyRootListed = true;

    // Every root is walked first; the library is read after the last walk, so no change made
    // while a walk ran is missed.
    QList<QStringList> walks;
    for (const QString& root : roots) {
        if (!isListable(root)) {
            everyRootListed = false;
            continue;
        }
        QFuture<QStringList> walk = QtConcurrent::run(&LibraryScanner::walkAudioFiles, root);
        FutureAwaiter pending(walk);
        walks.append(co_await pending);
    }

    std::optional<StoredList> stored;
    try {
        stored.emplace(settings.getRawLocalSongs());
    } catch (...) {
    }

    QSet<QString> present; // the files the walks have just seen
    if (stored) {
        QSet<QString> knownKeys;
        QHash<QString, QStringList> pathsByName;
        for (const LocalSong& s : stored->songs) {
            knownKeys.insert(MusicFiles::normPath(s.path));
            pathsByName[MusicFiles::fileNameOf(s.path).toLower()].append(s.path);
        }
        int index = 0;
        for (const QStringList& files : std::as_const(walks)) {
            QList<LocalSong> batch;
            try {
                for (const QString& path : files) {
                    present.insert(path);
                    const QString key = MusicFiles::normPath(path);
                    if (knownKeys.contains(key))
                        continue;
                    const QString name = MusicFiles::fileNameOf(path);
                    const auto sameName = pathsByName.constFind(name.toLower());
                    if (sameName != pathsByName.constEnd()) {
                        const qint64 size = sizeOrMinusOne(path);
                        const bool copy = size >= 0 && std::any_of(sameName->begin(), sameName->end(),
                            [size](const QString& other) { return sizeOrMinusOne(other) == size; });
                        if (copy)
                            continue;
                    }
                    LocalSong song { makeId(index), MusicFiles::titleOf(name), QStringLiteral("Cihaz"), QString(), path };
                    batch.append(song);
                    result.added.append(song);
                    knownKeys.insert(key);
                    ++index;
                    if (batch.size() >= batchSize)
                        stored->store(settings, batch);
                }
                stored->store(settings, batch);
            } catch (...) {
                // Songs not yet stored are not reported as added.
                result.added.resize(result.added.size() - batch.size());
            }
        }
    }

    // An unplugged drive or an unreadable folder must not wipe the library.
    if (!everyRootListed)
        co_return result;
    bool dropped = true; // the held list is no longer the stored one
    try {
        dropped = dropNonAudioRecords(settings, stored ? stored->songs : settings.getLocalSongs());
    } catch (...) {
    }
    try {
        if (stored && !dropped)
            settings.cleanupLibrary(stored->songs, present);
        else
            settings.cleanupLibrary();
    } catch (...) {
    }
    co_return result;
}
