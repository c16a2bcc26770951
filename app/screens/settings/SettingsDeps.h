#pragma once

#include <QPointer>

#include "services/downloads/SpotdlRunner.h"
#include "services/store/SettingsService.h"

class AccountService;
class CrashReporter;
class DesktopIntegration;
class EqualizerService;
class LibrarySyncService;
class DownloadService;
class OptionalText;
class PageRoutes;
class PerformanceService;
class PlayerService;
class ProfileService;
class ThemeController;
class VisualizerService;

// The owners the settings page and its sections read and change. The page keeps going when an
// optional one is absent or goes first: the cards that need it are left out or do nothing.
struct SettingsDeps {
    SettingsService settings;
    PerformanceService& performance;
    VisualizerService& visualizer;
    // Where the account page is asked for.
    PageRoutes& routes;
    QPointer<DownloadService> downloads;
    QPointer<ThemeController> theme;
    QPointer<ProfileService> profiles;
    QPointer<AccountService> accounts;
    QPointer<DesktopIntegration> desktop;
    QPointer<PlayerService> player;
    QPointer<EqualizerService> equalizer;
    QPointer<LibrarySyncService> sync;
    QPointer<CrashReporter> crashReporter;
    // A section name others ask the page to open (the palette, the tray).
    QPointer<OptionalText> requestedSection;
    // Where spotDL and its ffmpeg are looked for.
    QString toolsFolder = SpotdlRunner::programToolsFolder();
};
