// The Search tab in the screen catalog.
#include "screens/search/SearchModeBar.h"
#include "screens/search/SearchScreen.h"
#include "services/library/DownloadService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "catalog/ScreenCatalog.h"
#include "widgets/kit/text/TextController.h"

namespace {

// Every search entry starts from a new tab whose text controller holds the given query. Two recent
// queries are recorded in the statistics first, so the search history has entries to show.
SearchScreen* searchTab(ScreenContext& context, const QString& text)
{
    SettingsService settings = context.settings();
    settings.statistics().addSearchQuery(QStringLiteral("evening"));
    settings.statistics().addSearchQuery(QStringLiteral("road trip"));
    auto* controller = new TextController(context.window);
    controller->setText(text);
    return new SearchScreen(settings, context.service<DownloadService>(), context.service<PlayerService>(),
        context.service<ProfileService>(), controller, true, context.window);
}

const ScreenCatalog::Registration library(
    QStringLiteral("search.library"), [](ScreenContext& context) -> QWidget* { return searchTab(context, QString()); },
    [](QWidget* page) { return !static_cast<SearchScreen*>(page)->loading(); });

// This query matches no song, so the tab shows its empty-results state.
const ScreenCatalog::Registration noResults(
    QStringLiteral("search.noResults"),
    [](ScreenContext& context) -> QWidget* { return searchTab(context, QStringLiteral("zzzz")); },
    [](QWidget* page) { return !static_cast<SearchScreen*>(page)->loading(); });

// No music server answers in the fixture: the server mode shows its failure.
const ScreenCatalog::Registration server(
    QStringLiteral("search.server"),
    [](ScreenContext& context) -> QWidget* {
        // The server address is stored before the tab is built, so the server mode reads it when
        // it searches.
        context.settings().servers().setServerAddress(QStringLiteral("http://127.0.0.1:9"));
        SearchScreen* page = searchTab(context, QString());
        // Emitting the mode bar's chip signal with index 1 switches to the server mode, as a click
        // on that chip would. Without a mode bar the tab stays in its first mode.
        if (auto* modes = page->findChild<SearchModeBar*>())
            Q_EMIT modes->chipClicked(1);
        return page;
    },
    [](QWidget* page) {
        // The server entry waits for both the library search and the server search to finish
        // loading.
        auto* search = static_cast<SearchScreen*>(page);
        return !search->loading() && !search->serverLoading();
    });

} // namespace
