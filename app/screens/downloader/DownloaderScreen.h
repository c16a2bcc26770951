#pragma once

#include <QWidget>

#include "services/store/SettingsService.h"

class AccountService;
class DownloaderProgress;
class DownloadService;
class SongDownloaderPanel;

// The Downloader tab's page: a transparent bar titled "Downloader" over the downloader panel,
// on the window's backdrop, in the current accent colour.
class DownloaderScreen : public QWidget {
    Q_OBJECT
public:
    DownloaderScreen(DownloadService* downloads, AccountService* accounts, SettingsService* settings,
        DownloaderProgress* progress, QString toolsFolder, QWidget* parent = nullptr);

    SongDownloaderPanel* panel() const { return m_panel; }

private:
    void followTheme();

    SongDownloaderPanel* m_panel;
};
