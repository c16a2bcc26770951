/*
 * Checks AppComposition on a temporary home in three ways. The music-folder import must open a
 * file dialog and report a cancelled pick. Services must all be built in dependency order before
 * any teardown, which runs in reverse. Starting must remove leftover part files of killed
 * downloads from the music folder. Each test builds the composition from the fixture's channel,
 * settings and crash reporter.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/start/AppComposition.h"
#include "services/accounts/CrashReporter.h"
#include "services/desktop/WindowChannel.h"
#include "services/library/DownloadService.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;

namespace {

class AppCompositionTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Set before each test body builds a composition.
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
    }
    void TearDown() override
    {
        tavix::test::resetImageCacheLimit();
        TempHomeTest::TearDown();
    }

    WindowChannel channel;
    // The reporter's callback always answers with no value.
    CrashReporter reporter{homeStore(), [] { return std::optional<QString>(); }};
};

} // namespace

TEST_F(AppCompositionTest, TheMusicFoldersImportAsksThroughTheFileDialog)
{
    AppComposition services(channel, homeSettings(), reporter);
    QString filters;
    // Every 10 ms the timer looks at the active modal widget. When it is a file dialog, the timer
    // records its name filters and rejects it, cancelling the pick without user input.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters().join(QLatin1Char(' '));
            dialog->reject();
        }
    });
    answer.start(10);
    QString failure;
    // An exception escaping await is kept as text, so it shows as a failed EXPECT_EQ instead of
    // ending the test.
    try {
        EXPECT_TRUE(await(services.downloads().importFromPicker()).isEmpty());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(services.downloads().lastPickCancelled());
    EXPECT_TRUE(filters.contains(QStringLiteral("*.mp3"))) << filters.toStdString();
}

TEST_F(AppCompositionTest, EachServiceIsBuiltAfterWhatItIsHandedAndTornDownInReverse)
{
    // trace is copied out of the inner scope, so the checks run after the composition is
    // destroyed.
    BuildTrace trace;
    {
        AppComposition services(channel, homeSettings(), reporter);
        await(services.prepare());
        services.buildPlayback();
        services.dispose();
        trace = services.trace();
    }
    QStringList built;
    // Events starting with '+' mark a build, and the rest of the string is the service name.
    for (const QString& event : trace.events()) {
        if (event.startsWith(QLatin1Char('+')))
            built.append(event.mid(1));
    }
    // The message lists the built names when the count differs from 20.
    EXPECT_EQ(built.size(), 20) << built.join(QLatin1Char(' ')).toStdString();
    // All of it is built before anything goes, and it goes in the reverse order.
    QStringList expected;
    // expected is every '+' event in build order followed by every '-' event in reverse, e.g. +a
    // +b -b -a for two services. Equality means no teardown happens between builds.
    for (const QString& name : built)
        expected.append(QStringLiteral("+") + name);
    for (auto name = built.crbegin(); name != built.crend(); ++name)
        expected.append(QStringLiteral("-") + *name);
    EXPECT_EQ(trace.events(), expected);

    // What each service is built with comes first.
    const struct {
        const char* service;
        QStringList uses;
    } handed[] = {
        {"performance", {QStringLiteral("pictures")}},
        {"engine", {QStringLiteral("performance")}},
        {"handler", {QStringLiteral("engine")}},
        {"downloads", {QStringLiteral("syncChain")}},
        {"sync", {QStringLiteral("accounts")}},
        {"player", {QStringLiteral("handler"), QStringLiteral("loudness"), QStringLiteral("performance")}},
        {"alarm", {QStringLiteral("player")}},
        {"desktop", {QStringLiteral("player"), QStringLiteral("performance"), QStringLiteral("pictures")}},
        {"bridge",
            {QStringLiteral("player"), QStringLiteral("locale"), QStringLiteral("lyrics"), QStringLiteral("pictures")}},
    };
    for (const auto& entry : handed) {
        const QString service = QString::fromLatin1(entry.service);
        SCOPED_TRACE(entry.service);
        // ASSERT_TRUE ends the whole test when a listed service was never built.
        ASSERT_TRUE(built.contains(service));
        for (const QString& used : entry.uses)
            EXPECT_LT(built.indexOf(used), built.indexOf(service)) << used.toStdString();
    }
}

TEST_F(AppCompositionTest, TheStartRemovesWhatKilledDownloadsLeftInTheMusicFolder)
{
    const QDir music(homeFile(QStringLiteral("Library")));
    // The music directory is set before composing, so the start-up cleanup looks there.
    homeSettings().setMusicDirectory(music.path());
    // Creates parent folders, writes a few bytes and returns the path, so the lists below can be
    // built inline.
    const auto put = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("half a song");
        return path;
    };
    // Ours: a server download and a saved stream, each killed mid-transfer.
    const QStringList stale{put(music.filePath(QStringLiteral("server_7.mp3.part"))),
        put(music.filePath(QStringLiteral("Band - Song (2).m4a.part")))};
    // Not ours: no song's part file, a song, and a part file outside the music folder.
    const QStringList kept{put(music.filePath(QStringLiteral("notes.txt.part"))),
        put(music.filePath(QStringLiteral("Band - Song.m4a"))), put(homeFile(QStringLiteral("Elsewhere/x.mp3.part")))};
    {
        // Preparing and then disposing is the whole start here; the files are checked after the
        // composition is destroyed.
        AppComposition services(channel, homeSettings(), reporter);
        await(services.prepare());
        services.dispose();
    }
    for (const QString& path : stale)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}
