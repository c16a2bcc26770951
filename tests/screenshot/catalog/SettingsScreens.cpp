// The settings page in the screen catalogue: the menu and each section, and the licences.

#include "screens/common/PageRoutes.h"
#include "screens/settings/LicencesScreen.h"
#include "screens/settings/panes/ServerPane.h"
#include "screens/settings/SettingsScreen.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/desktop/WindowChannel.h"
#include "services/library/DownloadService.h"
#include "services/media/PictureCaches.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/sheets/AlarmCard.h"
#include "widgets/kit/text/OptionalText.h"
#include "catalog/ScreenCatalog.h"
#include "services/updates/ProgramVersion.h"

namespace {

// Builds a settings page with its own account, sync, equalizer and desktop services. All of them
// are parented to a holder object on the window, so they live as long as the window rather than
// the page. The fixture must list a PerformanceService, VisualizerService, PageRoutes,
// WindowChannel and PictureCaches, since all of these are dereferenced.
SettingsScreen* makePage(ScreenContext& context, std::optional<SettingsSection> section)
{
    auto* holder = new QObject(context.window);
    SettingsService settings = context.settings();
    auto* accounts = new AccountService(settings.store(), holder);
    auto* sync = new LibrarySyncService(*accounts, settings, holder);
    auto* equalizer = new EqualizerService(settings.store(), holder);
    PerformanceService& performance = *context.service<PerformanceService>();
    auto* desktop = new DesktopIntegration(*context.service<WindowChannel>(), context.service<PlayerService>(),
        performance, settings.store(), context.service<PictureCaches>()->covers(), {}, holder);
    auto* requested = new OptionalText(holder);
    auto* page = new SettingsScreen({.settings = settings,
                                        .performance = performance,
                                        .visualizer = *context.service<VisualizerService>(),
                                        .routes = *context.service<PageRoutes>(),
                                        .downloads = context.service<DownloadService>(),
                                        .theme = context.service<ThemeController>(),
                                        .profiles = context.service<ProfileService>(),
                                        .accounts = accounts,
                                        .desktop = desktop,
                                        .player = context.service<PlayerService>(),
                                        .equalizer = equalizer,
                                        .sync = sync,
                                        .requestedSection = requested},
        true, context.window);
    // The two servers are added after the page exists, and loadSavedServers then makes the list
    // show them. The second address is the one the delete entry removes.
    settings.servers().addSavedServer(QStringLiteral("Living room"), QStringLiteral("http://192.168.1.20:8080"), true);
    settings.servers().addSavedServer(QStringLiteral("Studio"), QStringLiteral("http://192.168.1.31:8080"), false);
    page->loadSavedServers();
    // With no section given, the menu is shown.
    if (section)
        page->select(section);
    return page;
}

bool settled(QWidget* page)
{
    // The page counts as settled once its state's folder path has been filled in, whatever its
    // value.
    return static_cast<SettingsScreen*>(page)->state().folderPath.has_value();
}

const ScreenCatalog::Registration menu(
    QStringLiteral("settings.menu"), [](ScreenContext& context) -> QWidget* { return makePage(context, std::nullopt); },
    settled);

// One screen a section. The section table reads the icons, whose header comes first here, so
// they are made before this runs while the library loads.
const bool sectionsRegistered = [] {
    // Adds one entry for each section, named settings. followed by the section's metadata name.
    // Each lambda captures its section by value, and the bool exists only so this code runs during
    // static initialisation.
    for (SettingsSection section : allSettingsSections()) {
        ScreenCatalog::add(
            QStringLiteral("settings.") + settingsSectionMeta(section).name,
            [section](ScreenContext& context) -> QWidget* { return makePage(context, section); }, settled);
    }
    return true;
}();

// The server section's two dialogs, opened over the section.
template <typename Open>
SettingsScreen* withServerDialog(ScreenContext& context, Open open)
{
    // The result of open is handed to Guard::start. If the server section's pane is not a
    // ServerPane, no dialog opens and only the section is drawn.
    SettingsScreen* page = makePage(context, SettingsSection::server);
    if (auto* pane = qobject_cast<ServerPane*>(page->pane(SettingsSection::server)))
        Guard::start(open(pane));
    return page;
}

const ScreenCatalog::Registration serverAdd(
    QStringLiteral("settings.server.add"),
    [](ScreenContext& context) -> QWidget* {
        return withServerDialog(context, [](ServerPane* pane) { return pane->addSavedServer(); });
    },
    settled);

const ScreenCatalog::Registration serverDelete(
    QStringLiteral("settings.server.delete"),
    [](ScreenContext& context) -> QWidget* {
        return withServerDialog(
            context, [](ServerPane* pane) { return pane->removeServer(QStringLiteral("http://192.168.1.31:8080")); });
    },
    settled);

// The alarm card's time dialog, opened over the playback section.
const ScreenCatalog::Registration alarmTime(
    QStringLiteral("settings.playback.alarm-time"),
    [](ScreenContext& context) -> QWidget* {
        SettingsScreen* page = makePage(context, SettingsSection::playback);
        auto* card = page->findChild<AlarmCard*>();
        // The time dialog opens over the alarm card if the page has one, otherwise over the page
        // itself, and it is given the time 7:30.
        Guard::start(AlarmCard::askTime(card ? static_cast<QWidget*>(card) : page, QTime(7, 30)));
        return page;
    },
    settled);

// The licences screen is built from the current program version and has no settled check.
const ScreenCatalog::Registration licences(QStringLiteral("settings.licenses"),
    [](ScreenContext& context) -> QWidget* { return new LicencesScreen(ProgramVersion::current(), context.window); });

} // namespace
