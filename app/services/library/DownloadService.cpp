/*
 * Manages the files of the music library. It finds the music folder: the chosen setting, else
 * Music under a home that is not the root, else a songs folder in app support with one-time moves
 * and tidying. It lists that folder through the shared SyncChain, and brings songs in by file
 * pick, HTTP download, saved stream or existing path. Downloads and saved streams are written to a
 * part file that is committed to the target only when complete and non-empty; any failure discards
 * it. Coroutines hold a QPointer to the service and copies of what they need, because the service
 * may be destroyed during an await. Covers are fetched from a list of addresses and checked as
 * images, and deletion removes a song together with its copies.
 */
#include "services/library/DownloadService.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QDir>
#include <QImageReader>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <memory>

#include "models/library/IdClock.h"

#include "services/common/AppPaths.h"
#include "services/common/IgnoredError.h"
#include "services/library/LegacyMigration.h"
#include "services/library/LibraryScanner.h"
#include "services/library/MusicFiles.h"
#include "services/net/HttpFetch.h"
#include "services/net/NetworkError.h"
#include "services/common/PartFile.h"
#include "services/net/ReplyByteStream.h"
#include "services/common/SafeFileName.h"
#include "services/library/SyncChain.h"
#include "services/common/FileNames.h"
#include "services/common/WholeFile.h"
#include "services/store/PrefKeys.h"

namespace {

QString musicFolderFor(const SettingsService& settings, DownloadService::Tidying& tidying);

// Returns the app-support songs folder, made if needed, and throws FileError only when it cannot
// be made. The Tidying flags let the move out of app support and the junk purge run once per
// Tidying, not on every call.
QString fallbackFolder(const SettingsService& settings, DownloadService::Tidying& tidying)
{
    const QDir support(AppPaths::appSupportDir());
    const QString songs = support.filePath(QStringLiteral("songs"));
    const QString old = support.filePath(QStringLiteral("şarkılar"));
    try {
        // The older folder is renamed only when the new name is still free, so an existing songs
        // folder is never replaced.
        if (!QFileInfo::exists(songs) && QFileInfo(old).isDir() && QDir().rename(old, songs))
            settings.records().migrateStoredPaths(old, songs);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the old folder stays as it is; the new one is made below");
    }
    if (!QFileInfo(songs).isDir() && !QDir().mkpath(songs))
        throw FileError("cannot create the music folder " + songs.toStdString());
    // The flag is set before the work, so a migration that throws is not tried again with this
    // Tidying.
    if (!tidying.supportMoveDone) {
        tidying.supportMoveDone = true;
        LegacyMigration::migrateFromSupport(support.path(), songs, settings);
        try {
            settings.records().migrateStoredPaths(old, songs);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "paths left unmoved still point at files that exist");
        }
    }
    if (!tidying.supportPurgeDone) {
        tidying.supportPurgeDone = true;
        MusicFiles::purgeCacheJunk(songs);
    }
    return songs;
}

QString musicFolderFor(const SettingsService& settings, DownloadService::Tidying& tidying)
{
    // A blank setting counts as no choice; a chosen folder is returned without checking it
    // further.
    const QString chosen = settings.getMusicDirectory().value_or(QString()).trimmed();
    if (!chosen.isEmpty()) {
        QDir().mkpath(chosen);
        return chosen;
    }
    // Never a folder at the file-system root: without a home the fallback is used.
    const QString home = AppPaths::userHome();
    // A home of "/" is the root, so the fallback is used; a home of "/home/a" gives
    // "/home/a/Music".
    if (!home.isEmpty() && !QDir(home).isRoot()) {
        const QString music = QDir(home).filePath(QStringLiteral("Music"));
        if (!QFileInfo(music).isDir())
            QDir().mkpath(music);
        // Checked again because mkpath may fail; in that case the fallback is used.
        if (QFileInfo(music).isDir())
            return music;
    }
    return fallbackFolder(settings, tidying);
}

} // namespace

// Uses the default Limits.
DownloadService::DownloadService(SyncChain& chain, SettingsService settings, QObject* parent)
    : DownloadService(chain, settings, Limits(), parent)
{}

DownloadService::DownloadService(SyncChain& chain, SettingsService settings, Limits limits, QObject* parent)
    : QObject(parent), m_chain(chain), m_limits(limits), m_settings(settings),
      m_sort(settings.store(), PrefKeys::librarySort)
{}

