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

// Stand-in until the Home tab is built: an empty page.
class HomeScreen : public StandInPage {
public:
    HomeScreen(SettingsService*, DownloadService*, PlayerService*, ProfileService*, bool, QWidget* parent = nullptr) : StandInPage(parent) {}
};
