/*
 * Builds the library section: a song-count tile, the songs-folder tile, the sync card and a
 * refresh button. What it shows comes from the host page's state (songCount, folderPath,
 * openingFolder) and from the sync and account services in deps. The constructor ties the sync
 * service's changed signal to refresh, so the sync card follows the service. Actions change state
 * and then call rebuild() or load() on the page. The coroutines check a PageGuard after each await
 * before using the page.
 */
#include "screens/settings/panes/LibraryPane.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/onboarding/MusicFolderPick.h"
#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "services/sync/LibrarySyncService.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/TapPanel.h"
#include "widgets/shell/FolderOpener.h"

namespace {

// The song count while a large library is still being read.
const QString unknownCount = QStringLiteral("\u2026");

QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

LibraryPane::LibraryPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent) : SettingsPane(deps, host, parent)
{
    // The connection is only made when a sync service exists. The pane is the context, so it ends
    // with the pane.
    if (LibrarySyncService* sync = deps.sync)
        connect(sync, &LibrarySyncService::changed, this, [this] { refresh(); });
}

void LibraryPane::build(QWidget* column, QVBoxLayout* layout)
{
    // With no count yet, the tile shows unknownCount instead of a number.
    const std::optional<int> count = host()->state().songCount;
    layout->addWidget(
        infoTile(text(column, Texts::local_song_count), count ? QString::number(*count) : unknownCount, column));
    layout->addWidget(folderTile(column));
    layout->addWidget(syncCard(column));
    QPushButton* refresh = SettingsParts::outlinedButton(text(column, Texts::refresh), column);
    refresh->setObjectName(QStringLiteral("libraryRefresh"));
    refresh->setIcon(Icons::icon(Icons::refresh, Qt::white, 18));
    SettingsHost* page = host();
    connect(refresh, &QPushButton::clicked, page, [page] { Guard::run([page] { page->load(); }); });
    layout->addWidget(refresh);
}

QWidget* LibraryPane::infoTile(const QString& label, const QString& value, QWidget* parent)
{
    auto* tile = new CardPanel(parent);
    tile->setRadius(SettingsStyle::cardRadius);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(
        SettingsParts::iconTile(Icons::musicNote, Kit::accent(parent), SettingsStyle::iconTint, 40, 22, false, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        Kit::label(label, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::greyColor), 400, tile));
    QLabel* shown = Kit::label(value, SettingsStyle::headingPx, Qt::white, 700, tile);
    shown->setObjectName(QStringLiteral("songCount"));
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return tile;
}

QWidget* LibraryPane::folderTile(QWidget* parent)
{
    SettingsHost* page = host();
    const SettingsState& state = page->state();
    const QColor accent = Kit::accent(parent);
    auto* tile = new TapPanel(parent);
    tile->setObjectName(QStringLiteral("folderTile"));
    tile->setRadius(SettingsStyle::cardRadius);
    // While a folder is opening, the tile ignores taps and shows a spinner instead of the open
    // icon. This blocks a second open.
    tile->setTappable(!state.openingFolder);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(14);
    row->addWidget(SettingsParts::iconTile(Icons::folder, accent, SettingsStyle::iconTint, 40, 22, false, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(text(parent, Texts::songs_folder), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::greyColor), 400, tile));
    // The settings' ellipsis is three dots; a path reads left to right in every language.
    QLabel* path = Kit::label(
        state.folderPath ? QChar(0x200E) + QDir::toNativeSeparators(*state.folderPath) : QStringLiteral("..."),
        SettingsStyle::textPx, Qt::white, 600, tile);
    path->setObjectName(QStringLiteral("folderPath"));
    path->setWordWrap(true);
    texts->addWidget(path);
    row->addLayout(texts, 1);
    if (state.openingFolder)
        row->addWidget(new BusySpinner(18, tile));
    else
        row->addWidget(SettingsParts::iconTile(
            Icons::openInNew, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 20, 18, false, tile));
    auto* change = new IconButton(Icons::edit, tile);
    change->setObjectName(QStringLiteral("folderChange"));
    change->setToolTip(text(parent, Texts::ob_folder_change));
    change->setIconColor(accent);
    // The edit button starts the async folder picker. A tap on the tile itself opens the current
    // folder.
    connect(change, &QAbstractButton::clicked, page, [this, page] { Guard::start(changeFolder()); });
    row->addWidget(change);
    connect(tile, &TapPanel::tapped, page, [this] { Guard::run([this] { openFolder(); }); });
    return tile;
}

// Does nothing without a folder or while one is already opening. Otherwise it sets openingFolder
// and rebuilds, so the spinner shows before the open call. It then checks that the page still
// exists, clears the flag, rebuilds again and reports the result.
void LibraryPane::openFolder()
{
    // The page is held in a QPointer, so the check after FolderOpener::open can tell if it was
    // destroyed meanwhile.
    QPointer<SettingsHost> page = host();
    if (!page->state().folderPath || page->state().openingFolder)
        return;
    PageGuard guard(page);
    const QString path = *page->state().folderPath;
    page->state().openingFolder = true;
    page->rebuild();
    const bool opened = FolderOpener::open(path);
    if (!page || !guard)
        return;
    page->state().openingFolder = false;
    page->rebuild();
    // On failure the snack names the path in native separators, the same form the tile shows.
    page->snack(opened
            ? text(page, Texts::folder_opened)
            : text(page, Texts::folder_open_failed, {{QStringLiteral("path"), QDir::toNativeSeparators(path)}}));
}

