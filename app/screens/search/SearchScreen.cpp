/*
 * Supplies the Search tab's data: it loads the local library and the liked ids, fetches the
 * server's songs when server mode is chosen, and filters either list by the shared search text
 * into the result lists that the view draws. Loads are coroutines. Each takes a PageGuard and the
 * active profile id before awaiting, and drops its result if the page is gone or the profile
 * changed in the meantime. A text change from the shared controller runs filter. filter recomputes
 * the current mode's results, scrolls the lists to the top and arms a one-shot timer that stores
 * the text as history after a pause. Row actions write through the settings or the download
 * service; liking and downloading then rebind the visible rows through followPlayer.
 */
#include "screens/search/SearchScreen.h"

#include <QUrl>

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
#include "widgets/kit/text/TextController.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/RecyclingList.h"

SearchScreen::SearchScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
    ProfileService* profiles, TextController* searchController, bool tabVisible, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_downloads(downloads), m_player(player), m_profiles(profiles),
      m_controller(searchController), m_initialVisible(tabVisible)
{
    setObjectName(QStringLiteral("searchTab"));
    // Single-shot, and scheduleHistory restarts it on every text change, so only a text left
    // unchanged for historyDelayMs is recorded.
    m_historyTimer.setSingleShot(true);
    m_historyTimer.setInterval(historyDelayMs);
    connect(&m_historyTimer, &QTimer::timeout, this, &SearchScreen::recordHistory);
    // The widgets are built before the loads below start, so that the refresh calls those loads
    // make find the views to update.
    buildUi();

    // Paired with endLibraryRefresh in the destructor.
    startLibraryRefresh(this);
    // The constructor cannot await, so the first load, with a folder scan, is handed to
    // Guard::start. Until it finishes, m_loading stays true and the library body shows its
    // spinner.
    Guard::start(load(true));
    loadHistory();
    if (m_controller)
        connect(m_controller, &TextController::textChanged, this, &SearchScreen::onExternalSearchChanged);
    if (m_profiles)
        connect(m_profiles, &ProfileService::changed, this, &SearchScreen::onProfileChanged);
    if (m_player)
        connect(m_player, &PlayerService::changed, this, &SearchScreen::followPlayer);
}

SearchScreen::~SearchScreen()
{
    // Once teardown starts, a pending timeout can no longer record the text.
    m_historyTimer.stop();
    if (m_profiles)
        disconnect(m_profiles, nullptr, this, nullptr);
    // The shared controller belongs to the root: only our connection goes.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    endLibraryRefresh();
}

bool SearchScreen::mounted() const
{
    return PageGuard::isMounted(this);
}

QString SearchScreen::activeProfileId() const
{
    return m_settings.pid();
}

// Only library mode reacts. A refresh reads the library without scanning the folder, while
// onLibraryVisible below rescans it first.
QCoro::Task<> SearchScreen::onRefreshLibrary()
{
    if (m_mode != 0)
        co_return;
    auto loading = load(false);
    co_await std::move(loading);
}

QCoro::Task<> SearchScreen::onLibraryVisible()
{
    if (m_mode != 0)
        co_return;
    auto loading = load(true);
    co_await std::move(loading);
}

// The query comes already trimmed and lower-cased from queryOf; only the song's fields are lowered
// here. Example: the query "beat" matches the title "The Beatles", and an empty query matches
// every song.
bool SearchScreen::matches(const QString& query, const QString& title, const QString& artist, const QString& album)
{
    if (query.isEmpty())
        return true;
    return title.toLower().contains(query) || artist.toLower().contains(query) || album.toLower().contains(query);
}

void SearchScreen::computeResults(int mode)
{
    // Both modes filter by the one shared text. Without a controller the query is empty, so
    // everything is listed.
    const QString query = queryOf(m_controller ? m_controller->text() : QString());
    if (mode == 0) {
        // No query lists every song: the list itself, shared, not a copy of a large library.
        if (query.isEmpty()) {
            m_localResults = m_localSongs;
        } else {
            m_localResults.clear();
            for (const LocalSong& song : std::as_const(m_localSongs)) {
                if (matches(query, song.title, song.artist, song.album))
                    m_localResults.append(song);
            }
        }
        refreshLibraryBody();
    } else {
        // Server results are rebuilt from scratch each time, even for an empty query.
        m_serverResults.clear();
        for (const Song& song : m_serverSongs) {
            if (matches(query, song.title, song.artist, song.album))
                m_serverResults.append(song);
        }
        refreshServerBody();
    }
}

