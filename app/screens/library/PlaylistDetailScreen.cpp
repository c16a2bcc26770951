/*
 * Loads the stored ids of one playlist, or of the liked songs when there is no playlist id,
 * resolves them into rows of downloaded and streamed songs, and acts on those rows. Most actions
 * write through the settings collections and then call load(), which reads everything again and
 * redraws, so the rows follow the store. reorder works the other way: it moves the rows in memory
 * first and then stores the new order. The coroutine actions keep a PageGuard across each await.
 * moveToFolder and deletePlaylist write through copies of the id and settings taken before their
 * await.
 */
#include "screens/library/PlaylistDetailScreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <random>

#include "models/library/IdClock.h"
#include "screens/common/PageRoutes.h"
#include "services/common/AppPaths.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/SafeFileName.h"
#include "services/library/DownloadService.h"
#include "services/library/PlaylistIo.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/library/PlaylistFolderDialog.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/RecyclingList.h"
#include "services/common/WholeFile.h"
#include "widgets/kit/pages/ProfileBound.h"

PlaylistDetailScreen::PlaylistDetailScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
    PageRoutes& routes, std::optional<QString> playlistId, QString name, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_downloads(downloads), m_player(player), m_routes(routes),
      m_playlistId(std::move(playlistId)), m_title(std::move(name))
{
    setObjectName(m_playlistId ? QStringLiteral("playlistPage") : QStringLiteral("likedSongsPage"));
    ProfileBound::closeOnProfileChange(this, m_settings.store());
    buildUi();
    // Any player change rebinds the visible rows, so the playing mark follows the current song.
    if (m_player)
        connect(m_player, &PlayerService::changed, this, [this] { m_list->rebind(); });
    // buildUi must run first, because load ends in refreshView, which uses the widgets.
    load();
}

QList<PlaylistDetailScreen::Entry> PlaylistDetailScreen::resolveEntries(
    const QStringList& storedIds, const QList<LocalSong>& locals, const QHash<QString, Song>& streamed)
{
    // If two local songs share an id, the later one replaces the earlier one here.
    QHash<QString, LocalSong> byId;
    for (const LocalSong& song : locals)
        byId.insert(song.id, song);
    QList<Entry> entries;
    QHash<QString, qsizetype> rowOf; // shown song id to its row
    for (const QString& id : storedIds) {
        // Example: stored "abc" tries "abc", "server_abc" and "local_abc". Stored "server_abc"
        // also tries "abc", since mid(7) drops the seven-character prefix.
        QStringList candidates = {id, QStringLiteral("server_") + id, QStringLiteral("local_") + id};
        if (id.startsWith(QLatin1String("server_")))
            candidates.append(id.mid(7));
        Entry entry;
        for (const QString& candidate : candidates) {
            const auto hit = byId.constFind(candidate);
            if (hit != byId.constEnd()) {
                entry.local = *hit;
                entry.song = Song::fromLocal(*hit);
                break;
            }
        }
        // With no local match the id falls back to streamed metadata. With neither, the id gives
        // no row, so it disappears from view but stays stored.
        if (!entry.local) {
            const auto hit = streamed.constFind(id);
            if (hit == streamed.constEnd())
                continue;
            entry.song = *hit;
        }
        const QString shown = entry.key();
        // Two stored ids that reach the same key give one row at the first one's position. For
        // example, "abc" and "server_abc" both resolving to the local "server_abc" make a single
        // row holding both ids.
        if (const auto seen = rowOf.constFind(shown); seen != rowOf.constEnd()) {
            QStringList& ids = entries[*seen].storedIds;
            if (!ids.contains(id))
                ids.append(id);
            continue;
        }
        entry.storedIds = {id};
        // The current size is the index the appended row is about to get.
        rowOf.insert(shown, entries.size());
        entries.append(std::move(entry));
    }
    return entries;
}

QString PlaylistDetailScreen::exportFileName(const QString& title)
{
    QString name = title;
    // Example: "Rock/Pop: 90s" becomes "Rock_Pop_ 90s.m3u8".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return name + QStringLiteral(".m3u8");
}

