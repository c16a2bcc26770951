/*
 * Drives the Home tab's data: it reads the library, playlists, favourites, play counts and history
 * from the settings store, derives each section's list, and calls rebuild (in HomeScreenView.cpp)
 * only when something differs from what is drawn. Loads come from construction, profile changes,
 * the library refresh hooks, the pull gesture on the scroll viewport, and edits such as a new or
 * imported playlist; load(true) first awaits a folder scan, counted in m_scans. Each coroutine
 * holds a PageGuard and checks it after every await, so work that ends after the page is gone
 * draws nothing.
 */
#include "screens/home/HomeScreen.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <random>

#include "screens/home/HomeCards.h"
#include "screens/home/HomeCustomizeSheet.h"
#include "screens/common/PageRoutes.h"
#include "services/common/IgnoredError.h"
#include "services/store/SongListReading.h"
#include "services/common/Guard.h"
#include "services/library/DownloadService.h"
#include "services/library/PlaylistIo.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/library/PlaylistPicker.h"
#include "services/common/FileNames.h"
#include "services/store/PreferencesStore.h"

HomeScreen::HomeScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
    ProfileService* profiles, PageRoutes& routes, bool tabVisible, HomeClock clock, QWidget* parent)
    : LibraryTabPage(settings, downloads, player, profiles, routes, tabVisible, parent), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("homeTab"));
    // Must run before anything calls rebuild, which does nothing while m_states is still null.
    buildUi();
    startLibraryRefresh(this);
    // The layout is read before the first draw, so the first sections already follow the stored
    // order.
    loadLayout();
    // The stored library is drawn with the page, so its first frame shows it (a large one as soon
    // as a worker has read it); the scan's load after it redraws only what changed.
    try {
        showStored();
    } catch (...) {
        // On failure m_loading stays true, so the spinner page stays until the scan's own
        // showStored succeeds.
        IgnoredError::note(std::current_exception(), "the scan's load reads the store again");
    }
    // A long first scan stores its songs in batches: each is shown as it comes.
    if (m_downloads)
        connect(m_downloads, &DownloadService::songsStored, this, [this] {
            if (mounted())
                Guard::run([this] { showStored(); });
        });
    // The first load scans the music folder before reading the store again.
    Guard::start(load(true));
    if (m_profiles)
        connect(m_profiles, &ProfileService::changed, this, [this] { Guard::start(load(true)); });
    // A player change only moves the playing marks; it never reloads the store.
    if (m_player)
        connect(m_player, &PlayerService::changed, this, &HomeScreen::followPlayer);
}

HomeScreen::~HomeScreen()
{
    // Profile signals are cut before the rest of teardown, so a change arriving now cannot start
    // another load on a half-destroyed page.
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    endLibraryRefresh();
}

bool HomeScreen::mounted() const
{
    return PageGuard::isMounted(this);
}

// A refresh reads the store without scanning; becoming visible scans first.
QCoro::Task<> HomeScreen::onRefreshLibrary()
{
    auto loading = load(false);
    co_await std::move(loading);
}

QCoro::Task<> HomeScreen::onLibraryVisible()
{
    auto loading = load(true);
    co_await std::move(loading);
}

namespace {

// Only these five fields count, in list order; a list of a different length is never the same, and
// a change in any other field does not force a redraw.
bool sameSongs(const QList<LocalSong>& a, const QList<LocalSong>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LocalSong& x, const LocalSong& y) {
        return x.id == y.id && x.title == y.title && x.artist == y.artist && x.album == y.album && x.path == y.path;
    });
}

bool samePlaylists(const QList<Playlist>& a, const QList<Playlist>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Playlist& x, const Playlist& y) {
        return x.id == y.id && x.name == y.name && x.songIds == y.songIds && x.coverPath == y.coverPath;
    });
}

bool sameMixes(const QList<DailyMix>& a, const QList<DailyMix>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DailyMix& x, const DailyMix& y) {
        return x.number == y.number && x.artists == y.artists && sameSongs(x.songs, y.songs);
    });
}

} // namespace

// Worked cases: hour 4 gives "good_evening", 11 "good_morning", 12 "good_afternoon", 18
// "good_evening".
QString HomeScreen::greetingKey(int hour)
{
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("good_morning");
    if (hour >= 12 && hour <= 17)
        return QStringLiteral("good_afternoon");
    return QStringLiteral("good_evening");
}

// Takes m_library from its end backwards: with 30 songs it returns indexes 29 down to 18, twelve
// songs; with 5 it returns all five reversed.
QList<LocalSong> HomeScreen::recentlyAdded() const
{
    QList<LocalSong> out;
    for (qsizetype i = m_library.size() - 1; i >= 0 && out.size() < recentCount; --i)
        out.append(m_library[i]);
    return out;
}

