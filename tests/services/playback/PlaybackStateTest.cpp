#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <cmath>
#include <gtest/gtest.h>

#include "services/engine/AudioEngine.h"
#include "services/engine/AudioPlayer.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/FileSongs.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::fileSong;
using tavix::test::spinUntil;

namespace {

constexpr microseconds songLength = 2s;

double seconds(microseconds t)
{
    return double(t.count()) / 1e6;
}

} // namespace

// The player service over the real handler and player on libmpv's null output, playing songs
// of one length (the same tone in three files).
class PlaybackStateTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        const QString wav = homeFile(QStringLiteral("tone.wav"));
        ASSERT_TRUE(AudioFiles::writeWav(wav, int(44100 * seconds(songLength)),
            [](int k) { return qint16(8000 * std::sin(2 * M_PI * 440 * k / 44100)); }));
        for (const char* id : {"a", "b", "c"}) {
            const QString mp3 = homeFile(QString::fromLatin1(id) + QStringLiteral(".mp3"));
            ASSERT_TRUE(AudioFiles::convert(wav, mp3));
            songs.append(fileSong(QString::fromUtf8(id), mp3));
        }
    }
    void TearDown() override
    {
        if (service)
            service->dispose();
        service.reset();
        handler.reset();
        TempHomeTest::TearDown();
    }

    void start(PlayRepeat repeat)
    {
        handler = std::make_unique<SongAudioHandler>(AudioEngine().createPlayer());
        service = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        await(handler->setRepeat(repeat));
        await(service->playSong(songs[0], songs));
    }
    AudioPlayer* player() const { return handler->player(); }
    // Waits until entry `index` plays past `past`.
    bool playing(int index, microseconds past = 300ms, int timeoutMs = 8000) const
    {
        return spinUntil(
            [&] {
                return handler->currentIndex() == index && player()->currentIndex() == index && player()->playing()
                    && player()->position() > past;
            },
            timeoutMs);
    }
    // The song's length and a moving position, in the player and in the service.
    void expectTimeKnown(const char* what) const
    {
        ASSERT_TRUE(player()->duration().has_value()) << what;
        EXPECT_NEAR(seconds(*player()->duration()), seconds(songLength), 0.1) << what;
        EXPECT_EQ(service->duration(), *player()->duration()) << what;
        const microseconds before = service->position();
        EXPECT_TRUE(spinUntil([&] { return service->position() > before + 100ms; }, 2000))
            << what << ": " << before.count() << " then " << service->position().count() << ", the player at "
            << player()->position().count() << " of entry " << player()->currentIndex().value_or(-1);
    }

    QList<Song> songs;
    LoudnessService loudness{homeStore()};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> service;
};

TEST_F(PlaybackStateTest, SongsOfOneLengthKeepTheirTimeThroughTheAutomaticAdvance)
{
    start(PlayRepeat::all);
    for (const int index : {0, 1, 2, 0}) {
        ASSERT_TRUE(playing(index)) << "entry " << index;
        expectTimeKnown(qPrintable(QStringLiteral("entry %1").arg(index)));
    }
    EXPECT_FALSE(handler->errorText().has_value()) << handler->errorText().value_or(QStringLiteral("")).toStdString();
}

TEST_F(PlaybackStateTest, RepeatOneKeepsTheTimeOfTheLoopedSong)
{
    start(PlayRepeat::one);
    ASSERT_TRUE(playing(0, songLength - 500ms));
    // Back at the start of the same entry.
    ASSERT_TRUE(spinUntil([&] { return player()->position() < 500ms && player()->position() > 100ms; }, 3000));
    EXPECT_EQ(handler->currentIndex(), 0);
    expectTimeKnown("looped");
}

