#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/root/AccountRule.h"
#include "app/start/AppParts.h"
#include "app/navigation/ShellHost.h"
#include "app/navigation/TabRegistry.h"
#include "services/store/SettingsService.h"
#include "widgets/shell/palette/CommandEntry.h"

class AppComposition;
class AppLifecycle;
class AppThemeScope;
class BackdropHost;
class PlayerErrorAlerter;
class LocaleScope;
class SettingsScope;
class PictureScope;
class NavigationShell;
class Navigator;
class OptionalText;
class PageStack;
class QKeyEvent;
class QTranslator;
class RootKeyFilter;
class TextController;
class ThemeTransition;

// The root view: shows the services of the composition it is given, which outlives it, and has
// them stopped when it goes. It draws the application frame: the theme and language scopes, the
// title bar and resize zones, the backdrop, the page stack with the navigation shell as its
// first page and the pages the navigator pushes over it, and the playback-error alert.
class TavixMusicApp : public ShellHost {
    Q_OBJECT
public:
    static constexpr int firstRunDelayMs = 1200;
    static constexpr int updateCheckDelayMs = 4000;

    explicit TavixMusicApp(AppComposition& services, QWidget* parent = nullptr);
    ~TavixMusicApp() override;

    // The services the views are built from.
    AppParts& parts() const;
    PageStack* pageStack() const { return m_pageStack; }
    // Builds and pushes the pages over the tabs.
    PageRoutes& routes() const override;
    // The application's foreground state, for the pages kept alive behind other tabs.
    AppLifecycle* lifecycle() const override { return m_lifecycle; }
    TextController* searchController() const override { return m_searchController; }
    OptionalText* settingsSection() const override { return m_settingsSection; }
    NavigationShell* shell() const { return m_shell; }
    BackdropHost* backdrop() const { return m_backdrop; }
    QWidget* windowContent() const { return m_windowContent; }
    QWidget* miniPlayer() const { return m_miniPlayer; }
    bool firstShown() const { return m_firstShown; }

    // Navigation (the shell shows these).
    int currentTab() const override { return m_currentTab; }
    void setCurrentTab(int index) override;
    QList<int> navOrder() const override { return m_navOrder; }
    void goToTab(int index);
    void reorderNav(int from, int to) override;
    void loadNavOrder();
    void openPlayer(bool lyrics = false) override;
    // The bar under a pushed page, by the window's width.
    QWidget* barForPushedPage(QWidget* context);
    // Pushed pages get the bar from the first showing until the release.
    bool wiresPushedPageBars() const { return m_wiresPushedPageBars; }

    // Shortcuts and the palette.
    bool onKey(QKeyEvent* event);
    QCoro::Task<> toggleCommand();
    CommandList commandEntries();
    bool paletteOpen() const { return m_paletteOpen; }

    // The tray and taskbar labels in the current language.
    QMap<QString, QString> trayLabels() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFrame();
    void applyTheme();
    void showTheme(const QColor& accent, bool settled);
    void applyLanguage();
    void onFirstShow();
    // The cover overrides of the active profile's song edits, handed to the cover art.
    void loadCoverOverrides();
    // Says once a run that the store refused a change.
    void tellRefusedWrite();
    void onAccountChanged();
    QCoro::Task<> runFirstRunTasks();
    void applyMiniMode();
    void release();
    CommandEntry songEntry(const QList<LocalSong>& songs, int index);

    AppComposition& m_services;
    AppLifecycle* m_lifecycle = nullptr;
    int m_currentTab = 0;
    PageStack* m_pageStack = nullptr;
    Navigator* m_navigator = nullptr;
    TextController* m_searchController = nullptr;
    OptionalText* m_settingsSection = nullptr;
    bool m_paletteOpen = false;
    QList<int> m_navOrder = TabRegistry::defaultOrder();
    AccountRule m_accountRule;

    AppThemeScope* m_themeScope = nullptr;
    ThemeTransition* m_themeTransition = nullptr;
    LocaleScope* m_localeScope = nullptr;
    SettingsScope* m_settingsScope = nullptr;
    PictureScope* m_pictureScope = nullptr;
    QTranslator* m_qtTranslator = nullptr;
    QString m_qtTranslatorCode;
    QPointer<RootKeyFilter> m_keys;
    QWidget* m_windowContent = nullptr;
    BackdropHost* m_backdrop = nullptr;
    PlayerErrorAlerter* m_alerter = nullptr;
    QWidget* m_miniPlayer = nullptr;
    NavigationShell* m_shell = nullptr;
    QPointer<QWidget> m_paletteContent;
    bool m_firstShown = false;
    bool m_released = false;
    // A change the store refused during the run has been told.
    bool m_refusalTold = false;
    bool m_wiresPushedPageBars = false;
};
