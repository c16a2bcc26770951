/*
 * Holds the static tables of the navigation: the tabs with their page builders, and the places the
 * command palette and the navigator reach. routes() derives one row per tab, one per settings
 * section, then the pushed pages, so a tab's row sits at its tab index. Stored tab orders hold
 * TabId numbers, and orderFromStored and storedOrder convert between them and indices into all().
 * Navigator finds a named page's builder through pageNamed.
 */
#include "app/navigation/TabRegistry.h"

#include "app/start/AppParts.h"
#include "app/navigation/ShellHost.h"
#include "screens/admin/AdminScreen.h"
#include "screens/downloader/DownloaderScreen.h"
#include "screens/home/HomeScreen.h"
#include "screens/library/DownloadsScreen.h"
#include "screens/search/SearchScreen.h"
#include "screens/settings/LicencesScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "screens/summary/ListeningSummaryScreen.h"
#include "screens/updates/ReleaseNotesScreen.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/library/DownloadService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "services/theme/ThemeController.h"
#include "services/updates/ProgramVersion.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/OptionalText.h"

namespace {

// Each builder takes what its screen needs from the parts and the root view; c.shown tells the
// screen whether it is the current tab's page when built, and c.parent becomes its parent.
QWidget* homePage(const TabPageContext& c)
{
    AppParts& s = c.parts;
    return new HomeScreen(
        s.settings(), &s.downloads(), s.player(), &s.profiles(), c.root.routes(), c.shown, {}, c.parent);
}

QWidget* searchPage(const TabPageContext& c)
{
    AppParts& s = c.parts;
    return new SearchScreen(
        s.settings(), &s.downloads(), s.player(), &s.profiles(), c.root.searchController(), c.shown, c.parent);
}

QWidget* downloaderPage(const TabPageContext& c)
{
    AppParts& s = c.parts;
    return new DownloaderScreen(
        &s.downloads(), &s.accounts(), &s.settings(), &s.downloaderProgress(), s.toolsFolder(), c.parent);
}

QWidget* downloadsPage(const TabPageContext& c)
{
    AppParts& s = c.parts;
    return new DownloadsScreen(
        s.settings(), &s.downloads(), s.player(), &s.profiles(), c.root.routes(), c.shown, c.parent);
}

// The settings screen takes its parts as one struct; requestedSection is the root's section
// holder, through which others ask for a section to open.
QWidget* settingsPage(const TabPageContext& c)
{
    AppParts& s = c.parts;
    return new SettingsScreen({.settings = s.settings(),
                                  .performance = s.performance(),
                                  .visualizer = s.visualizer(),
                                  .routes = c.root.routes(),
                                  .downloads = &s.downloads(),
                                  .theme = &s.theme(),
                                  .profiles = &s.profiles(),
                                  .accounts = &s.accounts(),
                                  .desktop = s.desktop(),
                                  .player = s.player(),
                                  .equalizer = &s.equalizer(),
                                  .sync = &s.sync(),
                                  .crashReporter = &s.crashReporter(),
                                  .requestedSection = c.root.settingsSection(),
                                  .toolsFolder = s.toolsFolder()},
        c.shown, c.parent);
}

} // namespace

// Uses the key when there is one, else the fixed text: the downloader has no key, so it reads
// "Downloader" in every language.
QString TabEntry::label(const std::function<QString(TextKey key)>& text) const
{
    return labelKey ? text(*labelKey) : fixedLabel;
}

QString RouteCommand::title(const Text& text) const
{
    return titleKey ? text(*titleKey) : fixedTitle;
}

// A subtitle key comes first; a settings section row then takes its tab's label, that is, the
// settings tab's (its tab is set to that index when the row is made); other rows get an empty
// text.
QString RouteCommand::subtitle(const Text& text) const
{
    if (subtitleKey)
        return text(*subtitleKey);
    return section ? TabRegistry::all().at(tab).label(text) : QString();
}

// A row with a page function gives its route built from the title; a row with a builder gives
// Route::page of its name, which Navigator resolves again through pageNamed; tabs and sections
// give nothing.
std::optional<Route> RouteCommand::pushed(const QString& title) const
{
    if (page)
        return page(title);
    if (build)
        return Route::page(pageName);
    return std::nullopt;
}

