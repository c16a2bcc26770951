/*
 * Turns a route into a page and pushes it onto the root page stack. open asks build for the page,
 * and build picks the screen by the alternative the route's target holds, handing it the program's
 * parts; a named page is looked up in the tab registry instead. The page is pushed under the
 * route's name, and a route with nothing to show pushes nothing.
 */
#include "app/navigation/Navigator.h"

#include "app/navigation/TabRegistry.h"
#include "app/start/AppParts.h"
#include "screens/accounts/AccountScreen.h"
#include "screens/library/PickSongsScreen.h"
#include "screens/library/PlaylistDetailScreen.h"
#include "screens/library/SongGroupScreen.h"
#include "screens/player/PlayerScreen.h"
#include "services/common/Overloaded.h"
#include "services/playback/PlayerService.h"
#include "widgets/kit/pages/PageStack.h"

Navigator::Navigator(PageStack* stack, AppParts& parts, QObject* parent)
    : PageRoutes(parent), m_stack(stack), m_parts(parts)
{}

Completion Navigator::open(const Route& route)
{
    // m_stack is a guarded pointer: once the stack is gone nothing is built, so no page is made
    // without a stack to take it.
    QWidget* page = m_stack ? build(route) : nullptr;
    // With no page, the completion is resolved before it is returned, so a caller chaining on it
    // goes on rather than waiting.
    if (!page) {
        Completion nothing;
        nothing.resolve();
        return nothing;
    }
    return m_stack->push(route.name(), page);
}

QWidget* Navigator::build(const Route& route)
{
    AppParts& s = m_parts;
    PlayerService* player = s.player();
    // Overloaded merges the lambdas into one visitor; std::visit calls the one that takes the
    // alternative held in route.target, and every alternative needs a lambda for this to compile.
    return std::visit(
        Overloaded{
            [&](const Route::Player& to) -> QWidget* {
                // The player page needs a song to show, so without a player or a current song the
                // route builds nothing.
                if (!player || !player->currentSong())
                    return nullptr;
                return new PlayerScreen(
                    player, &s.settings(), &s.equalizer(), s.performance(), s.visualizer(), &s.lyrics(), to.lyrics);
            },
            [&](const Route::Playlist& to) -> QWidget* {
                return new PlaylistDetailScreen(s.settings(), &s.downloads(), player, *this, to.id, to.title);
            },
            [&](const Route::Album& to) -> QWidget* {
                // The last argument is the only difference between the album and artist pages:
                // true here, false for an artist.
                return new SongGroupScreen(to.group, player, s.settings(), true);
            },
            [&](const Route::Artist& to) -> QWidget* {
                return new SongGroupScreen(to.group, player, s.settings(), false);
            },
            [&](const Route::Account& to) -> QWidget* { return new AccountScreen(&s.accounts(), *this, to.add); },
            [&](const Route::PickSongs& to) -> QWidget* { return new PickSongsScreen(s.settings(), to.existing); },
            [&](const Route::Page& to) -> QWidget* {
                // Named pages are built by their registry row; an unknown name gives null, and
                // open then pushes nothing.
                const RouteCommand* row = TabRegistry::pageNamed(to.name);
                return row ? row->build(s, *this) : nullptr;
            },
        },
        route.target);
}
