#include <QFile>
#include <QList>
#include <cmath>
#include <gtest/gtest.h>

#include "services/engine/AudioEngine.h"
#include "services/engine/AudioPlayer.h"
#include "services/engine/MpvPhase.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/TempHome.h"

using namespace std::chrono_literals;
using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::spinUntil;

namespace {

const char* nameOf(MpvPhase phase)
{
    switch (phase) {
    case MpvPhase::idle: return "idle";
    case MpvPhase::loading: return "loading";
    case MpvPhase::ready: return "ready";
    case MpvPhase::completed: return "completed";
    case MpvPhase::halted: return "halted";
    }
    return "?";
}

} // namespace

// Every phase under every step: the whole table of the player's phases.
TEST(MpvPhaseTest, EveryStepFromEveryPhaseLeadsWhereItShould)
{
    using enum MpvPhase;
    const MpvStep steps[] = {MpvStep::started, MpvStep::loaded, MpvStep::ended, MpvStep::atEnd, MpvStep::offEnd,
        MpvStep::engineIdle, MpvStep::failed, MpvStep::resumed};
    const struct {
        MpvPhase from;
        MpvPhase to[8]; // in the order of `steps`
    } rows[] = {
        // started, loaded, ended, atEnd, offEnd, engineIdle, failed, resumed
        {idle, {loading, idle, idle, idle, idle, idle, halted, idle}},
        {loading, {loading, ready, ready, loading, loading, idle, halted, loading}},
        {ready, {loading, ready, ready, completed, ready, idle, halted, ready}},
        {completed, {loading, completed, completed, completed, ready, idle, halted, completed}},
        // Halted, only a resume leaves it: what mpv runs on to is not what the player shows.
        {halted, {halted, halted, halted, halted, halted, halted, halted, idle}},
    };
    for (const auto& row : rows)
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_EQ(MpvPhases::after(row.from, steps[i]), row.to[i]) << nameOf(row.from) << ", step " << i;
}

class MpvPhaseWalkTest : public tavix::test::TempHomeTest {};

// The real engine through the phases a song goes through: it loads, plays and stays at its end
// while held there; a file that fails halts it; a load resumes it.
TEST_F(MpvPhaseWalkTest, ASongWalksThePhasesOnTheRealEngine)
{
    const QString song = homeFile(QStringLiteral("walk.wav"));
    const int rate = 44100;
    ASSERT_TRUE(AudioFiles::writeWav(
        song, rate / 2, [](int k) { return qint16(8000 * std::sin(2 * M_PI * 440 * k / rate)); }, rate));
    const QString broken = homeFile(QStringLiteral("broken.wav"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a sound at all");
    }
    std::unique_ptr<AudioPlayer> player = AudioEngine().createPlayer();
    QList<ProcessingState> seen;
    QObject::connect(player.get(), &AudioPlayer::playbackEventChanged, [&](ProcessingState state, std::optional<int>) {
        if (seen.isEmpty() || seen.last() != state)
            seen.append(state);
    });
    QList<PlaybackFailure> failures;
    QObject::connect(player.get(), &AudioPlayer::playbackFailed,
        [&](PlaybackFailure failure, const QString&, std::optional<int>) { failures.append(failure); });

    await(player->setHoldAtEnd(true));
    await(player->setAudioSources({*AudioSource::file(song, {}), *AudioSource::file(broken, {})}, 0, 0us));
    EXPECT_EQ(player->processingState(), ProcessingState::ready);
    await(player->play());
    ASSERT_TRUE(spinUntil([&] { return player->processingState() == ProcessingState::completed; }, 5000));
    EXPECT_EQ(player->currentIndex(), 0) << "held at its end";
    EXPECT_EQ(
        seen, (QList<ProcessingState>{ProcessingState::loading, ProcessingState::ready, ProcessingState::completed}));

    // A file that cannot be read halts the player at it: idle, with that entry current.
    try {
        await(player->seek(0us, 1));
    } catch (const AudioSourceError&) {
        // The load of a broken file fails; the player halts at it.
    }
    ASSERT_TRUE(spinUntil([&] { return player->processingState() == ProcessingState::idle; }, 5000));
    EXPECT_EQ(player->currentIndex(), 1);
    EXPECT_TRUE(spinUntil([&] { return !player->playing(); }, 5000));

    // Loading again resumes it.
    await(player->seek(0us, 0));
    EXPECT_EQ(player->processingState(), ProcessingState::ready);
    EXPECT_EQ(player->currentIndex(), 0);
    await(player->dispose());
}