QCoro::Task<> HomeScreen::load(bool scan)
{
    PageGuard guard(this);
    // Held as a QPointer because the service may be gone when the scan's await resumes.
    QPointer<DownloadService> downloads = m_downloads;
    if (scan && downloads) {
        // Raised for the scan's whole length, so scanning() reports true while any scanning load
        // waits.
        ++m_scans;
        try {
            auto scanning = downloads->scanFolder();
            co_await std::move(scanning);
        } catch (...) {
            IgnoredError::note(std::current_exception(), "a failed scan still shows what the library holds");
        }
        // The counter is lowered whenever the page object still exists, even if the full guard no
        // longer holds, so it cannot stay raised; the store is read only while the guard holds.
        if (guard.page())
            --m_scans;
        if (!guard)
            co_return;
    }
    if (guard)
        showStored();
}

void HomeScreen::showStored()
{
    // A large library is read on a worker: the page shows its loading state until it is known.
    if (!SongListReading::readyOr(m_settings, this, [this] {
            // The worker's callback calls showStored again once the library is known.
            if (mounted())
                Guard::run([this] { showStored(); });
        }))
        return;
    QList<LocalSong> library = m_settings.records().getLocalSongsUnique();
    QList<Playlist> playlists = m_settings.collections().getPlaylists();
    QSet<QString> liked = m_settings.collections().getFavoriteIdsSet();
    const QHash<QString, qint64> counts = m_settings.statistics().getPlayCounts();
    QHash<QString, QString> folders = m_settings.collections().getPlaylistFolders();
    const QStringList history = m_settings.statistics().getHistoryIds();
    // Only the first historyConsidered (20) history ids are looked up; mixes below still get the
    // whole history.
    const QStringList considered = history.mid(0, historyConsidered);

    const QHash<QString, LocalSong> byId = m_settings.records().findLocalSongs(considered);
    QList<LocalSong> recent;
    for (const QString& id : considered) {
        auto found = byId.constFind(id);
        // Ids missing from the store or whose file is gone are dropped, so recent may end shorter
        // than 20 before its cap of 12.
        if (found != byId.constEnd() && FileNames::exists(found->path))
            recent.append(*found);
    }
    QList<DailyMix> mixes = DailyMix::build(liked, history, library, counts);

    QList<LocalSong> most;
    // Read through a const view: the list is shared with the store's parsed records.
    for (const LocalSong& song : std::as_const(library)) {
        if (counts.value(song.id) > 0)
            most.append(song);
    }
    // Stable, so equal counts keep library order: counts a 5, b 9, c 5 give b, a, c.
    std::stable_sort(most.begin(), most.end(),
        [&counts](const LocalSong& a, const LocalSong& b) { return counts.value(a.id) > counts.value(b.id); });
    most = most.mid(0, mostPlayedCount);
    recent = recent.mid(0, recentCount);
    // A poll that finds nothing new leaves the drawn page alone (covers, scroll, hover).
    const bool unchanged = !m_loading && sameSongs(library, m_library) && sameSongs(most, m_mostPlayed)
        && sameSongs(recent, m_recentlyPlayed) && samePlaylists(playlists, m_playlists) && liked == m_liked
        && sameMixes(mixes, m_mixes) && folders == m_folders && m_drawnGreeting == greetingKey(m_clock.hour())
        && m_drawnYear == m_clock.year();
    if (unchanged)
        return;
    m_library = std::move(library);
    m_mostPlayed = std::move(most);
    m_playlists = std::move(playlists);
    m_liked = std::move(liked);
    m_recentlyPlayed = std::move(recent);
    m_mixes = std::move(mixes);
    m_folders = std::move(folders);
    // A filter whose folder no longer holds any playlist is dropped, since folderChips would offer
    // no chip for it and the strip would be empty.
    if (m_folderFilter) {
        const bool inUse = std::any_of(m_playlists.begin(), m_playlists.end(),
            [this](const Playlist& p) { return m_folders.value(p.id) == *m_folderFilter; });
        if (!inUse)
            m_folderFilter.reset();
    }
    // Cleared before rebuild so rebuild shows the content page instead of the spinner.
    m_loading = false;
    rebuild();
}

void HomeScreen::loadLayout()
{
    HomeLayout layout = HomeLayout::load(m_settings.store());
    // A page that is not mounted keeps the layout it has.
    if (!mounted())
        return;
    applyLayout(layout);
}

void HomeScreen::saveLayout()
{
    m_layout.save(m_settings.store());
}

void HomeScreen::applyLayout(const HomeLayout& layout)
{
    // rebuild reorders the parts; parts whose content key is unchanged are only moved, not made
    // anew.
    m_layout = layout;
    rebuild();
}

void HomeScreen::shuffleAll()
{
    if (!m_player || m_library.isEmpty())
        return;
    QList<LocalSong> shuffled = m_library;
    // A fresh seed on each call; the copy is shuffled, m_library keeps its order, and play starts
    // at its first song.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(std::random_device{}()));
    Guard::start(m_player->playLocalSongs(shuffled, 0));
}

void HomeScreen::playList(const QList<LocalSong>& list, int index)
{
    // An empty list or an index outside it does nothing.
    if (!m_player || index < 0 || index >= list.size())
        return;
    Guard::start(m_player->playLocalSongs(list, index));
}

