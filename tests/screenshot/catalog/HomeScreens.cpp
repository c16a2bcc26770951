// The Home tab, its customisation sheet and the listening summary in the screen catalog.
#include <QJsonArray>

#include "screens/common/PageRoutes.h"
#include "screens/home/HomeClock.h"
#include "screens/home/HomeCustomizeSheet.h"
#include "screens/home/HomeScreen.h"
#include "screens/summary/ListeningSummaryScreen.h"
#include "services/library/DownloadService.h"
#include "services/playback/PlayerService.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "widgets/kit/overlays/Overlays.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Listening of the fixture's songs: history, play counts and two years of statistics.
void listen(SettingsService settings)
{
    // Song i is played i + 1 times, so the first song gets one play and the fourth gets four, and
    // each song goes into the history once.
    const QList<LocalSong> songs = settings.records().getLocalSongsUnique();
    for (int i = 0; i < songs.size(); ++i) {
        for (int n = 0; n <= i; ++n)
            settings.statistics().recordPlay(songs[i].id);
        settings.statistics().recordHistory(songs[i].id);
    }
    // Statistics are keyed by HomeClock's current year and the year before it.
    const int year = HomeClock().year();
    QJsonObject songMap;
    const QStringList artists{QStringLiteral("Nova & The Tides"), QStringLiteral("Kite"), QStringLiteral("nova"),
        QStringLiteral("Low Sun feat. Kite")};
    // Each song gets its title, an artist picked by index (value(i) gives an empty string after
    // the fourth), minutes of (count − i) × 41 and n of 12 − 2i. With four songs, the first gets
    // 164 minutes and n 12, and the last gets 41 minutes and n 6.
    for (int i = 0; i < songs.size(); ++i) {
        songMap.insert(songs[i].id,
            QJsonObject{{QStringLiteral("t"), songs[i].title}, {QStringLiteral("a"), artists.value(i)},
                {QStringLiteral("ms"), double((songs.size() - i) * 41 * 60000)}, {QStringLiteral("n"), 12 - i * 2}});
    }
    QJsonArray months;
    // Month m gets (m % 5) × 37 minutes, and month 6 also gets 6 extra units: m = 6 gives 7 × 37 =
    // 259 minutes, m = 4 gives 148, and m = 0, 5 and 10 give 0.
    for (int m = 0; m < 12; ++m)
        months.append(double((m % 5 + (m == 6 ? 6 : 0)) * 37 * 60000));
    // The current year totals 612 minutes and carries months and songs; the year before has only a
    // 50-minute total.
    QJsonObject stats{
        {QString::number(year),
            QJsonObject{{QStringLiteral("ms"), double(612 * 60000)}, {QStringLiteral("months"), months},
                {QStringLiteral("songs"), songMap}}},
        {QString::number(year - 1), QJsonObject{{QStringLiteral("ms"), double(50 * 60000)}}},
    };
    settings.writeMap(PrefKeys::listenStats, stats);
}

HomeScreen* homeTab(ScreenContext& context)
{
    // Listening is recorded before HomeScreen is built, so the screen starts with the history and
    // statistics already in place.
    listen(context.settings());
    return new HomeScreen(context.settings(), context.service<DownloadService>(), context.service<PlayerService>(),
        context.service<ProfileService>(), *context.service<PageRoutes>(), true, {}, context.window);
}

// The check treats the page as settled once HomeScreen is no longer loading. The cast holds
// because both home builders return a HomeScreen.
bool homeSettled(QWidget* page)
{
    return !static_cast<HomeScreen*>(page)->loading();
}

const ScreenCatalog::Registration home(
    QStringLiteral("home"), [](ScreenContext& context) -> QWidget* { return homeTab(context); }, homeSettled);

const ScreenCatalog::Registration customize(
    QStringLiteral("home.customize"),
    [](ScreenContext& context) -> QWidget* {
        // The layout, with mixes hidden, is saved before homeTab runs, so the Home tab and the
        // sheet start from the same layout.
        HomeLayout layout;
        layout.hidden = {HomeLayout::mixes};
        layout.save(context.store());
        HomeScreen* page = homeTab(context);
        // The sheet opens over the window after the Home tab exists, so the tab shows underneath
        // it.
        Overlays::sheet(context.window, new HomeCustomizeSheet(layout, {}));
        return page;
    },
    homeSettled);

const ScreenCatalog::Registration summary(QStringLiteral("home.summary"), [](ScreenContext& context) -> QWidget* {
    listen(context.settings());
    return new ListeningSummaryScreen(context.settings(), {}, context.window);
});

// Skips listen(), so the summary shows only what the store already holds.
const ScreenCatalog::Registration summaryEmpty(
    QStringLiteral("home.summaryEmpty"), [](ScreenContext& context) -> QWidget* {
        return new ListeningSummaryScreen(context.settings(), {}, context.window);
    });

} // namespace
