/*
 * Stores the services, routes and initial visibility the tab page is given. The services sit in
 * QPointers that read null once a service is destroyed, and m_routes is a reference, so the routes
 * must outlive the page.
 */
#include "widgets/library/LibraryTabPage.h"

#include "services/library/DownloadService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"

LibraryTabPage::LibraryTabPage(SettingsService settings, DownloadService* downloads, PlayerService* player,
    ProfileService* profiles, PageRoutes& routes, bool tabVisible, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_downloads(downloads), m_player(player), m_profiles(profiles),
      m_routes(routes), m_initialVisible(tabVisible)
{}
