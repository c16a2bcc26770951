/*
 * Runs SpotdlRunner against a shell script installed as tools/spotdl. The script logs its
 * arguments, environment and working folder, echoes the scripted stdout and stderr files, creates
 * the files listed in files.txt and exits with a scripted code. Tests write those control files
 * with script() and then read the logs back with logLines(). Together they check the command line,
 * the child environment, which new files count as added songs, how errors and exit codes are
 * reported, when a run is refused, the permission rules for the tool folder, Windows tool paths,
 * and that deleting a runner ends the tool and its child. Process checks read /proc, so the suite
 * assumes Linux.
 */
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

#include "services/common/PartFile.h"
#include "services/downloads/SongDownloaderException.h"
#include "services/downloads/SpotdlRunner.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"

using namespace tavix::test;

namespace {

// A stand-in for spotDL: records its arguments, environment and folder, prints the scripted
// lines of stdout.txt and stderr.txt, creates the files named in files.txt (relative to its
// working folder) and exits with the code in exit.txt. With "hang" in the folder it records
// its own and a child's process ids and waits.
const char* fakeSpotdl = R"(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a"; done > "$dir/args.log"
env > "$dir/env.log"
pwd > "$dir/cwd.log"
[ -f "$dir/stdout.txt" ] && cat "$dir/stdout.txt"
[ -f "$dir/stderr.txt" ] && cat "$dir/stderr.txt" >&2
if [ -f "$dir/files.txt" ]; then
  while IFS= read -r f; do printf 'audio' > "$f"; done < "$dir/files.txt"
fi
if [ -f "$dir/hang" ]; then
  sleep 30 &
  echo "$$ $!" > "$dir/pids"
  echo "waiting"
  wait
fi
exit $(cat "$dir/exit.txt" 2>/dev/null || echo 0)
)";

bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means the process id no longer exists.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended too; only its parent has not collected it yet.
    const QByteArray text = stat.readAll();
    // The command name in stat is wrapped in parentheses and may itself contain ')'. The last ')'
    // is therefore searched for, and skipping ") " lands on the one-letter state field.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

class SpotdlRunnerTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        QDir().mkpath(music);
        tools = homeFile(QStringLiteral("tools"));
        QDir().mkpath(tools);
        put(tools + QStringLiteral("/spotdl"), fakeSpotdl);
        // The script is readable, writable and executable by its owner only.
        // SpotdlRunner::available refuses tools that others can write to.
        QFile::setPermissions(
            tools + QStringLiteral("/spotdl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runner = std::make_unique<SpotdlRunner>(tools);
    }
    void TearDown() override
    {
        // The runner is destroyed before the base fixture's teardown runs.
        runner.reset();
        MusicFolderTest::TearDown();
    }
    void script(const QString& name, const QByteArray& text) { put(tools + QStringLiteral("/") + name, text); }
    QStringList logLines(const QString& name) const
    {
        QString text = QString::fromUtf8(contents(tools + QStringLiteral("/") + name));
        // Only one trailing newline is dropped, so the split does not produce an empty last entry.
        // An empty file gives an empty list.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    SpotdlResult run(const QString& link)
    {
        return await(runner->download(
            link, downloads, [this](int n) { counts.append(n); }, [this](const QString& l) { lines.append(l); }));
    }

    QString tools;
    std::unique_ptr<SpotdlRunner> runner;
    DownloadService downloads{chain, homeSettings()};
    QList<int> counts;
    QStringList lines;
};

} // namespace

