/*
 * Builds the program's services in a fixed order, each wrapped in Owned so BuildTrace records it
 * and member declaration order fixes teardown. The platform parts come either from OwnParts, built
 * here over the audio engine, or from a caller's Parts; the other services are members built in
 * the constructor. prepare() runs before the views, buildPlayback() builds the playback group
 * once, and dispose() stops the running services once while they stay allocated until destruction.
 */
#include "app/start/AppComposition.h"

#include "services/accounts/AccountService.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/downloads/DownloaderProgress.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/engine/AudioEngine.h"
#include "services/library/DownloadService.h"
#include "services/library/SyncChain.h"
#include "services/locale/LocaleController.h"
#include "services/media/LyricsService.h"
#include "services/media/PictureCaches.h"
#include "services/playback/AlarmService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PrefKeys.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/AudioFilePicker.h"

// The program's parts over the platform, in building order.
struct AppComposition::OwnParts {
    // Members are built in declaration order and each reads the ones above it: the engine's buffer
    // size comes from performance's RAM figure, and the handler wraps a player the engine creates.
    // Reordering the declarations would read unbuilt members.
    OwnParts(BuildTrace& trace, WindowChannel& channel, PreferencesStore& store)
        // Before the performance settings, which size it, and every view, which draws from it.
        : pictures(trace, "pictures", std::make_unique<PictureCaches>()),
          performance(trace, "performance", loadedPerformance(channel, store, *pictures)),
          engine(trace, "engine", std::make_unique<AudioEngine>(AudioEngine::bufferSizeForRam(performance->ramMb()))),
          equalizer(trace, "equalizer", std::make_unique<EqualizerService>(store)),
          handler(trace, "handler", std::make_unique<SongAudioHandler>(engine->createPlayer())),
          theme(trace, "theme", loadedTheme(store))
    {}

    static std::unique_ptr<PerformanceService> loadedPerformance(
        WindowChannel& channel, PreferencesStore& store, PictureCaches& pictures)
    {
        auto made = std::make_unique<PerformanceService>(channel, store, pictures.covers());
        // Loaded here, so the engine built next reads a loaded RAM figure.
        made->load();
        return made;
    }
    static std::unique_ptr<ThemeController> loadedTheme(PreferencesStore& store)
    {
        auto made = std::make_unique<ThemeController>(store);
        made->load();
        return made;
    }

    // Only references go out; ownership stays in the Owned members, so the returned Parts is valid
    // only while this struct lives.
    Parts parts() { return {*pictures, *performance, *equalizer, *handler, *theme}; }

    Owned<PictureCaches> pictures;
    Owned<PerformanceService> performance;
    Owned<AudioEngine> engine;
    Owned<EqualizerService> equalizer;
    Owned<SongAudioHandler> handler;
    Owned<ThemeController> theme;
};

// The services that work from the moment they exist, built on the first showing.
struct AppComposition::Playback {
    // Player first: the other three take a pointer to it, and destruction in reverse removes them
    // before the player.
    Owned<PlayerService> player;
    Owned<AlarmService> alarm;
    Owned<DesktopIntegration> desktop;
    Owned<MinecraftBridge> bridge;
};

namespace {

// Catches every exception, not only std::exception, and records it through IgnoredError instead of
// rethrowing.
QCoro::Task<> migrateLegacyFolders(DownloadService& downloads)
{
    // A failed migration never stops the start-up.
    try {
        auto migrating = downloads.migrateLibrary();
        co_await migrating;
    } catch (...) {
        IgnoredError::note(std::current_exception(),
            "a failed migration never stops the start-up; the old folders stay where they are");
    }
}

} // namespace

// A null handed-in pointer makes the delegated constructor build OwnParts.
AppComposition::AppComposition(WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter)
    : AppComposition(channel, settings, crashReporter, nullptr)
{}

// The pointer refers to this constructor's parameter; the delegated constructor copies its
// references into m_parts, so the pointer is not kept past construction.
AppComposition::AppComposition(
    WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter, Parts parts)
    : AppComposition(channel, settings, crashReporter, &parts)
{}