QCoro::Task<> SearchScreen::load(bool scan)
{
    // Taken before any await. After each suspension, the guard and this profile id snapshot decide
    // whether the page still exists and still shows the same profile.
    const PageGuard guard = PageGuard::acrossProfiles(this);
    const QString profile = activeProfileId();
    QPointer<DownloadService> downloads = m_downloads;
    if (scan && downloads) {
        try {
            auto scanning = downloads->scanFolder();
            co_await std::move(scanning);
        } catch (...) {
            // The read below still runs after a scan failure, so the page shows the songs the
            // library already had.
            IgnoredError::note(std::current_exception(), "a failed scan still shows what the library holds");
        }
        if (!guard || activeProfileId() != profile)
            co_return;
    }
    // A large library is read on a worker first.
    const Completion ready = SongListReading::prepare(m_settings);
    co_await ready;
    if (!guard || activeProfileId() != profile)
        co_return;
    // The lists are read into locals and committed only after the same check, so a stale profile's
    // songs never replace the members.
    QList<LocalSong> songs = m_settings.records().getLocalSongsUnique();
    QSet<QString> liked = m_settings.collections().getFavoriteIdsSet();
    if (!guard || activeProfileId() != profile)
        co_return;
    m_localSongs = std::move(songs);
    m_liked = std::move(liked);
    // m_loading becomes false only here and is never set back to true by a later load, so reloads
    // keep the old list on screen instead of the spinner.
    m_loading = false;
    // Refilters the fresh library with the current text.
    computeResults(0);
}

QCoro::Task<> SearchScreen::loadServer()
{
    const PageGuard guard = PageGuard::acrossProfiles(this);
    // The address is read once, so a change of address during the fetch only takes effect on the
    // next load.
    const QString address = m_settings.servers().getServerAddress();
    const QString profile = activeProfileId();
    // Shows the spinner and clears any earlier error before the fetch.
    m_serverLoading = true;
    m_serverError = false;
    refreshServerBody();
    try {
        auto fetching = m_server.fetchSongs(address);
        QList<Song> songs = co_await std::move(fetching);
        // If the page is gone, no member is touched.
        if (!guard)
            co_return;
        if (activeProfileId() != profile) {
            // The result belongs to the profile that was active; leave the loading state and
            // load once more for the new one while the server is still shown.
            m_serverLoading = false;
            refreshServerBody();
            // Refetches only if the server body is still the current mode.
            if (m_mode == 1)
                Guard::start(loadServer());
            co_return;
        }
        // Downloaded ids become a set, so the server rows can look up their downloaded mark.
        const QStringList downloaded = m_settings.collections().getDownloadedSongIds();
        m_serverSongs = std::move(songs);
        m_downloaded = QSet<QString>(downloaded.begin(), downloaded.end());
        m_serverLoading = false;
        computeResults(1);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure shows the server part as unavailable");
        if (!guard)
            co_return;
        m_serverLoading = false;
        // Selects the error page, whose retry button runs loadServer again.
        m_serverError = true;
        refreshServerBody();
    }
}

void SearchScreen::filter(const QString& text)
{
    scheduleHistory(text);
    // Only the current mode is recomputed. The other mode is recomputed when setMode switches to
    // it.
    computeResults(m_mode);
    // New text shows its first results, not the old scroll offset cut to the shorter list.
    for (RecyclingList* list : {m_localList, m_serverList}) {
        if (list)
            list->scrollToTop();
    }
    // History chips show only while the text is blank, so any text change can show or hide them.
    refreshHistoryBar();
    refreshClearButton();
}

void SearchScreen::scheduleHistory(const QString& text)
{
    // Each call cancels the pending record. A text shorter than minHistoryLength once trimmed,
    // such as " a ", cancels the earlier text and schedules nothing.
    m_historyTimer.stop();
    if (text.trimmed().size() < minHistoryLength)
        return;
    // The untrimmed text is what gets stored.
    m_pendingHistory = text;
    m_historyTimer.start();
}

void SearchScreen::recordHistory()
{
    m_settings.statistics().addSearchQuery(m_pendingHistory);
    // Reloads from storage, so the chips show the history as the store keeps it instead of a local
    // append.
    loadHistory();
}

void SearchScreen::loadHistory()
{
    QStringList history = m_settings.statistics().getSearchHistory();
    // The read happens first; if the page has been unmounted, its result is dropped.
    if (!mounted())
        return;
    m_history = std::move(history);
    refreshHistoryBar();
}

void SearchScreen::useHistory(const QString& text)
{
    // Puts the chosen text into the shared field as well, then filters directly.
    if (m_controller)
        m_controller->setText(text);
    filter(text);
}

void SearchScreen::onExternalSearchChanged(const QString& text)
{
    filter(text);
}

void SearchScreen::onProfileChanged()
{
    // In server mode nothing reloads here; only a fetch already in flight notices the switch,
    // through its own profile check.
    if (m_mode == 0)
        Guard::start(load(true));
}

void SearchScreen::setMode(int mode)
{
    // Tapping the current chip again does nothing: no reload and no animation.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Results are recomputed for the new mode before its body slides in, so it appears with the
    // current text's matches.
    computeResults(mode);
    refreshHistoryBar();
    showModeBody(true);
    // Every entry into server mode fetches the list again.
    if (mode == 1)
        Guard::start(loadServer());
}

