// The shell in the screen catalogue: the whole root view wide and narrow, and the palette.

#include <QLineEdit>

#include "app/NavigationShell.h"
#include "app/TavixMusicApp.h"
#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/desktop/WindowChannel.h"
#include "services/locale/LocaleController.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/ScreenCatalog.h"
#include "widgets/kit/pages/SharedElement.h"
#include "widgets/kit/pages/SharedFlight.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/shell/palette/CommandPalette.h"

namespace {

TavixMusicApp* makeRoot(ScreenContext& context)
{
    auto* holder = new QObject(context.window);
    auto* equalizer = new EqualizerService(context.store(), holder);
    auto* root = new TavixMusicApp(context.settings(), *context.service<WindowChannel>(),
        *context.service<PictureCaches>(), context.service<ThemeController>(), context.service<SongAudioHandler>(),
        equalizer, context.service<PerformanceService>(), context.window);
    if (const LocaleController* locale = context.service<LocaleController>()) {
        Guard::start(root->locale()->setCode(locale->code()));
    }
    return root;
}

const ScreenCatalog::Registration shellWide(
    QStringLiteral("shell-wide"), [](ScreenContext& context) -> QWidget* { return makeRoot(context); });

const ScreenCatalog::Registration shellNarrow(QStringLiteral("shell-narrow"), [](ScreenContext& context) -> QWidget* {
    // The layout follows the width it is given: render this one below 900 px.
    TavixMusicApp* root = makeRoot(context);
    root->setCurrentTab(1);
    return root;
});

const ScreenCatalog::Registration palette(
    QStringLiteral("palette"),
    [](ScreenContext& context) -> QWidget* {
        TavixMusicApp* root = makeRoot(context);
        Guard::start(root->toggleCommand());
        return root;
    },
    [](QWidget* page) {
        const auto* commandPalette = page->findChild<CommandPalette*>();
        return commandPalette && commandPalette->loaded();
    });

// The cover half way from the bar to the player page. The page opens once the bar shows its
// cover (the window must be on screen for anything to fly); the flight then stands still.
const ScreenCatalog::Registration coverFlight(
    QStringLiteral("player.flight"), [](ScreenContext& context) -> QWidget* { return makeRoot(context); },
    [](QWidget* page) {
        auto* root = static_cast<TavixMusicApp*>(page);
        PageStack* stack = root->pageStack();
        if (stack->topName() != QLatin1String("player")) {
            if (root->isVisible() && SharedElement::shownIn(root->shell()).contains(PlayerStyle::coverTag))
                root->openPlayer(false);
            if (SharedFlight* flight = stack->flight())
                flight->hold(0.5);
            return false;
        }
        return stack->flight() != nullptr;
    });

} // namespace
