/*
 * Test fixture that opens a shown 1000×760 window and builds the real playback stack over a
 * temporary home: an initialised equalizer, a player handler, a player service and the desktop
 * services they read. SetUp builds the services in dependency order and TearDown disposes and
 * frees them in reverse. Helpers write generated tones as local songs, start playback and then
 * poll until the player reports the chosen song. Other helpers read the window's topmost overlay,
 * the overlay count and the current message bar.
 */
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QWidget>
#include <memory>

#include "fakes/FakeLrclib.h"
#include "models/library/Song.h"
#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/desktop/WindowChannel.h"
#include "services/media/LyricsService.h"
#include "services/engine/AudioEngine.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"

namespace tavix::test {

// A shown window over a temporary home, the real player over libmpv's null output and the real
// equalizer.
class PlayerUiTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // The temporary home must exist before any service below opens the home store or settings.
        TempHomeTest::SetUp();
        lrclib = std::make_unique<FakeLrclib>(); // no lookup leaves loopback
        // Set before the engine player is created, so no test plays through a real audio device.
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        equalizer = std::make_unique<EqualizerService>(homeStore());
        // Awaited so every test starts with the equalizer fully initialised.
        await(equalizer->init());
        handler = std::make_unique<SongAudioHandler>(AudioEngine().createPlayer());
        // The player keeps a raw pointer to the handler and a reference to the loudness member, so
        // both must outlive it; TearDown keeps that order.
        player = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        // The player asks for the quality level through this callback on each use, reading the
        // performance service that lives as long as the fixture.
        player->setQualitySource([this] { return performance.quality(); });
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first so widgets that still watch the player are gone before it is
        // disposed.
        window.reset();
        // Disposed before the handler is freed, because the player holds the handler's raw
        // pointer.
        player->dispose();
        player.reset();
        handler.reset();
        equalizer->dispose();
        equalizer.reset();
        lrclib.reset();
        TempHomeTest::TearDown();
    }

    // A local song on a generated tone.
    Song tone(const QString& id, double seconds = 3.0)
    {
        // Songs are written as WAV files under the home's music folder, and the ID gets the
        // "local_" prefix. For example, tone("a") yields the ID local_a with both URLs pointing at
        // music/a.wav.
        QDir().mkpath(homeFile(QStringLiteral("music")));
        const QString path = homeFile(QStringLiteral("music/") + id + QStringLiteral(".wav"));
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that yields a
        // Song.
        EXPECT_TRUE(AudioFiles::writeTone(path, seconds));
        Song s;
        s.id = QStringLiteral("local_") + id;
        s.title = id;
        s.artist = QStringLiteral("Artist");
        s.album = QStringLiteral("Album");
        s.streamUrl = path;
        s.downloadUrl = path;
        return s;
    }
    void playTones(QList<Song> songs, int index = 0)
    {
        await(player->playSong(songs[index], songs));
        // playSong can resolve before the current song changes, so the helper polls until the
        // queue entry at the index is the one playing.
        ASSERT_TRUE(spinUntil([&] { return player->currentSong() && player->currentSong()->id == songs[index].id; }));
    }

    QWidget* overlay() const { return Overlays::topContent(window.get()); }
    int overlays() const { return Overlays::count(window.get()); }
    bool waitOverlays(int count) const
    {
        return spinUntil([&] { return Overlays::count(window.get()) == count; });
    }
    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    template <typename T = QAbstractButton>
    T* inOverlay(const QString& name) const
    {
        QWidget* top = overlay();
        // Returns null when no overlay is open, so a missing sheet reads as a null child, not a
        // crash.
        return top ? top->findChild<T*>(name) : nullptr;
    }

    // Members are built in declaration order, so the channel must stay above the services whose
    // initialisers take it.
    WindowChannel channel;
    PerformanceService performance{channel, homeStore()};
    VisualizerService visualizer{channel, homeStore()};
    std::unique_ptr<FakeLrclib> lrclib;
    LyricsService lyrics;
    std::unique_ptr<EqualizerService> equalizer;
    // Its tools folder is empty until a test puts the tools there.
    LoudnessService loudness{homeStore(), homeFile(QStringLiteral("tools"))};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> player;
    std::unique_ptr<QWidget> window;
};

} // namespace tavix::test