TEST_F(SpotdlRunnerTest, RunsTheToolInTheMusicFolderAndRecordsItsNewFiles)
{
    // Songs already in the folder, including one in a sub-folder, must not be reported as added by
    // the run.
    put(inMusic(QStringLiteral("Old.MP3")));
    put(inMusic(QStringLiteral("sub/deep.mp3")));
    script(QStringLiteral("stdout.txt"),
        "Artist - One: Downloading\nDownloaded \"Artist - One\"\nArtist - One: Done\nDownloaded \"B - Two\"\nno "
        "newline at the end");
    script(QStringLiteral("stderr.txt"), "LookupError: No results found for song: Gone - Song\n");
    // old.mp3 differs from the existing Old.MP3 only in case, notes.txt is not audio, and
    // sub/new.mp3 is below the top folder. None of them is expected among the added songs.
    script(QStringLiteral("files.txt"), "Artist - One.mp3\nB - Two.opus\nold.mp3\nnotes.txt\nsub/new.mp3\n");
    // The link's surrounding spaces are trimmed before it is passed as an argument.
    const SpotdlResult result = run(QStringLiteral("  https://open.spotify.com/album/4uLU6hMCjMI75M1A2tKUQC "));

    EXPECT_EQ(logLines(QStringLiteral("args.log")),
        QStringList(
            {QStringLiteral("download"), QStringLiteral("https://open.spotify.com/album/4uLU6hMCjMI75M1A2tKUQC"),
                QStringLiteral("--output"), music + QStringLiteral("/{artists} - {title}.{output-ext}"),
                QStringLiteral("--ffmpeg"), tools + QStringLiteral("/ffmpeg"), QStringLiteral("--format"),
                QStringLiteral("mp3"), QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--simple-tui"),
                QStringLiteral("--headless"), QStringLiteral("--print-errors"), QStringLiteral("--log-level"),
                QStringLiteral("INFO")}));
    // The tool runs in the music folder, compared through its canonical path.
    EXPECT_EQ(logLines(QStringLiteral("cwd.log")), QStringList({QFileInfo(music).canonicalFilePath()}));
    const QStringList env = logLines(QStringLiteral("env.log"));
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    // The tool folder comes first in PATH, joined to the inherited value with ':'. HOME is
    // inherited unchanged.
    EXPECT_TRUE(env.contains(QStringLiteral("PATH=") + tools + QStringLiteral(":") + path));
    for (const char* entry : {"PYTHONIOENCODING=utf-8", "PYTHONUTF8=1", "NO_COLOR=1"})
        EXPECT_TRUE(env.contains(QString::fromUtf8(entry))) << entry;
    EXPECT_TRUE(env.contains(QStringLiteral("HOME=") + qEnvironmentVariable("HOME")));

    EXPECT_EQ(counts, QList<int>({1, 2}));
    // Five stdout lines plus one stderr line make six, including the last one that has no newline.
    EXPECT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.contains(QStringLiteral("no newline at the end")));
    QStringList added;
    for (const LocalSong& s : result.added)
        added.append(QFileInfo(s.path).fileName());
    added.sort();
    // "old.mp3" was there as "Old.MP3"; the text file and the sub-folder file do not count.
    EXPECT_EQ(added, QStringList({QStringLiteral("Artist - One.mp3"), QStringLiteral("B - Two.opus")}));
    EXPECT_EQ(result.errors, QStringList({QStringLiteral("LookupError: No results found for song: Gone - Song")}));
    EXPECT_EQ(result.failedNames, QStringList({QStringLiteral("Gone - Song")}));
    // Exactly the two added songs are stored.
    EXPECT_EQ(storedPaths().size(), 2);
}

