#pragma once

#include <memory>

#include "services/desktop/VisualizerService.h"
#include "services/downloads/DownloaderProgress.h"
#include "services/library/SyncChain.h"
#include "services/store/SettingsService.h"
#include "services/updates/UpdateNetwork.h"

class AccountService;
class AlarmService;
class CrashReporter;
class DesktopIntegration;
class MusicFolderService;
class EqualizerService;
class PerformanceService;
class LibrarySyncService;
class LoudnessService;
class LyricsService;
class LocaleController;
class MinecraftBridge;
class PlayerService;
class ProfileService;
class SongAudioHandler;
class ThemeController;
class WindowChannel;

// The long-lived services of one root view: built here in dependency order, owned here and torn
// down in reverse. The window channel comes from the entry; the preferences store, the theme, the
// audio handler, the equalizer, the performance settings and the crash reporter are prepared by
// the start-up before the root view exists; all of them are handed in. The playback services begin to work the moment
// they exist, so they are built when the root view is first shown.
class AppServices {
public:
    AppServices(SettingsService settings, WindowChannel& channel, ThemeController* theme, SongAudioHandler* handler,
        EqualizerService* equalizer, PerformanceService* performance, CrashReporter* crashReporter);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Builds the player, the alarm, the desktop integration and the bridge once; none of them is
    // started.
    void buildPlayback();

    WindowChannel& channel() const { return m_channel; }
    ThemeController* theme() const { return m_theme; }
    SongAudioHandler* handler() const { return m_handler; }
    EqualizerService* equalizer() const { return m_equalizer; }
    PerformanceService* performance() const { return m_performance; }
    CrashReporter* crashReporter() const { return m_crashReporter; }
    VisualizerService* visualizer() { return &m_visualizer; }
    SettingsService* settings() { return &m_settings; }
    PreferencesStore& store() const { return m_settings.store(); }
    DownloaderProgress* downloaderProgress() { return &m_downloaderProgress; }
    // Where spotDL and its ffmpeg are looked for: the program's tools folder.
    const QString& toolsFolder() const { return m_toolsFolder; }
    // The update check's and the release notes' client.
    UpdateNetwork updateNetwork() const { return m_updateNetwork; }
    MusicFolderService* downloads() const { return m_downloads.get(); }
    ProfileService* profiles() const { return m_profiles.get(); }
    AccountService* accounts() const { return m_accounts.get(); }
    LocaleController* locale() const { return m_locale.get(); }
    LibrarySyncService* sync() const { return m_sync.get(); }
    LyricsService* lyrics() const { return m_lyrics.get(); }
    // Null until buildPlayback().
    PlayerService* player() const { return m_player.get(); }
    AlarmService* alarm() const { return m_alarm.get(); }
    DesktopIntegration* desktop() const { return m_desktop.get(); }
    MinecraftBridge* bridge() const { return m_bridge.get(); }

private:
    SettingsService m_settings;
    WindowChannel& m_channel;
    ThemeController* m_theme;
    SongAudioHandler* m_handler;
    EqualizerService* m_equalizer;
    PerformanceService* m_performance;
    CrashReporter* m_crashReporter;

    // Declared in building order: members are destroyed in reverse.
    QString m_toolsFolder;
    VisualizerService m_visualizer;
    DownloaderProgress m_downloaderProgress;
    UpdateNetwork m_updateNetwork;
    SyncChain m_syncChain;
    std::unique_ptr<MusicFolderService> m_downloads;
    std::unique_ptr<ProfileService> m_profiles;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<LocaleController> m_locale;
    std::unique_ptr<LibrarySyncService> m_sync;
    std::unique_ptr<LyricsService> m_lyrics;
    std::unique_ptr<LoudnessService> m_loudness;
    std::unique_ptr<PlayerService> m_player;
    std::unique_ptr<AlarmService> m_alarm;
    std::unique_ptr<DesktopIntegration> m_desktop;
    std::unique_ptr<MinecraftBridge> m_bridge;
};
