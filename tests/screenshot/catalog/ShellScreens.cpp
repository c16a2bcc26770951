// The shell in the screen catalogue: the whole root view wide and narrow, and the palette.

#include <QLineEdit>

#include "app/start/AppComposition.h"
#include "app/navigation/NavigationShell.h"
#include "app/navigation/TabRegistry.h"
#include "app/root/TavixMusicApp.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/desktop/WindowChannel.h"
#include "services/locale/LocaleController.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/pages/PageStack.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/kit/pages/SharedElement.h"
#include "widgets/kit/pages/SharedFlight.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/shell/palette/CommandPalette.h"

namespace {

// The composition over the fixture's parts, with an equalizer and a crash reporter of its own;
// it goes after the root view.
class ScreenComposition : public QObject {
public:
    explicit ScreenComposition(ScreenContext& context)
        : equalizer(context.store()),
          crashReporter(context.store(), []() -> std::optional<QString> { return std::nullopt; }),
          services(*context.service<WindowChannel>(), context.settings(), crashReporter,
              {.pictures = *context.service<PictureCaches>(),
                  .performance = *context.service<PerformanceService>(),
                  .equalizer = equalizer,
                  .handler = *context.service<SongAudioHandler>(),
                  .theme = *context.service<ThemeController>()})
    {}

    EqualizerService equalizer;
    CrashReporter crashReporter;
    AppComposition services;
};

TavixMusicApp* makeRoot(ScreenContext& context)
{
    auto* composition = new ScreenComposition(context);
    auto* root = new TavixMusicApp(composition->services, context.window);
    composition->setParent(context.window);
    if (const LocaleController* locale = context.service<LocaleController>()) {
        Guard::run([root, locale] { root->parts().locale().setCode(locale->code()); });
    }
    return root;
}

const ScreenCatalog::Registration shellWide(
    QStringLiteral("shell-wide"), [](ScreenContext& context) -> QWidget* { return makeRoot(context); });

const ScreenCatalog::Registration shellNarrow(QStringLiteral("shell-narrow"), [](ScreenContext& context) -> QWidget* {
    // The layout follows the width it is given: render this one below 900 px.
    TavixMusicApp* root = makeRoot(context);
    root->setCurrentTab(TabRegistry::indexOf(TabId::search));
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