TEST_F(SpotdlRunnerTest, AFailedRunWithoutErrorLinesReportsItsExitCode)
{
    // A non-zero exit with no error line is reported as "spotdl exit" plus the code.
    script(QStringLiteral("exit.txt"), "1\n");
    EXPECT_EQ(
        run(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")).errors, QStringList({QStringLiteral("spotdl exit 1")}));
    // exit.txt still says 1 here. An error line in the output takes the place of the exit-code
    // message.
    script(QStringLiteral("stdout.txt"), "HTTPError: 429\n");
    EXPECT_EQ(
        run(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")).errors, QStringList({QStringLiteral("HTTPError: 429")}));
}

TEST_F(SpotdlRunnerTest, UnsafeLinksAndFoldersNeverStartTheTool)
{
    // Every link is rejected with dl_err_bad_link before a process is started.
    for (const char* link : {"-x", "--help", "https://example.com/x", "spotify"}) {
        try {
            run(QString::fromUtf8(link));
            ADD_FAILURE() << link;
        } catch (const SongDownloaderException& e) {
            EXPECT_EQ(e.key(), QStringLiteral("dl_err_bad_link"));
        }
    }
    // The output argument is a template with {...} placeholders. A music folder whose name
    // contains braces is refused with FileError.
    const QString braces = homeFile(QStringLiteral("Music {x}"));
    QDir().mkpath(braces);
    settings.setMusicDirectory(braces);
    EXPECT_THROW(run(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")), FileError);
    // No args.log means the script never ran in either case.
    EXPECT_FALSE(QFileInfo::exists(tools + QStringLiteral("/args.log")));
}

TEST_F(SpotdlRunnerTest, TheToolIsThereOnlyWhenPresentAndNotWritableByOthers)
{
    EXPECT_TRUE(SpotdlRunner::available(tools));
    // Without the spotdl program the tools are unavailable, and a run throws FileError.
    QFile::remove(tools + QStringLiteral("/spotdl"));
    EXPECT_FALSE(SpotdlRunner::available(tools));
    EXPECT_THROW(run(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")), FileError);
    put(tools + QStringLiteral("/spotdl"), fakeSpotdl);
    EXPECT_TRUE(SpotdlRunner::available(tools));
    // An ffmpeg file that others can write to, or a tools folder that others can write to, makes
    // the tools unavailable. Removing that permission again restores them.
    put(tools + QStringLiteral("/ffmpeg"), "");
    QFile::setPermissions(tools + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EXPECT_FALSE(SpotdlRunner::available(tools));
    QFile::setPermissions(tools + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(tools, QFile::permissions(tools) | QFile::WriteOther);
    EXPECT_FALSE(SpotdlRunner::available(tools));
    QFile::setPermissions(tools, QFile::permissions(tools) & ~QFile::WriteOther);
    EXPECT_TRUE(SpotdlRunner::available(tools));
    EXPECT_EQ(SpotdlRunner::tool(tools, QStringLiteral("spotdl")), tools + QStringLiteral("/spotdl"));
    EXPECT_EQ(SpotdlRunner::ffmpegPath(tools), tools + QStringLiteral("/ffmpeg"));
}

TEST(SpotdlRunnerTools, ToolNamesCarryExeOnWindowsOnly)
{
    using P = SpotdlRunner::Platform;
    struct Case {
        QString folder, name;
        P platform;
        QString path;
    };
    // On Windows the separators become backslashes and ".exe" is appended. On Linux the folder and
    // name are joined with '/'.
    const Case cases[] = {
        {QStringLiteral("/opt/tavix/spotdl"), QStringLiteral("spotdl"), P::Linux,
            QStringLiteral("/opt/tavix/spotdl/spotdl")},
        {QStringLiteral("/opt/tavix/spotdl"), QStringLiteral("ffmpeg"), P::Linux,
            QStringLiteral("/opt/tavix/spotdl/ffmpeg")},
        {QStringLiteral("/opt/Tavix Music/spotdl"), QStringLiteral("spotdl"), P::Windows,
            QStringLiteral("\\opt\\Tavix Music\\spotdl\\spotdl.exe")},
        {QStringLiteral("/opt/Tavix Music/spotdl"), QStringLiteral("ffmpeg"), P::Windows,
            QStringLiteral("\\opt\\Tavix Music\\spotdl\\ffmpeg.exe")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpotdlRunner::toolFor(c.folder, c.name, c.platform), c.path) << c.path.toStdString();
    // The host is expected to be Linux, which the /proc checks above rely on as well.
    EXPECT_EQ(SpotdlRunner::hostPlatform(), P::Linux);
}

TEST_F(SpotdlRunnerTest, TheToolEndsWithItsRunner)
{
    // With the hang file present, the script starts a 30 s sleep in the background, writes its own
    // pid and the child's pid, prints "waiting" and blocks.
    script(QStringLiteral("hang"), "");
    auto* owned = new SpotdlRunner(tools);
    bool waiting = false;
    QCoro::Task<SpotdlResult> task = owned->download(QStringLiteral("https://youtu.be/dQw4w9WgXcQ"), downloads, {},
        [&](const QString& line) { waiting = waiting || line == QStringLiteral("waiting"); });
    // The run is polled for up to 10 s until the "waiting" line arrives, so both pids are known
    // before the runner is deleted.
    ASSERT_TRUE(spinUntil([&] { return waiting; }, 10000));
    const QStringList pids =
        QString::fromUtf8(contents(tools + QStringLiteral("/pids"))).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(pids.size(), 2);
    EXPECT_TRUE(owned->isRunning());
    // Deleting a runner that is still running makes its pending download throw FileError. Both the
    // script and its sleeping child must end within 10 s.
    delete owned;
    EXPECT_THROW(await(std::move(task)), FileError);
    EXPECT_TRUE(spinUntil([&] { return gone(pids.at(0).toLongLong()) && gone(pids.at(1).toLongLong()); }, 10000));
}
