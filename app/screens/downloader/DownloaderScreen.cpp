/*
 * Lays out a top bar over the downloader panel, which sits inside AppBackground, and keeps the
 * panel's accent in step with the theme. followTheme runs once at construction and again on each
 * ThemeController change, but only when a theme scope is found.
 */
#include "screens/downloader/DownloaderScreen.h"

#include <QVBoxLayout>

#include "screens/downloader/SongDownloaderPanel.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/AppBackground.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/pages/LibraryTopBar.h"

DownloaderScreen::DownloaderScreen(DownloadService* downloads, AccountService* accounts, SettingsService* settings,
    DownloaderProgress* progress, QString toolsFolder, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("downloaderScreen"));
    // Qt does not fill this widget's background before painting it.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new LibraryTopBar(false, this);
    // The tab's name is the same in every language.
    bar->setTitle(QStringLiteral("Downloader"));
    column->addWidget(bar);
    // A parent from the start, so texts and colours resolve through the window's scopes.
    m_panel = new SongDownloaderPanel(
        downloads, accounts, *settings, progress, std::move(toolsFolder), Kit::accent(this), this);
    column->addWidget(new AppBackground(m_panel, this), 1);
    // With no theme scope above this widget, the accent is set only once, by the call below.
    if (ThemeController* theme = AppThemeScope::maybeOf(this))
        connect(theme, &ThemeController::changed, this, &DownloaderScreen::followTheme);
    followTheme();
}

void DownloaderScreen::followTheme()
{
    m_panel->setAccent(Kit::accent(this));
}
