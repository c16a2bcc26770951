#pragma once

#include "app/standins/StandInPage.h"

class DownloadService;
class PlayerService;
class ProfileService;
class SettingsService;

// Stand-in until the Library tab is built: an empty page.
class DownloadsScreen : public StandInPage {
public:
    DownloadsScreen(SettingsService*, DownloadService*, PlayerService*, ProfileService*, bool, QWidget* parent = nullptr)
        : StandInPage(parent)
    {
    }
};
