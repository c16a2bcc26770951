#pragma once

#include <QString>

#include "services/updates/UpdateNetwork.h"

class AccountService;
class AlarmService;
class CrashReporter;
class DesktopIntegration;
class DownloaderProgress;
class DownloadService;
class EqualizerService;
class LibrarySyncService;
class LocaleController;
class LyricsService;
class MinecraftBridge;
class PerformanceService;
class PictureCaches;
class PlayerService;
class PreferencesStore;
class ProfileService;
class SettingsService;
class SongAudioHandler;
template <typename T>
class StoredSetting;
class ThemeController;
class VisualizerService;
class WindowChannel;

// The program's long-lived services as the views are built from them: what the root view hands
// out, the navigator and the tabs take. Building, stopping and tearing them down is the
// composition's alone.
class AppParts {
public:
    virtual WindowChannel& channel() const = 0;
    virtual CrashReporter& crashReporter() const = 0;
    virtual SettingsService& settings() = 0;
    virtual PreferencesStore& store() const = 0;
    virtual PictureCaches& pictures() const = 0;
    virtual PerformanceService& performance() const = 0;
    virtual EqualizerService& equalizer() const = 0;
    virtual SongAudioHandler& handler() const = 0;
    virtual ThemeController& theme() const = 0;
    virtual VisualizerService& visualizer() const = 0;
    virtual DownloaderProgress& downloaderProgress() const = 0;
    // Where spotDL and its ffmpeg are looked for: the program's tools folder.
    virtual const QString& toolsFolder() const = 0;
    // The update check's and the release notes' client.
    virtual UpdateNetwork updateNetwork() const = 0;
    // The version the user chose not to be offered.
    virtual StoredSetting<QString>& skippedUpdate() = 0;
    virtual DownloadService& downloads() const = 0;
    virtual ProfileService& profiles() const = 0;
    virtual AccountService& accounts() const = 0;
    virtual LocaleController& locale() const = 0;
    virtual LibrarySyncService& sync() const = 0;
    virtual LyricsService& lyrics() const = 0;
    // The playback services: null until the composition built them, on the first showing.
    virtual PlayerService* player() const = 0;
    virtual AlarmService* alarm() const = 0;
    virtual DesktopIntegration* desktop() const = 0;
    virtual MinecraftBridge* bridge() const = 0;

protected:
    ~AppParts() = default;
};
