/*
 * Tests for the queue sheet driven against a live player. A pure check of the slot-to-index rule
 * comes first. Then a fixture opens the sheet as the window's only overlay and reads the queue
 * back as bare letters. The tests use row taps, remove buttons, drags, direct drops and the mode
 * buttons. Each asserts on the player's queue and state, not on the widgets alone. Several tests
 * click twice before the player has answered, then wait a fixed 200 ms, so a late second change
 * would still show up in the result.
 */
#include <QLabel>

#include "PlayerUiFixture.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/player/sheets/QueueSheet.h"

namespace {

using namespace tavix::test;

TEST(QueueDrop, SlotsBecomeFinalIndexes)
{
    // A slot is the gap before a row, counted with the dragged row still in place. A slot past the
    // source therefore lands one lower. For example, from 0 to slot 3 ends at index 2, and from 4
    // to slot 2 stays at 2.
    const struct {
        int from, slot, to;
    } cases[] = {{0, 3, 2}, {3, 0, 0}, {1, 5, 4}, {4, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(QueueSheet::finalIndex(c.from, c.slot), c.to) << c.from << "," << c.slot;
}

class QueueSheetTest : public PlayerUiTest {
protected:
    QueueSheet* open()
    {
        showQueueSheet(window.get(), player.get());
        // The sheet must be the one overlay, so overlay() returns it and the cast is not null.
        EXPECT_TRUE(waitOverlays(1));
        return qobject_cast<QueueSheet*>(overlay());
    }
    QStringList ids() const
    {
        QStringList out;
        for (const Song& s : player->queue())
            out.append(s.id.mid(6));
        return out;
    }
    QList<Song> songs(int n)
    {
        QList<Song> out;
        for (int i = 0; i < n; ++i)
            out.append(tone(QString(QChar('a' + i)), 2.0));
        return out;
    }
};

TEST_F(QueueSheetTest, RowsTapsAndTheClearButton)
{
    playTones({tone(QStringLiteral("a"))});
    QueueSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("1"));
    // With only the current entry queued there is nothing to clear, so the button stays hidden.
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->list()->count(), 1);

    const QList<Song> more = songs(3);
    // more[0] is never queued. The queue becomes a, b, c, and index 2 is more[2].
    await(player->addToQueue({more[1], more[2]}));
    ASSERT_TRUE(spinUntil([&] { return sheet->countLabel()->text() == QStringLiteral("3"); }));
    EXPECT_TRUE(sheet->clearButton()->isVisibleTo(sheet));
    sheet->tapRow(2);
    ASSERT_TRUE(spinUntil([&] { return player->queueIndex() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return player->currentSong() && player->currentSong()->id == more[2].id; }));

    // Clearing keeps the current entry only.
    sheet->clearButton()->click();
    // Clearing leaves only the playing song, so the count drops back to 1 and the button hides
    // again.
    ASSERT_TRUE(spinUntil([&] { return player->queue().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return sheet->countLabel()->text() == QStringLiteral("1"); }));
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
}

TEST_F(QueueSheetTest, ASecondClickOnRemoveBeforeTheQueueChangesRemovesNothingMore)
{
    const QList<Song> list = songs(3);
    playTones(list);
    QueueSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QWidget* row = sheet->list()->rowAt(1);
    ASSERT_NE(row, nullptr);
    auto* remove = row->findChild<QAbstractButton*>(QStringLiteral("removeFromQueue"));
    remove->click();
    // The row still shows b, so the second click must not remove the next entry, c.
    remove->click(); // before the player has told anyone
    ASSERT_TRUE(spinUntil([&] { return player->queue().size() == 2; }));
    // Always times out. It only gives a late duplicate removal time to land before the check.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

TEST_F(QueueSheetTest, DropsMoveToTheFinalIndexAndRowsWaitForThePlayer)
{
    playTones(songs(5));
    QueueSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // A fixed size gives the list room to lay out rows for all five songs, so the drag offsets
    // below map onto real rows.
    sheet->resize(600, 500);
    RecyclingList* list = sheet->list();
    // The first row dragged to just below the third.
    list->beginDrag(0);
    // Two pixels below the top of the fourth row picks slot 3, and finalIndex(0, 3) = 2 puts a
    // after c.
    list->dragTo(3 * list->rowHeight() + 2);
    list->endDrag();
    ASSERT_TRUE(spinUntil([&] {
        return ids()
            == QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d"),
                QStringLiteral("e")});
    })) << ids().join(QStringLiteral(",")).toStdString();
    // Slot 0 is before the first row, so d moves from 3 to the top.
    sheet->dropRow(3, 0);
    ASSERT_TRUE(spinUntil([&] {
        return ids()
            == QStringList({QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                QStringLiteral("e")});
    })) << ids().join(QStringLiteral(",")).toStdString();
}

TEST_F(QueueSheetTest, ASongQueuedTwiceKeepsTwoRowsAndTheModeButtonsWork)
{
    const Song a = tone(QStringLiteral("a"));
    playTones({a});
    // Queueing the same song again gives a second entry, not a dedupe.
    await(player->addToQueue({a}));
    QueueSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->list()->count(), 2);
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("2"));

    sheet->shuffleButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->shuffle(); }));
    const PlayRepeat before = player->repeat();
    // Repeat cycles off → all → one → off. The expected state is taken from wherever the player
    // starts.
    const PlayRepeat after = before == PlayRepeat::off ? PlayRepeat::all
        : before == PlayRepeat::all                    ? PlayRepeat::one
                                                       : PlayRepeat::off;
    sheet->repeatButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->repeat() == after; }));
    EXPECT_EQ(sheet->repeatButton()->iconName(),
        after == PlayRepeat::one ? QStringLiteral("repeat_one") : QStringLiteral("repeat"));
    // Smart queue is only checked to flip, because its starting value comes from settings.
    const bool smart = player->smartQueue();
    sheet->smartButton()->click();
    ASSERT_TRUE(spinUntil([&] { return player->smartQueue() != smart; }));
}

} // namespace

namespace {

// Two rows removed before the player has answered the first: each row removes its own entry.
TEST_F(QueueSheetTest, TwoQuickRemovalsRemoveTheEntriesOfTheirRows)
{
    playTones(songs(5));
    QueueSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    sheet->resize(600, 500);
    QList<QAbstractButton*> removes;
    for (int row : {1, 2}) {
        // Rows 1 and 2 hold b and c. Both buttons are captured before either click changes the
        // list.
        QWidget* widget = sheet->list()->rowAt(row);
        ASSERT_NE(widget, nullptr) << row;
        removes.append(widget->findChild<QAbstractButton*>(QStringLiteral("removeFromQueue")));
    }
    for (QAbstractButton* remove : removes)
        remove->click();
    ASSERT_TRUE(spinUntil([&] { return player->queue().size() == 3; }))
        << ids().join(QStringLiteral(",")).toStdString();
    spinUntil([] { return false; }, 200);
    // Each row removed its own entry, so b and c are gone and the playing song is untouched.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(player->currentSong()->id, QStringLiteral("local_a"));
}

} // namespace
