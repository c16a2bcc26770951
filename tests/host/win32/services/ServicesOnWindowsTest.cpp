// The app's services as app.dll runs them on Windows, under wine: songs whose paths hold any
// script play through the real libmpv-2.dll, a refused filter chain leaves the player playing,
// the folder write check leaves nothing behind, and the credential store keeps long secrets.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>

#include "services/common/FolderWriteCheck.h"
#include "services/desktop/MediaThumbnail.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/library/LibraryScanner.h"
#include "services/library/PlaylistIo.h"
#include "services/engine/AudioEngine.h"
#include "services/engine/MpvAudioPlayer.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/KeychainBackend.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SecretParts.h"
#include "services/store/SecureStore.h"
#include "services/store/SettingsService.h"
#include "support/AudioFiles.h"
#include "widgets/shell/FolderOpener.h"
#include "support/Await.h"
#include "support/FileSongs.h"

using namespace std::chrono_literals;
using tavix::test::await;
using tavix::test::fileSong;
using tavix::test::spinUntil;

namespace {

class ServicesOnWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
    }

    QString file(const QString& relative)
    {
        const QString path = QDir(temp.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

    // An empty file at the relative path.
    bool touch(const QString& relative)
    {
        QFile created(file(relative));
        return created.open(QIODevice::WriteOnly);
    }

    // A mono tone of `seconds`.
    QString tone(const QString& relative, double seconds)
    {
        const QString path = file(relative);
        const int rate = 44100;
        EXPECT_TRUE(tavix::test::AudioFiles::writeWav(
            path, int(rate * seconds),
            [](int k) { return qint16(8000 * std::sin(2 * std::numbers::pi * 440 * k / rate)); }, rate));
        return path;
    }

    QTemporaryDir temp;
};

} // namespace

TEST_F(ServicesOnWindowsTest, SongsWhosePathsHoldAnyScriptPlay)
{
    const QString names[] = {
        QStringLiteral("فرقة النور/أغنية.wav"),
        QStringLiteral("Çağrı Öztürk/Şarkı.wav"),
        QStringLiteral("山田 花子/歌.wav"),
        QStringLiteral("静夜思.wav"),
    };
    SongAudioHandler handler(AudioEngine().createPlayer());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir::toNativeSeparators(tone(name, 2.0));
        await(handler.load({fileSong(name, path)}, 0));
        EXPECT_FALSE(handler.error().has_value()) << handler.error().value_or(QString()).toStdString();
        EXPECT_TRUE(spinUntil([&] { return handler.player()->position() > 100ms; }));
        handler.clearError();
    }
    await(handler.dispose());
}

// A chain the engine cannot build (a filter its FFmpeg lacks) is reported, and the next song
// plays without it.
TEST_F(ServicesOnWindowsTest, ARefusedFilterChainIsReportedAndTheSongPlaysWithoutIt)
{
    SongAudioHandler handler(AudioEngine().createPlayer());
    auto* player = qobject_cast<MpvAudioPlayer*>(handler.player());
    ASSERT_NE(player, nullptr);
    const QString first = tone(QStringLiteral("first.wav"), 2.0);
    const QString second = tone(QStringLiteral("second.wav"), 2.0);
    await(handler.load({fileSong(QStringLiteral("first"), first)}, 0));
    ASSERT_TRUE(spinUntil([&] { return player->position() > 100ms; }));

    await(player->setAudioFilter(QStringLiteral("format=format=floatp,lavfi=[tavixnosuchfilter=f=1000]")));
    await(handler.load({fileSong(QStringLiteral("second"), second)}, 0));
    EXPECT_TRUE(spinUntil([&] { return player->playing() && player->position() > 100ms; }));
    ASSERT_TRUE(handler.error().has_value());
    EXPECT_TRUE(handler.error()->startsWith(QStringLiteral("equalizer: "))) << handler.error()->toStdString();

    // The equalizer's own chain ("Treble boost"), whether this FFmpeg has its filter or not.
    handler.clearError();
    await(player->setEqualizer(true, {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}));
    await(handler.load({fileSong(QStringLiteral("first"), first)}, 0));
    EXPECT_TRUE(spinUntil([&] { return player->playing() && player->position() > 100ms; }));
    await(handler.dispose());
}

