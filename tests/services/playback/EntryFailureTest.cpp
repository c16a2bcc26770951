#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "services/engine/AudioEngine.h"
#include "services/engine/MpvAudioPlayer.h"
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
using tavix::test::FakeHttpPeer;
using tavix::test::fileSong;
using tavix::test::PeerReply;
using tavix::test::PeerRequest;
using tavix::test::spinUntil;

namespace {

constexpr int rate = 44100;
// How long a stream may stall here before it counts as failed.
constexpr std::chrono::milliseconds stallLimit = 1500ms;

} // namespace

// Entries that cannot be played, through the player service over the real handler and player on
// libmpv's null output: each failure is said once, the entry is passed over, and nothing says
// "playing" while nothing plays.
class EntryFailureTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        wav = tone(1.0);
        handler = std::make_unique<SongAudioHandler>(
            std::make_unique<MpvAudioPlayer>(AudioEngine::largeBufferBytes, stallLimit));
        service = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        await(handler->setRepeat(PlayRepeat::all));
        QObject::connect(handler.get(), &SongAudioHandler::errorChanged, handler.get(), [this] {
            if (handler->errorText())
                errors.append(*handler->errorText());
        });
    }
    void TearDown() override
    {
        service->dispose();
        service.reset();
        handler.reset();
        TempHomeTest::TearDown();
    }

    // A mono 16-bit sine tone as WAV bytes, with as much noise in it as asked.
    QByteArray tone(double seconds, int noise = 0)
    {
        const QString path = homeFile(QStringLiteral("tone.wav"));
        quint32 seed = 1;
        EXPECT_TRUE(AudioFiles::writeWav(path, int(rate * seconds), [&](int k) {
            seed = seed * 1664525u + 1013904223u;
            const int n = noise > 0 ? int(seed >> 16) % (2 * noise + 1) - noise : 0;
            return qint16(8000 * std::sin(2 * M_PI * 440 * k / rate) + n);
        }));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.remove();
        return bytes;
    }
    Song file(const QString& id)
    {
        const QString path = homeFile(id + QStringLiteral(".wav"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wav);
        return fileSong(id, path);
    }
    // A file no one can play: not audio, and not readable by anyone but root.
    Song unreadable(const QString& id)
    {
        const QString path = homeFile(id + QStringLiteral(".mp3"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        EXPECT_TRUE(f.setPermissions(QFileDevice::Permissions()));
        return fileSong(id, path);
    }

    AudioPlayer* player() const { return handler->player(); }
    // Entry `index` is current and plays past `past`.
    bool plays(int index, microseconds past = 200ms, int timeoutMs = 10000) const
    {
        return spinUntil(
            [&] {
                return handler->currentIndex() == index && player()->currentIndex() == index && player()->playing()
                    && player()->position() > past;
            },
            timeoutMs);
    }
    bool saysPlaying() const { return service->playing() || handler->playbackState().playing; }
    // Nothing plays and nothing says it does, for a while.
    void expectStopped(const char* what) const
    {
        ASSERT_TRUE(spinUntil([&] { return !saysPlaying(); }, 3000)) << what;
        const microseconds at = player()->position();
        const int index = handler->currentIndex();
        spinUntil([] { return false; }, 800);
        EXPECT_FALSE(saysPlaying()) << what;
        EXPECT_FALSE(player()->playing()) << what;
        EXPECT_EQ(player()->position(), at) << what;
        EXPECT_EQ(handler->currentIndex(), index) << what;
    }
    std::string errorList() const { return errors.join(QStringLiteral(" | ")).toStdString(); }

    QByteArray wav;
    LoudnessService loudness{homeStore()};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> service;
    QStringList errors;
};

// Files gone from the folder since they were queued, reached by the automatic advance (the
// engine never had them open): one in the middle, two in a row, one at the end.
TEST_F(EntryFailureTest, MissingFilesArePassedOverUpToTheEndOfTheQueue)
{
    struct Case {
        const char* name;
        QStringList queue; // a leading "-" names a file that goes
        int plays;         // the entry that plays after them, -1 for the end of the queue
    };
    const Case cases[] = {
        {"in the middle", {"a", "b", "-m", "c"}, 3},
        {"two in a row", {"a", "b", "-m", "-n", "c"}, 4},
        {"at the end", {"a", "b", "-m"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(handler->setRepeat(c.plays < 0 ? PlayRepeat::off : PlayRepeat::all));
        QList<Song> queue;
        QStringList going;
        for (const QString& id : c.queue) {
            queue.append(file(id.startsWith(u'-') ? id.mid(1) : id));
            if (id.startsWith(u'-'))
                going.append(queue.last().streamUrl);
        }
        errors.clear();
        await(service->playSong(queue.first(), queue));
        ASSERT_TRUE(plays(0));
        for (const QString& path : going)
            ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(plays(1));
        if (c.plays >= 0) {
            ASSERT_TRUE(plays(c.plays)) << errorList();
        } else {
            // Nothing follows: the failed entry stays current, and nothing plays.
            expectStopped(c.name);
            EXPECT_EQ(handler->currentIndex(), int(queue.size()) - 1);
            ASSERT_TRUE(service->currentSong().has_value());
            EXPECT_EQ(service->currentSong()->id, queue.last().id);
        }
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_LE(errors.size(), qsizetype(going.size())) << errorList();
        for (const QString& e : std::as_const(errors))
            EXPECT_TRUE(e.startsWith(QStringLiteral("play: ")) || e.startsWith(QStringLiteral("load: ")))
                << errorList();
        service->consumePlayerError();
    }
}

// A file that cannot be read, chosen to play: said once as the load that failed; the next
// entry plays, and alone in the queue nothing plays nor says it does.
TEST_F(EntryFailureTest, AnUnreadableFileIsSaidOnceAndPassedOver)
{
    const Song bad = unreadable(QStringLiteral("bad"));
    await(service->playSong(bad, {bad, file(QStringLiteral("b"))}));
    ASSERT_TRUE(plays(1)) << errorList();
    ASSERT_EQ(errors.size(), 1) << errorList();
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("load: "))) << errorList();
    service->consumePlayerError();

    errors.clear();
    await(service->playSong(bad, {bad}));
    expectStopped("alone");
    EXPECT_EQ(errors.size(), 1) << errorList();
    ASSERT_TRUE(service->currentSong().has_value());
    EXPECT_EQ(service->currentSong()->id, QStringLiteral("bad"));
    service->consumePlayerError();

    // Next from a song to the unreadable one goes on past it.
    errors.clear();
    const Song c = file(QStringLiteral("c"));
    await(service->playSong(c, {c, bad, file(QStringLiteral("d"))}));
    ASSERT_TRUE(plays(0));
    await(service->next());
    ASSERT_TRUE(plays(2)) << errorList();
    EXPECT_EQ(errors.size(), 1) << errorList();
}

// The music server's stream breaks off mid-song: the server ends (its connections closed, and
// every new one too) or the network goes (the connection falls silent). The song counts as
// failed, at the latest once the stall outlasts the limit; it is said once and the next song
// plays. Alone in the queue, it ends the queue.
TEST_F(EntryFailureTest, AStreamCutMidSongIsSaidOnceAndTheNextSongPlays)
{
    // FLAC: its demuxer reads the head alone, where WAV's would read on through the data. The
    // noise keeps the bytes as even over time as the sound, and the cut well past what the
    // engine reads before it plays.
    const QString flac = homeFile(QStringLiteral("stream.flac"));
    {
        const QString wavPath = homeFile(QStringLiteral("stream.wav"));
        QFile f(wavPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tone(8.0, 4000));
        f.close();
        ASSERT_TRUE(AudioFiles::convert(wavPath, flac));
    }
    QFile flacFile(flac);
    ASSERT_TRUE(flacFile.open(QIODevice::ReadOnly));
    const QByteArray content = flacFile.readAll();
    const qint64 cut = content.size() * 3 / 8; // about 3 s of sound
    const Song next = file(QStringLiteral("next"));
    for (const bool serverEnds : {true, false}) {
        SCOPED_TRACE(serverEnds ? "the server ends" : "the network goes");
        FakeHttpPeer server;
        // Nothing past the cut comes out, whatever range is asked for.
        server.onPrefix("GET", QStringLiteral("/stream/")).handle([&](const PeerRequest& request) {
            PeerReply reply = PeerReply::ranged(request, content, "audio/flac");
            const QByteArray range = request.header("Range");
            const qint64 from = range.startsWith("bytes=") ? range.mid(6).split('-').value(0).toLongLong() : 0;
            const qint64 sent = std::max<qint64>(0, cut - from);
            return serverEnds ? reply.dropAfter(sent) : reply.stallAfter(sent);
        });
        Song stream;
        stream.id = QStringLiteral("stream");
        stream.title = stream.id;
        stream.streamUrl = server.baseUrl() + QStringLiteral("/stream/song.flac");

        errors.clear();
        await(service->playSong(stream, {stream, next}));
        ASSERT_TRUE(plays(0, 1s)) << errorList() << " state " << int(player()->processingState()) << " at "
                                  << player()->position().count() << " playing " << player()->playing() << " index "
                                  << player()->currentIndex().value_or(-1) << " " << handler->currentIndex();
        ASSERT_TRUE(plays(1, 200ms, 20000)) << errorList();
        ASSERT_EQ(errors.size(), 1) << errorList();
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("play: "))) << errorList();
        service->consumePlayerError();

        errors.clear();
        await(service->playSong(stream, {stream}));
        ASSERT_TRUE(plays(0, 1s)) << errorList() << " state " << int(player()->processingState()) << " at "
                                  << player()->position().count() << " playing " << player()->playing() << " index "
                                  << player()->currentIndex().value_or(-1);
        ASSERT_TRUE(spinUntil([&] { return !errors.isEmpty(); }, 20000));
        expectStopped("alone");
        EXPECT_EQ(errors.size(), 1) << errorList();
        service->consumePlayerError();
        await(service->playSong(next, {next})); // off the server before it goes
    }
}
