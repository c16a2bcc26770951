/*
 * Declares the Search page as an empty StandInPage. Its constructor takes the settings, downloads,
 * player, profile and text services and a flag, and stores none of them.
 */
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

// Stand-in until the Search tab is built: an empty page.
class SearchScreen : public StandInPage {
public:
    SearchScreen(SettingsService*, DownloadService*, PlayerService*, ProfileService*, TextController*, bool, QWidget* parent = nullptr) : StandInPage(parent) {}
};
