#pragma once

#include "app/standins/StandInPage.h"

class AccountService;
class DesktopIntegration;
class DownloadService;
class EqualizerService;
class LibrarySyncService;
class OptionalText;
class PlayerService;
class ProfileService;
class SettingsService;
class TextController;
class ThemeController;

// Stand-in until the Downloader tab is built: an empty page.
class DownloaderScreen : public StandInPage {
public:
    DownloaderScreen(DownloadService*, AccountService*, SettingsService*, QWidget* parent = nullptr) : StandInPage(parent) {}
};
