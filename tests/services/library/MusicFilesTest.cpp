/*
 * Table-driven checks of the MusicFiles name helpers, of uniqueFile's numbering against real files
 * in a temporary directory, and of DownloadService::downloadExtension on addresses. Each row
 * streams its input as the failure message, so a broken row names itself.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/library/DownloadService.h"
#include "services/library/MusicFiles.h"

TEST(MusicFiles, NameRules)
{
    struct Case {
        const char* name;
        bool audio;
        const char* title;
        const char* naming;
    };
    // Rows pin edge cases. ".mp3" is not audio and keeps its whole name as title, and a trailing
    // dot gives an empty naming extension. "noext" and a six-letter extension fall back to "mp3",
    // and the extension's case is kept, so "Track.FLAC" gives "FLAC".
    const Case cases[] = {
        {"Song.MP3", true, "Song", "MP3"},
        {".mp3", false, ".mp3", "mp3"},
        {"song.", false, "song", ""},
        {"a.b.flac", true, "a.b", "flac"},
        {"cover.jpg", false, "cover", "jpg"},
        {"x.webm", true, "x", "webm"},
        {"x.aiff", true, "x", "aiff"},
        {"noext", false, "noext", "mp3"},
        {"long.abcdef", false, "long", "mp3"},
        {"Track.FLAC", true, "Track", "FLAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicFiles::isAudioFileName(QString::fromUtf8(c.name)), c.audio) << c.name;
        EXPECT_EQ(MusicFiles::titleOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.title)) << c.name;
        // The QString and QStringView overloads must agree on every row.
        EXPECT_EQ(MusicFiles::titleOf(QStringView(QString::fromUtf8(c.name))), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(MusicFiles::namingExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.naming)) << c.name;
    }
    // Backslashes become slashes, trailing slashes are dropped and the whole path is lowercased.
    EXPECT_EQ(MusicFiles::normPath(QStringLiteral("C:\\Music\\Sub\\A.MP3//")), QStringLiteral("c:/music/sub/a.mp3"));
    EXPECT_EQ(MusicFiles::fileNameOf(QStringLiteral("C:\\Music/sub\\a.mp3")), QStringLiteral("a.mp3"));
    // A name ending in a separator gives an empty result, and mixed separators are split on
    // whichever comes last.
    const std::pair<const char*, const char*> names[] = {
        {"a.mp3", "a.mp3"}, {"/a.mp3", "a.mp3"}, {"dir/", ""}, {"\\x/z\\y.mp3", "y.mp3"}, {"", ""}};
    for (const auto& [path, name] : names)
        EXPECT_EQ(MusicFiles::fileNameView(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

TEST(MusicFiles, UniqueFileCountsUpFromTwo)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    EXPECT_EQ(MusicFiles::uniqueFile(dir.path(), QStringLiteral("a.mp3")), d.filePath(QStringLiteral("a.mp3")));
    // Opening for writing creates the files, so with "a.mp3" and "a (2).mp3" taken the next free
    // name is "a (3).mp3".
    for (const char* taken : {"a.mp3", "a (2).mp3"})
        QFile(d.filePath(QString::fromUtf8(taken))).open(QIODevice::WriteOnly);
    EXPECT_EQ(MusicFiles::uniqueFile(dir.path(), QStringLiteral("a.mp3")), d.filePath(QStringLiteral("a (3).mp3")));
    // Placeholders in a title are text, not arguments.
    QFile(d.filePath(QStringLiteral("x%2.mp3"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(MusicFiles::uniqueFile(dir.path(), QStringLiteral("x%2.mp3")), d.filePath(QStringLiteral("x%2 (2).mp3")));
    // A directory also counts as taken, so "folder.m4a" moves on to "folder (2).m4a".
    d.mkdir(QStringLiteral("folder.m4a"));
    EXPECT_EQ(
        MusicFiles::uniqueFile(dir.path(), QStringLiteral("folder.m4a")), d.filePath(QStringLiteral("folder (2).m4a")));
}

TEST(DownloadExtension, Table)
{
    struct Case {
        const char* address;
        const char* ext;
    };
    // Only the last dot in the final path segment counts. Query and fragment are ignored,
    // "track.flac.aiff" gives "aiff", and dots in earlier segments such as "v1.2" are ignored.
    // Unknown, percent-encoded, empty or unparsable extensions fall back to "mp3".
    const Case cases[] = {
        {"http://h/api/songs/7/file", "mp3"},
        {"http://h/files/track.flac", "flac"},
        {"http://h/files/track.flac?x=a.ogg#b.wav", "flac"},
        {"http://h/files/track.flac.aiff", "aiff"},
        {"http://h/files/track.abcde", "mp3"},
        {"http://h/v1.2/file", "mp3"},
        {"http://h/a.b/c", "mp3"},
        {"http://h/t.M4A", "M4A"},
        {"http://h/t.m%2f3", "mp3"},
        {"http://h/t.", "mp3"},
        {"not a url at all", "mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadService::downloadExtension(c.address), c.ext) << c.address;
}
