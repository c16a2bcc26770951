#include "services/library/LibraryScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QCoroTimer>
#include <QtConcurrent>
#include <chrono>

#include "models/library/IdClock.h"
#include "services/common/AllocatorTuning.h"
#include "services/common/FileNames.h"
#include "services/common/FutureAwaiter.h"
#include "services/common/IgnoredError.h"
#include "services/library/MusicFiles.h"
#include "services/store/PathKeySet.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "services/store/SongListReading.h"

namespace {

// From this many files a walk leaves enough behind to be worth handing back.
constexpr qsizetype largeWalk = 5000;

qint64 sizeOrMinusOne(const QString& path)
{
    return FileNames::fileSize(path);
}

// The stored list as this scan holds it: read once after the walks, then kept in step with
// its writes. The scan lets the event loop run only right after a write; what another writer
// stored meanwhile is read again (refresh) before the next record is added.
struct StoredList {
    QList<LocalSong> songs;
    // Per record: its file was just seen by a walk, so clean-up need not look for it.
    QList<bool> seen;
    qsizetype storedCount = 0; // the first records, as the store holds them
    qsizetype readCount = 0;   // the records as read, before this scan added any

    explicit StoredList(QList<LocalSong> list)
        : songs(std::move(list)), seen(songs.size(), false), storedCount(songs.size()), readCount(songs.size())
    {
        pathIndex.reserve(readCount);
        for (qsizetype i = 0; i < readCount; ++i)
            pathIndex.insert(songs[i].path, i);
    }

    // The record stored with exactly this path, or -1.
    qsizetype indexOfPath(const QString& path) const { return pathIndex.value(path, -1); }

    // The first record as read whose path has the path's key (another form of it: "/" where the
    // walk reports "\", another letter case), or -1; built at the first path not stored as is.
    qsizetype indexOfKey(const QString& path)
    {
        if (!keyIndexBuilt) {
            keyIndexBuilt = true;
            keyIndex.reserve(readCount);
            for (qsizetype i = readCount - 1; i >= 0; --i)
                keyIndex.insert(MusicFiles::normPath(songs[i].path), i);
        }
        return keyIndex.value(MusicFiles::normPath(path), -1);
    }

    // The path keys of the records as read; built at the first file whose exact path is not
    // stored (an unchanged folder never needs them).
    PathKeySet& knownKeys()
    {
        if (!keysBuilt) {
            keysBuilt = true;
            keys.reserve(readCount);
            for (qsizetype i = 0; i < readCount; ++i)
                keys.insert(songs[i].path);
        }
        return keys;
    }

    // Lower-cased file name -> paths of the records as read with that name.
    const QHash<QString, QStringList>& pathsByName()
    {
        if (!namesBuilt) {
            namesBuilt = true;
            for (qsizetype i = 0; i < readCount; ++i)
                names[MusicFiles::fileNameOf(songs[i].path).toLower()].append(songs[i].path);
        }
        return names;
    }

    void reserve(qsizetype more)
    {
        songs.reserve(songs.size() + more);
        seen.reserve(seen.size() + more);
    }

    void add(const LocalSong& song)
    {
        songs.append(song);
        seen.append(true);
    }

    // Writes the records added since the last write, in one write of the whole list.
    void store(const SettingsService& settings)
    {
        if (songs.size() == storedCount)
            return;
        settings.records().saveLocalSongs(songs);
        storedCount = songs.size();
    }

    // Forgets the records added since the last write (the store still has what it had).
    void dropPending()
    {
        songs.resize(storedCount);
        seen.resize(storedCount);
    }

    // Takes the list as the store now holds it, after another writer changed it; `walked` are
    // the files this scan has already been through. Copies are still told against the records
    // as first read.
    void refresh(QList<LocalSong> current, const QSet<QString>& walked)
    {
        pathsByName();
        songs = std::move(current);
        seen = QList<bool>(songs.size(), false);
        pathIndex.clear();
        pathIndex.reserve(songs.size());
        for (qsizetype i = 0; i < songs.size(); ++i) {
            seen[i] = walked.contains(songs[i].path);
            pathIndex.insert(songs[i].path, i);
        }
        storedCount = songs.size();
        readCount = songs.size();
        keyIndex.clear();
        keyIndexBuilt = false;
        if (keysBuilt) {
            keys = PathKeySet();
            keysBuilt = false;
            knownKeys();
        }
    }

private:
    QHash<QString, qsizetype> pathIndex;
    QHash<QString, qsizetype> keyIndex;
    bool keyIndexBuilt = false;
    PathKeySet keys;
    bool keysBuilt = false;
    QHash<QString, QStringList> names;
    bool namesBuilt = false;
};

// Appends n in the base (digits 0-9, then a-z), as QString::number writes it.
void appendNumber(char*& end, qint64 n, int base)
{
    quint64 rest = n < 0 ? 0 - quint64(n) : quint64(n);
    if (n < 0)
        *end++ = '-';
    char digits[64];
    int count = 0;
    do {
        const int d = int(rest % quint64(base));
        digits[count++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        rest /= quint64(base);
    } while (rest);
    while (count)
        *end++ = digits[--count];
}

// Drops records whose file name is not audio; true when one was dropped. A record flagged in
// `seen` has the path of a walked file, which is audio by the walk's own rule.
bool dropNonAudioRecords(const SettingsService& settings, const QList<LocalSong>& songs, const QList<bool>& seen)
{
    bool dropped = false;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (i < seen.size() && seen[i])
            continue;
        const LocalSong& song = songs[i];
        const QStringView name = MusicFiles::fileNameView(song.path);
        if (MusicFiles::isAudioFileName(name))
            continue;
        settings.records().removeLocalSong(song.id);
        dropped = true;
        if (name == QLatin1String("profileInstalled") || name.startsWith(QLatin1String("tavix_artwork_cache")))
            QFile::remove(song.path);
    }
    return dropped;
}

// The files of the walks this scan has been through: every root before `root`, and the first
// `count` files of that one.
QSet<QString> walkedSoFar(const QList<QStringList>& walks, qsizetype root, qsizetype count)
{
    QSet<QString> walked;
    for (qsizetype r = 0; r <= root; ++r) {
        const QStringList& files = walks[r];
        for (qsizetype i = 0; i < (r == root ? count : files.size()); ++i)
            walked.insert(files[i]);
    }
    return walked;
}

// The audio files of the roots, each walked on a worker in turn.
struct Walks {
    QList<QStringList> files; // per listable root
    bool everyRootListed = true;