// On the null output the last position before the end comes too early for the end-of-song
// pause; it pauses at the end all the same, on the song it was set on.
TEST_F(PlaybackStateTest, SleepAtTheEndOfTheSongPausesAtTheEndOfAnAdvancedAndAClickedSong)
{
    start(PlayRepeat::all);
    const auto pausesAtTheEndOf = [&](int index, const char* what) {
        service->setSleepAtEndOfSong();
        ASSERT_TRUE(spinUntil([&] { return !player()->playing(); }, 6000)) << what;
        EXPECT_EQ(handler->currentIndex(), index) << what;
        EXPECT_EQ(player()->currentIndex(), index) << what;
        EXPECT_GE(player()->position(), songLength - 600ms) << what;
        EXPECT_FALSE(service->playing()) << what;
        EXPECT_FALSE(service->sleepAtEndOfSong()) << what;
        // It stays there.
        spinUntil([] { return false; }, 400);
        EXPECT_EQ(player()->currentIndex(), index) << what;
        EXPECT_FALSE(player()->playing()) << what;
    };

    ASSERT_TRUE(playing(1)); // reached by the advance
    pausesAtTheEndOf(1, "advanced");

    await(handler->skipToQueueItem(2));
    ASSERT_TRUE(playing(2));
    pausesAtTheEndOf(2, "clicked");

    // Playing again goes on with what follows.
    await(service->togglePlay());
    ASSERT_TRUE(playing(0, 100ms));
    EXPECT_FALSE(handler->errorText().has_value()) << handler->errorText().value_or(QStringLiteral("")).toStdString();
}

// No sound server to play on: the player stops at the song that failed, paused, and says why;
// pressing play tries that song again.
TEST_F(PlaybackStateTest, WithoutAnAudioOutputThePlayerStopsPausedAndSaysSo)
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("TAVIX_AUDIO_OUTPUT", "pulse");
    qputenv("PULSE_SERVER", QByteArray("unix:") + homeFile(QStringLiteral("no-server")).toUtf8());
    const auto restore = qScopeGuard([&] {
        if (server.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
    });
    start(PlayRepeat::all);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(spinUntil([&] { return handler->errorText().has_value(); }, 5000)) << attempt;
        EXPECT_EQ(handler->error()->kind, PlayerErrorKind::output);
        EXPECT_TRUE(handler->errorText()->startsWith(PlayerError::prefix(PlayerErrorKind::output)))
            << handler->errorText()->toStdString();
        spinUntil([] { return false; }, 300); // what mpv still does
        EXPECT_FALSE(player()->playing()) << attempt;
        EXPECT_FALSE(service->playing()) << attempt;
        EXPECT_EQ(handler->currentIndex(), 0) << attempt;
        ASSERT_TRUE(service->currentSong().has_value());
        EXPECT_EQ(service->currentSong()->id, QStringLiteral("a")) << attempt;
        service->consumePlayerError();
        if (attempt == 0)
            await(service->togglePlay());
    }
}

namespace {

// A PulseAudio server of the test's own, on its own socket, with one null sink: it can be
// killed like a crashing sound server and started again on the same socket.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(m_folder + QStringLiteral("/home"));
    }
    ~PrivateSoundServer() { kill(); }
    QString address() const { return QStringLiteral("unix:") + m_folder + QStringLiteral("/native"); }
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/home"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder);
        // Off the session bus, where the session's own sound server holds the server's name.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_folder
                    + QStringLiteral("/native"),
                QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=lost_test rate=44100 format=s16le channels=1")});
        if (!m_server.waitForStarted(5000))
            return false;
        return spinUntil([&] { return answers(); }, 8000);
    }
    // SIGKILL, as a crash would end it.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

private:
    bool answers() const
    {
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    QString m_folder;
    QProcess m_server;
};

} // namespace

