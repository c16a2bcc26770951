/*
 * Holds the Library tab's data and actions: loading, scanning the music folder, importing, liking,
 * deleting and selection mode. load() reads songs, favorite ids and play counts from m_settings
 * into m_songs, m_liked and m_playCounts. It then clears m_loading, trims any selection to ids
 * still present and calls refreshView(), which rebuilds m_visible and m_groups from that state.
 * Each coroutine holds a PageGuard across its co_await and does page work afterwards only while
 * the guard reads true. Scan, import and delete all end in load(), so their results reach the
 * lists through that one path.
 */
#include "screens/library/DownloadsScreen.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "screens/common/PageRoutes.h"
#include "services/common/IgnoredError.h"
#include "services/store/SongListReading.h"
#include "services/common/Guard.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/RecyclingList.h"

// The body order matters: buildUi() must run before load(), because refreshView() uses the widgets
// buildUi() creates.
DownloadsScreen::DownloadsScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
    ProfileService* profiles, PageRoutes& routes, bool tabVisible, QWidget* parent)
    : LibraryTabPage(settings, downloads, player, profiles, routes, tabVisible, parent)
{
    setObjectName(QStringLiteral("libraryTab"));
    // The page takes the focus for its keys; its controls show the ring.
    setFocusPolicy(Qt::StrongFocus);
    Kit::setWantsFocusRing(this, false);
    buildUi();
    // Paired with endLibraryRefresh() in the destructor.
    startLibraryRefresh(this);
    load();
    // Started without waiting; scan() ends in load(), so songs found on disk appear when it
    // finishes.
    if (m_downloads)
        Guard::start(scan());
    if (m_profiles)
        connect(m_profiles, &ProfileService::changed, this, [this] { load(); });
    if (m_player)
        connect(m_player, &PlayerService::changed, this, [this] {
            if (m_songList)
                m_songList->rebind();
        });
    if (m_downloads)
        connect(&m_downloads->sortSetting().notifier(), &SettingNotifier::changed, this, [this] { refreshView(); });
    // If load() returned early because the store is not ready, m_loading is still true and this
    // shows the spinner page.
    refreshView();
}

DownloadsScreen::~DownloadsScreen()
{
    endLibraryRefresh();
}

QCoro::Task<> DownloadsScreen::onRefreshLibrary()
{
    // Reloads from the store only; unlike onLibraryVisible() it does not scan the folder.
    load();
    co_return;
}

QCoro::Task<> DownloadsScreen::onLibraryVisible()
{
    PageGuard guard(this);
    // The folder is scanned first, so the load after it includes what the scan added.
    auto scanning = scan();
    co_await std::move(scanning);
    // The guard is checked because the page may be gone once the scan finishes.
    if (guard)
        load();
}

bool DownloadsScreen::handleBack()
{
    // Outside selection mode the caller gets false and handles the back action itself.
    if (!m_selection)
        return false;
    endSelection();
    return true;
}

void DownloadsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only when it closed selection mode; otherwise it goes on to QWidget.
    if (event->key() == Qt::Key_Escape && handleBack())
        return;
    QWidget::keyPressEvent(event);
}

void DownloadsScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && handleBack())
        return;
    QWidget::mousePressEvent(event);
}

QList<LocalSong> DownloadsScreen::visibleSongs() const
{
    return filterAndSortSongs(m_songs, m_playCounts, m_query, sort());
}

QList<SongGroup> DownloadsScreen::visibleGroups() const
{
    // Groups are built from all of m_songs, not m_visible, so the query filters group names rather
    // than songs.
    QList<SongGroup> groups =
        m_view == View::albums ? groupByAlbum(m_songs) : groupByArtist(m_songs, L::of(this, Texts::unknown_artist));
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty())
        return groups;
    QList<SongGroup> kept;
    for (const SongGroup& group : groups) {
        // Name and subtitle are joined with a space and both sides are lowercased. For example,
        // name "Blue" and subtitle "Joni" become "blue joni", which matches the query "E J" after
        // it is trimmed and lowercased to "e j".
        if ((group.name + QLatin1Char(' ') + group.subtitle).toLower().contains(query))
            kept.append(group);
    }
    return kept;
}

void DownloadsScreen::load()
{
    // A large library is read on a worker; the page loads again once it is known.
    if (!SongListReading::readyOr(m_settings, this, [this] { load(); }))
        return;
    // The guard is checked after the three reads, and nothing is assigned if it reads false.
    PageGuard guard(this);
    QList<LocalSong> songs = m_settings.records().getLocalSongsUnique();
    QSet<QString> liked = m_settings.collections().getFavoriteIdsSet();
    QHash<QString, qint64> counts = m_settings.statistics().getPlayCounts();
    if (!guard)
        return;
    // All three fields are replaced together, only after every read has finished.
    m_songs = std::move(songs);
    m_liked = std::move(liked);
    m_playCounts = std::move(counts);
    // The first finished load is what moves refreshView() off the spinner page.
    m_loading = false;
    // Drops selected ids whose songs are gone. For example, the selection {a, b, c} after song b
    // is deleted becomes {a, c}, so the selection count no longer includes b.
    if (m_selection) {
        QSet<QString> present;
        for (const LocalSong& song : m_songs)
            present.insert(song.id);
        m_selection = m_selection->intersect(present);
    }
    refreshView();
}