void HomeScreen::toggleFavorite(const LocalSong& song)
{
    // The new state is the opposite of what the page last read into m_liked, then the store is
    // read again without a scan.
    m_settings.collections().setFavorite(song.id, !m_liked.contains(song.id));
    Guard::start(load());
}

QCoro::Task<> HomeScreen::newPlaylist()
{
    const PageGuard guard(this);
    auto asking = askPlaylistName(this);
    const std::optional<QString> name = co_await std::move(asking);
    // The asked-for playlist is made while the page lives, shown or not.
    if (!name || !guard.page())
        co_return;
    try {
        m_settings.collections().createPlaylist(*name);
    } catch (const PreferencesError&) {
        MessageBar::show(this, L::of(this, Texts::playlist_not_created));
        co_return;
    }
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<> HomeScreen::importPlaylist()
{
    PageGuard guard(this);
    try {
        auto picking = FileDialogs::pickOpenFile(
            this, L::of(this, Texts::playlist_import), {QStringLiteral("m3u"), QStringLiteral("m3u8")});
        const std::optional<QString> path = co_await std::move(picking);
        // A cancelled dialog and a page gone while it was open both end here.
        if (!path || !guard)
            co_return;
        const M3uImportResult result = PlaylistIo::import(m_settings, *path);
        if (!guard)
            co_return;
        MessageBar::show(this,
            L::of(this, Texts::playlist_imported,
                {{QStringLiteral("name"), result.name}, {QStringLiteral("found"), QString::number(result.found)},
                    {QStringLiteral("total"), QString::number(result.total)}}));
    } catch (...) {
        IgnoredError::note(
            std::current_exception(), "unreadable file or failed write alike: the import did not happen");
        // The failure message is shown only on a page that is still guarded.
        if (guard)
            MessageBar::show(this, L::of(this, Texts::playlist_import_failed));
        co_return;
    }
    // Reached only after a successful import, to show the new playlist.
    auto loading = load();
    co_await std::move(loading);
}

// No playlist means the favourites: the route gets no id and the localised favourites title. Once
// the route closes, the page reloads to show edits made there.
QCoro::Task<> HomeScreen::openPlaylist(std::optional<Playlist> playlist)
{
    const PageGuard guard = PageGuard::acrossProfiles(this);
    std::optional<QString> id;
    QString name = L::of(this, Texts::favorites);
    if (playlist) {
        id = playlist->id;
        name = playlist->name;
    }
    Completion closed = m_routes.open(Route::playlist(id, name));
    co_await closed;
    if (!guard)
        co_return;
    auto loading = load();
    co_await std::move(loading);
}

void HomeScreen::setFolderFilter(const std::optional<QString>& folder)
{
    // The same filter again does not redraw.
    if (folder == m_folderFilter)
        return;
    m_folderFilter = folder;
    rebuild();
}

void HomeScreen::pullToRefresh()
{
    // Ignored while a pull is running or the first load has not finished, so pulls never stack.
    if (m_pulling || m_loading)
        return;
    m_pulling = true;
    if (m_pullSpinner)
        m_pullSpinner->show();
    // m_pulling is cleared and the spinner hidden only when the scanning load has ended.
    QCoro::connect(load(true), this, [this] {
        m_pulling = false;
        if (m_pullSpinner)
            m_pullSpinner->hide();
    });
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only the scroll viewport is watched, for the pull gesture.
    if (!m_scroll || watched != m_scroll->viewport())
        return QWidget::eventFilter(watched, event);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const bool atTop = bar->value() <= bar->minimum();
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // An upward wheel at the top of the list adds up; any downward wheel, or a wheel away from
        // the top, starts the count again.
        if (dy > 0 && atTop) {
            m_pullWheel += dy;
            // The count is reset before the pull, so one long wheel gesture gives one refresh for
            // each threshold reached.
            if (m_pullWheel >= HomeStyle::pullThreshold) {
                m_pullWheel = 0;
                pullToRefresh();
            }
        } else {
            m_pullWheel = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A press counts as a pull start only when the list is already at its top.
        if (atTop)
            m_pressY = int(static_cast<QMouseEvent*>(event)->position().y());
        break;
    case QEvent::MouseMove:
        // Dragging down further than dragPullPx from the press pulls once; clearing m_pressY stops
        // the same drag from pulling again.
        if (m_pressY && static_cast<QMouseEvent*>(event)->position().y() - *m_pressY > HomeStyle::dragPullPx) {
            m_pressY.reset();
            pullToRefresh();
        }
        break;
    case QEvent::MouseButtonRelease: m_pressY.reset(); break;
    default: break;
    }
    // The event is never consumed, so wheel and mouse still scroll and click as usual.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> HomeScreen::customize()
{
    const PageGuard guard(this);
    // The sheet applies while it is open over the page; the page only has to be alive.
    auto* sheet = new HomeCustomizeSheet(m_layout, [this, guard](const HomeLayout& layout) {
        if (!guard.page())
            return;
        applyLayout(layout);
        saveLayout();
    });
    Completion closed = Overlays::sheet(this, sheet);
    // The coroutine ends only when the sheet closes.
    co_await closed;
}
