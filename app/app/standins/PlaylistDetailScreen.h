#pragma once

#include <QString>
#include <optional>

#include "app/standins/StandInPage.h"

class DownloadService;
class PlayerService;
class SettingsService;

// Stand-in until the playlist page is built: an empty page.
class PlaylistDetailScreen : public StandInPage {
public:
    PlaylistDetailScreen(SettingsService*, DownloadService*, PlayerService*, std::optional<QString> playlistId,
        QString name, QWidget* parent = nullptr)
        : StandInPage(parent)
    {
        Q_UNUSED(playlistId);
        Q_UNUSED(name);
    }
};