// Lets the user pick a new music folder. A cancel ends quietly, and a folder that cannot be
// written to gives a snack. A good pick rescans the downloads folder when that service exists,
// then reloads the page. The guard is checked after both awaits.
QCoro::Task<> LibraryPane::changeFolder()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    auto picking = pickMusicFolder(deps().settings, page);
    const MusicFolderPick result = co_await std::move(picking);
    if (!guard || result == MusicFolderPick::cancelled)
        co_return;
    if (result == MusicFolderPick::notWritable) {
        page->snack(text(page, Texts::ob_folder_failed));
        co_return;
    }
    if (QPointer<DownloadService> downloads = deps().downloads) {
        auto scanning = downloads->scanFolder();
        co_await std::move(scanning);
    }
    if (!guard)
        co_return;
    page->load();
}

// Picks the status line by fixed precedence: signed out, no sync service, running, last error,
// never synced, then done. The first match wins. failed is optional; when it is given, it is reset
// first and set true only on the error case. Example: signed in, idle, with lastError set, the
// result is sync_failed with that error run through ofRuntimeKey, and *failed becomes true.
QString LibraryPane::syncStatus(bool* failed) const
{
    const SettingsHost* page = host();
    const LibrarySyncService* sync = deps().sync;
    if (failed)
        *failed = false;
    if (!deps().accounts || !deps().accounts->isSignedIn())
        return text(page, Texts::sync_signed_out);
    if (!sync)
        return text(page, Texts::sync_waiting);
    if (sync->busy())
        return text(page, Texts::sync_running);
    if (const std::optional<QString> error = sync->lastError()) {
        if (failed)
            *failed = true;
        return text(page, Texts::sync_failed, {{QStringLiteral("error"), L::ofRuntimeKey(page, *error)}});
    }
    if (!sync->lastSync())
        return text(page, Texts::sync_waiting);
    // Only the time of the last sync is shown, in the short time format of the page's locale code.
    const QLocale locale(LocaleScope::codeOf(page));
    return text(page, Texts::sync_done_at,
        {{QStringLiteral("time"), locale.toString(sync->lastSync()->time(), QLocale::ShortFormat)}});
}

QWidget* LibraryPane::syncCard(QWidget* parent)
{
    SettingsHost* page = host();
    LibrarySyncService* sync = deps().sync;
    const SettingsParts::Card card = SettingsParts::sectionCard(
        Icons::cloudSync, text(parent, Texts::sync_title), text(parent, Texts::sync_sub), parent);
    card.panel->setObjectName(QStringLiteral("syncCard"));
    // With no sync service the switch shows off and is disabled.
    const bool enabled = sync && sync->enabled();
    const SettingsParts::SwitchRow row = SettingsParts::switchRow(
        text(parent, Texts::sync_enabled), enabled,
        [sync = QPointer<LibrarySyncService>(sync)](bool on) {
            if (sync)
                sync->setEnabled(on);
        },
        card.panel);
    row.toggle->setObjectName(QStringLiteral("syncSwitch"));
    row.toggle->setEnabled(sync != nullptr);
    card.body->addWidget(row.row);
    bool failed = false;
    const QString status = syncStatus(&failed);
    QLabel* line = Kit::label(status, SettingsStyle::textPx,
        QColor::fromRgba(failed ? SettingsStyle::warnColor : SettingsStyle::subtitleColor), 400, card.panel);
    line->setObjectName(QStringLiteral("syncStatus"));
    line->setWordWrap(true);
    card.body->addWidget(line);
    const bool busy = sync && sync->busy();
    const bool signedIn = deps().accounts && deps().accounts->isSignedIn();
    QPushButton* now = SettingsParts::outlinedButton(text(parent, Texts::sync_now), card.panel);
    now->setObjectName(QStringLiteral("syncNow"));
    // Sync now is only clickable when the user is signed in, sync is on and no sync is running.
    now->setEnabled(signedIn && enabled && !busy);
    if (busy) {
        // While busy, a spinner sits inside the button at 12,12, and 32 px of left padding keeps
        // the label clear of it. The rule is appended, so the button's existing style is kept.
        auto* spinner = new BusySpinner(14, now);
        spinner->move(12, 12);
        now->setStyleSheet(now->styleSheet() + QStringLiteral("QPushButton { padding-left: 32px; }"));
    } else {
        now->setIcon(Icons::icon(Icons::sync, Qt::white, 18));
    }
    connect(now, &QPushButton::clicked, page, [this, page] { Guard::start(syncNow()); });
    card.body->addWidget(now, 0, Qt::AlignLeading);
    return card.panel;
}

// Without a sync service this returns at once. The page is reloaded only when the sync reports
// success and the page still exists.
QCoro::Task<> LibraryPane::syncNow()
{
    SettingsHost* page = host();
    QPointer<LibrarySyncService> sync = deps().sync;
    if (!sync)
        co_return;
    const PageGuard guard(page);
    auto syncing = sync->syncNow();
    const bool ok = co_await std::move(syncing);
    if (!ok || !guard)
        co_return;
    page->load();
}