namespace TabRegistry {

const QList<TabEntry>& all()
{
    // Built once, on the first call; the row order is the default tab order and fixes every tab
    // index. The settings tab is left out of the palette, which lists its sections instead.
    static const QList<TabEntry> tabs{
        {TabId::home, QStringLiteral("home"), Icons::home, Texts::tab_home, {}, homePage, true},
        {TabId::search, QStringLiteral("search"), Icons::search, Texts::tab_search, {}, searchPage, true},
        // The downloader's label is the same in every language.
        {TabId::downloader, QStringLiteral("downloader"), Icons::download, std::nullopt, QStringLiteral("Downloader"),
            downloaderPage, true},
        {TabId::downloads, QStringLiteral("downloads"), Icons::libraryMusic, Texts::tab_downloads, {}, downloadsPage,
            true},
        {TabId::settings, QStringLiteral("settings"), Icons::settings, Texts::tab_settings, {}, settingsPage, false},
    };
    return tabs;
}

int count()
{
    return int(all().size());
}

int indexOf(TabId id)
{
    for (int i = 0; i < count(); ++i) {
        if (all()[i].id == id)
            return i;
    }
    return -1;
}

int indexNamed(const QString& name)
{
    for (int i = 0; i < count(); ++i) {
        if (all()[i].name == name)
            return i;
    }
    return -1;
}

QList<int> defaultOrder()
{
    QList<int> order;
    for (int i = 0; i < count(); ++i)
        order.append(i);
    return order;
}

// Example: {"3", "x", "0", "1", "2", "4"} drops "x" and maps each id through indexOf, giving [3,
// 0, 1, 2, 4]; five entries for five tabs, so it is returned. An empty list has zero entries and
// gives nothing.
std::optional<QList<int>> orderFromStored(const QStringList& stored)
{
    // Texts that do not read as a number are dropped; what remains must name every tab once.
    QList<int> order;
    for (const QString& text : stored) {
        bool ok = false;
        const int id = text.toInt(&ok, 10);
        if (!ok)
            continue;
        // Any number becomes a TabId; an id no tab has (say 9) gives -1 and rejects the whole
        // order, as does a repeated tab.
        const int index = indexOf(TabId(id));
        if (index < 0 || order.contains(index))
            return std::nullopt;
        order.append(index);
    }
    // A list missing a tab is caught here, since it ends shorter than count().
    if (order.size() != count())
        return std::nullopt;
    return order;
}

// Every index must be valid in all(); each is written as its tab's id number, so the stored text
// does not depend on the tabs' positions.
QStringList storedOrder(const QList<int>& order)
{
    QStringList texts;
    for (int index : order)
        texts << QString::number(int(all().at(index).id));
    return texts;
}

const QList<RouteCommand>& routes()
{
    // The immediately called lambda fills the static table once; the tabs go first so that row i,
    // for i below count(), is tab i.
    static const QList<RouteCommand> table = [] {
        QList<RouteCommand> rows;
        for (int tab = 0; tab < count(); ++tab) {
            const TabEntry& entry = all()[tab];
            rows.append({.titleKey = entry.labelKey,
                .fixedTitle = entry.fixedLabel,
                .icon = entry.icon,
                .inPalette = entry.inPalette,
                .tab = tab});
        }
        // Section rows point at the settings tab's index, which their subtitle and navigation both
        // use.
        const int settingsTab = indexOf(TabId::settings);
        for (SettingsSection section : settingsSectionsInPaletteOrder()) {
            const SettingsSectionMeta& meta = settingsSectionMeta(section);
            rows.append({.titleKey = meta.titleKey, .icon = meta.icon, .tab = settingsTab, .section = section});
        }
        // The pushed pages the palette reaches.
        rows.append({.titleKey = Texts::favorites,
            .subtitleKey = Texts::cmd_playlist,
            .icon = Icons::favorite,
            .kind = CommandKind::Playlist,
            .page = [](const QString& title) { return Route::playlist(std::nullopt, title); }});
        // Pages reached by name only, hidden from the palette; each pageName is the name of its
        // Route, and pageNamed returns the first row of a name, so the names must differ.
        rows.append({.inPalette = false,
            .pageName = Route::summary().name(),
            .build = [](AppParts& s, PageRoutes&) -> QWidget* { return new ListeningSummaryScreen(s.settings()); }});
        rows.append({.inPalette = false,
            .pageName = Route::admin().name(),
            .build = [](AppParts& s, PageRoutes&) -> QWidget* { return new AdminScreen(&s.accounts()); }});
        rows.append({.inPalette = false,
            .pageName = Route::releaseNotes().name(),
            .build = [](AppParts& s, PageRoutes&) -> QWidget* {
                return new ReleaseNotesScreen({.store = &s.settings().store()});
            }});
        rows.append({.inPalette = false,
            .pageName = Route::licences().name(),
            .build = [](AppParts&, PageRoutes&) -> QWidget* { return new LicencesScreen(ProgramVersion::current()); }});
        return rows;
    }();
    return table;
}

const RouteCommand* pageNamed(const QString& name)
{
    for (const RouteCommand& route : routes()) {
        // Rows without a builder are skipped whatever their name, so a tab or section row never
        // matches.
        if (route.build && route.pageName == name)
            return &route;
    }
    return nullptr;
}

QList<RouteCommand> routeCommands()
{
    QList<RouteCommand> commands;
    // Keeps the table's order; the settings tab itself is dropped while its sections stay.
    for (const RouteCommand& route : routes()) {
        if (route.inPalette)
            commands.append(route);
    }
    return commands;
}

} // namespace TabRegistry