QCoro::Task<> DownloadsScreen::scan()
{
    PageGuard guard(this);
    // A QPointer copy reads null after the await if the service was destroyed meanwhile.
    QPointer<DownloadService> downloads = m_downloads;
    if (!downloads)
        co_return;
    // refreshBars() swaps the scan button for its spinner while this flag is set.
    m_scanning = true;
    refreshBars();
    try {
        auto scanning = downloads->scanFolder();
        const QList<LocalSong> added = co_await std::move(scanning);
        // A scan that finds nothing shows no message.
        if (!added.isEmpty() && guard)
            MessageBar::show(
                this, L::of(this, Texts::n_added, {{QStringLiteral("count"), QString::number(added.size())}}));
    } catch (...) {
        // Any exception ends the scan; the page still resets its flag and reloads below.
        IgnoredError::note(std::current_exception(), "whatever stopped the scan, the songs stored so far stay");
        if (guard)
            MessageBar::show(this, L::of(this, Texts::scan_error));
    }
    // If the page is gone, none of its members are touched.
    if (!guard)
        co_return;
    m_scanning = false;
    refreshBars();
    load();
}

QCoro::Task<> DownloadsScreen::importSongs()
{
    PageGuard guard(this);
    QPointer<DownloadService> downloads = m_downloads;
    // A second import while one is running returns at once; the import button is also disabled by
    // refreshBars().
    if (!downloads || m_importing)
        co_return;
    m_importing = true;
    refreshBars();
    try {
        auto importing = downloads->importFromPicker();
        const QList<LocalSong> added = co_await std::move(importing);
        // The skipped count is read only if the service still exists; otherwise it counts as 0.
        const int skipped = downloads ? downloads->skippedCount() : 0;
        // One line per non-empty part, joined with a newline; for example, 3 added and 2 skipped
        // show two lines.
        if ((!added.isEmpty() || skipped > 0) && guard) {
            QStringList lines;
            if (!added.isEmpty())
                lines.append(L::of(this, Texts::n_added, {{QStringLiteral("count"), QString::number(added.size())}}));
            if (skipped > 0)
                lines.append(L::of(this, Texts::import_skipped, {{QStringLiteral("n"), QString::number(skipped)}}));
            MessageBar::show(this, lines.join(QLatin1Char('\n')));
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "whatever stopped the import, the files copied so far stay");
        if (guard)
            MessageBar::show(this, L::of(this, Texts::import_error));
    }
    if (!guard)
        co_return;
    m_importing = false;
    refreshBars();
    load();
}

LibrarySort DownloadsScreen::sort() const
{
    // Without a download service the order falls back to LibrarySort::added.
    return m_downloads ? librarySortAt(m_downloads->sortSetting().value()) : LibrarySort::added;
}

void DownloadsScreen::setSort(LibrarySort sort)
{
    if (!m_downloads)
        return;
    // Shown at once; a write the store refuses is told by the caller and the next start reads
    // the stored order.
    StoredSetting<qint64>& setting = m_downloads->sortSetting();
    setting.show(qint64(sort));
    setting.save();
}

void DownloadsScreen::setView(View view)
{
    // Selection mode exists only in the songs view, so switching to artists or albums leaves it.
    if (view != View::songs)
        m_selection.reset();
    m_view = view;
    refreshView();
}

void DownloadsScreen::setQuery(const QString& query)
{
    // An unchanged query returns early, so the lists keep their scroll position.
    if (query == m_query)
        return;
    m_query = query;
    refreshView();
    // A new filter shows its first results, not the old scroll offset cut to the shorter list.
    for (RecyclingList* list : {m_songList, m_artistList, m_albumGrid}) {
        if (list)
            list->scrollToTop();
    }
}

void DownloadsScreen::toggleFavorite(const LocalSong& song)
{
    // The store is written and m_liked flipped in place, then the rows are rebound without a full
    // reload.
    const bool liked = m_liked.contains(song.id);
    m_settings.collections().setFavorite(song.id, !liked);
    if (liked)
        m_liked.remove(song.id);
    else
        m_liked.insert(song.id);
    if (m_songList)
        m_songList->rebind();
}

void DownloadsScreen::addToPlaylist(const LocalSong& song)
{
    Guard::start(showAddToPlaylistSheet(this, m_settings, song.id));
}

