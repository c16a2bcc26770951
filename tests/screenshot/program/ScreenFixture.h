#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "models/library/LocalSong.h"
#include "services/library/SyncChain.h"

class AccountService;
class LibraryChanges;
class DownloadService;
class LocaleController;
class LoudnessService;
class PerformanceService;
class PictureCaches;
class PlayerService;
class PreferencesStore;
class ProfileService;
class SongAudioHandler;
class ThemeController;
class VisualizerService;
class WindowChannel;

namespace tavix::test {
class FakeAudioPlayer;
class FakeHostedService;
class RouteLog;
}

// The world every screenshot is drawn in: a temporary home with a music folder of songs with
// covers, two playlists, liked songs, a profile, the theme and language asked for, and a
// current song on a fake player. Services are process-wide for the run.
class ScreenFixture {
public:
    struct Options {
        QString language = QStringLiteral("en");
        QString style;   // a BackgroundStyle name; empty keeps the default
        QString quality; // low, balanced or high; empty keeps the default
    };

    explicit ScreenFixture(Options options);
    ~ScreenFixture();

    // Builds the world; false (with a message on stderr) when something essential failed.
    bool build();

    // Every service, for ScreenContext.
    QList<QObject*> services() const;
    const QList<LocalSong>& songs() const { return m_songs; }

private:
    bool writeSongs();
    // A signed-in owner account on a fake hosted service, for the account pages.
    bool signIn();

    Options m_options;
    // First: everything below is made with them and goes before them.
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<LibraryChanges> m_changes;
    std::unique_ptr<WindowChannel> m_channel;
    std::unique_ptr<PictureCaches> m_pictures;
    std::unique_ptr<PerformanceService> m_performance;
    std::unique_ptr<VisualizerService> m_visualizer;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<LocaleController> m_locale;
    SyncChain m_syncChain;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<ProfileService> m_profiles;
    std::unique_ptr<LoudnessService> m_loudness;
    std::unique_ptr<SongAudioHandler> m_handler;
    std::unique_ptr<PlayerService> m_player;
    std::unique_ptr<tavix::test::FakeHostedService> m_hosted;
    std::unique_ptr<AccountService> m_accounts;
    // A still picture follows no route.
    std::unique_ptr<tavix::test::RouteLog> m_routes;
    QList<LocalSong> m_songs;
};
