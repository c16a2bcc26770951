// The library's screens, sheets and dialogs in the screen catalog.
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/common/PageRoutes.h"
#include "screens/library/DownloadsScreen.h"
#include "screens/library/PickSongsScreen.h"
#include "screens/library/PlaylistDetailScreen.h"
#include "screens/library/SongGroupScreen.h"
#include "services/common/Guard.h"
#include "services/library/DownloadService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/PlaylistFolderDialog.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/SongInfoEditor.h"
#include "widgets/library/SongTile.h"

namespace {

// Each call builds a new library tab, parented to the window, from the fixture's settings and
// services. The services are looked up by type and may be null, but the routes are dereferenced,
// so the fixture must list a PageRoutes.
DownloadsScreen* libraryTab(ScreenContext& context)
{
    return new DownloadsScreen(context.settings(), context.service<DownloadService>(), context.service<PlayerService>(),
        context.service<ProfileService>(), *context.service<PageRoutes>(), true, context.window);
}

bool tabSettled(QWidget* page)
{
    // This cast assumes the factory returned a DownloadsScreen, which holds for each tab entry
    // that uses this check. The tab counts as ready only when it is neither loading nor scanning.
    auto* tab = static_cast<DownloadsScreen*>(page);
    return !tab->loading() && !tab->scanning();
}

DownloadsScreen* tabInView(ScreenContext& context, const char* viewButton)
{
    DownloadsScreen* tab = libraryTab(context);
    // The view is switched by clicking the child button with that object name. If there is no such
    // child, the tab stays in its first view and the entry is still drawn.
    if (auto* button = tab->findChild<QPushButton*>(QLatin1String(viewButton)))
        button->click();
    return tab;
}

SongGroupScreen* groupPage(ScreenContext& context, bool album)
{
    // The unique local songs are grouped by album or by artist, and the first group is shown. With
    // no local songs, a default-constructed SongGroup is passed, so the page is drawn empty.
    const QList<LocalSong> songs = context.settings().records().getLocalSongsUnique();
    const QList<SongGroup> groups = album ? groupByAlbum(songs) : groupByArtist(songs);
    SongGroup group = groups.isEmpty() ? SongGroup{} : groups.first();
    return new SongGroupScreen(group, context.service<PlayerService>(), context.settings(), album, context.window);
}

PlaylistDetailScreen* playlistPage(ScreenContext& context, bool liked)
{
    const QList<Playlist> playlists = context.settings().collections().getPlaylists();
    std::optional<QString> id;
    QString name = QStringLiteral("Liked songs");
    // With no id the page is the liked songs. Otherwise the first saved playlist is shown, and
    // when there are none it falls back to the liked page and its name.
    if (!liked && !playlists.isEmpty()) {
        id = playlists.first().id;
        name = playlists.first().name;
    }
    return new PlaylistDetailScreen(context.settings(), context.service<DownloadService>(),
        context.service<PlayerService>(), *context.service<PageRoutes>(), id, name, context.window);
}

// A column of song rows in their states, for review.
QWidget* songRows(ScreenContext& context)
{
    // The rows sit in a resizable scroll area, so a long column scrolls rather than growing the
    // page.
    auto* page = new QScrollArea(context.window);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    const QList<LocalSong> songs = context.settings().records().getLocalSongsUnique();
    const auto noop = [] {};
    // If the fixture has no songs, a made-up song stands in, and the second row reuses the first
    // song when there is only one. This keeps every row state drawn whatever the library holds.
    LocalSong first =
        songs.value(0, LocalSong{QStringLiteral("a"), QStringLiteral("Song"), QString(), QString(), QString()});
    LocalSong second = songs.value(1, first);
    // This is a copy of the second song with its artist cleared, giving the row for a song without
    // an artist.
    LocalSong unknown = second;
    unknown.artist.clear();
    // The four local tiles differ in their flags and in which callback slots they fill. Empty
    // braces leave a slot without a callback.
    layout->addWidget(new LocalSongTile({first, true, true, noop, noop, noop, noop, noop, noop, std::nullopt, noop}));
    layout->addWidget(new LocalSongTile({second, false, false, noop, noop, noop, noop, noop}));
    layout->addWidget(new LocalSongTile({unknown, false, false, noop, {}, {}, {}, {}, {}, true, noop}));
    layout->addWidget(new LocalSongTile({first, false, false, noop, {}, {}, {}, {}, {}, false, noop}));
    // This remote song has a title long enough to be cut, and it is drawn in three SongTile
    // states.
    Song remote;
    remote.id = QStringLiteral("server_1");
    remote.title = QStringLiteral("A streamed song with a rather long title that has to be cut");
    remote.artist = QStringLiteral("Server artist");
    layout->addWidget(new SongTile({remote, false, false, false, true, noop, noop, noop, noop}));
    layout->addWidget(new SongTile({remote, true, true, false, false, noop, noop, {}, {}, noop}));
    layout->addWidget(new SongTile({remote, false, false, true, false, noop, noop, noop}));
    layout->addStretch(1);
    page->setWidget(column);
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    // Makes the scroll area and the column inside its viewport transparent, so the window's
    // backdrop shows through behind the rows.
    page->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return page;
}

// Each registration runs at static initialisation, and its name is the key scripts use to find the
// screen. The four tab entries wait on tabSettled.
const ScreenCatalog::Registration tab(
    QStringLiteral("library.tab"), [](ScreenContext& c) -> QWidget* { return libraryTab(c); }, tabSettled);
const ScreenCatalog::Registration artists(
    QStringLiteral("library.tab.artists"), [](ScreenContext& c) -> QWidget* { return tabInView(c, "view1"); },
    tabSettled);
const ScreenCatalog::Registration albums(
    QStringLiteral("library.tab.albums"), [](ScreenContext& c) -> QWidget* { return tabInView(c, "view2"); },
    tabSettled);
const ScreenCatalog::Registration selecting(
    QStringLiteral("library.tab.selecting"),
    [](ScreenContext& c) -> QWidget* {
        DownloadsScreen* page = libraryTab(c);
        // Puts the tab into selection mode by clicking its child named select, if there is one.
        if (auto* select = page->findChild<QAbstractButton*>(QStringLiteral("select")))
            select->click();
        return page;
    },
    tabSettled);
// The artist and album pages have no settled check, so they are taken as soon as they are built.
const ScreenCatalog::Registration artist(
    QStringLiteral("library.artist"), [](ScreenContext& c) -> QWidget* { return groupPage(c, false); });
const ScreenCatalog::Registration album(
    QStringLiteral("library.album"), [](ScreenContext& c) -> QWidget* { return groupPage(c, true); });
const ScreenCatalog::Registration playlist(
    QStringLiteral("library.playlist"), [](ScreenContext& c) -> QWidget* { return playlistPage(c, false); },
    [](QWidget* page) { return !static_cast<PlaylistDetailScreen*>(page)->loading(); });
const ScreenCatalog::Registration liked(
    QStringLiteral("library.liked"), [](ScreenContext& c) -> QWidget* { return playlistPage(c, true); },
    [](QWidget* page) { return !static_cast<PlaylistDetailScreen*>(page)->loading(); });
const ScreenCatalog::Registration pick(QStringLiteral("library.pickSongs"), [](ScreenContext& c) -> QWidget* {
    // The first local song goes into the set of existing songs, so the picker has one song already
    // present. With no local songs the set stays empty.
    QSet<QString> existing;
    const QList<LocalSong> songs = c.settings().records().getLocalSongsUnique();
    if (!songs.isEmpty())
        existing.insert(songs.first().id);
    return new PickSongsScreen(c.settings(), existing, c.window);
});
const ScreenCatalog::Registration rows(QStringLiteral("library.songRows"), songRows);
const ScreenCatalog::Registration addToPlaylist(
    QStringLiteral("library.addToPlaylist"), [](ScreenContext& c) -> QWidget* {
        QWidget* page = libraryTab(c);
        const QList<LocalSong> songs = c.settings().records().getLocalSongsUnique();
        // The library tab is built first, so the sheet has a page under it. With no local songs
        // the sheet is given the id x.
        Guard::start(
            showAddToPlaylistSheet(c.window, c.settings(), songs.isEmpty() ? QStringLiteral("x") : songs.first().id));
        return page;
    });
const ScreenCatalog::Registration playlistName(
    QStringLiteral("library.playlistName"), [](ScreenContext& c) -> QWidget* {
        QWidget* page = playlistPage(c, false);
        // The name prompt opens over a playlist page and is given the text Evening.
        Guard::start(askPlaylistName(c.window, QStringLiteral("Evening")));
        return page;
    });
const ScreenCatalog::Registration editSong(QStringLiteral("library.editSong"), [](ScreenContext& c) -> QWidget* {
    QWidget* page = libraryTab(c);
    const QList<LocalSong> songs = c.settings().records().getLocalSongsUnique();
    // As in the song rows, a made-up song stands in when the fixture has none.
    Guard::start(showEditSongDialog(
        c.window, songs.value(0, LocalSong{QStringLiteral("x"), QStringLiteral("Song"), {}, {}, {}})));
    return page;
});
const ScreenCatalog::Registration folder(QStringLiteral("library.playlistFolder"), [](ScreenContext& c) -> QWidget* {
    QWidget* page = playlistPage(c, false);
    // The folder dialog opens over a playlist page and is given an empty string and three folder
    // names.
    Guard::start(askPlaylistFolder(
        c.window, QString(), {QStringLiteral("Chill"), QStringLiteral("Road trips"), QStringLiteral("Work")}));
    return page;
});

} // namespace