    qsizetype fileCount() const
    {
        qsizetype count = 0;
        for (const QStringList& root : files)
            count += root.size();
        return count;
    }
};

QCoro::Task<Walks> walkRoots(QStringList roots)
{
    Walks walks;
    for (const QString& root : roots) {
        if (!LibraryScanner::isListable(root)) {
            walks.everyRootListed = false;
            continue;
        }
        QFuture<QStringList> walk = QtConcurrent::run(&LibraryScanner::walkAudioFiles, root);
        FutureAwaiter pending(walk);
        walks.files.append(co_await pending);
    }
    co_return walks;
}

// The stored list as read now, or nothing when it cannot be read.
std::optional<QList<LocalSong>> readStoredSongs(const SettingsService& settings)
{
    try {
        return settings.records().getRawLocalSongs();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "an unreadable list is no list: the scan never writes over it");
        return std::nullopt;
    }
}

// One scan after its walks: the walked files told against the stored list, the new ones stored
// batch by batch, then the records that no longer belong dropped.
class Scan {
public:
    Scan(const SettingsService& settings, const QList<QStringList>& walks, LibraryScanner::Batches batches)
        : m_settings(settings), m_walks(walks), m_batches(std::move(batches)),
          m_storeKey(settings.key(PrefKeys::localSongs).name)
    {
        if (std::optional<QList<LocalSong>> songs = readStoredSongs(settings))
            m_stored.emplace(std::move(*songs));
    }

    FolderSync takeResult() { return std::move(m_result); }

    // Adds the new files of every root; false when the scan must end here, with what it stored.
    QCoro::Task<bool> addNewSongs()
    {
        // An unreadable list is never written over.
        if (!m_stored)
            co_return true;
        for (qsizetype root = 0; root < m_walks.size(); ++root) {
            QCoro::Task<bool> adding = addRoot(root);
            const bool goOn = co_await std::move(adding);
            if (!goOn)
                co_return false;
        }
        co_return true;
    }

    // Drops the records whose files are gone or are not audio.
    void cleanUp(const QStringList& roots) const
    {
        bool dropped = true; // the held list is no longer the stored one
        try {
            dropped = m_stored ? dropNonAudioRecords(m_settings, m_stored->songs, m_stored->seen)
                               : dropNonAudioRecords(m_settings, m_settings.records().getLocalSongs(), {});
        } catch (...) {
            IgnoredError::note(std::current_exception(), "the records stay as they are until the next scan");
        }
        try {
            if (m_stored && !dropped)
                m_settings.records().cleanupLibrary(m_stored->songs, m_stored->seen, roots);
            else
                m_settings.records().cleanupLibrary(roots);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "the records stay as they are until the next scan");
        }
    }

