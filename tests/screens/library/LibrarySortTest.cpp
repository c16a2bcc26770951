/*
 * Checks the free functions behind the library list. filterAndSortSongs keeps the songs that match
 * every token of a query, orders them by one LibrarySort with the play counts given, and leaves
 * its input untouched. librarySortAt turns a stored preference back into an order, falling back to
 * "added" for anything it does not accept. The last test writes through StoredSetting and reads
 * the raw stored value back.
 */
#include <gtest/gtest.h>

#include "screens/library/LibrarySort.h"
#include "services/store/PrefKeys.h"
#include "services/store/StoredSetting.h"
#include "support/SongRecords.h"
#include "support/TempHome.h"

namespace {

using tavix::test::TempHomeTest;

// A record with only the fields the sort and filter look at.
LocalSong song(
    const QString& id, const QString& title, const QString& artist = QString(), const QString& album = QString())
{
    return tavix::test::localSong(id, {.title = title, .artist = artist, .album = album});
}

// Ids joined with single spaces, so an order compares as one string.
QString ids(const QList<LocalSong>& songs)
{
    QStringList out;
    for (const auto& s : songs)
        out.append(s.id);
    return out.join(QLatin1Char(' '));
}

TEST(FilterAndSortSongs, Tokens)
{
    const QList<LocalSong> songs{
        song(QStringLiteral("1"), QStringLiteral("Live Forever"), QStringLiteral("Queen")),
        song(QStringLiteral("2"), QStringLiteral("Bohemian"), QStringLiteral("Queen"),
            QStringLiteral("Live at Wembley")),
        song(QStringLiteral("3"), QStringLiteral("Queenie"), QStringLiteral("Band"), QStringLiteral("Alive")),
        song(QStringLiteral("4"), QStringLiteral("Live"), QStringLiteral("Other")),
        song(QStringLiteral("5"), QStringLiteral("Quiet"), QStringLiteral("Queen")),
    };
    const struct {
        // Expected ids in stored order.
        QString query;
        QString ids;
    } cases[] = {
        {QStringLiteral("  Queen \t  live  "), QStringLiteral("1 2 3")},
        {QStringLiteral("LIVE queen"), QStringLiteral("1 2 3")},
        {QStringLiteral("   "), QStringLiteral("1 2 3 4 5")},
        {QStringLiteral(""), QStringLiteral("1 2 3 4 5")},
        {QStringLiteral("nothing"), QStringLiteral("")},
        // Fields are joined with a space, so a token never runs across two of them.
        {QStringLiteral("forever queen"), QStringLiteral("1")},
        {QStringLiteral("foreverqueen"), QStringLiteral("")},
    };
    for (const auto& c : cases) {
        QList<LocalSong> shown = filterAndSortSongs(songs, {}, c.query, LibrarySort::added);
        // "added" lists the latest stored song first, so reversing gives back stored order for the
        // comparison.
        std::reverse(shown.begin(), shown.end());
        EXPECT_EQ(ids(shown), c.ids) << c.query.toStdString();
    }
}

TEST(FilterAndSortSongs, Orders)
{
    const QList<LocalSong> songs{
        song(QStringLiteral("a"), QStringLiteral("beta"), QStringLiteral("ABBA"), QStringLiteral("Zoo")),
        song(QStringLiteral("b"), QStringLiteral("Alpha"), QStringLiteral("abba"), QStringLiteral("zoo")),
        song(QStringLiteral("c"), QStringLiteral("gamma"), QStringLiteral("Cher"), QStringLiteral("Album")),
        song(QStringLiteral("d"), QStringLiteral("Delta"), QStringLiteral("Bee"), QStringLiteral("Zoo")),
        song(QStringLiteral("e"), QStringLiteral("Émile"), QStringLiteral("Bee"), QStringLiteral("")),
    };
    // Song b has no entry, and song e has an explicit 0.
    const QHash<QString, qint64> plays{
        {QStringLiteral("a"), 3}, {QStringLiteral("c"), 3}, {QStringLiteral("d"), 9}, {QStringLiteral("e"), 0}};
    const struct {
        LibrarySort sort;
        QString ids;
    } cases[] = {
        {LibrarySort::added, QStringLiteral("e d c b a")},
        // Code units after lower-casing: "é" sorts after every ASCII letter.
        {LibrarySort::title, QStringLiteral("b a d c e")},
        {LibrarySort::artist, QStringLiteral("b a d e c")},
        {LibrarySort::album, QStringLiteral("e c b a d")},
        // Equal counts: the later stored song first; no count counts 0 and stays in reverse order.
        {LibrarySort::plays, QStringLiteral("d c a e b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(filterAndSortSongs(songs, plays, QString(), c.sort)), c.ids)
            << librarySortName(c.sort).toStdString();
    // Each sort works on a copy of the list.
    EXPECT_EQ(songs.first().id, QStringLiteral("a")); // the input is left as it was
}

TEST(FilterAndSortSongs, FiltersBeforeOrdering)
{
    const QList<LocalSong> songs{song(QStringLiteral("1"), QStringLiteral("b x")),
        song(QStringLiteral("2"), QStringLiteral("a")), song(QStringLiteral("3"), QStringLiteral("a x"))};
    // "2" is filtered out first, and the two titles that contain "x" then sort as "a x" before "b
    // x".
    EXPECT_EQ(ids(filterAndSortSongs(songs, {}, QStringLiteral("X"), LibrarySort::title)), QStringLiteral("3 1"));
}

class LibrarySortStored : public TempHomeTest {};

TEST_F(LibrarySortStored, OnlyAnIntegerOfAnOrderCounts)
{
    const struct {
        std::optional<PrefValue> stored;
        LibrarySort sort;
    } cases[] = {
        {std::nullopt, LibrarySort::added},
        {PrefValue(qint64(4)), LibrarySort::plays},
        {PrefValue(qint64(1)), LibrarySort::title},
        {PrefValue(qint64(7)), LibrarySort::added},
        {PrefValue(qint64(-1)), LibrarySort::added},
        {PrefValue(2.0), LibrarySort::added},
        {PrefValue(QStringLiteral("3")), LibrarySort::added},
        {PrefValue(true), LibrarySort::added},
    };
    for (const auto& c : cases) {
        if (c.stored)
            homeStore().set(PrefKeys::librarySort.name, *c.stored);
        else
            homeStore().remove(PrefKeys::librarySort);
        EXPECT_EQ(librarySortAt(StoredSetting(homeStore(), PrefKeys::librarySort).value()), c.sort);
    }
    // Writing album stores its integer 3, which reads back as album.
    StoredSetting(homeStore(), PrefKeys::librarySort).write(qint64(LibrarySort::album));
    EXPECT_EQ(homeStore().find(PrefKeys::librarySort), qint64(3));
    EXPECT_EQ(librarySortAt(StoredSetting(homeStore(), PrefKeys::librarySort).value()), LibrarySort::album);
}

} // namespace
