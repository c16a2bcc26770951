#include <gtest/gtest.h>

#include "services/engine/MpvPlaylistWindow.h"

namespace {

QList<AudioSource> sources(const QStringList& names)
{
    QList<AudioSource> out;
    for (const QString& name : names)
        out.append(*AudioSource::file(QStringLiteral("/music/") + name + QStringLiteral(".wav"), {}));
    return out;
}

// A playlist a..e whose entries at `held` mpv holds, in that order, as ids 100 + index.
MpvPlaylistWindow holding(const QList<int>& held)
{
    MpvPlaylistWindow window;
    window.replace(sources({"a", "b", "c", "d", "e"}));
    for (const int index : held)
        window.appended(index, window.at(index).location, 100 + index);
    return window;
}

} // namespace

// What mpv may keep: the current entry, and the next one only right after it.
TEST(MpvPlaylistWindowTest, OnlyTheCurrentEntryAndTheNextRightAfterItStay)
{
    const struct {
        QList<int> held;
        int current;
        QList<qint64> stray;
    } cases[] = {
        {{}, 0, {}},           // nothing held
        {{1}, 1, {}},          // the current one alone
        {{1, 2}, 1, {}},       // the current one and the next
        {{2, 1}, 1, {102}},    // the next before the current one
        {{0, 1, 2}, 1, {100}}, // an entry before the current one
        {{1, 3}, 1, {103}},    // one that is not the next
        {{1, 2, 3}, 1, {103}}, // one after the next
        {{4}, 4, {}},          // the last has no next
        {{0, 4}, 4, {100}},    // around to the start is not the next
    };
    for (const auto& c : cases) {
        const MpvPlaylistWindow window = holding(c.held);
        const qint64 nextId = c.current + 1 < window.size() ? window.at(c.current + 1).engineId : 0;
        EXPECT_EQ(window.strayIds(100 + c.current, nextId), c.stray) << "current " << c.current;
    }
}

// The books follow each edit: an entry keeps its engine id wherever it moves, and one that mpv
// drops, or one replaced while mpv appended it, is known by no id.
TEST(MpvPlaylistWindowTest, EditsKeepEachEntryWithItsEngineId)
{
    MpvPlaylistWindow window = holding({1, 2});
    window.insert(0, sources({"x"}));
    EXPECT_EQ(window.indexOfEngineId(101), 2);
    window.move(2, 4);
    EXPECT_EQ(window.indexOfEngineId(101), 4);
    EXPECT_EQ(window.at(4).location, QStringLiteral("/music/b.wav"));
    EXPECT_EQ(window.placeInEngine(102), 1);

    window.leftEngine(102);
    EXPECT_EQ(window.engineIds(), QList<qint64>({101}));
    EXPECT_EQ(window.indexOfEngineId(102), std::nullopt);
    EXPECT_EQ(window.placeInEngine(102), -1);

    // mpv answers for an entry that another has taken the place of: only mpv holds it.
    window.appended(0, QStringLiteral("/music/gone.wav"), 200);
    EXPECT_EQ(window.engineIds(), QList<qint64>({101, 200}));
    EXPECT_EQ(window.indexOfEngineId(200), std::nullopt);

    window.keepOnly(4);
    ASSERT_EQ(window.size(), 1);
    EXPECT_EQ(window.indexOfEngineId(101), 0);
    window.clear();
    EXPECT_TRUE(window.isEmpty());
    EXPECT_TRUE(window.engineIds().isEmpty());
}