// The sound server dies while a song plays and comes back later. The player says once that the
// output was lost, keeps the song, its length and its place (also through a Play pressed while
// the server is still gone), and Play goes on from there once the server is back: with the song
// alone in the queue and with songs after it.
TEST_F(PlaybackStateTest, ALostSoundServerKeepsTheSongAndItsPlaceUntilPlayGoesOn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is missing (scripts/install-deps installs it)";
    const QString wav = homeFile(QStringLiteral("long.wav"));
    ASSERT_TRUE(AudioFiles::writeWav(
        wav, 44100 * 8, [](int k) { return qint16(8000 * std::sin(2 * M_PI * 330 * k / 44100)); }));
    const Song longSong = fileSong(QStringLiteral("long"), wav);

    const QByteArray server = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] {
        if (server.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
    });
    for (const int queued : {1, 3}) {
        SCOPED_TRACE(queued);
        PrivateSoundServer sound(homeFile(QStringLiteral("pulse-%1").arg(queued)));
        ASSERT_TRUE(sound.start());
        qputenv("TAVIX_AUDIO_OUTPUT", "pulse");
        qputenv("PULSE_SERVER", sound.address().toUtf8());
        handler = std::make_unique<SongAudioHandler>(AudioEngine().createPlayer());
        service = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        QList<Song> queue{longSong};
        queue.append(songs.mid(0, queued - 1));
        await(service->playSong(longSong, queue));
        ASSERT_TRUE(playing(0, 1500ms, 10000));

        sound.kill();
        ASSERT_TRUE(spinUntil([&] { return handler->errorText().has_value(); }, 8000));
        EXPECT_EQ(handler->error()->kind, PlayerErrorKind::outputLost);
        EXPECT_TRUE(handler->errorText()->startsWith(PlayerError::prefix(PlayerErrorKind::outputLost)))
            << handler->errorText()->toStdString();
        service->consumePlayerError();
        spinUntil([] { return false; }, 500); // what mpv still does
        EXPECT_FALSE(handler->errorText().has_value()) << "said once: " << handler->errorText()->toStdString();
        EXPECT_FALSE(service->playing());
        ASSERT_TRUE(service->currentSong().has_value());
        EXPECT_EQ(service->currentSong()->id, QStringLiteral("long"));
        EXPECT_EQ(handler->currentIndex(), 0);
        const microseconds kept = service->position();
        EXPECT_GE(kept, 1400ms);
        EXPECT_NEAR(seconds(service->duration()), 8.0, 0.1);

        // Play while the server is still gone fails again and keeps the place.
        await(service->togglePlay());
        ASSERT_TRUE(spinUntil([&] { return handler->errorText().has_value(); }, 8000));
        service->consumePlayerError();
        spinUntil([] { return false; }, 500);
        EXPECT_FALSE(service->playing());
        EXPECT_NEAR(seconds(player()->position()), seconds(kept), 0.05);
        EXPECT_NEAR(seconds(service->position()), seconds(kept), 0.05);

        ASSERT_TRUE(sound.start());
        await(service->togglePlay());
        ASSERT_TRUE(spinUntil([&] { return player()->playing() && player()->position() > 0us; }, 8000));
        EXPECT_GE(player()->position(), kept - 300ms) << "it goes on from there, not from the start";
        EXPECT_LT(player()->position(), kept + 1500ms) << "nor from further on";
        EXPECT_EQ(handler->currentIndex(), 0);
        EXPECT_TRUE(spinUntil([&] { return player()->position() > kept + 300ms; }, 5000)) << "and it plays";
        EXPECT_FALSE(handler->errorText().has_value()) << handler->errorText().value_or(QString()).toStdString();

        service->dispose();
        service.reset();
        handler.reset();
    }
}

// "Clear" on a long queue leaves only the song that plays, and it plays on: the queue, the
// service and the published state all name it, and its time moves.
TEST_F(PlaybackStateTest, ClearingALongQueueKeepsTheCurrentSongPlaying)
{
    handler = std::make_unique<SongAudioHandler>(AudioEngine().createPlayer());
    service = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
    QList<Song> queue;
    for (int i = 0; i < 6000; ++i)
        queue.append(fileSong(QStringLiteral("s%1").arg(i), songs[i % 3].streamUrl));
    await(service->playSong(queue[3000], queue));
    // Near its end: the song ends while the queue is cleared.
    ASSERT_TRUE(playing(3000, songLength - 800ms));

    await(service->clearQueue());
    ASSERT_EQ(handler->queueLength(), 1);
    EXPECT_EQ(handler->songAt(0)->id, QStringLiteral("s3000"));
    EXPECT_EQ(handler->currentIndex(), 0);
    ASSERT_TRUE(service->currentSong().has_value());
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("s3000"));
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("s3000"));
    EXPECT_TRUE(service->playing());
    EXPECT_TRUE(handler->playbackState().playing);
    EXPECT_EQ(player()->sourceCount(), 1);
    EXPECT_EQ(player()->currentIndex(), 0);
    // Alone in the queue with repeat on, it plays on and again from its start.
    const microseconds at = player()->position();
    spinUntil([] { return false; }, 500);
    EXPECT_NE(player()->position(), at) << "it plays on";
    EXPECT_TRUE(player()->playing());
    EXPECT_EQ(handler->currentIndex(), 0);
    EXPECT_EQ(player()->currentIndex(), 0);
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("s3000"));
    EXPECT_FALSE(handler->errorText().has_value()) << handler->errorText().value_or(QString()).toStdString();
}
