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

// Appends the batch to the stored list in one write.
void storeBatch(const SettingsService& settings, QList<LocalSong>& batch)
{
    if (batch.isEmpty())
        return;
    QList<LocalSong> stored = settings.getRawLocalSongs();
    QSet<QString> ids;
    for (const LocalSong& s : stored)
        ids.insert(s.id);
    for (const LocalSong& s : batch) {
        if (!ids.contains(s.id)) {
            ids.insert(s.id);
            stored.append(s);
        }
    }
    settings.saveLocalSongs(stored);
    batch.clear();
}

void dropNonAudioRecords(const SettingsService& settings)
{
    for (const LocalSong& song : settings.getLocalSongs()) {
        const QString name = MusicFiles::fileNameOf(song.path);
        if (MusicFiles::isAudioFileName(name))
            continue;
        settings.removeLocalSong(song.id);
        if (name == QLatin1String("profileInstalled") || name.startsWith(QLatin1String("tavix_artwork_cache")))
            QFile::remove(song.path);
    }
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

    std::optional<QList<LocalSong>> known;
    try {
        known = settings.getLocalSongs();
    } catch (...) {
    }

    if (known) {
        QSet<QString> knownKeys;
        QHash<QString, QStringList> pathsByName;
        for (const LocalSong& s : *known) {
            knownKeys.insert(MusicFiles::normPath(s.path));
            pathsByName[MusicFiles::fileNameOf(s.path).toLower()].append(s.path);
        }
        int index = 0;
        for (const QString& root : roots) {
            if (!isListable(root)) {
                everyRootListed = false;
                continue;
            }
            QFuture<QStringList> walk = QtConcurrent::run(&LibraryScanner::walkAudioFiles, root);
            FutureAwaiter pending(walk);
            const QStringList files = co_await pending;
            QList<LocalSong> batch;
            try {
                for (const QString& path : files) {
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
                        storeBatch(settings, batch);
                }
                storeBatch(settings, batch);
            } catch (...) {
                // Songs not yet stored are not reported as added.
                result.added.resize(result.added.size() - batch.size());
            }
        }
    }

    // An unplugged drive or an unreadable folder must not wipe the library.
    if (!everyRootListed)
        co_return result;
    try {
        dropNonAudioRecords(settings);
    } catch (...) {
    }
    try {
        settings.cleanupLibrary();
    } catch (...) {
    }
    co_return result;
}
