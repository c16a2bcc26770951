#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "services/common/FileNames.h"
#include "services/engine/AudioEngine.h"
#include "services/playback/EqualizerService.h"
#include "services/engine/MpvAudioPlayer.h"
#include "services/playback/SongAudioHandler.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/FileSongs.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::fileSong;
using tavix::test::spinUntil;

namespace {

// A mono 16-bit sine tone.
void writeWav(const QString& path, double seconds)
{
    const int rate = 44100;
    ASSERT_TRUE(AudioFiles::writeWav(
        path, int(rate * seconds), [](int k) { return qint16(8000 * std::sin(2 * M_PI * 440 * k / rate)); }, rate));
}

void encode(const QString& wav, const QString& target)
{
    ASSERT_TRUE(AudioFiles::convert(wav, target));
}

// Counts the timer events the application delivers, to any of its objects.
class TimerEvents : public QObject {
public:
    TimerEvents() { qApp->installEventFilter(this); }
    ~TimerEvents() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

} // namespace

class MpvPlaybackTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        wav = homeFile(QStringLiteral("one.wav"));
        writeWav(wav, 1.0);
        mp3 = homeFile(QStringLiteral("two.mp3"));
        flac = homeFile(QStringLiteral("three.flac"));
        const QString longer = homeFile(QStringLiteral("long.wav"));
        writeWav(longer, 1.5);
        encode(wav, mp3);
        encode(longer, flac);
    }

    QString wav, mp3, flac;
};

TEST(AudioEngineTest, BufferSizeFollowsTheMemoryBudget)
{
    EXPECT_EQ(AudioEngine::bufferSizeForRam(256), 4194304);
    for (int ram : {0, 512, 1024})
        EXPECT_EQ(AudioEngine::bufferSizeForRam(ram), 8388608) << ram;
}

TEST_F(MpvPlaybackTest, PlaysAdvancesSeeksAndStopsAtTheEnd)
{
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = handler.player();
    await(handler.setRepeat(PlayRepeat::off));
    await(handler.load({fileSong(QStringLiteral("wav"), wav), fileSong(QStringLiteral("mp3"), mp3),
                           fileSong(QStringLiteral("flac"), flac)},
        0));
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
    ASSERT_TRUE(spinUntil([&] { return player->playing() && player->position() > 100ms; }));
    EXPECT_EQ(player->currentIndex(), 0);
    ASSERT_TRUE(player->duration().has_value());
    EXPECT_NEAR(double(player->duration()->count()) / 1e6, 1.0, 0.05);

    // The end of the first entry moves on to the second by itself.
    ASSERT_TRUE(spinUntil([&] { return handler.currentIndex() == 1; }, 5000));
    EXPECT_EQ(handler.mediaItem()->id, QStringLiteral("mp3"));

    await(handler.skipToNext());
    ASSERT_TRUE(
        spinUntil([&] { return player->currentIndex() == 2 && player->processingState() == ProcessingState::ready; }));
    EXPECT_EQ(handler.mediaItem()->id, QStringLiteral("flac"));
    await(handler.seek(800ms));
    ASSERT_TRUE(spinUntil([&] { return player->position() >= 800ms; }));

    // A speed change shows at once in the player and in the published state.
    await(handler.setPlaybackSpeed(1.5));
    EXPECT_DOUBLE_EQ(player->speed(), 1.5);
    EXPECT_DOUBLE_EQ(handler.playbackState().speed, 1.5);

    // The end of the last entry with repeat off: paused at the start of the first.
    ASSERT_TRUE(spinUntil([&] { return !player->playing() && player->currentIndex() == 0; }, 5000));
    EXPECT_EQ(handler.currentIndex(), 0);
    EXPECT_LT(player->position(), 100ms);
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
    await(handler.dispose());
}

