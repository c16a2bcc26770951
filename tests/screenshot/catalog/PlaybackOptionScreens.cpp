// The playback option sheets in the screen catalogue, each over an empty page.
#include "catalog/PlaybackOptionScreens.h"

#include <QPointer>
#include <chrono>

#include "services/common/Guard.h"
#include "services/media/LyricsService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/player/sheets/PlaybackOptionSheets.h"
#include "widgets/player/sheets/SleepTimer.h"

namespace {

// Every sheet entry opens over this bare page, and any services the entry creates are parented to
// it, so they are deleted with the page.
QWidget* emptyPage(ScreenContext& context)
{
    auto* page = new QWidget(context.window);
    page->setObjectName(QStringLiteral("sheetPage"));
    return page;
}

const ScreenCatalog::Registration options(QStringLiteral("player.options"), [](ScreenContext& context) -> QWidget* {
    QWidget* page = emptyPage(context);
    auto* player = context.service<PlayerService>();
    // The options sheet gets a new lyrics service that belongs to the page.
    Guard::start(
        showPlaybackOptionsSheet(context.window, player, equalizerFor(context, page), new LyricsService({}, page)));
    return page;
});

const ScreenCatalog::Registration equalizer(QStringLiteral("player.equalizer"), [](ScreenContext& context) -> QWidget* {
    QWidget* page = emptyPage(context);
    EqualizerService* eq = equalizerFor(context, page);
    // The rock preset is chosen before the sheet opens, so the sheet shows it as selected.
    eq->setPreset(QStringLiteral("rock"));
    Guard::start(showEqualizerSheet(context.window, eq));
    return page;
});

const ScreenCatalog::Registration sleepTimer(
    QStringLiteral("player.sleepTimer"), [](ScreenContext& context) -> QWidget* {
        QWidget* page = emptyPage(context);
        auto* player = context.service<PlayerService>();
        // The timer is only set when the fixture has a player. The sheet is opened either way, and
        // it may then be given a null player.
        if (player)
            player->setSleepTimer(std::chrono::minutes(15));
        Guard::start(showSleepTimerSheet(context.window, player));
        return page;
    });

} // namespace

EqualizerService* equalizerFor(ScreenContext& context, QObject* owner)
{
    // Prefers the fixture's shared equalizer. Otherwise a new one is made on the fixture's store
    // and parented to owner, so it is deleted with that object.
    if (auto* shared = context.service<EqualizerService>())
        return shared;
    return new EqualizerService(context.store(), owner);
}
