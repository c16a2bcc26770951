/*
 * Declares the Settings page as an empty StandInPage. Its constructor accepts eleven arguments,
 * among them the theme, accounts and sync services and one flag, plus an optional parent, and
 * stores none of them.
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

// Stand-in until the Settings tab is built: an empty page.
class SettingsScreen : public StandInPage {
public:
    SettingsScreen(SettingsService*, DownloadService*, ThemeController*, ProfileService*, AccountService*, DesktopIntegration*, PlayerService*, EqualizerService*, LibrarySyncService*, bool, OptionalText*, QWidget* parent = nullptr) : StandInPage(parent) {}
};
