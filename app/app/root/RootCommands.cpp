// The root view's keyboard shortcuts and the entries of the command palette.

#include <QApplication>
#include <QKeyEvent>

#include "app/navigation/TabRegistry.h"
#include "app/root/TavixMusicApp.h"
#include "app/start/AppComposition.h"
#include "screens/common/PageRoutes.h"
#include "screens/settings/SettingsSection.h"
#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/playback/PlayerService.h"
#include "services/library/SongGroup.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/shell/palette/CommandPalette.h"
#include "widgets/common/ShortcutKeys.h"

namespace {

// Shortcut effects run without waiting.
template <typename Make>
void fire(PlayerService* player, Make make)
{
    // With no player the shortcut does nothing, but onKey still returns true, so the key is
    // consumed.
    if (!player)
        return;
    Guard::start(make(player));
}

} // namespace

// Returns false only for Shortcut::None, so every recognised shortcut is consumed even when its
// service is missing. ShortcutKeys decides from the event and from whether a text input has the
// keys.
bool TavixMusicApp::onKey(QKeyEvent* event)
{
    const bool textFocused = ShortcutKeys::textInputHasKeys();
    const Shortcut shortcut = ShortcutKeys::decide(*event, textFocused);
    using Micros = PlayerService::Micros;
    switch (shortcut) {
    case Shortcut::None: return false;
    case Shortcut::Palette: {
        // The palette toggle needs no player; toggleCommand itself decides whether to open or
        // close.
        Guard::start(toggleCommand());
        return true;
    }
    case Shortcut::TogglePlay: fire(m_services.player(), [](PlayerService* p) { return p->togglePlay(); }); break;
    case Shortcut::Next: fire(m_services.player(), [](PlayerService* p) { return p->next(); }); break;
    case Shortcut::Previous: fire(m_services.player(), [](PlayerService* p) { return p->previous(); }); break;
    case Shortcut::SeekForward:
        fire(m_services.player(), [](PlayerService* p) {
            // The step is converted from milliseconds to microseconds: a 5000 ms step moves the
            // published position forward by 5,000,000 µs.
            return p->seek(p->publishedPosition() + Micros(qint64(ShortcutKeys::seekStepMs) * 1000));
        });
        break;
    case Shortcut::SeekBack:
        fire(m_services.player(), [](PlayerService* p) {
            // Clamped at zero: at 2 s with a 5 s step, the result of -3 s becomes 0.
            const Micros back = p->publishedPosition() - Micros(qint64(ShortcutKeys::seekStepMs) * 1000);
            return p->seek(back < Micros(0) ? Micros(0) : back);
        });
        break;
    case Shortcut::VolumeUp:
        // The step is added to the current volume as is, with no clamp here.
        fire(
            m_services.player(), [](PlayerService* p) { return p->setVolume(p->volume() + ShortcutKeys::volumeStep); });
        break;
    case Shortcut::VolumeDown:
        fire(
            m_services.player(), [](PlayerService* p) { return p->setVolume(p->volume() - ShortcutKeys::volumeStep); });
        break;
    case Shortcut::Shuffle:
        fire(m_services.player(), [](PlayerService* p) { return p->setShuffle(!p->shuffle()); });
        break;
    case Shortcut::Repeat: fire(m_services.player(), [](PlayerService* p) { return p->cycleRepeat(); }); break;
    case Shortcut::MiniMode:
        // Mini mode flips through the desktop integration and is skipped when there is none.
        if (m_services.desktop()) {
            Guard::start(m_services.desktop()->setMiniMode(!m_services.desktop()->miniMode()));
        }
        break;
    }
    return true;
}

// Allows one palette at a time: a toggle while it is open closes it, and in mini mode or without a
// page stack nothing happens.
QCoro::Task<> TavixMusicApp::toggleCommand()
{
    if (!m_pageStack || (m_services.desktop() && m_services.desktop()->miniMode()))
        co_return;
    if (m_paletteOpen) {
        // Closes the palette, never a page of the stack.
        if (auto* palette = qobject_cast<CommandPalette*>(m_paletteContent.data()))
            palette->close();
        co_return;
    }
    QPointer<TavixMusicApp> self(this);
    m_paletteOpen = true;
    // Entries come through a callback holding a guarded pointer, so a palette that outlives the
    // app gets an empty list.
    auto opened = showCommandPalette(this, [self] { return self ? self->commandEntries() : CommandList{}; });
    m_paletteContent = opened.content;
    auto closed = opened.closed;
    // Suspends until the palette closes; the open flag stays set meanwhile, so the next toggle
    // closes it.
    co_await closed;
    // The app may be gone when the palette closes; then no member is touched.
    if (!self)
        co_return;
    m_paletteOpen = false;
    m_paletteContent = nullptr;
}