QString PlaylistDetailScreen::coversDir()
{
    return AppPaths::appSupportFile(QStringLiteral("playlist_covers"));
}

bool PlaylistDetailScreen::isLiked(const Entry& entry) const
{
    // The key is tested first, then each stored id, so a like stored under either form of the id
    // marks the row.
    if (m_liked.contains(entry.key()))
        return true;
    return std::any_of(
        entry.storedIds.begin(), entry.storedIds.end(), [this](const QString& id) { return m_liked.contains(id); });
}

QStringList PlaylistDetailScreen::menuValues() const
{
    // The liked-songs page has no menu, and buildUi creates no menu button for it.
    if (!m_playlistId)
        return {};
    QStringList values{QStringLiteral("rename"), QStringLiteral("cover")};
    // "nocover" appears only when load found an existing cover file.
    if (m_coverPath)
        values << QStringLiteral("nocover");
    values << QStringLiteral("folder") << QStringLiteral("export") << QStringLiteral("delete");
    return values;
}

void PlaylistDetailScreen::load()
{
    // The guard is tested before any member is written, so nothing is assigned if the page is gone
    // after the reads.
    PageGuard guard(this);
    QStringList ids;
    std::optional<QString> cover;
    if (!m_playlistId) {
        ids = m_settings.collections().getFavoriteIds();
    } else {
        // An unknown playlist id leaves ids empty and the cover unset, so the page shows its empty
        // view.
        for (const Playlist& playlist : m_settings.collections().getPlaylists()) {
            if (playlist.id == *m_playlistId) {
                ids = playlist.songIds;
                cover = playlist.coverPath;
                break;
            }
        }
    }
    // Without a download service every id can only resolve as a streamed song.
    const QList<LocalSong> locals = m_downloads ? m_downloads->resolveSongIds(ids) : QList<LocalSong>();
    const QHash<QString, Song> streamed = m_settings.collections().getStreamedSongs();
    QSet<QString> liked = m_settings.collections().getFavoriteIdsSet();
    QList<Entry> entries = resolveEntries(ids, locals, streamed);
    if (!guard)
        return;
    m_entries = std::move(entries);
    m_liked = std::move(liked);
    // A stored cover counts only if its path is non-empty and names an existing file. Otherwise
    // the header falls back to the gradient and the menu drops "nocover".
    m_coverPath = cover && !cover->isEmpty() && QFileInfo(*cover).isFile() ? cover : std::nullopt;
    m_loading = false;
    refreshView();
}

void PlaylistDetailScreen::play(int index, bool shuffle)
{
    if (m_entries.isEmpty() || !m_player)
        return;
    QList<Song> songs;
    for (const Entry& entry : m_entries)
        songs.append(entry.song);
    if (shuffle) {
        // The shuffle is freshly seeded on each call, and playback starts at the first shuffled
        // song.
        std::shuffle(songs.begin(), songs.end(), std::mt19937(std::random_device{}()));
        index = 0;
    }
    // This keeps a stale index in range; with 3 songs, index 5 becomes 2.
    index = std::clamp(index, 0, int(songs.size()) - 1);
    Guard::start(m_player->playSong(songs[index], songs));
}

void PlaylistDetailScreen::reorder(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= m_entries.size())
        return;
    // newIndex is a gap between rows counted before removal, so moving down shifts it by one.
    // Example: with 4 rows, dragging row 0 to gap 3 (between rows 2 and 3) lands it at index 2.
    if (oldIndex < newIndex)
        --newIndex;
    newIndex = std::clamp(newIndex, 0, int(m_entries.size()) - 1);
    m_entries.move(oldIndex, newIndex);
    refreshView();
    // The stored order joins every row's stored ids, so merged ids stay adjacent. Ids that
    // resolved to no row are not in this list.
    QStringList order;
    for (const Entry& entry : m_entries)
        order.append(entry.storedIds);
    if (m_playlistId)
        m_settings.collections().reorderPlaylist(*m_playlistId, order);
    else
        m_settings.collections().reorderFavorites(order);
}