QString DownloadService::songsDir() const
{
    // The folder is worked out anew on each call, so a changed setting applies at the next call.
    return musicFolderFor(m_settings, *m_tidying);
}

void DownloadService::removeStalePartFiles() const
{
    try {
        const QDir folder(songsDir());
        // Only names ending in .part whose rest is an audio file name are removed, such as
        // "a.mp3.part"; other .part files and symlinks stay.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            const QString part = QStringLiteral(".part");
            if (name.endsWith(part) && MusicFiles::isAudioFileName(name.chopped(part.size())))
                QFile::remove(folder.filePath(name));
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "no music folder: nothing was left in it");
    }
}

QCoro::Task<FolderSync> DownloadService::syncFolder()
{
    // Held here: the walk goes on when this service goes while it waits its turn. The chain may
    // go too (its owner ended); then nobody is told, and its place may already hold the next one.
    const QPointer<SyncChain> chain(&m_chain);
    // The Tidying is shared, so the walk keeps it even if the service is destroyed while waiting.
    const std::shared_ptr<Tidying> tidying = m_tidying;
    const std::optional<qint64> lastEnd = chain->lastEndUs();
    // A sync that ended within syncWindowUs is not repeated; the caller waits for the last queued
    // turn and gets an empty FolderSync, not the earlier result. With a window of 2 000 000 µs and
    // a sync that ended 500 000 µs ago, no new sync runs.
    if (lastEnd && chain->nowUs() - *lastEnd < m_limits.syncWindowUs && chain->hasChain()) {
        auto running = chain->waitUntilEnded(chain->lastQueued());
        co_await std::move(running);
        co_return FolderSync();
    }
    // A sync that is queued but not yet listing is joined: this caller waits on its ticket and
    // returns the result it stores.
    if (const std::shared_ptr<WaitingSync> waiting = m_waiting) {
        auto joined = chain->waitUntilEnded(waiting->ticket);
        co_await std::move(joined);
        // One turn more: the sync's own requester hears of its end first, as it asked first.
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        co_return waiting->result.value_or(FolderSync());
    }
    // Waiting on ticket - 1 runs this sync after every earlier one; ticket 7 waits for ticket 6 to
    // end.
    const quint64 ticket = chain->enqueue();
    const auto waiting = std::make_shared<WaitingSync>(WaitingSync{ticket, std::nullopt});
    m_waiting = waiting;
    // Copies, not members, because the service may be gone after the await below.
    const SettingsService settings = m_settings;
    const Limits limits = m_limits;
    const QPointer<DownloadService> self(this);
    auto earlier = chain->waitUntilEnded(ticket - 1);
    co_await std::move(earlier);
    // From here on the folder is listed: a request now needs a sync of its own.
    if (self && self->m_waiting == waiting)
        self->m_waiting.reset();
    FolderSync result;
    try {
        const QStringList roots(musicFolderFor(settings, *tidying));
        LibraryScanner::Batches batches;
        batches.first = limits.firstScanBatch;
        // The callback holds a guarded pointer, so batches stored after the service is gone signal
        // nobody.
        batches.stored = [self] {
            if (self)
                Q_EMIT self->songsStored();
        };
        auto scanning = LibraryScanner::run(roots, settings, std::move(batches));
        result = co_await std::move(scanning);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a failed scan adds nothing; what it stored stays");
        result = FolderSync();
    }
    // The result is stored before the turn is finished, so a joined caller woken by finish can
    // read it.
    waiting->result = result;
    // When the chain is gone its ticket is never finished, because nobody is left to tell.
    if (chain)
        chain->finish(ticket, chain->nowUs());
    co_return result;
}

// Returns only the songs this sync added; a sync that was skipped within the window gives an empty
// list.
QCoro::Task<QList<LocalSong>> DownloadService::scanFolder()
{
    auto syncing = syncFolder();
    const FolderSync sync = co_await std::move(syncing);
    co_return sync.added;
}

QCoro::Task<> DownloadService::migrateLibrary()
{
    return migrateLibrary(AppPaths::programDir());
}

