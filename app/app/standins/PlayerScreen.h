#pragma once

#include "app/standins/StandInPage.h"

class EqualizerService;
class PlayerService;
class SettingsService;

// Stand-in until the player screen is built: an empty page.
class PlayerScreen : public StandInPage {
public:
    PlayerScreen(PlayerService*, SettingsService*, EqualizerService*, bool lyrics, QWidget* parent = nullptr)
        : StandInPage(parent)
    {
        Q_UNUSED(lyrics);
    }
};