// The position feed follows mpv's own reports of the position: a song that plays on wakes the
// program for nothing else, and the feed still moves at least every 200 ms.
TEST_F(MpvPlaybackTest, ThePositionFollowsTheEngineWithoutATimer)
{
    const QString song = homeFile(QStringLiteral("steady.wav"));
    writeWav(song, 4.0);
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = handler.player();
    QList<std::chrono::microseconds> positions;
    QObject::connect(player, &AudioPlayer::positionChanged, [&](auto p) { positions.append(p); });
    await(handler.load({fileSong(QStringLiteral("steady"), song)}, 0));
    ASSERT_TRUE(spinUntil([&] { return player->playing() && player->position() > 300ms; }));

    positions.clear();
    TimerEvents timers;
    spinUntil([] { return false; }, 1000);
    EXPECT_EQ(timers.count, 0);
    ASSERT_GE(positions.size(), 5);
    for (qsizetype i = 1; i < positions.size(); ++i) {
        EXPECT_GT(positions[i], positions[i - 1]);
        EXPECT_LE(positions[i] - positions[i - 1], 250ms) << i;
    }
    await(handler.dispose());
}

TEST_F(MpvPlaybackTest, RemovingTheOnlyEntryStopsAndALaterInsertDoesNotPlay)
{
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = handler.player();
    await(handler.load({fileSong(QStringLiteral("wav"), wav)}, 0));
    ASSERT_TRUE(spinUntil([&] { return player->playing() && player->position() > 100ms; }));

    await(handler.removeAt(0));
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(handler.playbackState().playing);
    EXPECT_FALSE(handler.mediaItem().has_value());

    // The first song put into the empty queue becomes current, and nothing plays.
    await(handler.addToQueue({fileSong(QStringLiteral("flac"), flac)}));
    ASSERT_EQ(handler.mediaItem()->id, QStringLiteral("flac"));
    spinUntil([] { return false; }, 300);
    EXPECT_FALSE(player->playing());
    EXPECT_LT(player->position(), 50ms);
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
    await(handler.dispose());
}

TEST_F(MpvPlaybackTest, QueueEditsKeepThePlayingSongCurrent)
{
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = handler.player();
    const QString longer = homeFile(QStringLiteral("longer.wav"));
    writeWav(longer, 4.0);
    await(handler.load({fileSong(QStringLiteral("wav"), wav), fileSong(QStringLiteral("mp3"), mp3),
                           fileSong(QStringLiteral("long"), longer)},
        2));
    ASSERT_TRUE(spinUntil([&] { return player->position() > 200ms; }, 3000));

    struct Step {
        const char* edit;
        std::function<QCoro::Task<>()> run;
        int index;
    };
    const Step steps[] = {
        {"remove before", [&] { return handler.removeAt(0); }, 1},
        {"move the playing one", [&] { return handler.move(1, 0); }, 0},
        {"play next", [&] { return handler.playNext({fileSong(QStringLiteral("flac"), flac)}); }, 0},
        {"move another over it", [&] { return handler.move(2, 0); }, 1},
        {"clear upcoming", [&] { return handler.clearUpcoming(); }, 0},
    };
    for (const auto& step : steps) {
        await(step.run());
        spinUntil([] { return false; }, 50); // the player's events after the edit
        EXPECT_EQ(handler.currentIndex(), step.index) << step.edit;
        EXPECT_EQ(player->currentIndex(), step.index) << step.edit;
        ASSERT_TRUE(handler.mediaItem().has_value()) << step.edit;
        EXPECT_EQ(handler.mediaItem()->id, QStringLiteral("long")) << step.edit;
        EXPECT_EQ(handler.playbackState().queueIndex, step.index) << step.edit;
    }
    EXPECT_EQ(handler.songs().size(), 1);
    EXPECT_TRUE(player->playing());
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
    await(handler.dispose());
}