// The song is taken by value, so the coroutine keeps its own copy across the await after the
// calling row moves on.
QCoro::Task<> DownloadsScreen::deleteSong(LocalSong song)
{
    PageGuard guard(this);
    QPointer<DownloadService> downloads = m_downloads;
    auto asking = confirmDestructive(this, L::of(this, Texts::delete_song_title),
        L::of(this, Texts::delete_song_confirm, {{QStringLiteral("title"), song.title}}), L::of(this, Texts::delete_));
    const bool yes = co_await std::move(asking);
    // A declined dialog, or a service destroyed meanwhile, ends the delete here.
    if (!yes || !downloads)
        co_return;
    const bool deleted = downloads->deleteLocalSong(song.id);
    if (!guard)
        co_return;
    if (!deleted)
        MessageBar::show(this, L::of(this, Texts::delete_song_failed, {{QStringLiteral("title"), song.title}}));
    // Reloads whether or not the delete succeeded, so the list shows what the store now holds.
    load();
}

void DownloadsScreen::toggleSelect(const QString& id)
{
    // The first toggle, from a long press, also enters selection mode.
    if (!m_selection)
        m_selection.emplace();
    if (m_selection->contains(id))
        m_selection->remove(id);
    else
        m_selection->insert(id);
    refreshView();
}

void DownloadsScreen::startSelection()
{
    m_selection.emplace();
    refreshView();
}

void DownloadsScreen::endSelection()
{
    m_selection.reset();
    refreshView();
}

void DownloadsScreen::selectAllVisible()
{
    if (!m_selection)
        m_selection.emplace();
    // Select-all toggles. If every visible song is already selected, the selection empties;
    // otherwise it becomes exactly the visible songs. For example, visible {a, b} with selection
    // {a, c} gives {a, b}, and c is dropped even though the query hides it.
    const bool all = !m_visible.isEmpty() && std::all_of(m_visible.begin(), m_visible.end(), [&](const LocalSong& s) {
        return m_selection->contains(s.id);
    });
    m_selection->clear();
    if (!all) {
        for (const LocalSong& song : m_visible)
            m_selection->insert(song.id);
    }
    refreshView();
}

QStringList DownloadsScreen::selectedInListOrder() const
{
    // Needs m_selection to hold a value, since it is dereferenced; both callers check this first.
    QStringList ids;
    for (const LocalSong& song : m_visible) {
        if (m_selection->contains(song.id))
            ids.append(song.id);
    }
    // Selected ids hidden by the current query follow the visible ones, in the set's iteration
    // order.
    for (const QString& id : *m_selection) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QCoro::Task<> DownloadsScreen::addSelectedToPlaylist()
{
    // Returns before the guard is made; the bar's button is also disabled at a count of 0.
    if (!m_selection || m_selection->isEmpty())
        co_return;
    PageGuard guard(this);
    // The ids are taken before the await, so the songs added are the ones selected when the sheet
    // opened.
    const QStringList ids = selectedInListOrder();
    auto adding = showAddSongsToPlaylistSheet(this, m_settings, ids);
    co_await std::move(adding);
    // Selection mode ends once the sheet closes, whatever the sheet returned.
    if (guard)
        endSelection();
}

QCoro::Task<> DownloadsScreen::deleteSelected()
{
    if (!m_selection || m_selection->isEmpty())
        co_return;
    PageGuard guard(this);
    const QStringList ids = selectedInListOrder();
    auto asking = confirmDestructive(this, L::of(this, Texts::delete_songs_title),
        L::of(this, Texts::delete_songs_confirm, {{QStringLiteral("count"), QString::number(ids.size())}}),
        L::of(this, Texts::delete_));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard || !m_downloads)
        co_return;
    qsizetype deleted = 0;
    try {
        // Counts each successful delete. An exception stops the loop and the rest count as failed;
        // for example, 5 ids with a throw on the third, after 2 successes, gives left = 3.
        for (const QString& id : ids)
            deleted += m_downloads->deleteLocalSong(id) ? 1 : 0;
    } catch (...) {
        IgnoredError::note(std::current_exception(), "the batch ends here; what was deleted stays deleted");
    }
    const qsizetype left = ids.size() - deleted;
    if (left == 0) {
        endSelection();
        MessageBar::show(this, L::of(this, Texts::n_deleted, {{QStringLiteral("count"), QString::number(deleted)}}));
    } else {
        // Selection mode stays on with the songs that are still there.
        MessageBar::show(this,
            L::of(this, Texts::n_deleted_partial,
                {{QStringLiteral("count"), QString::number(deleted)},
                    {QStringLiteral("fail"), QString::number(left)}}));
    }
    // The reload also trims the kept selection to the songs that still exist.
    load();
}

void DownloadsScreen::openGroup(const SongGroup& group, bool isAlbum)
{
    m_routes.open(isAlbum ? Route::album(group) : Route::artist(group));
}

void DownloadsScreen::playVisibleFrom(int index)
{
    // An index outside m_visible, or no player, plays nothing; otherwise the whole visible list is
    // queued, starting at index.
    if (!m_player || index < 0 || index >= m_visible.size())
        return;
    Guard::start(m_player->playLocalSongs(m_visible, index));
}