CommandEntry TavixMusicApp::songEntry(const QList<LocalSong>& songs, int index)
{
    QPointer<PlayerService> player(m_services.player());
    // The whole list and the index are captured, so choosing the entry plays from that song within
    // the list; the guarded player makes the entry do nothing once the player is gone.
    return CommandEntry{CommandKind::Song, songs[index].title, songs[index].artist, [player, songs, index] {
                            if (player)
                                Guard::start(player->playLocalSongs(songs, index));
                        }};
}

// Builds, in order, the player actions, the route commands, the playlists, artists and albums, and
// then every song. Each entry runs later from the palette, so it captures guarded pointers or
// copies, never references into this call.
CommandList TavixMusicApp::commandEntries()
{
    CommandList entries;
    if (!m_pageStack)
        return entries;
    QPointer<TavixMusicApp> self(this);
    PageGuard guard(m_pageStack);
    const QString code = m_services.locale().code();
    // Texts are looked up by the language code read once at the start.
    auto text = [&code](TextKey key) { return L::byCode(code, key); };
    QPointer<PlayerService> player(m_services.player());
    QPointer<DesktopIntegration> desktop(m_services.desktop());
    auto action = [&entries](const QString& title, const QString& subtitle, std::function<void()> run) {
        entries.append(CommandEntry{CommandKind::Action, title, subtitle, std::move(run)});
    };
    auto onPlayer = [player](auto make) {
        return [player, make] {
            if (player) {
                Guard::start(make(player.data()));
            }
        };
    };
    const QString current = player && player->currentSong() ? player->currentSong()->title : QString();
    action(text(Texts::media_play), current, onPlayer([](PlayerService* p) { return p->togglePlay(); }));
    action(text(Texts::next), {}, onPlayer([](PlayerService* p) { return p->next(); }));
    action(text(Texts::previous), {}, onPlayer([](PlayerService* p) { return p->previous(); }));
    action(text(Texts::shuffle_on), {}, onPlayer([](PlayerService* p) { return p->setShuffle(!p->shuffle()); }));
    action(text(Texts::shortcut_repeat), {}, onPlayer([](PlayerService* p) { return p->cycleRepeat(); }));
    action(text(Texts::smart_queue), {}, onPlayer([](PlayerService* p) { return p->setSmartQueue(!p->smartQueue()); }));
    action(text(Texts::mini_player), {}, [desktop] {
        if (desktop) {
            Guard::start(desktop->setMiniMode(true));
        }
    });
    for (const RouteCommand& command : TabRegistry::routeCommands()) {
        const QString title = command.title(text);
        // A route command pushes a page when pushed gives one for its title; otherwise it switches
        // to its tab and, for a settings command, selects its section.
        entries.append(CommandEntry{command.kind, title, command.subtitle(text), [self, command, title] {
                                        if (!self)
                                            return;
                                        if (const std::optional<Route> page = command.pushed(title)) {
                                            self->routes().open(*page);
                                            return;
                                        }
                                        self->goToTab(command.tab);
                                        if (command.section)
                                            self->m_settingsSection->set(settingsSectionMeta(*command.section).name);
                                    }});
    }

    const QList<LocalSong> songs = m_services.settings().records().getLocalSongsUnique();
    const QList<Playlist> playlists = m_services.settings().collections().getPlaylists();
    // Checked after the songs and playlists are read: if the app is gone or the guard reports
    // false by then, only the actions and routes built so far are returned.
    if (!self || !guard)
        return entries;

    const QString playlistSubtitle = text(Texts::cmd_playlist);
    for (const Playlist& playlist : playlists) {
        const QString id = playlist.id;
        const QString name = playlist.name;
        entries.append(CommandEntry{CommandKind::Playlist, name, playlistSubtitle, [self, id, name] {
                                        if (self)
                                            self->routes().open(Route::playlist(id, name));
                                    }});
    }
    const QString artistSubtitle = text(Texts::cmd_artist);
    for (const SongGroup& group : groupByArtist(songs)) {
        entries.append(CommandEntry{CommandKind::Artist, group.name, artistSubtitle, [self, group] {
                                        if (self)
                                            self->routes().open(Route::artist(group));
                                    }});
    }
    const QString albumWord = text(Texts::cmd_album);
    for (const SongGroup& group : groupByAlbum(songs)) {
        // The word and the group's subtitle are joined by a middle dot, giving "Album · X" for a
        // subtitle X; with no subtitle the word stands alone.
        const QString subtitle =
            group.subtitle.isEmpty() ? albumWord : albumWord + QStringLiteral(" · ") + group.subtitle;
        entries.append(CommandEntry{CommandKind::Album, group.name, subtitle, [self, group] {
                                        if (self)
                                            self->routes().open(Route::album(group));
                                    }});
    }
    // One entry per song, each carrying the whole list so playback starts at that index.
    for (int i = 0; i < songs.size(); ++i)
        entries.append(songEntry(songs, i));
    return entries;
}