void SearchScreen::toggleFavorite(const QString& id, const std::optional<Song>& probe)
{
    const bool liked = m_liked.contains(id);
    // Only when liking: a server song passed as probe has its metadata saved if its stream lies
    // outside the configured server.
    if (!liked && probe)
        saveMetaIfRemote(*probe);
    // The change is written to storage even if the page is gone; only the in-memory set and the
    // rows wait for mounted().
    m_settings.collections().setFavorite(id, !liked);
    if (!mounted())
        return;
    if (liked)
        m_liked.remove(id);
    else
        m_liked.insert(id);
    followPlayer();
}

// Taken by value because the coroutine keeps them across its suspension.
QCoro::Task<> SearchScreen::addToPlaylist(QString id, std::optional<Song> probe)
{
    if (probe)
        saveMetaIfRemote(*probe);
    if (!mounted())
        co_return;
    auto adding = showAddToPlaylistSheet(this, m_settings, id);
    co_await std::move(adding);
}

bool SearchScreen::isUnderServer(const QString& streamUrl, const QString& serverAddress)
{
    const QUrl song(streamUrl);
    const QUrl server(serverAddress);
    // A song URL without a scheme, such as a relative path, never counts as under the server.
    if (!song.isValid() || !server.isValid() || song.scheme().isEmpty())
        return false;
    const QString scheme = song.scheme().toLower();
    if (scheme != server.scheme().toLower())
        return false;
    if (song.host().compare(server.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (song.port(defaultPort) != server.port(defaultPort))
        return false;
    QString base = server.path();
    // Trailing slashes are trimmed from the server path so "/lib/" and "/lib" behave alike. The
    // "/" check below then rejects "/library/a" for base "/lib" but accepts "/lib/a".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = song.path();
    return base.isEmpty() || path == base || path.startsWith(base + QLatin1Char('/'));
}

void SearchScreen::saveMetaIfRemote(const Song& song)
{
    const QString server = m_settings.servers().getServerAddress();
    // A song without a stream address is never saved.
    if (song.streamUrl.isEmpty())
        return;
    // An empty server address counts every song as the server's, as a bare prefix would.
    if (server.isEmpty() || isUnderServer(song.streamUrl, server))
        return;
    m_settings.collections().saveStreamedMeta(song);
}

QCoro::Task<> SearchScreen::downloadSong(Song song)
{
    // Taps while this song's download is running are ignored.
    if (m_downloading.contains(song.id))
        co_return;
    const PageGuard guard = PageGuard::acrossProfiles(this);
    QPointer<DownloadService> downloads = m_downloads;
    // The id is marked and the rows are rebound before the await, so the tile shows progress at
    // once.
    m_downloading.insert(song.id);
    followPlayer();
    bool ok = false;
    try {
        // A missing service is thrown, so it ends in the same failure message as a failed
        // download.
        if (!downloads)
            throw std::runtime_error("no download service");
        auto fetching = downloads->download(song);
        const QString file = co_await std::move(fetching);
        // Checked again because the service may have been destroyed during the await.
        if (downloads)
            downloads->addServerSongToLibrary(song, file);
        ok = true;
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure is the one \"not downloaded\" message");
        ok = false;
    }
    // If the page is gone, no message is shown and the sets are left alone.
    if (!guard)
        co_return;
    if (ok) {
        m_downloaded.insert(song.id);
        MessageBar::show(this, L::of(this, Texts::download_done, {{QStringLiteral("name"), song.title}}));
    } else {
        MessageBar::show(this, L::of(this, Texts::download_failed));
    }
    m_downloading.remove(song.id);
    followPlayer();
}

QCoro::Task<> SearchScreen::deleteSong(LocalSong song)
{
    const PageGuard guard = PageGuard::acrossProfiles(this);
    auto asking = confirmDestructive(this, L::of(this, Texts::delete_song_title),
        L::of(this, Texts::delete_song_confirm, {{QStringLiteral("title"), song.title}}), L::of(this, Texts::delete_));
    const bool yes = co_await std::move(asking);
    // Nothing is deleted if the user declines, the page is gone or there is no download service.
    if (!yes || !guard || !m_downloads)
        co_return;
    const bool deleted = m_downloads->deleteLocalSong(song.id);
    if (!mounted())
        co_return;
    // A failed delete still reloads below, so the list matches what the library holds.
    if (!deleted)
        MessageBar::show(this, L::of(this, Texts::delete_song_failed, {{QStringLiteral("title"), song.title}}));
    auto loading = load(false);
    co_await std::move(loading);
    if (!guard)
        co_return;
    // Goes through the full filter path, so the lists return to the top and the history bar and
    // clear button follow the new list.
    filter(m_controller ? m_controller->text() : QString());
}
