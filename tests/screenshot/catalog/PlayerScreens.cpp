// The player's screens, bars and sheets in the screen catalogue.

#include <QFile>
#include <QVBoxLayout>

#include "screens/player/PlayerScreen.h"
#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/media/LyricsService.h"
#include "services/net/Endpoints.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/player/lyrics/LyricsCard.h"
#include "widgets/player/bar/MiniPlayerView.h"
#include "widgets/player/bar/NowPlayingBar.h"
#include "widgets/player/bar/PlayerBar.h"
#include "catalog/PlaybackOptionScreens.h"
#include "widgets/player/sheets/QueueSheet.h"

namespace {

// Timed lyrics, each line starting with a bracketed minutes:seconds stamp, including one empty
// line. They are written as the sidecar of a local current song.
const char* const sampleLyrics =
    "[00:00.00]Streetlights hum a quiet tune\n[00:04.00]Under a paper moon\n[00:08.00]We walk the long way home\n"
    "[00:12.00]Nobody on the phone\n[00:16.00]\n[00:18.00]Hold the night a little longer\n[00:22.00]Every step a "
    "little stronger\n"
    "[00:26.00]Streetlights hum a quiet tune\n[00:30.00]Under a paper moon\n";

// Lyrics come from a sidecar file beside the current song; nothing may ask the real database.
// Each screen looks them up on a lyrics service of its own, owned by its page, so it looks the
// same whatever was drawn before it.
LyricsService* prepareLyrics(ScreenContext& context, QObject* page)
{
    // The endpoint variable is set before reloadForTesting, so the reload reads the overridden
    // address rather than the configured one.
    qputenv("TAVIX_ENDPOINT_LRCLIB", "http://127.0.0.1:9");
    Endpoints::reloadForTesting();
    auto* player = context.service<PlayerService>();
    // Only a local current song gets a sidecar, written beside its stream path. When there is no
    // song or the song is remote, nothing is written, and a failed open is ignored.
    if (player && player->currentSong() && !player->currentSong()->isRemote()) {
        QFile sidecar(LyricsService::sidecarPath(player->currentSong()->streamUrl));
        if (sidecar.open(QIODevice::WriteOnly))
            sidecar.write(sampleLyrics);
    }
    // A new service is made for each call and owned by the page, so no cached lookups carry over
    // from an earlier screen.
    return new LyricsService({}, page);
}

QWidget* screen(ScreenContext& context, bool lyrics)
{
    // The player screen fills its page with no margins. The lyrics flag is passed on to
    // PlayerScreen and is the only difference between the two player entries.
    auto* page = new QWidget(context.window);
    LyricsService* lyricsService = prepareLyrics(context, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsService settings = context.settings();
    layout->addWidget(new PlayerScreen(context.service<PlayerService>(), &settings, equalizerFor(context, page),
        *context.service<PerformanceService>(), *context.service<VisualizerService>(), lyricsService, lyrics, page));
    return page;
}

// A bar at the bottom of an empty page.
QWidget* barPage(ScreenContext& context, QWidget* bar, QWidget* page)
{
    // The stretch above the bar pushes it to the bottom of the page, with an 8 px margin on every
    // side.
    Q_UNUSED(context);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addStretch(1);
    layout->addWidget(bar);
    return page;
}

const ScreenCatalog::Registration playerScreen(
    QStringLiteral("player.screen"), [](ScreenContext& context) -> QWidget* { return screen(context, false); });

const ScreenCatalog::Registration playerScreenLyrics(
    QStringLiteral("player.screenLyrics"), [](ScreenContext& context) -> QWidget* { return screen(context, true); });

const ScreenCatalog::Registration playerBar(QStringLiteral("player.bar"), [](ScreenContext& context) -> QWidget* {
    auto* page = new QWidget(context.window);
    SettingsService settings = context.settings();
    // The bar's two callbacks are no-ops, so using them in a capture changes nothing.
    auto* bar = new PlayerBar(
        context.service<PlayerService>(), equalizerFor(context, page), &settings,
        *context.service<PerformanceService>(), [](bool) {}, [] {}, page);
    return barPage(context, bar, page);
});

const ScreenCatalog::Registration nowPlaying(
    QStringLiteral("player.nowPlaying"), [](ScreenContext& context) -> QWidget* {
        auto* page = new QWidget(context.window);
        auto* bar = new NowPlayingBar(
            context.service<PlayerService>(), *context.service<PerformanceService>(), [] {}, page);
        return barPage(context, bar, page);
    });

const ScreenCatalog::Registration mini(QStringLiteral("player.mini"), [](ScreenContext& context) -> QWidget* {
    auto* page = new QWidget(context.window);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The mini view is held at a fixed 380 by 112 and centred, so its size does not follow the
    // window. Its second argument is null.
    auto* view = new MiniPlayerView(context.service<PlayerService>(), nullptr, page);
    view->setFixedSize(380, 112);
    layout->addWidget(view, 0, Qt::AlignCenter);
    return page;
});

const ScreenCatalog::Registration queue(QStringLiteral("player.queue"), [](ScreenContext& context) -> QWidget* {
    auto* page = new QWidget(context.window);
    // The queue sheet is opened straight over the window without Guard::start, and this entry has
    // no settled check.
    showQueueSheet(context.window, context.service<PlayerService>());
    return page;
});

const ScreenCatalog::Registration lyricsCard(
    QStringLiteral("player.lyricsCard"),
    [](ScreenContext& context) -> QWidget* {
        auto* page = new QWidget(context.window);
        LyricsService* lyricsService = prepareLyrics(context, page);
        Guard::start(showLyricsCardDialog(context.window, context.service<PlayerService>(), lyricsService));
        return page;
    },
    [](QWidget* page) {
        // The card is looked up across the page's whole window, because the dialog opens on the
        // window rather than inside the page. The entry is settled once the card exists and is no
        // longer loading.
        const auto* card = page->window()->findChild<LyricsCardDialog*>();
        return card && !card->loading();
    });

} // namespace
