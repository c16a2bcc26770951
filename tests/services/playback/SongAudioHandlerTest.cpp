/*
 * Drives SongAudioHandler against a FakeAudioPlayer whose log records each player command as text,
 * so each test performs a step and compares the log with the commands it expects. In "sources 3 @0
 * +0" the fields are the source count, the start index and the start offset in milliseconds; 42 s
 * shows as +42000. The fixture moves the fake into the handler and keeps a raw pointer to it,
 * which stays valid until TearDown resets the handler. loadAt clears the log after loading, so
 * later assertions see only the step under test. Async calls finish through await, and
 * timer-driven behaviour is waited for with spinUntil.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fakes/FakeAudioPlayer.h"
#include "services/playback/SongAudioHandler.h"
#include "support/Await.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tavix::test::await;
using tavix::test::FakeAudioPlayer;
using tavix::test::spinUntil;

namespace {

// The stream URL is an http address, so the song never counts as a local file; the id also serves
// as the title.
Song remote(const QString& id)
{
    Song s;
    s.id = id;
    s.title = id;
    s.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
    return s;
}

// Ids run s0 to s(n-1) in order; for example, remotes(3) gives s0, s1, s2.
QList<Song> remotes(int n)
{
    QList<Song> list;
    for (int i = 0; i < n; ++i)
        list.append(remote(QStringLiteral("s%1").arg(i)));
    return list;
}

} // namespace

class SongAudioHandlerTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto player = std::make_unique<FakeAudioPlayer>();
        fake = player.get();
        // The handler takes ownership of the player; fake points into it and is only valid while
        // handler lives.
        handler = std::make_unique<SongAudioHandler>(std::move(player));
    }
    void TearDown() override
    {
        // The handler, and with it the fake player, is destroyed before the base class tears down
        // the temporary home.
        handler.reset();
        TempHomeTest::TearDown();
    }

    QStringList ids() const
    {
        QStringList out;
        for (const auto& s : handler->songs())
            out.append(s.id);
        return out;
    }

    // The stream URL is a .wav path inside the temporary home. With create true, an empty file is
    // made there so the song counts as present. With false, the path stays missing, and the
    // handler drops the song on load.
    Song localFile(const QString& id, bool create)
    {
        Song s;
        s.id = id;
        s.streamUrl = homeFile(id + QStringLiteral(".wav"));
        if (create) {
            QFile f(s.streamUrl);
            // The QFile closes when it leaves scope; only the file's existence matters here.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return s;
    }

    void loadAt(int n, int index)
    {
        // Loading and then skipping puts the player on index, whatever load itself chose as the
        // start.
        await(handler->load(remotes(n), index));
        await(handler->skipToQueueItem(index));
        // Clearing here leaves only the commands of the action under test in the log.
        fake->log.clear();
    }

    FakeAudioPlayer* fake = nullptr;
    std::unique_ptr<SongAudioHandler> handler;
};

TEST_F(SongAudioHandlerTest, LoadStartsAtTheFirstEntryWithTheChosenIdAndDropsVanishedFiles)
{
    // Index 2 holds id x, but the first entry with id x is at 0, so playback starts there.
    await(handler->load({remote(QStringLiteral("x")), remote(QStringLiteral("y")), remote(QStringLiteral("x"))}, 2));
    EXPECT_EQ(handler->currentIndex(), 0);
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("sources 3 @0 +0"), QStringLiteral("play")}));
    ASSERT_TRUE(handler->mediaItem().has_value());
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("x"));

    fake->log.clear();
    // The chosen entry is the missing file, so once it is dropped the list is a, b and playback
    // starts at 0.
    await(handler->load({localFile(QStringLiteral("a"), true), localFile(QStringLiteral("gone"), false),
                            localFile(QStringLiteral("b"), true)},
        1));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(handler->currentIndex(), 0);
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("sources 2 @0 +0"), QStringLiteral("play")}));
    // For a local file, the media item's art URI is the song's own path as a file URL.
    EXPECT_EQ(handler->mediaItem()->artUri, QUrl::fromLocalFile(homeFile(QStringLiteral("a.wav"))));

    // Nothing playable: nothing changes and nothing is reported.
    fake->log.clear();
    // remote() always sets a stream URL, so the conditional always picks the lambda's song, whose
    // URL uses the edl scheme. Together with the missing file, that leaves no entry the handler
    // keeps.
    await(handler->load({ localFile(QStringLiteral("gone"), false), remote(QStringLiteral("ftp")).streamUrl.isEmpty() ? Song() : [] {
        Song s = remote(QStringLiteral("edl"));
        s.streamUrl = QStringLiteral("edl://x");
        return s;
    }() }, 0));
    EXPECT_TRUE(fake->log.isEmpty());
    EXPECT_EQ(ids(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(handler->errorText().has_value());
}

TEST_F(SongAudioHandlerTest, ALongListDropsVanishedFilesAsAShortOneDoes)
{
    // Long enough for its files to be looked at on a worker: every odd entry is gone.
    QList<Song> list;
    QStringList present;
    // 1200 entries, with only the even ones created, leave 600 present songs, f0, f2 up to f1198.
    for (int i = 0; i < 1200; ++i) {
        const QString id = QStringLiteral("f%1").arg(i);
        list.append(localFile(id, i % 2 == 0));
        if (i % 2 == 0)
            present.append(id);
    }
    // Entry 600 is f600, which survives; after filtering it sits at 600 / 2 = 300.
    await(handler->load(list, 600));
    EXPECT_EQ(ids(), present);
    EXPECT_EQ(handler->currentIndex(), 300);
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("f600"));
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("sources 600 @300 +0"), QStringLiteral("play")}));
    // The session's queue of media items is made when asked for, and follows the queue.
    ASSERT_EQ(handler->queue().size(), 600);
    EXPECT_EQ(handler->queue().at(300).id, QStringLiteral("f600"));
    EXPECT_EQ(handler->songAt(1)->id, QStringLiteral("f2"));
    // f1198 is the last of 600 kept entries, so it is at 599; f1 was dropped, so it gives -1.
    EXPECT_EQ(handler->indexOfId(QStringLiteral("f1198")), 599);
    EXPECT_EQ(handler->indexOfId(QStringLiteral("f1")), -1);
}

TEST_F(SongAudioHandlerTest, PreviousRestartsOnlyAfterThreeSeconds)
{
    struct Case {
        int index;
        microseconds position;
        QString expected;
    };
    const Case cases[] = {
        {1, 3000000us, QStringLiteral("seek 0 @0")},
        {0, 3000000us, QStringLiteral("seek 0 @2")}, // from the first entry to the last
        {1, 3001000us, QStringLiteral("seek 0")},    // restart in place
        {0, 0us, QStringLiteral("seek 0 @2")},
    };
    for (const auto& c : cases) {
        // Each case reloads three songs and starts from the case's index with a clean log.
        loadAt(3, c.index);
        fake->setPosition(c.position);
        await(handler->skipToPrevious());
        ASSERT_FALSE(fake->log.isEmpty()) << c.index;
        EXPECT_EQ(fake->log.first(), c.expected) << c.index << " " << c.position.count();
        const bool restart = c.expected == QStringLiteral("seek 0");
        // Only a move to another entry is followed by play; a restart in place keeps the current
        // play state.
        EXPECT_EQ(fake->log.contains(QStringLiteral("play")), !restart);
    }
}

TEST_F(SongAudioHandlerTest, NextOnTheLastEntryFollowsTheRepeatMode)
{
    struct Case {
        PlayRepeat repeat;
        QStringList expected;
    };
    const Case cases[] = {
        {PlayRepeat::off, {QStringLiteral("pause"), QStringLiteral("seek 0 @0")}},
        {PlayRepeat::all, {QStringLiteral("seek 0 @0"), QStringLiteral("play")}},
        {PlayRepeat::one, {QStringLiteral("seek 0 @0"), QStringLiteral("play")}},
    };
    for (const auto& c : cases) {
        // The repeat mode is set before loadAt, so its own "loop" command is cleared from the log.
        await(handler->setRepeat(c.repeat));
        loadAt(3, 2);
        await(handler->skipToNext());
        EXPECT_EQ(fake->log, c.expected) << playRepeatText(c.repeat).toStdString();
        // With repeat off, the log shows a pause and a seek to the first entry, yet the current
        // index is expected to stay at 2.
        EXPECT_EQ(handler->currentIndex(), c.repeat == PlayRepeat::off ? 2 : 0);
    }
    // With the repeat mode "one" the player loops the source itself.
    await(handler->setRepeat(PlayRepeat::one));
    EXPECT_EQ(fake->log.last(), QStringLiteral("loop one"));
}

TEST_F(SongAudioHandlerTest, CrossfadeRampsInAndOut)
{
    await(handler->load(remotes(1), 0));
    // A 12 s fade on a 25 s song: the ramp in is position / 12 s, and the ramp out is the
    // remaining time / 12 s.
    handler->setCrossfade(12s);
    fake->setDuration(25s);
    struct Step {
        microseconds position;
        double level;
    };
    // At 6 s: 6 / 12 = 0.5. At 12.5 s the ramp in is over, giving 1.0. At 20 s, 5 s remain: 5 /
    // 12. At 25 s nothing remains: 0.
    const Step steps[] = {{0us, 0.0}, {6s, 0.5}, {12500ms, 1.0}, {20s, 5.0 / 12.0}, {25s, 0.0}};
    for (const auto& s : steps) {
        fake->setPosition(s.position);
        ASSERT_FALSE(fake->volumes.isEmpty());
        EXPECT_NEAR(fake->volumes.last(), s.level, 1e-9) << s.position.count();
    }

    // Steps under 0.02 are not sent; one whole ramp sets the volume at most 51 times.
    fake->volumes.clear();
    // Positions every 16 ms over 12 s make 751 updates. Skipping steps below 0.02 leaves at most 1
    // / 0.02 = 50 steps plus the final 1.0.
    for (qint64 ms = 0; ms <= 12000; ms += 16)
        fake->setPosition(std::chrono::milliseconds(ms));
    EXPECT_LE(fake->volumes.size(), 51);
    EXPECT_EQ(fake->volumes.last(), 1.0);

    // A song not longer than twice the fade plays at full level.
    fake->volumes.clear();
    // 20 s is not longer than 2 × 12 s, so no fade applies and no volume is sent.
    fake->setDuration(20s);
    for (auto p : {0s, 1s, 10s, 19s})
        fake->setPosition(p);
    EXPECT_TRUE(fake->volumes.isEmpty());
}

TEST_F(SongAudioHandlerTest, VolumeIsTheClampedProductOfItsFactors)
{
    struct Case {
        double user, sleep, norm, expected;
    };
    // The product is user × sleep × normalisation; for example, 0.8 × 1.0 × 0.5 = 0.4. The cases
    // show user and sleep capped at 1: 1.5 × 1 × 1 gives 1.0, and 1 × 2 × 1 gives 1.0 rather than
    // 1.3. A negative user volume gives 0.
    const Case cases[] = {
        {1.0, 1.0, 1.5, 1.3},
        {0.8, 1.0, 0.5, 0.4},
        {1.0, 1.0, 1.2, 1.2},
        {1.0, 1.0, 3.0, 1.3}, // normalisation at most 2, product at most 1.3
        {1.5, 1.0, 1.0, 1.0},
        {0.5, 0.5, 1.0, 0.25},
        {1.0, 2.0, 1.0, 1.0},
        {1.0, 1.0, 0.01, 0.05}, // normalisation at least 0.05
        {-1.0, 1.0, 1.0, 0.0},
    };
    // volumeChanges reports only the user's own volume, clamped to [0, 1], not the product sent to
    // the player.
    QSignalSpy changes(handler.get(), &SongAudioHandler::volumeChanges);
    for (const auto& c : cases) {
        handler->setNormalizeFactor(c.norm);
        handler->setSleepFade(c.sleep);
        handler->setVolume(c.user);
        EXPECT_NEAR(fake->volumes.last(), c.expected, 1e-9) << c.user << " " << c.sleep << " " << c.norm;
        EXPECT_DOUBLE_EQ(changes.takeLast().at(0).toDouble(), std::clamp(c.user, 0.0, 1.0));
    }
}

TEST_F(SongAudioHandlerTest, ShuffleKeepsTheChosenSongFirstAndRestoresTheOrderAsGiven)
{
    await(handler->setShuffle(true));
    await(handler->load(remotes(6), 3));
    ASSERT_EQ(ids().size(), 6);
    // The chosen song, s3, leads the shuffled order, and the sort shows all six songs are still
    // present.
    EXPECT_EQ(ids().first(), QStringLiteral("s3"));
    QStringList sorted = ids();
    sorted.sort();
    EXPECT_EQ(sorted,
        QStringList({QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"),
            QStringLiteral("s4"), QStringLiteral("s5")}));

    // Edits made while shuffled must carry into the restored order: s6 is appended and s1 removed.
    await(handler->addToQueue({remote(QStringLiteral("s6"))}));
    await(handler->removeAt(int(ids().indexOf(QStringLiteral("s1")))));
    fake->setPosition(42s);
    fake->setPlaying(false);
    fake->log.clear();
    await(handler->setShuffle(false));
    EXPECT_EQ(ids(),
        QStringList({QStringLiteral("s0"), QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4"),
            QStringLiteral("s5"), QStringLiteral("s6")}));
    // In the restored order s0, s2, s3, s4, s5, s6, the playing song s3 is at index 2.
    EXPECT_EQ(handler->currentIndex(), 2);
    // The same song resumes at the same position, paused as it was.
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("sources 6 @2 +42000")}));
    EXPECT_EQ(handler->playbackState().shuffleMode, SessionShuffleMode::none);
}

TEST_F(SongAudioHandlerTest, ClearUpcomingLeavesOnlyThePlayingSong)
{
    loadAt(5, 2);
    await(handler->clearUpcoming());
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s2")}));
    EXPECT_EQ(handler->currentIndex(), 0);
    // One edit, whatever the length.
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("keep 2")}));
    EXPECT_EQ(fake->sourceIds(), QStringList({QStringLiteral("s2")}));
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("s2"));

    // Shuffled: the order to go back to loses the removed entries too.
    await(handler->setShuffle(true));
    // The added entries reuse ids s0 to s2, and clearing them must also remove them from the order
    // unshuffling goes back to.
    await(handler->addToQueue(remotes(3)));
    await(handler->clearUpcoming());
    await(handler->setShuffle(false));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s2")}));
}

TEST_F(SongAudioHandlerTest, RemovingEntries)
{
    loadAt(3, 2);
    // Removing an entry before the current one shifts the current index from 2 to 1 while the same
    // song keeps playing.
    await(handler->removeAt(0));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(handler->currentIndex(), 1);
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("s2"));
    await(handler->removeAt(5)); // out of range: nothing
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("remove 0")}));

    loadAt(1, 0);
    // Removing the only entry stops and clears the player, and leaves no media item and an empty
    // session queue.
    await(handler->removeAt(0));
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("stop"), QStringLiteral("clear")}));
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_FALSE(handler->mediaItem().has_value());
    EXPECT_TRUE(handler->queue().isEmpty());
}

TEST_F(SongAudioHandlerTest, InsertingIntoAnEmptyQueueLoadsWithoutPlaying)
{
    await(handler->playNext({remote(QStringLiteral("a")), remote(QStringLiteral("b"))}));
    // With an empty queue, the handler loads the sources but sends no play command.
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("sources 2 @0 +0")}));
    fake->log.clear();
    await(handler->playNext({remote(QStringLiteral("c"))}));
    await(handler->addToQueue({remote(QStringLiteral("d"))}));
    // playNext inserts right after the current entry, at 1; addToQueue appends at the end, at 3.
    // "x1" is the count of inserted songs.
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("insert 1 x1"), QStringLiteral("insert 3 x1")}));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(fake->sourceIds(), ids());

    // Moving a from 0 to 2 turns a, c, b, d into c, b, a, d; the playing song a now sits at 2.
    await(handler->move(0, 2));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(handler->currentIndex(), 2); // the player's index after the move
}

TEST_F(SongAudioHandlerTest, CompletionAdvancesOnceAndStopsAtTheEndWithRepeatOff)
{
    await(handler->setRepeat(PlayRepeat::off));
    loadAt(2, 0);
    fake->setCurrent(ProcessingState::completed, 0);
    // Two completion events for the same index must advance only once.
    fake->setCurrent(ProcessingState::completed, 0);
    ASSERT_TRUE(spinUntil([&] { return fake->log.contains(QStringLiteral("seek 0 @1")); }));
    // Waiting 300 ms gives any late, duplicate advance time to show up in the log.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(fake->log.count(QStringLiteral("seek 0 @1")), 1);

    fake->log.clear();
    // Completion on the last entry with repeat off pauses and goes back to the first entry.
    fake->setCurrent(ProcessingState::completed, 1);
    ASSERT_TRUE(spinUntil([&] { return fake->log.size() >= 2; }));
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("pause"), QStringLiteral("seek 0 @0")}));

    // A completion that is over before the timer fires does nothing.
    fake->log.clear();
    fake->setCurrent(ProcessingState::completed, 0);
    // A completion followed by ready before the timer fires leaves the log empty: the handler acts
    // on a completion only after a delay, and only if it still holds.
    fake->setCurrent(ProcessingState::ready, 0);
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(fake->log.isEmpty());
}

TEST_F(SongAudioHandlerTest, AnEventWithoutIndexKeepsTheLastValidIndex)
{
    loadAt(3, 2);
    // An event without an index keeps the index, media item and session state of the last valid
    // one.
    fake->setCurrent(ProcessingState::idle, std::nullopt);
    EXPECT_EQ(handler->currentIndex(), 2);
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("s2"));
    EXPECT_EQ(handler->playbackState().queueIndex, 2);

    fake->setCurrent(ProcessingState::ready, 1);
    EXPECT_EQ(handler->currentIndex(), 1);
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("s1"));
    // Index 7 is outside the three entries, so the event is ignored and the index stays 1.
    fake->setCurrent(ProcessingState::ready, 7); // out of range: ignored
    EXPECT_EQ(handler->currentIndex(), 1);
}

TEST_F(SongAudioHandlerTest, FailuresAreReportedOnceAndNeverStopTheChain)
{
    QSignalSpy spy(handler.get(), &SongAudioHandler::errorChanged);
    // The failed sources command is reported as "load", and no play or skip to the next entry
    // follows.
    fake->failNext(QStringLiteral("sources"), QStringLiteral("unreachable"));
    await(handler->load(remotes(3), 0));
    EXPECT_EQ(handler->errorText(), QString(QStringLiteral("load: unreachable")));
    // The player failed, not the song: nothing is passed over, and nothing plays.
    EXPECT_FALSE(fake->log.contains(QStringLiteral("play")));
    EXPECT_FALSE(fake->log.contains(QStringLiteral("seek 0 @1")));

    // Each command's failure names that command.
    await(handler->load(remotes(3), 0));
    fake->failNext(QStringLiteral("insert"), QStringLiteral("refused"));
    // A failed insert leaves the handler's list as it was.
    await(handler->addToQueue({remote(QStringLiteral("x"))}));
    EXPECT_EQ(handler->errorText(), QString(QStringLiteral("insert: refused")));
    EXPECT_EQ(ids(), QStringList({QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}));

    fake->failNext(QStringLiteral("insert"), QStringLiteral("refused"));
    await(handler->addToQueue({remote(QStringLiteral("x"))}));
    // One signal came from the load failure and one from the first insert failure; the identical
    // text does not emit again.
    EXPECT_EQ(spy.count(), 2); // the same text twice shows once

    handler->clearError();
    fake->failNext(QStringLiteral("seek"), QStringLiteral("refused"));
    // A failed seek while skipping is reported under "load". Together with clearError, this takes
    // the signal count to 4.
    await(handler->skipToQueueItem(1));
    EXPECT_EQ(handler->errorText(), QString(QStringLiteral("load: refused")));
    EXPECT_EQ(spy.count(), 4);
    const struct {
        const char* operation;
        const char* step;
        PlayerErrorKind kind;
    } edits[] = {{"move", "move: ", PlayerErrorKind::move}, {"remove", "remove: ", PlayerErrorKind::remove}};
    // Each failed edit gives both the text with its step prefix and a matching PlayerError kind,
    // and leaves the list as it was.
    for (const auto& [operation, step, kind] : edits) {
        fake->failNext(QString::fromLatin1(operation), QStringLiteral("refused"));
        if (QLatin1String(operation) == QLatin1String("move"))
            await(handler->move(0, 2));
        else
            await(handler->removeAt(2));
        EXPECT_EQ(handler->errorText(), QString::fromLatin1(step) + QStringLiteral("refused"));
        EXPECT_EQ(handler->error(), (PlayerError{kind, QStringLiteral("refused")}));
        EXPECT_EQ(ids(), QStringList({QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}));
    }
    // The player's "keep" command backs clearUpcoming; its failure reads "clear" and leaves all
    // three entries.
    fake->failNext(QStringLiteral("keep"), QStringLiteral("refused"));
    await(handler->clearUpcoming());
    EXPECT_EQ(handler->errorText(), QString(QStringLiteral("clear: refused")));
    EXPECT_EQ(handler->queueLength(), 3);

    // The chain goes on after the failures.
    await(handler->load(remotes(3), 0));
    fake->log.clear();
    await(handler->move(0, 1));
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("move 0>1")}));
    // Neither the later load nor the successful move clears the last error text.
    EXPECT_EQ(handler->errorText(), QString(QStringLiteral("clear: refused")));
}

TEST_F(SongAudioHandlerTest, SleepAtEndOfSongPausesOnceWhilePlaying)
{
    await(handler->load(remotes(1), 0));
    fake->setDuration(10s);
    int calls = 0;
    handler->setOnSleepEnd([&] { ++calls; });
    // Sleep-at-end pauses only while playing, once the position reaches 400 ms before the end: 10
    // s − 9.6 s.
    handler->setSleepAtEnd(true);

    fake->setPlaying(false);
    // While paused, even 9.8 s does not trigger, and the flag stays set.
    fake->setPosition(9800ms); // paused by the user: no trigger
    EXPECT_TRUE(handler->sleepAtEnd());

    fake->setPlaying(true);
    fake->log.clear();
    fake->setPosition(9599ms);
    EXPECT_TRUE(fake->log.isEmpty());
    fake->setPosition(9600ms);
    // Reaching 9600 ms sends one pause, clears the flag and calls the callback once.
    EXPECT_EQ(fake->log, QStringList({QStringLiteral("pause")}));
    EXPECT_FALSE(handler->sleepAtEnd());
    EXPECT_EQ(calls, 1);
}