TEST_F(MpvPlaybackTest, ALongQueueKeepsOnlyTheCurrentAndTheNextEntryInTheEngine)
{
    const QString tone = homeFile(QStringLiteral("short.wav"));
    writeWav(tone, 1.2);
    QList<Song> queue;
    for (int i = 0; i < 300; ++i) {
        const QString path = homeFile(QStringLiteral("q%1.wav").arg(i));
        ASSERT_TRUE(QFile::link(tone, path) || QFile::copy(tone, path));
        queue.append(fileSong(QStringLiteral("q%1").arg(i), path));
    }
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = qobject_cast<MpvAudioPlayer*>(handler.player());
    ASSERT_NE(player, nullptr);
    await(handler.load(queue, 150));
    ASSERT_TRUE(spinUntil([&] { return player->playing() && player->currentIndex() == 150; }));
    ASSERT_TRUE(spinUntil([&] { return player->engineEntryCount() == 2; }));

    // The end of the song goes on to the next by itself, and the one after it is queued behind.
    ASSERT_TRUE(spinUntil([&] { return handler.currentIndex() == 151; }, 5000));
    EXPECT_EQ(handler.mediaItem()->id, QStringLiteral("q151"));
    ASSERT_TRUE(spinUntil([&] { return player->engineEntryCount() == 2; }));

    // A song put next is the one that follows; a jump back plays where it was asked to.
    await(handler.playNext({fileSong(QStringLiteral("flac"), flac)}));
    ASSERT_TRUE(spinUntil([&] { return handler.mediaItem()->id == QStringLiteral("flac"); }, 5000));
    EXPECT_EQ(handler.currentIndex(), 152);
    await(handler.skipToQueueItem(3));
    EXPECT_EQ(player->currentIndex(), 3);
    ASSERT_TRUE(spinUntil([&] { return handler.mediaItem()->id == QStringLiteral("q3") && player->playing(); }));
    ASSERT_TRUE(spinUntil([&] { return player->engineEntryCount() == 2; }));
    EXPECT_EQ(player->sourceCount(), 301);
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QStringLiteral("")).toStdString();
    await(handler.dispose());
}

TEST_F(MpvPlaybackTest, AMissingFileAndAnUnreachableAddressAreReported)
{
    SongAudioHandler handler(AudioEngine().createPlayer());
    const QString longer = homeFile(QStringLiteral("longer.wav"));
    writeWav(longer, 4.0);
    await(handler.load({fileSong(QStringLiteral("long"), longer), fileSong(QStringLiteral("flac"), flac)}, 0));
    // By now the engine may have opened the next file ahead of time: it is gone all the same.
    spinUntil([] { return false; }, 300);
    ASSERT_TRUE(QFile::remove(flac));
    await(handler.skipToQueueItem(1));
    ASSERT_TRUE(handler.errorText().has_value());
    EXPECT_TRUE(handler.errorText()->startsWith(QStringLiteral("load: "))) << handler.errorText()->toStdString();
    // Nothing follows it: it stays the current entry, and nothing plays.
    ASSERT_TRUE(spinUntil([&] { return !handler.player()->playing(); }));
    EXPECT_EQ(handler.currentIndex(), 1);
    EXPECT_FALSE(handler.playbackState().playing);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    Song web;
    web.id = QStringLiteral("web");
    web.streamUrl = QStringLiteral("http://127.0.0.1:%1/song.mp3").arg(port);
    handler.clearError();
    await(handler.load({web}, 0));
    ASSERT_TRUE(handler.errorText().has_value());
    EXPECT_TRUE(handler.errorText()->startsWith(QStringLiteral("load: "))) << handler.errorText()->toStdString();

    // Other schemes never reach the engine.
    web.streamUrl = QStringLiteral("edl://") + wav;
    EXPECT_FALSE(SongAudioHandler::isPlayable(web));
    web.streamUrl = QStringLiteral("file://") + wav;
    EXPECT_FALSE(SongAudioHandler::isPlayable(web));
    await(handler.dispose());
}

