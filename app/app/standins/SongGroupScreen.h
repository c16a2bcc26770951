#pragma once

#include "app/standins/StandInPage.h"
#include "services/library/SongGroup.h"

class PlayerService;
class SettingsService;

// Stand-in until the artist and album page is built: an empty page.
class SongGroupScreen : public StandInPage {
public:
    SongGroupScreen(SongGroup, PlayerService*, SettingsService*, bool album, QWidget* parent = nullptr) : StandInPage(parent)
    {
        Q_UNUSED(album);
    }
};
