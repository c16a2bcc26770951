/*
 * Builds and owns the long-lived services of one root view. The constructor builds them in member
 * declaration order, so each service is handed only members that already exist, such as the store,
 * the sync chain, the accounts or the tools folder. The playback group waits for buildPlayback(),
 * where the player comes first because the other three take it.
 */
#include "app/AppServices.h"

#include "services/accounts/AccountService.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/library/MusicFolderService.h"
#include "services/locale/LocaleController.h"
#include "services/media/LyricsService.h"
#include "services/playback/AlarmService.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/store/ProfileService.h"
#include "services/sync/LibrarySyncService.h"
#include "widgets/common/AudioFilePicker.h"

AppServices::AppServices(SettingsService settings, WindowChannel& channel, ThemeController* theme,
    SongAudioHandler* handler, EqualizerService* equalizer, PerformanceService* performance,
    CrashReporter* crashReporter)
    : m_settings(settings), m_channel(channel), m_theme(theme), m_handler(handler), m_equalizer(equalizer),
      m_performance(performance), m_crashReporter(crashReporter), m_toolsFolder(SpotdlRunner::programToolsFolder()),
      m_visualizer(channel, store()), m_downloads(std::make_unique<MusicFolderService>(m_syncChain, m_settings)),
      m_profiles(std::make_unique<ProfileService>(store())), m_accounts(std::make_unique<AccountService>(store())),
      m_locale(std::make_unique<LocaleController>(store())),
      m_sync(std::make_unique<LibrarySyncService>(*m_accounts, m_settings)),
      m_lyrics(std::make_unique<LyricsService>()), m_loudness(std::make_unique<LoudnessService>(store(), m_toolsFolder))
{
    m_downloads->setFilePicker(AudioFilePicker::dialog());
}

AppServices::~AppServices() = default;

void AppServices::buildPlayback()
{
    // A second call returns at once, so the player and its dependants are built only once.
    if (m_player)
        return;
    m_player = std::make_unique<PlayerService>(m_settings, m_handler, *m_loudness);
    // The lambda keeps only the performance pointer, so each call reads the current quality rather
    // than the quality at build time.
    m_player->setQualitySource([performance = m_performance] { return performance->quality(); });
    // The alarm, the desktop integration and the bridge take the raw player pointer, so the player
    // has to exist before them.
    m_alarm = std::make_unique<AlarmService>(m_player.get(), m_settings);
    m_desktop = std::make_unique<DesktopIntegration>(m_channel, m_player.get(), *m_performance, store());
    m_bridge = std::make_unique<MinecraftBridge>(m_player.get(), m_locale.get(), m_lyrics.get(), m_settings);
}