TEST_F(MpvPlaybackTest, TheEqualizerFilterIsAcceptedByTheEngine)
{
    EqualizerService equalizer{homeStore()};
    await(equalizer.init());
    SongAudioHandler handler(AudioEngine().createPlayer());
    equalizer.attachPlayer(&handler);
    auto* engine = qobject_cast<MpvAudioPlayer*>(handler.player());
    ASSERT_NE(engine, nullptr);
    QStringList errors;
    QObject::connect(engine, &AudioPlayer::engineError, [&](const QString& e) { errors.append(e); });

    const QString song = homeFile(QStringLiteral("eq.wav"));
    writeWav(song, 3.0);
    await(handler.load({fileSong(QStringLiteral("eq"), song)}, 0));
    ASSERT_TRUE(spinUntil([&] { return handler.player()->position() > 100ms; }));

    // The check can fail: a broken graph is reported by the engine.
    await(engine->setAudioFilter("lavfi=[equalizer=f=31:t=o:w=1:gX=3]"));
    ASSERT_TRUE(spinUntil([&] { return !errors.isEmpty(); }, 3000));
    errors.clear();

    for (const QString& preset : {QStringLiteral("bass"), QStringLiteral("treble"), QStringLiteral("night")}) {
        const auto start = handler.player()->position();
        equalizer.setPreset(preset);
        spinUntil([&] { return handler.player()->position() > start + 300ms; }, 2000);
        EXPECT_TRUE(errors.isEmpty()) << preset.toStdString() << ": "
                                      << errors.join(QStringLiteral("; ")).toStdString();
    }
    EXPECT_TRUE(handler.player()->playing());
    EXPECT_FALSE(equalizer.audioDevices().isEmpty());
    ASSERT_TRUE(equalizer.audioDevice().has_value());
    EXPECT_EQ(equalizer.audioDevice()->name, QStringLiteral("auto"));
    await(handler.dispose());
}

// A preset chosen while a song of the queue plays changes only the sound: that song goes on
// from where it was and the automatic advance then plays the next one, whether the engine holds
// an entry before it or not.
TEST_F(MpvPlaybackTest, APresetChosenWhileASongPlaysKeepsTheQueueOrder)
{
    QList<Song> queue;
    for (int i = 0; i < 3; ++i) {
        const QString path = homeFile(QStringLiteral("order%1.wav").arg(i));
        writeWav(path, 1.5);
        queue.append(fileSong(QStringLiteral("order%1").arg(i), path));
    }
    for (const int during : {0, 1}) {
        SCOPED_TRACE(during);
        EqualizerService equalizer{homeStore()};
        await(equalizer.init());
        SongAudioHandler handler(AudioEngine().createPlayer());
        equalizer.attachPlayer(&handler);
        auto* player = handler.player();
        QList<int> seen;
        QObject::connect(player, &AudioPlayer::playbackEventChanged, [&](ProcessingState, std::optional<int> index) {
            if (index && (seen.isEmpty() || seen.last() != *index))
                seen.append(*index);
        });
        await(handler.setRepeat(PlayRepeat::off));
        await(handler.load(queue, 0));
        ASSERT_TRUE(spinUntil([&] { return player->currentIndex() == during && player->position() > 300ms; }, 8000));
        const auto before = player->position();
        equalizer.setPreset(during == 0 ? QStringLiteral("treble") : QStringLiteral("bass"));
        ASSERT_TRUE(spinUntil([&] { return player->position() > before + 500ms || player->currentIndex() != during; }));
        EXPECT_EQ(player->currentIndex(), during);
        EXPECT_GT(player->position(), before);
        // Repeat off: the last song's end pauses at the start of the first.
        spinUntil([&] { return seen.size() >= 4 && !player->playing(); }, 10000);
        EXPECT_EQ(seen, (QList<int>{0, 1, 2, 0}));
        EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QString()).toStdString();
        await(handler.dispose());
    }
}

