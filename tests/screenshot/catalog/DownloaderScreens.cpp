// The downloader's screens and dialogs in the screen catalog.
#include <QTimer>

#include "screens/downloader/DownloaderDialogs.h"
#include "screens/downloader/DownloaderScreen.h"
#include "screens/downloader/SongDownloaderPanel.h"
#include "services/downloads/SpotdlRunner.h"
#include "screens/downloader/SongSearchCard.h"
#include "services/common/Guard.h"
#include "services/downloads/DownloadFlow.h"
#include "services/library/DownloadService.h"
#include "services/search/MusicSearch.h"
#include "widgets/kit/overlays/Overlays.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/kit/style/Accent.h"

namespace {

// Every downloader screen below starts from this bare tab. It passes the download service, the
// settings and the program's tools folder, with two of the other arguments null.
DownloaderScreen* page(ScreenContext& context)
{
    SettingsService settings = context.settings();
    return new DownloaderScreen(context.service<DownloadService>(), nullptr, &settings, nullptr,
        SpotdlRunner::programToolsFolder(), context.window);
}

// Builds a daily quota where remaining is limit minus used; for example quota(5, 5) gives
// remaining 0, an allowance that is fully spent. freeDaily mirrors the limit, adBonus is 3 and
// role is "user".
DownloadQuota quota(qint64 used, qint64 limit)
{
    DownloadQuota q;
    q.used = used;
    q.limit = limit;
    q.remaining = limit - used;
    q.freeDaily = limit;
    q.adBonus = 3;
    q.role = QStringLiteral("user");
    return q;
}

DownloaderScreen* running(ScreenContext& context)
{
    DownloaderScreen* screen = page(context);
    // A download in progress with 2 of 5 items done, a fraction of 0.4 (2/5), a start time 95
    // seconds before now, and a status long enough to be cut off at the end of the line.
    DownloadFlowState state;
    state.busy = true;
    state.status = QStringLiteral(
        "Downloading to this device…  Artist - A song with a title long enough to be cut at the end of the line");
    state.total = 5;
    state.done = 2;
    state.fraction = 0.4;
    state.startedAt = QDateTime::currentDateTime().addSecs(-95);
    // With quota(5, 5) the running download is shown next to a spent daily allowance.
    state.quota = quota(5, 5);
    screen->panel()->flow()->showPreview(state, true, false);
    screen->panel()->flow()->setLink(QStringLiteral("https://open.spotify.com/album/4uLU6hMCjMI75M1A2tKUQC"));
    return screen;
}

DownloaderScreen* finished(ScreenContext& context)
{
    DownloaderScreen* screen = page(context);
    DownloadFlowState state;
    // The summary reports 3 of 5 succeeded and lists two failed titles. One of them contains
    // angle-bracket text, which shows how the summary renders it.
    state.summaryOk = 3;
    state.summaryTotal = 5;
    state.summaryFailed = {QStringLiteral("Band - Song (Radio Edit) <b>live</b>"), QStringLiteral("Other - Tune")};
    // The two log entries differ in their last argument: the first has no stack (nullopt) and the
    // second has a two-frame stack.
    state.errorLog = {DownloadFlow::logEntry(QTime(9, 5, 7), QStringLiteral("Other - Tune"),
                          QStringLiteral("SongDownloaderException: dl_err_not_found"), std::nullopt),
        DownloadFlow::logEntry(QTime(9, 4, 50), QStringLiteral("Band - Song [ANDROID]"),
            QStringLiteral("NetworkError: HTTP 403"), QStringLiteral("#1 frame\n#2 frame"))};
    // A premium quota that is unlimited and has an end time, but no used count or limit.
    DownloadQuota q;
    q.premium = true;
    q.unlimited = true;
    q.premiumUntil = QDateTime(QDate(2026, 9, 4), QTime(12, 0));
    state.quota = q;
    screen->panel()->flow()->showPreview(state, true, true);
    return screen;
}

DownloaderScreen* staffRole(ScreenContext& context)
{
    DownloaderScreen* screen = page(context);
    DownloadFlowState state;
    // A staff quota: unlimited, 12 used, role "admin" and no limit, paired with a search that has
    // just started.
    DownloadQuota q;
    q.unlimited = true;
    q.used = 12;
    q.role = QStringLiteral("admin");
    state.quota = q;
    state.busy = true;
    state.status = QStringLiteral("Finding the song…");
    state.startedAt = QDateTime::currentDateTime();
    screen->panel()->flow()->showPreview(state, true, true);
    return screen;
}

QWidget* withSearchResults(ScreenContext& context)
{
    DownloaderScreen* screen = page(context);
    // Each result fills less than the one before it: the first has an artist and both optional
    // fields empty except the third, the second drops the artist, and the last also leaves the
    // third field as nullopt.
    QList<SearchResult> results;
    results.append({QStringLiteral("A song whose title is long enough to need a second line in the list"),
        QStringLiteral("Artist"), 185000, std::nullopt, MusicSearch::watchLink(QStringLiteral("dQw4w9WgXcQ")),
        SearchSource::youtube});
    results.append({QStringLiteral("No artist"), QString(), 61000, std::nullopt,
        MusicSearch::watchLink(QStringLiteral("aaaaaaaaaaa")), SearchSource::youtube});
    results.append({QStringLiteral("Neither"), QString(), std::nullopt, std::nullopt,
        MusicSearch::watchLink(QStringLiteral("bbbbbbbbbbb")), SearchSource::youtube});
    // nullopt here means no error. The searchError screen below passes an empty list together with
    // an error key instead.
    screen->panel()->searchCard()->showPreview(results, std::nullopt);
    return screen;
}

// Builds the tab first and then runs open on its panel with the screen's accent colour, so the
// dialog sits over a finished screen; the screen is returned, not the dialog.
QWidget* withDialog(ScreenContext& context, const std::function<void(QWidget*, QColor)>& open)
{
    DownloaderScreen* screen = page(context);
    open(screen->panel(), Kit::accent(screen));
    return screen;
}

const ScreenCatalog::Registration tab(
    QStringLiteral("downloader.tab"), [](ScreenContext& c) -> QWidget* { return page(c); });
const ScreenCatalog::Registration run(
    QStringLiteral("downloader.running"), [](ScreenContext& c) -> QWidget* { return running(c); });
const ScreenCatalog::Registration done(
    QStringLiteral("downloader.summary"), [](ScreenContext& c) -> QWidget* { return finished(c); });
const ScreenCatalog::Registration role(
    QStringLiteral("downloader.role"), [](ScreenContext& c) -> QWidget* { return staffRole(c); });
const ScreenCatalog::Registration search(
    QStringLiteral("downloader.search"), [](ScreenContext& c) -> QWidget* { return withSearchResults(c); });
const ScreenCatalog::Registration searchError(
    QStringLiteral("downloader.searchError"), [](ScreenContext& c) -> QWidget* {
        DownloaderScreen* screen = page(c);
        // The source is set before the preview, so the error appears under that source.
        screen->panel()->searchCard()->setSource(SearchSource::spotify);
        screen->panel()->searchCard()->showPreview({}, QStringLiteral("dl_spotify_bad_keys"));
        return screen;
    });
const ScreenCatalog::Registration notice(QStringLiteral("downloader.disclaimer"), [](ScreenContext& c) -> QWidget* {
    // The two disclaimer screens differ only in the final bool, true here and false in
    // disclaimerInfo.
    return withDialog(c, [](QWidget* w, QColor a) { Guard::start(DownloaderDialogs::disclaimer(w, a, true)); });
});
const ScreenCatalog::Registration noticeInfo(
    QStringLiteral("downloader.disclaimerInfo"), [](ScreenContext& c) -> QWidget* {
        return withDialog(c, [](QWidget* w, QColor a) { Guard::start(DownloaderDialogs::disclaimer(w, a, false)); });
    });
const ScreenCatalog::Registration collection(QStringLiteral("downloader.collection"), [](ScreenContext& c) -> QWidget* {
    return withDialog(c, [](QWidget* w, QColor a) {
        Guard::start(DownloaderDialogs::collection(w, a,
            QStringLiteral("Road trip: the long drive home, with a name that needs more than one line"),
            QStringLiteral("album")));
    });
});
// The same limit dialog as the premium screen below, but with false in place of true.
const ScreenCatalog::Registration dailyLimit(QStringLiteral("downloader.limit"), [](ScreenContext& c) -> QWidget* {
    return withDialog(c, [](QWidget* w, QColor a) { Guard::start(DownloaderDialogs::limit(w, a, false)); });
});
const ScreenCatalog::Registration premium(
    QStringLiteral("downloader.collectionsPremium"), [](ScreenContext& c) -> QWidget* {
        return withDialog(c, [](QWidget* w, QColor a) { Guard::start(DownloaderDialogs::limit(w, a, true)); });
    });
// Opens the key editor from the search card. The second callable reports the screen done once
// Overlays::count finds at least one overlay on it.
const ScreenCatalog::Registration keys(
    QStringLiteral("downloader.spotifyKeys"),
    [](ScreenContext& c) -> QWidget* {
        DownloaderScreen* screen = page(c);
        SongSearchCard* card = screen->panel()->searchCard();
        Guard::start(card->editKeys());
        return screen;
    },
    [](QWidget* screen) { return Overlays::count(screen) > 0; });

} // namespace
