#pragma once

#include <QPointer>
#include <QWidget>

#include "services/store/SettingsService.h"
#include "widgets/library/LibraryRefreshState.h"

class DownloadService;
class PageRoutes;
class PlayerService;
class ProfileService;

// A library tab the shell keeps alive (Home, Library): the services it reads and plays through,
// the routes it pushes pages with, and the refresh rule with the tab's visibility at creation.
class LibraryTabPage : public QWidget, public LibraryRefreshState {
    Q_OBJECT
public:
    LibraryTabPage(SettingsService settings, DownloadService* downloads, PlayerService* player,
        ProfileService* profiles, PageRoutes& routes, bool tabVisible, QWidget* parent);

protected:
    bool initialVisibility() const override { return m_initialVisible; }

    SettingsService m_settings;
    QPointer<DownloadService> m_downloads;
    QPointer<PlayerService> m_player;
    QPointer<ProfileService> m_profiles;
    PageRoutes& m_routes;

private:
    bool m_initialVisible;
};