void PlaylistDetailScreen::toggleFavorite(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // The entry is copied because load replaces m_entries.
    const Entry entry = m_entries[row];
    // Unliking clears every form under which the row is liked, starting with the key. Liking
    // stores only the key.
    if (isLiked(entry)) {
        QStringList ids = entry.storedIds;
        if (!ids.contains(entry.key()))
            ids.prepend(entry.key());
        for (const QString& id : ids) {
            if (m_liked.contains(id))
                m_settings.collections().setFavorite(id, false);
        }
    } else {
        // A streamed song's metadata is saved, so resolveEntries can find it later through
        // getStreamedSongs.
        if (!entry.local)
            m_settings.collections().saveStreamedMeta(entry.song);
        m_settings.collections().setFavorite(entry.key(), true);
    }
    load();
}

void PlaylistDetailScreen::removeFromPlaylist(int row)
{
    if (!m_playlistId || row < 0 || row >= m_entries.size())
        return;
    const Entry entry = m_entries[row];
    // The key and every stored id are removed, so no form of the song stays in the playlist.
    QStringList ids = entry.storedIds;
    if (!ids.contains(entry.key()))
        ids.append(entry.key());
    for (const QString& id : ids)
        m_settings.collections().removeFromPlaylist(*m_playlistId, id);
    load();
}

QCoro::Task<> PlaylistDetailScreen::addSongs()
{
    PageGuard guard(this);
    QSet<QString> existing;
    // The keys sent to the picker are local ids or song ids, which are the ids its isIn tests.
    for (const Entry& entry : m_entries)
        existing.insert(entry.key());
    Completion closed = m_routes.open(Route::pickSongs(existing));
    const QVariant result = co_await closed;
    // An invalid result means the picker was left without its add button.
    if (!guard || !result.isValid())
        co_return;
    const QStringList chosen = result.toStringList();
    if (chosen.isEmpty())
        co_return;
    int counted = 0;
    for (const QString& id : chosen) {
        // For liked songs every chosen id is counted. For a playlist only ids that addToPlaylist
        // accepts are counted, so the message shows what was actually added.
        if (!m_playlistId) {
            m_settings.collections().setFavorite(id, true);
            ++counted;
        } else if (m_settings.collections().addToPlaylist(*m_playlistId, id)) {
            ++counted;
        }
    }
    load();
    if (guard)
        MessageBar::show(
            this, L::of(this, Texts::pick_songs_added, {{QStringLiteral("count"), QString::number(counted)}}));
}

QCoro::Task<> PlaylistDetailScreen::rename()
{
    if (!m_playlistId)
        co_return;
    PageGuard guard(this);
    auto asking = askPlaylistName(this, m_title);
    const std::optional<QString> answer = co_await std::move(asking);
    // A cancelled or blank answer changes nothing. The store gets the answer untrimmed, while the
    // title shows it trimmed.
    if (!answer || answer->trimmed().isEmpty() || !guard)
        co_return;
    m_settings.collections().renamePlaylist(*m_playlistId, *answer);
    m_title = answer->trimmed();
    retranslate();
}

void PlaylistDetailScreen::deleteOwnCover(const std::optional<QString>& path) const
{
    if (!path)
        return;
    // Only a copy of ours is deleted: a stored path elsewhere (another device's, the user's
    // own picture) is left alone.
    const QString folder = QDir(coversDir()).canonicalPath();
    const QFileInfo file(*path);
    // canonicalPath is empty for a missing folder or file. Either case, or a file in another
    // folder, removes nothing.
    if (folder.isEmpty() || file.canonicalPath() != folder)
        return;
    QFile::remove(file.absoluteFilePath());
}

