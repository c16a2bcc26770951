/*
 * Drives the command palette through key and mouse clicks over a root made by RootFixture, and
 * checks the command list the root builds. The fixture's open() shows a palette over the root with
 * a fixed entry list and waits for it to load. Each test then either reads the palette's results,
 * selection and scroll offset, or runs entries taken straight from root->commandEntries() and
 * checks the tab, page and settings section that follow. Lookups by kind and title go through
 * indexNamed, and named returns a pointer into that same list.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "screens/settings/SettingsScreen.h"
#include "RootFixture.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/shell/palette/CommandPalette.h"
#include "widgets/shell/palette/PaletteStyle.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

class PaletteTest : public RootFixture {
protected:
    // Makes the root only if none exists yet, so a test can open a second palette over the same
    // root. The provider lambda keeps its own copy of entries. EXPECT is used rather than ASSERT
    // because gtest's ASSERT macros only work in functions that return void; on a timeout the
    // palette is still returned, possibly not loaded.
    OpenedPalette open(CommandList entries)
    {
        if (!root)
            makeRoot();
        OpenedPalette opened = showCommandPalette(root, [entries] { return entries; });
        EXPECT_TRUE(spinUntil([&] { return opened.content && opened.content->loaded(); }, 2000));
        return opened;
    }
    static CommandList numbered(int count, CommandKind kind = CommandKind::Action)
    {
        CommandList list;
        // Titles run from Item 0 to Item count−1, so typing item matches every row; subtitles are
        // empty and the actions do nothing.
        for (int i = 0; i < count; ++i)
            list << CommandEntry{kind, QStringLiteral("Item %1").arg(i), QString(), [] {}};
        return list;
    }
    static void key(CommandPalette* palette, int code) { QTest::keyClick(palette->field(), Qt::Key(code)); }
    // The index of the entry of that kind and title, or -1.
    static qsizetype indexNamed(const CommandList& entries, CommandKind kind, const QString& title)
    {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].kind == kind && entries[i].title == title)
                return i;
        }
        return -1;
    }
    static const CommandEntry* named(const CommandList& entries, CommandKind kind, const QString& title)
    {
        const qsizetype index = indexNamed(entries, kind, title);
        // The pointer points into entries, so it stays valid only while that list lives unchanged.
        return index < 0 ? nullptr : &entries[index];
    }
};

TEST_F(PaletteTest, MovingWrapsAndKeepsTheSelectedRowInView)
{
    OpenedPalette opened = open(numbered(20));
    CommandPalette* palette = opened.content;
    ASSERT_EQ(palette->results().size(), 20);
    const int visible = palette->listHeight();
    ASSERT_GT(visible, 0);
    // The list must be shorter than all 20 rows, or there would be nothing to scroll.
    ASSERT_LT(visible, 20 * PaletteStyle::rowHeight);

    key(palette, Qt::Key_Up); // from the first to the last
    EXPECT_EQ(palette->selectedIndex(), 19);
    // Wrapping to row 19 scrolls until the last row's bottom edge, at 20 row heights, meets the
    // bottom of the list: the offset is the full height minus the visible height.
    EXPECT_EQ(palette->scrollOffset(), 20 * PaletteStyle::rowHeight - visible);
    key(palette, Qt::Key_Down); // back to the first, scrolled to the top
    EXPECT_EQ(palette->selectedIndex(), 0);
    EXPECT_EQ(palette->scrollOffset(), 0);
    for (int i = 0; i < 9; ++i)
        key(palette, Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 9);
    // Moving down scrolls only as far as needed. Row 9 ends at 10 row heights, so its bottom edge
    // is aligned with the list's bottom, the same rule as for the last row.
    EXPECT_EQ(palette->scrollOffset(), 10 * PaletteStyle::rowHeight - visible);

    // Typing starts again at the first row, scrolled to the top.
    QTest::keyClicks(palette->field(), QStringLiteral("item"));
    EXPECT_EQ(palette->selectedIndex(), 0);
    EXPECT_EQ(palette->scrollOffset(), 0);
}

TEST_F(PaletteTest, EnterRunsTheSelectedEntryAfterClosingAndEscapeCloses)
{
    int ran = -1;
    bool closedFirst = false;
    // Set only after open returns, because the song's callback reads it by reference when it runs;
    // it lets that callback check whether the palette had already closed.
    OpenedPalette* current = nullptr;
    CommandList entries{
        {CommandKind::Action, QStringLiteral("Next"), QString(), [&] { ran = 0; }},
        {CommandKind::Song, QStringLiteral("Next To Me"), QStringLiteral("Imagine Dragons"),
            [&] {
                ran = 1;
                closedFirst = current && current->closed.isDone();
            }},
    };
    OpenedPalette opened = open(entries);
    current = &opened;
    CommandPalette* palette = opened.content;
    // With an empty query only Action entries are listed, so the song stays hidden until the text
    // matches it.
    EXPECT_EQ(palette->results().size(), 1) << "only actions before typing";
    QTest::keyClicks(palette->field(), QStringLiteral("next"));
    ASSERT_EQ(palette->results().size(), 2);
    // Typing resets the selection to the first row, the action, so one Down selects the song.
    key(palette, Qt::Key_Down);
    key(palette, Qt::Key_Return);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(closedFirst);
    EXPECT_TRUE(opened.closed.isDone());

    OpenedPalette second = open(entries);
    QTest::keyClicks(second.content->field(), QStringLiteral("zzz"));
    EXPECT_TRUE(second.content->showsNoResults());
    // With no results, Enter keeps the palette open and leaves the typed text in place.
    key(second.content, Qt::Key_Enter); // nothing to run, still taken
    EXPECT_FALSE(second.closed.isDone());
    EXPECT_EQ(second.content->field()->text(), QStringLiteral("zzz"));
    key(second.content, Qt::Key_Escape);
    EXPECT_TRUE(second.closed.isDone());
}

TEST_F(PaletteTest, AClosedPaletteLetsClicksThroughWhileItFades)
{
    QWidget page;
    page.resize(600, 400);
    auto* under = new QPushButton(QStringLiteral("Under"), &page);
    under->setGeometry(20, 20, 120, 40);
    int clicks = 0;
    QObject::connect(under, &QPushButton::clicked, [&] { ++clicks; });
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QPoint onButton = under->geometry().center();

    OpenedPalette opened = showCommandPalette(&page, [] { return CommandList(); });
    // Open, the barrier takes the click and closes the palette.
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, onButton);
    // The barrier closes the palette on the first click and does not pass that click on to the
    // button.
    EXPECT_TRUE(opened.closed.isDone());
    EXPECT_EQ(clicks, 0);
    // Fading out, it is still over the page and the next click reaches the button under it.
    ASSERT_NE(page.findChild<QWidget*>(QStringLiteral("commandPaletteLayer")), nullptr);
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PaletteTest, EmptyLibraryListsTheActionsAndTheLikedSongs)
{
    makeRoot();
    const CommandList entries = root->commandEntries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.front().title, QStringLiteral("Play"));
    EXPECT_NE(named(entries, CommandKind::Action, QStringLiteral("Downloader")), nullptr);
    const CommandEntry* account = named(entries, CommandKind::Action, QStringLiteral("Account"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->subtitle, QStringLiteral("Settings"));
    // The palette lists language before performance.
    const qsizetype language = indexNamed(entries, CommandKind::Action, QStringLiteral("Language"));
    const qsizetype performanceEntry = indexNamed(entries, CommandKind::Action, QStringLiteral("Performance"));
    ASSERT_GE(language, 0);
    EXPECT_GT(performanceEntry, language);
    EXPECT_NE(named(entries, CommandKind::Action, QStringLiteral("About")), nullptr);
    EXPECT_EQ(named(entries, CommandKind::Action, QStringLiteral("Settings")), nullptr)
        << "reached through its sections";
    // With an empty library the liked songs are the last entry.
    EXPECT_EQ(entries.back().kind, CommandKind::Playlist);
    EXPECT_EQ(entries.back().title, QStringLiteral("Liked songs"));
    EXPECT_EQ(entries.back().subtitle, QStringLiteral("Playlist"));

    // A settings entry switches to the tab and names the section.
    root->pageStack()->push(QStringLiteral("playlist"), new QWidget);
    // The playlist page pushed just before is popped, leaving depth 1, and the tab with index 4 is
    // shown.
    entries[performanceEntry].run();
    EXPECT_EQ(root->currentTab(), 4);
    EXPECT_EQ(root->pageStack()->depth(), 1);
    // The settings page takes the name at once and opens that section.
    auto* settingsPage = root->findChild<SettingsScreen*>();
    ASSERT_NE(settingsPage, nullptr);
    EXPECT_EQ(settingsPage->selected(), SettingsSection::performance);
    // Once the settings page has taken the section, the root's pending section is cleared to no
    // value.
    EXPECT_EQ(root->settingsSection()->value(), std::nullopt);
}

TEST_F(PaletteTest, LibraryEntriesFollowTheActions)
{
    SettingsService settings = homeSettings();
    auto song = [this](const char* id, const char* title, const char* artist, const char* album) {
        return LocalSong{QString::fromLatin1(id), QString::fromLatin1(title), QString::fromLatin1(artist),
            QString::fromLatin1(album), homeFile(QString::fromLatin1(id) + QStringLiteral(".mp3"))};
    };
    settings.records().saveLocalSongs({song("local_1", "One", "Ayla", "Sky"), song("local_2", "Two", "", "Sea")});
    settings.collections().createPlaylist(QStringLiteral("Evening"));
    // Not shown: the home tab's first scan would drop these songs, whose files do not exist.
    makeRoot(1280, 800, false);
    const CommandList entries = root->commandEntries();
    // The library follows the actions, from the liked songs on.
    const qsizetype liked = indexNamed(entries, CommandKind::Playlist, QStringLiteral("Liked songs"));
    ASSERT_GE(liked, 0);
    QStringList tail;
    for (qsizetype i = liked; i < entries.size(); ++i)
        tail << entries[i].title + QStringLiteral("|") + entries[i].subtitle;
    // The expected tail, traced from two songs and one playlist. Playlists come first, liked songs
    // then Evening. Next come artists, with Two's empty artist shown as ? before Ayla. Then come
    // the albums Sea and Sky, where only Sky's subtitle names an artist. Last come the songs, each
    // with its artist as subtitle, which is empty for Two.
    EXPECT_EQ(tail,
        (QStringList{QStringLiteral("Liked songs|Playlist"), QStringLiteral("Evening|Playlist"),
            QStringLiteral("?|Artist"), QStringLiteral("Ayla|Artist"), QStringLiteral("Sea|Album"),
            QStringLiteral("Sky|Album · Ayla"), QStringLiteral("One|Ayla"), QStringLiteral("Two|")}));
    for (qsizetype i = 0; i < liked; ++i)
        EXPECT_EQ(entries[i].kind, CommandKind::Action) << entries[i].title.toStdString();
    // Opening an artist pushes its page over the top page; the tab stays.
    const CommandEntry* artist = named(entries, CommandKind::Artist, QStringLiteral("Ayla"));
    ASSERT_NE(artist, nullptr);
    artist->run();
    EXPECT_EQ(root->pageStack()->topName(), QStringLiteral("artist"));
    EXPECT_EQ(root->currentTab(), 0);
}

} // namespace
