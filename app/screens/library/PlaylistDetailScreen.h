#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/library/Song.h"
#include "services/store/SettingsService.h"

class DownloadService;
class PageRoutes;
class PlayerService;
class RecyclingList;
class LibraryTopBar;
class IconButton;
class QLabel;
class QStackedWidget;
class QPushButton;

// The pushed page of one playlist, or of the liked songs without a playlist id: its songs in
// stored order, local and streamed, played in order or shuffled, reordered by press-and-hold
// and drag; rename, cover, folder, export and delete for a playlist. It closes with true after
// deleting its playlist.
class PlaylistDetailScreen : public QWidget {
    Q_OBJECT
public:
    // One row. The key is the local song's id when there is one, else the song's: what the
    // picker and playback use. A row also keeps every stored id that produced it (a stored
    // server id "abc" shown as the downloaded "server_abc"), so removing, reordering and liking
    // reach what is stored.
    struct Entry {
        std::optional<LocalSong> local;
        Song song;
        QStringList storedIds;

        QString key() const { return local ? local->id : song.id; }
    };

    // The song picker is asked for through `routes`.
    PlaylistDetailScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
        PageRoutes& routes, std::optional<QString> playlistId, QString name, QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    const QList<Entry>& entries() const { return m_entries; }
    const QSet<QString>& liked() const { return m_liked; }
    const std::optional<QString>& coverPath() const { return m_coverPath; }
    QString title() const { return m_title; }
    bool isLikedSongs() const { return !m_playlistId.has_value(); }
    RecyclingList* list() const { return m_list; }
    // The values of the top bar's menu as it would be built now.
    QStringList menuValues() const;

    // Rows for stored ids: each id tried as itself, "server_" + id, "local_" + id and, for a
    // "server_" id, without the prefix, then as a streamed song; a song met again is not
    // shown again (its stored id joins the first row).
    static QList<Entry> resolveEntries(
        const QStringList& storedIds, const QList<LocalSong>& locals, const QHash<QString, Song>& streamed);
    // The title with \ / : * ? " < > | as "_", then ".m3u8".
    static QString exportFileName(const QString& title);
    // "playlist_covers" in the application-support folder.
    static QString coversDir();
    // Whether the row counts as liked: its key or any of its stored ids.
    bool isLiked(const Entry& entry) const;

private:
    friend struct PlaylistDetailScreenAccess;

    void load();
    void play(int index, bool shuffle = false);
    void reorder(int oldIndex, int newIndex);
    void toggleFavorite(int row);
    void removeFromPlaylist(int row);
    QCoro::Task<> addSongs();
    QCoro::Task<> rename();
    QCoro::Task<> pickCover();
    void removeCover();
    QCoro::Task<> moveToFolder();
    QCoro::Task<> exportPlaylist();
    QCoro::Task<> deletePlaylist();
    void deleteOwnCover(const std::optional<QString>& path) const;

    void buildUi();
    QWidget* buildHeader();
    void openMenu();
    void bindRow(QWidget* row, int index);
    void refreshView();
    void retranslate();

    SettingsService m_settings;
    QPointer<DownloadService> m_downloads;
    QPointer<PlayerService> m_player;
    PageRoutes& m_routes;
    std::optional<QString> m_playlistId;
    QString m_title;
    QList<Entry> m_entries;
    QSet<QString> m_liked;
    std::optional<QString> m_coverPath;
    bool m_loading = true;
    bool m_firstLoad = true;

    LibraryTopBar* m_topBar = nullptr;
    IconButton* m_addButton = nullptr;
    IconButton* m_menuButton = nullptr;
    QStackedWidget* m_body = nullptr;
    RecyclingList* m_list = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_emptyAdd = nullptr;
    class PlaylistCoverButton* m_cover = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_headerCount = nullptr;
    QLabel* m_headerHint = nullptr;
    QPushButton* m_playAll = nullptr;
    IconButton* m_shuffle = nullptr;
    QPushButton* m_headerAdd = nullptr;
};