// Runs once. The flag is set only after the moves and the cleanup succeed, so any exception leaves
// it unset.
QCoro::Task<> DownloadService::migrateLibrary(QString programDir)
{
    const SettingsService settings = m_settings;
    try {
        if (settings.store().get(PrefKeys::libraryMigratedV2))
            co_return;
        const QString music = musicFolderFor(settings, *m_tidying);
        // An unplugged drive must not wipe the library; the next start tries again.
        if (!LibraryScanner::isListable(music))
            co_return;
        const QString musicKey = MusicFiles::normPath(QDir::cleanPath(music));
        const QStringList legacyNames = {QStringLiteral("songs"), QStringLiteral("şarkılar")};
        for (const QString& name : legacyNames) {
            const QString legacy = QDir(programDir).filePath(name);
            // A legacy folder that is the music folder itself, compared by normalised clean path,
            // is skipped, so files are not moved onto themselves.
            if (!QFileInfo(legacy).isDir() || MusicFiles::normPath(QDir::cleanPath(legacy)) == musicKey)
                continue;
            LegacyMigration::moveAudioToRoot(legacy, music, settings);
        }
        settings.records().cleanupLibrary({music});
        settings.store().set(PrefKeys::libraryMigratedV2, true);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "left unset, so the next start tries again");
    }
    co_return;
}

QCoro::Task<QList<LocalSong>> DownloadService::importFromPicker()
{
    // Precondition: a picker must be installed before an import.
    if (!m_picker)
        throw FileError("no file dialog is installed");
    QPointer<DownloadService> self(this);
    auto picking = m_picker(MusicFiles::pickerExtensions());
    const std::optional<QList<QUrl>> picked = co_await std::move(picking);
    // The service may be destroyed while the picker is open; in that case the import ends with
    // FileError.
    if (!self)
        throw FileError("the import was discarded");
    // No list, or an empty one, counts as a cancelled pick.
    m_lastPickCancelled = !picked || picked->isEmpty();
    if (m_lastPickCancelled) {
        // A stale count would make the screen report skipped files for a cancelled pick.
        m_skippedCount = 0;
        co_return QList<LocalSong>();
    }
    const QString folder = importDir();
    // The count is reset before the copies, so an import that throws midway reports no count from
    // an older pick.
    m_skippedCount = 0;
    QList<LocalSong> added;
    int skipped = 0;
    for (const QUrl& url : *picked) {
        // Non-local URLs give an empty source and are counted as skipped.
        const QString source = url.isLocalFile() ? url.toLocalFile() : QString();
        const QString name = MusicFiles::fileNameOf(source);
        if (source.isEmpty() || !MusicFiles::isAudioFileName(name)) {
            ++skipped;
            continue;
        }
        // The id joins the clock's milliseconds with the number added so far, giving
        // local_<millis>_0, local_<millis>_1 and so on, so files copied in the same millisecond
        // still differ.
        const QString id = QStringLiteral("local_%1_%2").arg(IdClock::nextMillis()).arg(added.size());
        // The copy is named after the id, not the picked name, with the extension MusicFiles
        // chooses for it.
        const QString target = QDir(folder).filePath(id + QLatin1Char('.') + MusicFiles::namingExtension(name));
        auto copying = PartFile::copyComplete(source, target);
        const bool copied = co_await std::move(copying);
        if (!self)
            throw FileError("the import was discarded");
        // A failed copy is counted as skipped rather than thrown, so the other files still import.
        if (!copied) {
            ++skipped;
            continue;
        }
        const LocalSong song{id, MusicFiles::titleOf(name), LocalSong::deviceArtist(), QString(), target};
        m_settings.records().addLocalSong(song);
        added.append(song);
    }
    m_skippedCount = skipped;
    co_return added;
}

// Only the last dot of the URL's path counts, and an extension of 1 to 4 ASCII letters or digits
// is kept. So /a/b.flac gives flac, while /a/b.jpeg2, /a.b/c (whose text after the dot is "b/c")
// and /a/b all give mp3; the query is not part of the path.
QString DownloadService::downloadExtension(const QString& address)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]{1,4}$"));
    const QUrl url(address);
    const QString path = url.isValid() ? url.path() : QString();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("mp3");
    const QString ext = path.mid(dot + 1);
    return safe.match(ext).hasMatch() ? ext : QStringLiteral("mp3");
}