TEST_F(ServicesOnWindowsTest, TheFolderWriteCheckPassesAndLeavesNoFile)
{
    const QString folder = file(QStringLiteral("Music/Çağrı"));
    QDir().mkpath(folder);
    EXPECT_TRUE(canWriteInFolder(folder));
    EXPECT_TRUE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

// The credential store takes 2,560 bytes an entry; six saved accounts take more. (Wine's store
// takes longer blobs too, so the limit itself is shown by the Linux test of SecureStore.)
TEST_F(ServicesOnWindowsTest, ASecretLongerThanOneCredentialIsKeptAndReadBack)
{
    PreferencesStore prefs(file(QStringLiteral("prefs.db")));
    const QString service = QStringLiteral("Tavix Music test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString value = QStringLiteral("[");
    while (value.toUtf8().size() < 6000)
        value += QStringLiteral("{\"token\":\"sess_%1\",\"user\":{\"name\":\"Çağrı 山田\"}},")
                     .arg(QUuid::createUuid().toString(QUuid::Id128));
    value += QStringLiteral("{}]");
    {
        SecureStore secrets(prefs, std::make_shared<KeychainBackend>(service));
        await(secrets.write(QStringLiteral("accounts_secure"), value));
        EXPECT_FALSE(secrets.failed());
    }
    SecureStore later(prefs, std::make_shared<KeychainBackend>(service));
    EXPECT_EQ(await(later.read(QStringLiteral("accounts_secure"))), value);
    EXPECT_FALSE(later.failed());
    // Each credential holds a part that fits; the one under the name is their index.
    const auto stored = await(KeychainBackend(service).read(QStringLiteral("accounts_secure")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_LE(stored->toUtf8().size(), SecretParts::maxEntryBytes);
    EXPECT_TRUE(SecretParts::parseIndex(*stored).has_value());
}

// What Windows is handed or shown carries its own separators.
TEST_F(ServicesOnWindowsTest, PathsHandedToWindowsUseItsSeparators)
{
    LocalSong song;
    song.title = QStringLiteral("静夜思");
    song.path = QStringLiteral("C:/Users/user/Music/山田 花子/静夜思.flac");
    const QString m3u = QString::fromUtf8(PlaylistIo::buildM3u({song}));
    EXPECT_TRUE(m3u.contains(QStringLiteral("\nC:\\Users\\user\\Music\\山田 花子\\静夜思.flac\n")))
        << m3u.toStdString();

    // The folder opener starts Windows' own explorer, wherever the program was started from.
    const QString explorer = FolderOpener::program();
    EXPECT_TRUE(QDir::isAbsolutePath(explorer)) << explorer.toStdString();
    EXPECT_TRUE(explorer.endsWith(QStringLiteral("\\explorer.exe"), Qt::CaseInsensitive)) << explorer.toStdString();
    EXPECT_TRUE(QFileInfo(explorer).isFile()) << explorer.toStdString();

    // The media overlay's picture goes to the user's temporary folder, named as Windows names it.
    const QString thumbnail = MediaThumbnail::pathFor(QStringLiteral("local_1"));
    EXPECT_FALSE(thumbnail.contains(QLatin1Char('/'))) << thumbnail.toStdString();
    EXPECT_TRUE(
        thumbnail.startsWith(QDir::toNativeSeparators(QDir::tempPath()) + QLatin1Char('\\'), Qt::CaseInsensitive))
        << thumbnail.toStdString();
}

// spotDL is handed its tools and its output folder with Windows' separators, in the search path
// too.
TEST_F(ServicesOnWindowsTest, TheSpotdlRunnerHandsWindowsItsOwnSeparators)
{
    const QString tools = QStringLiteral("C:/Program Files/Tavix Music/spotdl");
    const QString ffmpeg = SpotdlRunner::ffmpegPath(tools);
    EXPECT_EQ(ffmpeg, QStringLiteral("C:\\Program Files\\Tavix Music\\spotdl\\ffmpeg.exe"));
    EXPECT_EQ(SpotdlRunner::tool(tools, QStringLiteral("spotdl")),
        QStringLiteral("C:\\Program Files\\Tavix Music\\spotdl\\spotdl.exe"));
    const QStringList arguments = SpotdlRunner::arguments(
        QStringLiteral("https://open.spotify.com/track/x"), QStringLiteral("C:/Users/user/Music"), ffmpeg);
    ASSERT_EQ(arguments.size(), 15);
    EXPECT_EQ(arguments[3], QStringLiteral("C:\\Users\\user\\Music\\{artists} - {title}.{output-ext}"));
    EXPECT_EQ(arguments[5], ffmpeg);
    const QStringList environment =
        SpotdlRunner::environmentFor({QStringLiteral("Path=C:\\Windows")}, tools, SpotdlRunner::hostPlatform());
    EXPECT_EQ(environment.value(0), QStringLiteral("Path=C:\\Program Files\\Tavix Music\\spotdl;C:\\Windows"));

    ASSERT_TRUE(touch(QStringLiteral("out/a.mp3")));
    const QStringList found = SpotdlRunner::audioFiles(QDir(temp.path()).filePath(QStringLiteral("out")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found.first().contains(QLatin1Char('/'))) << found.first().toStdString();
}

// A scan stores the paths as Windows' walk reports them; a record stored earlier with "/" is
// still the same file and is not added again.
TEST_F(ServicesOnWindowsTest, AScanStoresWindowsPathsAndKnowsRecordsStoredWithSlashes)
{
    PreferencesStore prefs(file(QStringLiteral("prefs.db")));
    LibraryChanges changes;
    const SettingsService settings(prefs, changes);
    const QString music = QDir(temp.path()).filePath(QStringLiteral("Music"));
    for (const QString& song : {QStringLiteral("old.mp3"), QStringLiteral("Ελληνικά/new.mp3")})
        ASSERT_TRUE(touch(QStringLiteral("Music/") + song));
    const QString old = music + QStringLiteral("/old.mp3");
    ASSERT_TRUE(old.contains(QLatin1Char('/')));
    settings.records().saveLocalSongs(
        {{QStringLiteral("local_old"), QStringLiteral("old"), QStringLiteral("A"), QString(), old}});

    const FolderSync sync = await(LibraryScanner::run({music}, settings));
    ASSERT_EQ(sync.added.size(), 1);
    EXPECT_EQ(sync.added.first().path, QDir::toNativeSeparators(music + QStringLiteral("/Ελληνικά/new.mp3")));
    const QList<LocalSong> stored = settings.records().getRawLocalSongs();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.first().id, QStringLiteral("local_old"));
    EXPECT_EQ(stored.first().path, old);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
