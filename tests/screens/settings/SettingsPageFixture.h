/*
 * Shared setup for settings page tests: a SettingsScreen in a shown window over real services in a
 * temporary home. SetUp creates the services that make() always passes. Accounts, sync, desktop
 * and the player stay null unless a test creates them before calling make(). make() builds the
 * page and waits for its first folder read. The helpers find panes and named widgets and give
 * English texts to compare. TearDown deletes the page before the base teardown and before
 * resetting the optional services it was given.
 */
#pragma once

#include <QLabel>
#include <QUrl>
#include <memory>

#include "SettingsUiFixture.h"
#include "screens/accounts/AccountScreen.h"
#include "screens/settings/panes/SettingsPane.h"
#include "screens/settings/SettingsScreen.h"
#include "services/accounts/AccountService.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/desktop/WindowChannel.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "services/theme/ThemeController.h"
#include "support/RouteLog.h"
#include "widgets/kit/text/OptionalText.h"

namespace tavix::test {

// Takes the addresses the program asks the browser to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order open was called.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// A settings page in a shown window, over real owners (no player unless a test makes one).
class SettingsPageTest : public SettingsUiTest {
protected:
    void SetUp() override
    {
        SettingsUiTest::SetUp();
        theme = std::make_unique<ThemeController>(homeStore());
        locale = std::make_unique<LocaleController>(homeStore());
        // Parented to the window, so the scope is removed along with the window.
        new LocaleScope(locale.get(), window.get());
        profiles = std::make_unique<ProfileService>(homeStore());
        downloads = std::make_unique<DownloadService>(chain, homeSettings());
        section = std::make_unique<OptionalText>();
        // Only account routes build a screen, an AccountScreen over the current accounts. Every
        // other route gives nullptr.
        routes.make = [this](const Route& route) -> QWidget* {
            const auto* account = std::get_if<Route::Account>(&route.target);
            return account ? new AccountScreen(accounts.get(), routes, account->add) : nullptr;
        };
    }
    void TearDown() override
    {
        // page is a QPointer, so it is already null if a test deleted the page itself.
        if (page)
            delete page.data();
        SettingsUiTest::TearDown();
        // sync was built over *accounts, so it is reset before accounts.
        sync.reset();
        accounts.reset();
        desktop.reset();
    }

    SettingsScreen* make(int width = 1000)
    {
        // The optional services are passed as they are at this call, so they must be set before
        // make().
        page = new SettingsScreen({.settings = settings,
                                      .performance = performance,
                                      .visualizer = visualizer,
                                      .routes = routes,
                                      .downloads = downloads.get(),
                                      .theme = theme.get(),
                                      .profiles = profiles.get(),
                                      .accounts = accounts.get(),
                                      .desktop = desktop.get(),
                                      .player = playerService,
                                      .sync = sync.get(),
                                      .requestedSection = section.get(),
                                      .toolsFolder = homeFile(QStringLiteral("tools"))},
            true, window.get());
        // Width defaults to 1000; the height is always 700.
        page->resize(width, 700);
        page->show();
        // A known folder path is taken as the sign that the page has finished its first load.
        EXPECT_TRUE(spinUntil([&] { return page->state().folderPath.has_value(); }));
        return page;
    }
    template <typename T = SettingsPane>
    T* paneOf(SettingsSection s)
    {
        // qobject_cast gives nullptr if the pane is not of type T.
        return qobject_cast<T*>(page->pane(s));
    }
    template <typename T>
    T* find(SettingsSection s, const QString& name)
    {
        return page->pane(s)->findChild<T*>(name);
    }
    QString labelText(SettingsSection s, const QString& name)
    {
        auto* label = find<QLabel>(s, name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    static QString en(TextKey key, const L::Params& params = {})
    {
        // Always English, whatever language the locale controller is set to.
        return L::byCode(QStringLiteral("en"), key, params);
    }

    WindowChannel channel;
    // Members are built in the order declared, so channel exists before these two services take
    // it.
    PerformanceService performance{channel, homeStore(), homePictures().covers()};
    VisualizerService visualizer{channel, homeStore()};
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<LocaleController> locale;
    std::unique_ptr<ProfileService> profiles;
    std::unique_ptr<DownloadService> downloads;
    std::unique_ptr<OptionalText> section;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<LibrarySyncService> sync;
    std::unique_ptr<DesktopIntegration> desktop;
    PlayerService* playerService = nullptr;
    RouteLog routes;
    // Turns null by itself when the page is deleted.
    QPointer<SettingsScreen> page;
};

} // namespace tavix::test