// A chain mpv cannot build (a filter its FFmpeg lacks) never leaves the player silent: the
// chain is dropped and reported, and the song plays without it, whether the chain was set
// before the first song (as a stored equalizer is at start) or while one played.
TEST_F(MpvPlaybackTest, ARefusedFilterChainIsReportedAndTheSongsPlayWithoutIt)
{
    const QString refused = QStringLiteral("format=format=floatp,lavfi=[tavixnosuchfilter=f=1000:t=o:w=1:g=3]");
    const QString first = homeFile(QStringLiteral("first.wav"));
    const QString second = homeFile(QStringLiteral("second.wav"));
    writeWav(first, 3.0);
    writeWav(second, 3.0);
    for (const bool whilePlaying : {false, true}) {
        SCOPED_TRACE(whilePlaying ? "set while a song plays" : "set before the first song");
        SongAudioHandler handler(AudioEngine().createPlayer());
        auto* engine = qobject_cast<MpvAudioPlayer*>(handler.player());
        ASSERT_NE(engine, nullptr);
        QStringList refusals;
        QObject::connect(engine, &AudioPlayer::filterRefused, [&](const QString& e) { refusals.append(e); });
        if (!whilePlaying)
            await(engine->setAudioFilter(refused));
        await(handler.load({fileSong(QStringLiteral("first"), first)}, 0));
        ASSERT_TRUE(spinUntil([&] { return handler.player()->playing() && handler.player()->position() > 200ms; }));
        if (whilePlaying) {
            await(engine->setAudioFilter(refused));
            ASSERT_TRUE(spinUntil([&] { return !refusals.isEmpty(); }, 3000));
            // The song goes on where it was, not from its end.
            const auto at = handler.player()->position();
            EXPECT_TRUE(spinUntil([&] { return handler.player()->position() > at + 200ms; }));
            EXPECT_NE(handler.player()->processingState(), ProcessingState::completed);
            EXPECT_EQ(handler.player()->currentIndex(), 0);
        }
        EXPECT_EQ(refusals.size(), 1);
        ASSERT_TRUE(handler.errorText().has_value());
        EXPECT_TRUE(handler.errorText()->startsWith(QStringLiteral("equalizer: ")))
            << handler.errorText()->toStdString();

        // The same chain is not tried again: the next song starts at once.
        handler.clearError();
        await(engine->setAudioFilter(refused));
        await(handler.load({fileSong(QStringLiteral("second"), second)}, 0));
        EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QString()).toStdString();
        EXPECT_TRUE(spinUntil([&] { return handler.player()->playing() && handler.player()->position() > 200ms; }));
        EXPECT_EQ(refusals.size(), 1);
        await(handler.dispose());
    }
}

// File names in any script reach the engine as the file system names them, one not in UTF-8
// included.
TEST_F(MpvPlaybackTest, SongsWhosePathsHoldAnyScriptPlay)
{
    const QString names[] = {
        QStringLiteral("فرقة النور/أغنية.wav"),
        QStringLiteral("Çağrı Öztürk/Şarkı.wav"),
        QStringLiteral("山田 花子/歌.wav"),
        QStringLiteral("静夜思.wav"),
        FileNames::decode(QByteArrayLiteral("caf\xe9 latin-1.wav")),
    };
    SongAudioHandler handler(AudioEngine().createPlayer());
    for (const QString& name : names) {
        SCOPED_TRACE(FileNames::encode(name).toStdString());
        const QString path = homeFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // By its bytes: Qt's own file calls cannot name the one that is not UTF-8.
            QFile tone(wav);
            ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
            std::ofstream out(FileNames::encode(path).constData(), std::ios::binary);
            const QByteArray bytes = tone.readAll();
            out.write(bytes.constData(), bytes.size());
        }
        ASSERT_TRUE(FileNames::exists(path));
        await(handler.load({fileSong(name, path)}, 0));
        EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QString()).toStdString();
        EXPECT_TRUE(spinUntil([&] { return handler.player()->position() > 100ms; }));
        handler.clearError();
    }
    await(handler.dispose());
}