QCoro::Task<QString> DownloadService::download(Song song)
{
    const QString folder = importDir();
    // An id that cleans down to nothing still gets a file name.
    QString base = SafeFileName::make(song.id, SafeFileName::Charset::Strict);
    if (base.isEmpty())
        base = QStringLiteral("song");
    const QString target =
        SafeFileName::inFolder(folder, base + QLatin1Char('.') + downloadExtension(song.downloadUrl));
    QPointer<DownloadService> self(this);
    auto downloading = downloadTo(QUrl(song.downloadUrl), target);
    co_await std::move(downloading);
    // The file is already committed here, so if the service is gone it stays in the folder but is
    // not recorded.
    if (!self)
        throw FileError("the download was discarded");
    m_settings.collections().addDownloadedSong(song.id);
    m_settings.collections().saveDownloadedSongMeta(song.id, song.title, song.artist, song.album, target);
    // A record is added only when no record already has this path.
    addServerSongToLibrary(song, target);
    co_return target;
}

QCoro::Task<> DownloadService::downloadTo(QUrl address, QString target)
{
    using Kind = NetworkError::Kind;
    // Precondition: only a fetchable address is requested; anything else is a NetworkError of kind
    // Address.
    if (!HttpFetch::isFetchable(address))
        throw NetworkError(Kind::Address, QStringLiteral("İndirme başarısız: geçersiz adres"));
    const QString part = PartFile::partOf(target);
    // A copy: the chunks may still come while this service is being destroyed.
    const Limits limits = m_limits;
    QPointer<QNetworkReply> reply = m_net.get(QNetworkRequest(address));
    // Through the guarded pointer: the reply dies with the manager when this service goes.
    const auto release = qScopeGuard([reply] {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    });
    ReplyByteStream stream(reply);
    std::exception_ptr failure;
    try {
        // The head comes with the first chunk or the finish, whichever is first.
        std::optional<QByteArray> first;
        std::exception_ptr headError;
        try {
            auto head = stream.next(limits.headMs);
            first = co_await std::move(head);
        } catch (...) {
            headError = std::current_exception();
        }
        // The status is checked before a head error, so an answer with a status other than 200
        // that also timed out reports its status. A status of 0, meaning no reply or no HTTP
        // status, skips the check.
        const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        if (status > 0 && status != 200)
            throw NetworkError(Kind::Status, QStringLiteral("İndirme başarısız: %1").arg(status), status);
        if (headError)
            std::rethrow_exception(headError);
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);

        // Data goes only to the part file, truncated so a stale one from an earlier try is
        // overwritten; the target is touched only by the commit.
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileError("cannot write " + part.toStdString());
        qint64 written = 0;
        // The chunk read with the head is written first, and a nullopt from the stream ends the
        // body; idleMs is passed as the limit for each further read.
        for (std::optional<QByteArray> chunk = std::move(first); chunk;) {
            if (file.write(*chunk) != chunk->size())
                throw FileError("cannot write " + part.toStdString());
            written += chunk->size();
            auto reading = stream.next(limits.idleMs);
            chunk = co_await std::move(reading);
        }
        if (!file.flush())
            throw FileError("cannot write " + part.toStdString());
        file.close();
        // A body cut short is not a song: the answer's own length must have arrived.
        if (announced.isValid() && announced.toLongLong() != written)
            throw NetworkError(Kind::Connection, QStringLiteral("İndirme başarısız: eksik dosya"));
        if (written == 0)
            throw NetworkError(Kind::Format, QStringLiteral("İndirme başarısız: boş dosya"));
        PartFile::commit(part, target, true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every failure, whether of the network or the disk, removes the part file before it is thrown
    // on, so no half file is left among the songs.
    if (failure) {
        PartFile::discard(part);
        std::rethrow_exception(failure);
    }
}

void DownloadService::addServerSongToLibrary(const Song& song, const QString& file) const
{
    // Paths are compared case-insensitively, so C:/Music/A.mp3 and c:/music/a.mp3 count as one; a
    // new record's id is the server id with server_ in front.
    const QString key = file.toLower();
    for (const LocalSong& s : m_settings.records().getLocalSongs()) {
        if (s.path.toLower() == key)
            return;
    }
    m_settings.records().addLocalSong({QStringLiteral("server_") + song.id, song.title, song.artist, song.album, file});
}

QCoro::Task<LocalSong> DownloadService::saveStreamToLibrary(ByteStream& stream, qint64 totalBytes, QString fileName,
    QString artist, std::function<void(double)> onProgress, QString title)
{
    const QString folder = importDir();
    const QString cleaned = SafeFileName::make(fileName, SafeFileName::Charset::Windows);
    // An empty cleaned name falls back to song.m4a, and uniqueFile gives the name the target takes
    // in the folder.
    const QString target = MusicFiles::uniqueFile(folder, cleaned.isEmpty() ? QStringLiteral("song.m4a") : cleaned);
    SafeFileName::inFolder(folder, MusicFiles::fileNameOf(target));
    const QString part = PartFile::partOf(target);
    QPointer<DownloadService> self(this);
    std::exception_ptr failure;
    try {
        // Progress is bytes over totalBytes, clamped to 0..1, so 3 MB of 4 MB gives 0.75. With no
        // total, the callback is first called at the end.
        auto filling = PartFile::fill(stream, part, m_limits.streamIdleMs, [&](qint64 bytes) {
            if (totalBytes > 0 && onProgress)
                onProgress(std::clamp(double(bytes) / double(totalBytes), 0.0, 1.0));
        });
        const qint64 written = co_await std::move(filling);
        // An empty stream is a failure, so no empty file is committed.
        if (written == 0)
            throw FileError("empty");
        PartFile::commit(part, target, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        PartFile::discard(part);
        std::rethrow_exception(failure);
    }
    // Checked after the commit: the file stays on disk, which KeptFileError tells the caller.
    if (!self)
        throw KeptFileError("the save was discarded");
    // The id joins the milliseconds with the microseconds written in base 36.
    const LocalSong song{
        QStringLiteral("local_%1_%2").arg(IdClock::nextMillis()).arg(QString::number(IdClock::nextMicros(), 36)),
        title.isEmpty() ? MusicFiles::titleOf(cleaned) : title,
        artist.isEmpty() ? LocalSong::downloaderArtist() : artist, QString(), target};
    // A failed record also throws KeptFileError, because the file is already in place.
    try {
        m_settings.records().addLocalSong(song);
    } catch (const std::exception& e) {
        throw KeptFileError(std::string("cannot record ") + target.toStdString() + ": " + e.what());
    }
    // 1.0 is reported only after the record is saved.
    if (onProgress)
        onProgress(1.0);
    co_return song;
}

LocalSong DownloadService::addFileToLibrary(const QString& file) const
{
    // An existing record with the same normalised path is returned instead of adding a new one.
    const QString key = MusicFiles::normPath(file);
    for (const LocalSong& s : m_settings.records().getLocalSongs()) {
        if (MusicFiles::normPath(s.path) == key)
            return s;
    }
    const QString name = MusicFiles::titleOf(MusicFiles::fileNameOf(file));
    // A title of the form "Artist - Song" is split at the first " - ", so "A - B - C" gives the
    // artist A and the title "B - C". With no " - ", or one at the very start (split 0), the whole
    // name is the title and the downloader artist is used.
    const qsizetype split = name.indexOf(QStringLiteral(" - "));
    const bool hasArtist = split > 0;
    const LocalSong song{
        QStringLiteral("local_%1_%2").arg(IdClock::nextMillis()).arg(QString::number(IdClock::nextMicros(), 36)),
        hasArtist ? name.mid(split + 3) : name, hasArtist ? name.left(split) : LocalSong::downloaderArtist(), QString(),
        file};
    m_settings.records().addLocalSong(song);
    return song;
}

QString DownloadService::coversDir()
{
    return AppPaths::appSupportFile(QStringLiteral("song_covers"));
}

quint32 DownloadService::coverHash(const QString& id)
{
    // FNV-1a over UTF-8, kept to 31 bits so it reads the same as a signed number.
    quint32 hash = 2166136261u;
    for (const char c : id.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // The mask clears the top bit, so the value lies in 0..2147483647 and prints the same whether
    // read as signed or unsigned.
    return hash & 0x7fffffffu;
}

bool DownloadService::isImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The whole picture is decoded under this allocation cap, so a picture that would need more
    // memory counts as no image.
    reader.setAllocationLimit(maxCoverDecodeMiB);
    return !reader.read().isNull();
}

QCoro::Task<std::optional<QString>> DownloadService::attachCover(LocalSong song, QStringList addresses)
{
    QPointer<DownloadService> self(this);
    // Addresses are tried in order. The first one that yields a saved picture becomes the song's
    // override and ends the loop; if none does, the result is nullopt.
    for (const QString& address : addresses) {
        QCoro::Task<HttpAnswer> fetched =
            HttpFetch::get(m_net, QNetworkRequest(QUrl(address)), m_limits.coverMs, maxCoverBytes);
        const HttpAnswer answer = co_await std::move(fetched);
        if (!self)
            co_return std::nullopt;
        // Only a picture is kept: an error page or a huge body is not a cover.
        if (answer.status != 200 || answer.body.size() < 1024 || !isImage(answer.body))
            continue;
        try {
            if (!QDir().mkpath(coversDir()))
                continue;
            // The name joins the id's hash with the current milliseconds, so a new cover gets a
            // new name rather than reusing the file an older override points at.
            const QString path =
                QDir(coversDir())
                    .filePath(QStringLiteral("%1_%2.jpg")
                                  .arg(QString::number(coverHash(song.id)), QString::number(IdClock::nextMillis())));
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size()
                || !WholeFile::commit(file))
                continue;
            m_settings.records().setSongOverride(song.id, song.title, song.artist, song.album, path);
            co_return path;
        } catch (...) {
            IgnoredError::note(std::current_exception(), "a cover that cannot be saved: the next address is tried");
        }
    }
    co_return std::nullopt;
}

bool DownloadService::deleteLocalSong(const QString& id) const
{
    const QList<LocalSong> songs = m_settings.records().getLocalSongs();
    const auto song = std::find_if(songs.begin(), songs.end(), [&](const LocalSong& s) { return s.id == id; });
    // An unknown id still has its record and its collection places removed, and counts as deleted.
    if (song == songs.end()) {
        m_settings.records().removeLocalSong(id);
        m_settings.collections().removeSongIdFromCollections(id);
        return true;
    }
    // A missing file counts as removed, and an installed remover replaces the file-system removal.
    // A failed remove that leaves no file behind also counts as done.
    const auto remove = [this](const QString& path) {
        if (!FileNames::exists(path))
            return true;
        if (m_remover)
            return m_remover(path);
        return FileNames::remove(path) || !FileNames::exists(path);
    };
    // A record whose file stays would come back at the next scan as a new song, without its
    // likes and playlist places: it is kept.
    QList<LocalSong> gone;
    QSet<QString> kept;
    // Every copy that findCopies returns for the song is removed together with it.
    for (const LocalSong& copy : m_settings.records().findCopies(*song, songs)) {
        if (remove(copy.path))
            gone.append(copy);
        else
            kept.insert(copy.id);
    }
    for (const LocalSong& copy : gone) {
        // A record is dropped only when no copy with the same id had its file kept.
        if (kept.contains(copy.id))
            continue;
        m_settings.records().removeLocalSong(copy.id);
        // Collection places are removed only when every file is gone; if any copy's file stays,
        // the song keeps its places.
        if (kept.isEmpty())
            m_settings.collections().removeSongIdFromCollections(copy.id);
    }
    // True only when no copy's file had to be kept.
    return kept.isEmpty();
}

QList<LocalSong> DownloadService::resolveSongIds(const QStringList& ids) const
{
    QHash<QString, LocalSong> byId;
    for (const LocalSong& s : m_settings.records().getLocalSongs())
        byId.insert(s.id, s);
    QList<LocalSong> result;
    QSet<QString> taken;
    for (const QString& id : ids) {
        // Each id is looked up as itself, then with server_ and with local_ in front, and for a
        // server_ id also without that prefix; the first hit wins. So "server_42" tries server_42,
        // server_server_42, local_server_42 and then 42.
        QStringList candidates = {id, QStringLiteral("server_") + id, QStringLiteral("local_") + id};
        if (id.startsWith(QLatin1String("server_")))
            candidates.append(id.mid(7));
        for (const QString& candidate : candidates) {
            const auto hit = byId.constFind(candidate);
            if (hit == byId.constEnd())
                continue;
            // A record found for two ids is listed once, at the place of the first one; the result
            // follows the order of the ids.
            if (!taken.contains(hit->id)) {
                taken.insert(hit->id);
                result.append(*hit);
            }
            break;
        }
    }
    return result;
}