QCoro::Task<> PlaylistDetailScreen::pickCover()
{
    if (!m_playlistId)
        co_return;
    PageGuard guard(this);
    const QString playlistId = *m_playlistId;
    SettingsService settings = m_settings;
    auto picking = FileDialogs::pickImage(this);
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked || !guard)
        co_return;
    try {
        // The millisecond stamp gives each pick a fresh file name, so the new copy never
        // overwrites the cover that is deleted afterwards.
        QString stem = SafeFileName::make(playlistId, SafeFileName::Charset::Strict);
        if (stem.isEmpty())
            stem = QStringLiteral("playlist");
        stem += QLatin1Char('_') + QString::number(IdClock::nextMillis());
        const QString copy = FileDialogs::copyImageInto(*picked, coversDir(), stem);
        settings.collections().setPlaylistCover(playlistId, copy);
        // The old file is deleted only after the new path is stored, so a failure while copying or
        // storing leaves the old cover in place.
        deleteOwnCover(m_coverPath);
        load();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the old cover stays whatever failed");
        MessageBar::show(this, L::of(this, Texts::bg_pick_failed));
    }
}

void PlaylistDetailScreen::removeCover()
{
    if (!m_playlistId)
        return;
    // The store is cleared before the file is removed, so the stored path never points at a
    // deleted copy of ours.
    m_settings.collections().setPlaylistCover(*m_playlistId, std::nullopt);
    deleteOwnCover(m_coverPath);
    load();
}

QCoro::Task<> PlaylistDetailScreen::moveToFolder()
{
    if (!m_playlistId)
        co_return;
    const QString playlistId = *m_playlistId;
    SettingsService settings = m_settings;
    // folders maps playlist ids to folder names. The choices are the distinct names, sorted. The
    // current folder is preselected, and it is empty when the playlist has none.
    const QHash<QString, QString> folders = settings.collections().getPlaylistFolders();
    QStringList names = folders.values();
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    auto asking = askPlaylistFolder(this, folders.value(playlistId), names);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer)
        co_return;
    // A folder change leaves this page's rows as they are, so load is skipped and only the library
    // change counter is bumped.
    settings.collections().setPlaylistFolder(playlistId, *answer);
    m_settings.libraryChanges().bump();
}

QCoro::Task<> PlaylistDetailScreen::exportPlaylist()
{
    PageGuard guard(this);
    QList<LocalSong> locals;
    // Only downloaded rows are exported; streamed rows are left out. With none, the failure
    // message appears before any dialog.
    for (const Entry& entry : m_entries) {
        if (entry.local)
            locals.append(*entry.local);
    }
    if (locals.isEmpty()) {
        MessageBar::show(this, L::of(this, Texts::playlist_export_failed));
        co_return;
    }
    const QByteArray content = PlaylistIo::buildM3u(locals);
    auto picking = FileDialogs::pickSavePath(this, L::of(this, Texts::playlist_export), exportFileName(m_title));
    const std::optional<QString> path = co_await std::move(picking);
    if (!path || !guard)
        co_return;
    QSaveFile file(*path);
    // The steps stop at the first failure, and a short write counts as a failure. QSaveFile writes
    // to a temporary file, so an existing file is replaced only if commit succeeds.
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && WholeFile::commit(file);
    MessageBar::show(this, L::of(this, saved ? Texts::playlist_exported : Texts::playlist_export_failed));
}

QCoro::Task<> PlaylistDetailScreen::deletePlaylist()
{
    if (!m_playlistId)
        co_return;
    PageGuard guard(this);
    const QString playlistId = *m_playlistId;
    SettingsService settings = m_settings;
    auto asking = confirmDestructive(this, L::of(this, Texts::delete_playlist),
        L::of(this, Texts::delete_playlist_confirm, {{QStringLiteral("name"), m_title}}), L::of(this, Texts::delete_));
    const bool yes = co_await std::move(asking);
    if (!yes)
        co_return;
    // The playlist is deleted even if the page closed during the confirmation. Only closing the
    // page needs the guard.
    settings.collections().deletePlaylist(playlistId);
    if (!guard)
        co_return;
    if (PageStack* stack = PageStack::of(this))
        stack->close(this, true);
}