AppComposition::AppComposition(
    WindowChannel& channel, SettingsService settings, CrashReporter& crashReporter, const Parts* handedIn)
    : m_channel(channel), m_crashReporter(crashReporter), m_settings(settings),
      m_ownParts(handedIn ? nullptr : std::make_unique<OwnParts>(m_trace, channel, settings.store())),
      m_parts(handedIn ? *handedIn : m_ownParts->parts()), m_toolsFolder(SpotdlRunner::programToolsFolder()),
      m_skippedUpdate(store(), PrefKeys::updateSkipVersion),
      m_visualizer(m_trace, "visualizer", std::make_unique<VisualizerService>(channel, store())),
      m_downloaderProgress(m_trace, "downloaderProgress", std::make_unique<DownloaderProgress>()),
      m_syncChain(m_trace, "syncChain", std::make_unique<SyncChain>()),
      m_downloads(m_trace, "downloads", std::make_unique<DownloadService>(*m_syncChain, m_settings)),
      m_profiles(m_trace, "profiles", std::make_unique<ProfileService>(store())),
      m_accounts(m_trace, "accounts", std::make_unique<AccountService>(store())),
      m_locale(m_trace, "locale", std::make_unique<LocaleController>(store())),
      m_sync(m_trace, "sync", std::make_unique<LibrarySyncService>(*m_accounts, m_settings)),
      m_lyrics(m_trace, "lyrics", std::make_unique<LyricsService>()),
      m_loudness(m_trace, "loudness", std::make_unique<LoudnessService>(store(), m_toolsFolder))
{
    // Set after construction, so DownloadService receives its picker only once it is fully built.
    m_downloads->setFilePicker(AudioFilePicker::dialog());
}

AppComposition::~AppComposition() = default;

QCoro::Task<> AppComposition::prepare()
{
    EqualizerService& equalizer = m_parts.equalizer;
    auto equalizing = equalizer.init();
    // The equalizer is initialised before it attaches to the handler.
    co_await equalizing;
    equalizer.attachPlayer(&m_parts.handler);
    // Building the services read nothing yet: the migration runs through the music folder's
    // owner before any page looks at the library.
    auto migrating = migrateLegacyFolders(*m_downloads);
    // Awaited before removeStalePartFiles, so stale files are cleared in the folders as they stand
    // after the migration.
    co_await migrating;
    m_downloads->removeStalePartFiles();
}

void AppComposition::buildPlayback()
{
    // A second call does nothing, so the playback group is built only once.
    if (m_playback)
        return;
    auto player = std::make_unique<PlayerService>(m_settings, &m_parts.handler, *m_loudness);
    // Captures a pointer to the performance part, which is built before m_playback or handed in,
    // and so outlives the player.
    player->setQualitySource([performance = &m_parts.performance] { return performance->quality(); });
    // Kept before the move, because the unique_ptr is empty once it is moved into Playback.
    PlayerService* built = player.get();
    // Braced, so the members are built in their order, and in place.
    m_playback.reset(new Playback{
        .player = {m_trace, "player", std::move(player)},
        .alarm = {m_trace, "alarm", std::make_unique<AlarmService>(built, m_settings)},
        .desktop = {m_trace, "desktop",
            std::make_unique<DesktopIntegration>(
                m_channel, built, m_parts.performance, store(), m_parts.pictures.covers())},
        .bridge = {m_trace, "bridge",
            std::make_unique<MinecraftBridge>(built, &*m_locale, &*m_lyrics, m_settings, m_parts.pictures.covers())},
    });
}

void AppComposition::dispose()
{
    // Nothing runs before the playback services exist.
    if (m_disposed || !m_playback)
        return;
    // Set before the calls, so a second dispose() returns at once.
    m_disposed = true;
    m_playback->alarm->dispose();
    m_playback->desktop->dispose();
    m_sync->dispose();
    m_playback->player->dispose();
    // The handler's dispose yields a task; Guard::start is given it instead of awaiting it here,
    // since dispose() is not a coroutine.
    Guard::start(m_parts.handler.dispose());
}

const AudioEngine* AppComposition::engine() const
{
    // Null when the parts were handed in, since only OwnParts owns an engine.
    return m_ownParts ? &*m_ownParts->engine : nullptr;
}

PlayerService* AppComposition::player() const
{
    // Each playback accessor returns null until buildPlayback() has run.
    return m_playback ? &*m_playback->player : nullptr;
}

AlarmService* AppComposition::alarm() const
{
    return m_playback ? &*m_playback->alarm : nullptr;
}

DesktopIntegration* AppComposition::desktop() const
{
    return m_playback ? &*m_playback->desktop : nullptr;
}

MinecraftBridge* AppComposition::bridge() const
{
    return m_playback ? &*m_playback->bridge : nullptr;
}
