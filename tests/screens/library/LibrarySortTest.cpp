#include <gtest/gtest.h>

#include "screens/library/LibrarySort.h"
#include "services/store/PrefKeys.h"
#include "support/TempHome.h"

namespace {

using tavix::test::TempHomeTest;

LocalSong song(
    const QString& id, const QString& title, const QString& artist = QString(), const QString& album = QString())
{
    return LocalSong{id, title, artist, album, QStringLiteral("/m/") + id + QStringLiteral(".mp3")};
}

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
        song("1", "Live Forever", "Queen"),
        song("2", "Bohemian", "Queen", "Live at Wembley"),
        song("3", "Queenie", "Band", "Alive"),
        song("4", "Live", "Other"),
        song("5", "Quiet", "Queen"),
    };
    const struct {
        QString query;
        QString ids;
    } cases[] = {
        {"  Queen \t  live  ", "1 2 3"},
        {"LIVE queen", "1 2 3"},
        {"   ", "1 2 3 4 5"},
        {"", "1 2 3 4 5"},
        {"nothing", ""},
        // Fields are joined with a space, so a token never runs across two of them.
        {"forever queen", "1"},
        {"foreverqueen", ""},
    };
    for (const auto& c : cases) {
        QList<LocalSong> shown = filterAndSortSongs(songs, {}, c.query, LibrarySort::added);
        std::reverse(shown.begin(), shown.end());
        EXPECT_EQ(ids(shown), c.ids) << c.query.toStdString();
    }
}

TEST(FilterAndSortSongs, Orders)
{
    const QList<LocalSong> songs{
        song("a", "beta", "ABBA", "Zoo"),
        song("b", "Alpha", "abba", "zoo"),
        song("c", "gamma", "Cher", "Album"),
        song("d", "Delta", "Bee", "Zoo"),
        song("e", "Émile", "Bee", ""),
    };
    const QHash<QString, qint64> plays{{"a", 3}, {"c", 3}, {"d", 9}, {"e", 0}};
    const struct {
        LibrarySort sort;
        QString ids;
    } cases[] = {
        {LibrarySort::added, "e d c b a"},
        // Code units after lower-casing: "é" sorts after every ASCII letter.
        {LibrarySort::title, "b a d c e"},
        {LibrarySort::artist, "b a d e c"},
        {LibrarySort::album, "e c b a d"},
        // Equal counts: the later stored song first; no count counts 0 and stays in reverse order.
        {LibrarySort::plays, "d c a e b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(filterAndSortSongs(songs, plays, QString(), c.sort)), c.ids)
            << librarySortName(c.sort).toStdString();
    EXPECT_EQ(songs.first().id, "a"); // the input is left as it was
}

TEST(FilterAndSortSongs, FiltersBeforeOrdering)
{
    const QList<LocalSong> songs{song("1", "b x"), song("2", "a"), song("3", "a x")};
    EXPECT_EQ(ids(filterAndSortSongs(songs, {}, "X", LibrarySort::title)), "3 1");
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
            homeStore().set(PrefKeys::librarySort, *c.stored);
        else
            homeStore().remove(PrefKeys::librarySort);
        EXPECT_EQ(storedLibrarySort(homeStore()), c.sort);
    }
    storeLibrarySort(homeStore(), LibrarySort::album);
    EXPECT_EQ(homeStore().getInt(PrefKeys::librarySort), qint64(3));
    EXPECT_EQ(storedLibrarySort(homeStore()), LibrarySort::album);
}

} // namespace