private:
    // A kill between two writes leaves the batches stored so far, and the next scan finds the
    // rest again.
    QCoro::Task<bool> addRoot(qsizetype root)
    {
        const QStringList& files = m_walks[root];
        m_addedBefore = m_result.added.size();
        m_batch = std::max<qsizetype>(1, m_batches.first);
        m_inBatch = 0;
        bool grown = false;
        try {
            for (qsizetype at = 0; at < files.size(); ++at) {
                const QString& path = files[at];
                if (!isNew(path))
                    continue;
                // Grown at the first new song only: an unchanged folder leaves the list as
                // read, shared with the store's copy.
                if (!grown) {
                    grown = true;
                    m_stored->reserve(files.size() - at);
                    m_result.added.reserve(m_result.added.size() + files.size() - at);
                }
                add(path);
                if (++m_inBatch < m_batch || at + 1 == files.size())
                    continue;
                QCoro::Task<bool> storing = storeBatch(root, at);
                const bool goOn = co_await std::move(storing);
                if (!goOn)
                    co_return false;
            }
            m_stored->store(m_settings);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "songs not stored are not reported as added");
            m_stored->dropPending();
            m_result.added.resize(m_addedBefore);
        }
        co_return true;
    }

    // True for a file the stored list does not hold, by its path or as a copy of a stored file
    // (same name, same size); marks a stored path as seen.
    bool isNew(const QString& path)
    {
        qsizetype known = m_stored->indexOfPath(path);
        if (known < 0 && m_stored->knownKeys().contains(path))
            known = m_stored->indexOfKey(path);
        if (known >= 0) {
            m_stored->seen[known] = true;
            return false;
        }
        if (m_stored->knownKeys().contains(path))
            return false; // a song this scan added under another form of the path
        const QStringView name = MusicFiles::fileNameView(path);
        const QHash<QString, QStringList>& pathsByName = m_stored->pathsByName();
        const auto sameName =
            pathsByName.isEmpty() ? pathsByName.constEnd() : pathsByName.constFind(name.toString().toLower());
        if (sameName == pathsByName.constEnd())
            return true;
        const qsizetype size = sizeOrMinusOne(path);
        return size < 0 || std::none_of(sameName->begin(), sameName->end(), [size](const QString& other) {
            return sizeOrMinusOne(other) == size;
        });
    }

    void add(const QString& path)
    {
        const QStringView name = MusicFiles::fileNameView(path);
        LocalSong song{LibraryScanner::makeId(m_index), FileNames::readable(MusicFiles::titleOf(name)),
            QStringLiteral("Cihaz"), QString(), path};
        m_stored->add(song);
        m_result.added.append(std::move(song));
        m_stored->knownKeys().insert(path);
        ++m_index;
    }

    // A full batch: stored, shown, and the event loop runs once. False when the list is no
    // longer this scan's to write: another profile's, or changed and unreadable.
    QCoro::Task<bool> storeBatch(qsizetype root, qsizetype at)
    {
        m_stored->store(m_settings);
        m_addedBefore = m_result.added.size();
        m_inBatch = 0;
        m_batch *= 4;
        const quint64 written = m_settings.store().revision(m_storeKey);
        if (m_batches.stored)
            m_batches.stored();
        QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        if (m_settings.key(PrefKeys::localSongs).name != m_storeKey)
            co_return false;
        if (m_settings.store().revision(m_storeKey) == written)
            co_return true;
        std::optional<QList<LocalSong>> current = readStoredSongs(m_settings);
        // A list that cannot be read again is never written over.
        if (!current)
            co_return false;
        m_stored->refresh(std::move(*current), walkedSoFar(m_walks, root, at + 1));
        co_return true;
    }

    const SettingsService& m_settings;
    const QList<QStringList>& m_walks;
    LibraryScanner::Batches m_batches;
    // The profile whose list this scan holds: another profile's list is not this scan's to change.
    const QString m_storeKey;
    std::optional<StoredList> m_stored;
    FolderSync m_result;
    int m_index = 0;
    // The current root's batch: its size, the new songs in it so far, and the added count
    // before it.
    qsizetype m_batch = 0;
    qsizetype m_inBatch = 0;
    qsizetype m_addedBefore = 0;
};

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
    // Written into one buffer: a first scan makes an id for every file.
    char text[80] = "local_";
    char* end = text + 6;
    appendNumber(end, ms, 10);
    *end++ = '_';
    appendNumber(end, index, 10);
    *end++ = '_';
    appendNumber(end, us, 36);
    return QString::fromLatin1(text, end - text);
}

QStringList LibraryScanner::walkAudioFiles(const QString& root)
{
    QStringList files;
    // Read from the bytes: a name that is not UTF-8 still names its file.
    for (const QString& path : FileNames::walkFiles(root)) {
        const QStringView name = MusicFiles::fileNameView(path);
        if (name.startsWith(MusicFiles::cacheKey()) || !MusicFiles::isAudioFileName(name))
            continue;
        files.append(path);
    }
    return files;
}

QCoro::Task<FolderSync> LibraryScanner::run(QStringList roots, const SettingsService& settingsRef, Batches batches)
{
    const SettingsService settings = settingsRef; // stateless: a copy outlives the caller
    // Every root is walked first; the library is read after the last walk, so no change made
    // while a walk ran is missed.
    QCoro::Task<Walks> walking = walkRoots(roots);
    const Walks walks = co_await std::move(walking);

    // A large stored list is parsed on a worker, not here; the scan goes on in a turn of its own.
    const Completion parsed = SongListReading::preparedInTurn(settings);
    co_await parsed;

    Scan scan(settings, walks.files, std::move(batches));
    QCoro::Task<bool> adding = scan.addNewSongs();
    const bool finished = co_await std::move(adding);
    if (!finished)
        co_return scan.takeResult();

    // A large library's walk leaves a path per file free behind it, on a worker's heap.
    if (walks.fileCount() >= largeWalk)
        AllocatorTuning::giveBackSoon();

    // An unplugged drive or an unreadable folder must not wipe the library.
    if (walks.everyRootListed)
        scan.cleanUp(roots);
    co_return scan.takeResult();
}
