#pragma once

#include <QCoroTask>
#include <memory>

#include "app/start/AppParts.h"
#include "app/start/BuildTrace.h"
#include "services/store/SettingsService.h"
#include "services/store/StoredSetting.h"
#include "services/updates/UpdateNetwork.h"

class AccountService;
class AlarmService;
class AudioEngine;
class CrashReporter;
class DesktopIntegration;
class DownloaderProgress;
class EqualizerService;
class LibrarySyncService;
class LocaleController;
class LoudnessService;
class LyricsService;
class MinecraftBridge;
class DownloadService;
class PerformanceService;
class PictureCaches;
class PlayerService;
class ProfileService;
class SongAudioHandler;
class SyncChain;
class ThemeController;
class VisualizerService;
class WindowChannel;

// The composition root: builds every long-lived service of the program in dependency order,
// owns each, hands each to its users by reference, stops them and tears them down in reverse.
// The window channel, the preferences store and the crash reporter come from the entry, which
// has them before the root exists. The playback services begin to work the moment they exist,
// so they are built when the root view is first shown (buildPlayback()).
class AppComposition final : public AppParts {
public:
    // The parts over the platform a test or the screenshot fixture hands in instead of the
    // program's own (an audio handler over a fake player).
    struct Parts {
        PictureCaches& pictures;
        PerformanceService& performance;
        EqualizerService& equalizer;
        SongAudioHandler& handler;
        ThemeController& theme;
    };

    // The program's composition: its own parts over the audio engine, sized by the memory budget.
    AppComposition(WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter);
    // A composition over parts handed in, which outlive it.
    AppComposition(WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter, Parts parts);
    ~AppComposition();
    AppComposition(const AppComposition&) = delete;
    AppComposition& operator=(const AppComposition&) = delete;

    // Before anything is shown: the program's equalizer takes the engine's player before anything
    // is loaded into it, then the music folder's owner migrates the folders of older versions.
    QCoro::Task<> prepare();
    // Builds the player, the alarm, the desktop integration and the bridge once; none is started.
    void buildPlayback();
    // Stops what the services started (the alarm, the desktop features, sync, the player and its
    // audio), once; the services stay until the composition goes.
    void dispose();

    // The parts.
    WindowChannel& channel() const override { return m_channel; }
    CrashReporter& crashReporter() const override { return m_crashReporter; }
    SettingsService& settings() override { return m_settings; }
    PreferencesStore& store() const override { return m_settings.store(); }
    PictureCaches& pictures() const override { return m_parts.pictures; }
    PerformanceService& performance() const override { return m_parts.performance; }
    EqualizerService& equalizer() const override { return m_parts.equalizer; }
    SongAudioHandler& handler() const override { return m_parts.handler; }
    ThemeController& theme() const override { return m_parts.theme; }
    VisualizerService& visualizer() const override { return *m_visualizer; }
    DownloaderProgress& downloaderProgress() const override { return *m_downloaderProgress; }
    const QString& toolsFolder() const override { return m_toolsFolder; }
    UpdateNetwork updateNetwork() const override { return m_updateNetwork; }
    StoredSetting<QString>& skippedUpdate() override { return m_skippedUpdate; }
    DownloadService& downloads() const override { return *m_downloads; }
    ProfileService& profiles() const override { return *m_profiles; }
    AccountService& accounts() const override { return *m_accounts; }
    LocaleController& locale() const override { return *m_locale; }
    LibrarySyncService& sync() const override { return *m_sync; }
    LyricsService& lyrics() const override { return *m_lyrics; }
    PlayerService* player() const override;
    AlarmService* alarm() const override;
    DesktopIntegration* desktop() const override;
    MinecraftBridge* bridge() const override;

    // The program's audio engine; null for parts handed in.
    const AudioEngine* engine() const;
    // What was built and torn down, in order; it lasts beyond the composition.
    BuildTrace trace() const { return m_trace; }

private:
    struct OwnParts;
    struct Playback;

    AppComposition(
        WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter, const Parts* handedIn);

    // First: every service below is entered in it.
    BuildTrace m_trace;
    WindowChannel& m_channel;
    CrashReporter& m_crashReporter;
    SettingsService m_settings;
    // The program's own parts (none when they are handed in), then the ones in use.
    std::unique_ptr<OwnParts> m_ownParts;
    Parts m_parts;

    // Declared in building order: members are destroyed in reverse.
    QString m_toolsFolder;
    UpdateNetwork m_updateNetwork;
    StoredSetting<QString> m_skippedUpdate;
    Owned<VisualizerService> m_visualizer;
    Owned<DownloaderProgress> m_downloaderProgress;
    Owned<SyncChain> m_syncChain;
    Owned<DownloadService> m_downloads;
    Owned<ProfileService> m_profiles;
    Owned<AccountService> m_accounts;
    Owned<LocaleController> m_locale;
    Owned<LibrarySyncService> m_sync;
    Owned<LyricsService> m_lyrics;
    Owned<LoudnessService> m_loudness;
    std::unique_ptr<Playback> m_playback;
    bool m_disposed = false;
};
