#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "screens/settings/SettingsSection.h"
#include "services/store/SettingsService.h"
#include "widgets/library/LibraryRefreshState.h"

class AccountService;
class CrashReporter;
class DesktopIntegration;
class MusicFolderService;
class EqualizerService;
class IconButton;
class LibrarySyncService;
class OptionalText;
class PerformanceService;
class PlayerService;
class ProfileService;
class QLabel;
class QLineEdit;
class QStackedWidget;
class SettingsMenu;
class SettingsPane;
class ThemeController;
class VisualizerService;

// The state the sections show and change besides their owners' values.
struct SettingsState {
    std::optional<QString> folderPath;
    int songCount = 0;
    bool openingFolder = false;
    bool testing = false;
    QList<SavedServer> savedServers;
    std::optional<QString> defaultServer;
    QString appVersion;
    bool crashReports = true;
    std::optional<double> pendingScale;
};

// The Settings tab: a menu of nine sections with an account header, and the cards of one
// section; side by side from 760 wide, else the menu or one section with a back button. The
// page stores nothing itself: every card calls the setter of the service that owns the value.
class SettingsScreen : public QWidget, public LibraryRefreshState {
    Q_OBJECT
public:
    // The maker's website and the community chat invite.
    static inline const QString websiteUrl = QStringLiteral("https://tavixmusic.app");
    static inline const QString chatInviteUrl = QStringLiteral("https://discord.gg/tavixmusic");
    // The hosted service's base address followed by "/privacy".
    static QString privacyUrl();
    // An address the browser may be asked to open: a valid http or https address.
    static bool canOpen(const QString& address);

    SettingsScreen(SettingsService* settings, MusicFolderService* downloads, ThemeController* theme,
        ProfileService* profiles, AccountService* accounts, DesktopIntegration* desktop,
        PerformanceService& performance, VisualizerService& visualizer, PlayerService* player,
        EqualizerService* equalizer, LibrarySyncService* sync, CrashReporter* crashReporter, bool tabVisible,
        OptionalText* settingsSection, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // A back request (Escape, the mouse's back button): returns to the menu and answers true
    // when the narrow page shows a section; false when the page may be left.
    bool handleBack();

    bool isWide() const;
    std::optional<SettingsSection> selected() const { return m_selected; }
    // What the cards show: the selected section, or account on a wide page with none.
    std::optional<SettingsSection> effectiveSection() const;
    void select(std::optional<SettingsSection> section);
    QString titleText() const;
    bool backShown() const;

    // The sections' services and state.
    SettingsService& settings() { return m_settings; }
    MusicFolderService* downloads() const;
    ThemeController* theme() const;
    ProfileService* profiles() const;
    AccountService* accounts() const;
    DesktopIntegration* desktop() const;
    PerformanceService& performance() const { return m_performance; }
    VisualizerService& visualizer() const { return m_visualizer; }
    PlayerService* player() const;
    EqualizerService* equalizer() const;
    LibrarySyncService* sync() const;
    CrashReporter* crashReporter() const;
    SettingsState& state() { return m_state; }
    const SettingsState& state() const { return m_state; }
    // The server address field; it lives as long as the page.
    QLineEdit* addressField() const { return m_address; }
    // The pane of a section, made when first needed.
    SettingsPane* pane(SettingsSection section);
    SettingsMenu* menu() const { return m_menu; }

    // Reads the music folder and the song count.
    void load();
    void loadSavedServers();
    // A short message at the bottom while the page is still shown.
    void snack(const QString& text);
    // Builds what is shown afresh from the state and the owners.
    void rebuild();
    // Runs an action without waiting; an error it does not handle goes to the uncaught-error path.
    // Opens an address in the browser; "link_open_failed" when that is refused.
    QCoro::Task<> openUrl(QString address);
    // Opens the account page (sign-in, or the active account's details).
    QCoro::Task<> openAccount(bool add);

Q_SIGNALS:
    void rebuilt();

protected:
    bool initialVisibility() const override { return m_initialVisible; }
    QCoro::Task<> onRefreshLibrary() override;
    bool pollsLibrary() const override { return false; }

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void applyLayout(bool animate);
    void fadeIn(QWidget* widget);
    void openRequested();
    void retranslate();

    SettingsService m_settings;
    QPointer<MusicFolderService> m_downloads;
    QPointer<ThemeController> m_theme;
    QPointer<ProfileService> m_profiles;
    QPointer<AccountService> m_accounts;
    QPointer<DesktopIntegration> m_desktop;
    PerformanceService& m_performance;
    VisualizerService& m_visualizer;
    QPointer<PlayerService> m_player;
    QPointer<EqualizerService> m_equalizer;
    QPointer<LibrarySyncService> m_sync;
    QPointer<CrashReporter> m_crashReporter;
    QPointer<OptionalText> m_section;
    bool m_initialVisible;

    SettingsState m_state;
    std::optional<SettingsSection> m_selected;
    QString m_shownKey;

    QLineEdit* m_address = nullptr;
    IconButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    SettingsMenu* m_menu = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<int, SettingsPane*> m_panes;
};
