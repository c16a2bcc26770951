#pragma once

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/library/Song.h"
#include "services/library/FolderSync.h"
#include "services/store/SettingsService.h"
#include "services/store/StoredSetting.h"

class ByteStream;
class SyncChain;

// The owner of the music folder and of every file operation on local songs: where the folder
// is, the one-time move of legacy folders, the folder sync, imports, downloads, saved streams,
// covers, deletion and id resolution. Any number may exist; those that share a sync chain
// never walk the folder at the same time.
class DownloadService : public QObject {
    Q_OBJECT
public:
    // The file dialog of an import: offered extensions in, picked file addresses out; none
    // when the user cancelled. The UI installs the platform dialog; tests install their own.
    using FilePicker = std::function<QCoro::Task<std::optional<QList<QUrl>>>(const QStringList& extensions)>;
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }
    // Removes one song file; true when nothing is left at the path. Tests put failures here.
    using FileRemover = std::function<bool(const QString& path)>;
    void setFileRemover(FileRemover remover) { m_remover = std::move(remover); }

    // Time limits and the sync window; tests shorten them.
    struct Limits {
        int headMs = 30000;       // server download: the answer's head
        int idleMs = 30000;       // server download: between chunks
        int streamIdleMs = 60000; // saved stream: between chunks
        int coverMs = 15000;      // cover image: the whole answer
        qint64 syncWindowUs = 3000000;
        qsizetype firstScanBatch = 2000; // new songs a sync stores before it first shows them
    };
    // The one-time tidying of the fallback folder, done by the first look at it.
    struct Tidying {
        bool supportMoveDone = false;
        bool supportPurgeDone = false;
    };

    DownloadService(SyncChain& chain, SettingsService settings, QObject* parent = nullptr);
    DownloadService(SyncChain& chain, SettingsService settings, Limits limits, QObject* parent = nullptr);
    // Takes effect from the next request.
    void setLimits(Limits limits) { m_limits = limits; }

    // The music folder: the trimmed "music_directory" (created when missing), else "Music" in
    // the user's home (when it exists or can be made), else "songs" in the
    // application-support folder. Throws only when that last folder cannot be made.
    QString songsDir() const;
    QString importDir() const { return songsDir(); }
    QStringList scanRoots() const { return {songsDir()}; }

    // Runs or joins a folder sync; never throws. A request while this service's sync waits its
    // turn joins that sync and gets its result: the sync has not listed anything yet, so it sees
    // whatever changed before the request. Requests within the window after a sync ended wait
    // for the queued syncs and get an empty result.
    QCoro::Task<FolderSync> syncFolder();
    QCoro::Task<QList<LocalSong>> scanFolder();
    // The one-time move of the legacy folders beside the program into the music folder.
    // Never throws.
    QCoro::Task<> migrateLibrary();
    QCoro::Task<> migrateLibrary(QString programDir);

    // Removes what downloads and copies killed mid-transfer by an earlier run (a power cut)
    // left: files "<song file>.part" directly in the music folder, the only place they are
    // written. For the start, before anything writes there. Never throws.
    void removeStalePartFiles() const;

    // Picked audio files copied into the music folder and recorded, in picked order.
    QCoro::Task<QList<LocalSong>> importFromPicker();
    int skippedCount() const { return m_skippedCount; }
    // True when the last import's dialog was cancelled (skippedCount is then 0).
    bool lastPickCancelled() const { return m_lastPickCancelled; }

    // Downloads a music-server song into the music folder, records it, yields the file.
    QCoro::Task<QString> download(Song song);
    void addServerSongToLibrary(const Song& song, const QString& file) const;
    // Writes the chunks to a new file in the music folder and records it. `stream` must live
    // until the task ends. A failure after the file is in place is a KeptFileError.
    QCoro::Task<LocalSong> saveStreamToLibrary(ByteStream& stream, qint64 totalBytes, QString fileName, QString artist,
        std::function<void(double)> onProgress, QString title);
    LocalSong addFileToLibrary(const QString& file) const;
    // The stored cover's path, or none. Never throws. Only bytes that decode as a picture,
    // at most maxCoverBytes, are kept.
    QCoro::Task<std::optional<QString>> attachCover(LocalSong song, QStringList addresses);
    static constexpr qint64 maxCoverBytes = 10LL * 1024 * 1024;
    static constexpr int maxCoverDecodeMiB = 256;
    static bool isImage(const QByteArray& bytes);
    // Deletes the song with this id and all its copies, files included. A copy whose file
    // stays keeps its record, and while any copy stays no id of the song leaves the liked songs
    // or the playlists. False when a file stayed.
    bool deleteLocalSong(const QString& id) const;
    QList<LocalSong> resolveSongIds(const QStringList& ids) const;

    // The order of the Library tab's song list, as LibrarySort's position.
    StoredSetting<qint64>& sortSetting() { return m_sort; }

    // The server download's extension: at most four characters after the path's last ".",
    // letters and digits only; "mp3" otherwise.
    static QString downloadExtension(const QString& address);
    // "song_covers" in the application-support folder.
    static QString coversDir();
    // The non-negative 32-bit hash of a song id used in cover file names.
    static quint32 coverHash(const QString& id);

Q_SIGNALS:
    // A running sync stored a batch of new songs; more follow.
    void songsStored();

private:
    QCoro::Task<> downloadTo(QUrl address, QString target);
    QString fallbackDir() const;

    // A sync that has taken its ticket and not yet started: later requests join it.
    struct WaitingSync {
        quint64 ticket = 0;
        std::optional<FolderSync> result; // set when it has ended
    };

    SyncChain& m_chain;
    std::shared_ptr<WaitingSync> m_waiting;
    Limits m_limits;
    std::shared_ptr<Tidying> m_tidying = std::make_shared<Tidying>();
    FilePicker m_picker;
    FileRemover m_remover;
    SettingsService m_settings;
    StoredSetting<qint64> m_sort;
    QNetworkAccessManager m_net;
    int m_skippedCount = 0;
    bool m_lastPickCancelled = false;
};
