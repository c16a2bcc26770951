// The app's services as app.dll runs them on Windows, under wine: songs whose paths hold any
// script play through the real libmpv-2.dll, a refused filter chain leaves the player playing, an
// equalizer stored on at start plays song after song, a missing audio library is said and logged
// once, the folder write check leaves nothing behind, the credential store keeps long secrets, and
// the game bridge serves quick clients beside slow ones.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>

#include "services/accounts/CrashReporter.h"
#include "services/bridge/BridgeLoad.h"
#include "services/bridge/BridgeServer.h"
#include "services/common/AppPaths.h"
#include "services/common/CrashLog.h"
#include "services/common/FolderWriteCheck.h"
#include "services/common/Guard.h"
#include "services/desktop/MediaThumbnail.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/library/LibraryScanner.h"
#include "services/library/PlaylistIo.h"
#include "services/engine/AudioEngine.h"
#include "services/engine/MpvAudioPlayer.h"
#include "services/engine/MpvLibrary.h"
#include "services/net/Endpoints.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PrefKeys.h"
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
        EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QString()).toStdString();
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
    ASSERT_TRUE(handler.errorText().has_value());
    EXPECT_TRUE(handler.errorText()->startsWith(QStringLiteral("equalizer: "))) << handler.errorText()->toStdString();

    // The equalizer's own chain ("Treble boost"), whether this FFmpeg has its filter or not.
    handler.clearError();
    await(player->setEqualizer(true, {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}));
    await(handler.load({fileSong(QStringLiteral("first"), first)}, 0));
    EXPECT_TRUE(spinUntil([&] { return player->playing() && player->position() > 100ms; }));
    await(handler.dispose());
}

// The equalizer stored on with gains of its own is given to the player the program starts with,
// before anything is loaded: the first song plays, and so does the next.
TEST_F(ServicesOnWindowsTest, TheEqualizerStoredOnAtStartPlaysTheFirstSongAndTheNext)
{
    PreferencesStore prefs(file(QStringLiteral("prefs.db")));
    prefs.set(PrefKeys::eqEnabled, true);
    prefs.set(PrefKeys::eqPreset, QStringLiteral("custom"));
    prefs.set(PrefKeys::eqGains,
        QStringList{QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"),
            QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("12.0"),
            QStringLiteral("12.0"), QStringLiteral("12.0")});
    EqualizerService equalizer(prefs);
    await(equalizer.init());
    ASSERT_TRUE(equalizer.enabled());
    SongAudioHandler handler(AudioEngine().createPlayer());
    equalizer.attachPlayer(&handler);
    // The filter follows a new player a little later; nothing is loaded yet.
    spinUntil([] { return false; }, 600);

    const QString first = tone(QStringLiteral("first.wav"), 2.0);
    const QString second = tone(QStringLiteral("second.wav"), 2.0);
    await(handler.load({fileSong(QStringLiteral("first"), first)}, 0));
    EXPECT_TRUE(spinUntil([&] { return handler.player()->position() > 300ms; }, 10000));
    await(handler.load({fileSong(QStringLiteral("second"), second)}, 0));
    EXPECT_TRUE(spinUntil([&] { return handler.player()->playing() && handler.player()->position() > 300ms; }, 10000));
    EXPECT_FALSE(handler.errorText().has_value()) << handler.errorText().value_or(QString()).toStdString();
    await(handler.dispose());
}

// The Windows names of the audio library, tried in the program's own folders only: beside the app
// library, then beside the program, after the file the variable names.
TEST_F(ServicesOnWindowsTest, TheAudioLibraryIsLookedForUnderItsNamesInTheProgramsFolders)
{
    const QString data = QDir::toNativeSeparators(AppPaths::dataDir());
    const QString program = QDir::toNativeSeparators(AppPaths::programDir());
    QStringList expected;
    const QStringList names{QStringLiteral("libmpv-2.dll"), QStringLiteral("mpv-2.dll"), QStringLiteral("mpv-1.dll")};
    for (const QString& name : names)
        expected << data + QLatin1Char('\\') + name << program + QLatin1Char('\\') + name;
    EXPECT_EQ(MpvLibrary::candidates(QString()), expected);
    EXPECT_EQ(MpvLibrary::candidates(QStringLiteral("D:\\mpv\\libmpv-2.dll")),
        QStringList{QStringLiteral("D:\\mpv\\libmpv-2.dll")} + expected);
    EXPECT_EQ(MpvLibrary::candidates(QStringLiteral("mpv\\custom.dll")).constFirst(),
        data + QStringLiteral("\\mpv\\custom.dll"));
}

namespace {
const char* const aloneVariable = "TAVIX_TEST_WITHOUT_AUDIO_LIBRARY";

// In a copy of this program without data\: two songs played, each told that the library is
// missing; the crash reporter queues it once.
void playWithoutTheAudioLibrary(const QString& folder)
{
    PreferencesStore prefs(QDir(folder).filePath(QStringLiteral("prefs.db")));
    QFile::remove(CrashReporter::queuePath());
    CrashReporter reporter(prefs, [] { return std::nullopt; });
    reporter.start();
    Guard::setSink([&reporter](const EscapedError& escaped) { reporter.reportText(escaped.message, escaped.stack); });
    {
        SongAudioHandler handler(AudioEngine().createPlayer());
        for (int play = 0; play < 2; ++play) {
            SCOPED_TRACE(play);
            const QString path = QDir(folder).filePath(QStringLiteral("song%1.wav").arg(play));
            tavix::test::AudioFiles::writeWav(
                path, 44100, [](int k) { return qint16(k % 100); }, 44100);
            await(handler.load({fileSong(QStringLiteral("song"), path)}, 0));
            ASSERT_TRUE(handler.errorText().has_value());
            EXPECT_EQ(AudioEngine::missingLibraryIn(*handler.errorText()), QStringLiteral("libmpv-2.dll"))
                << handler.errorText()->toStdString();
            handler.clearError();
        }
        await(handler.dispose());
    }
    await(reporter.settled());
    Guard::clearSink();
    QFile queue(CrashReporter::queuePath());
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(queue.readAll()).array();
    int told = 0;
    for (const auto& record : records)
        told += record.toObject().value(QStringLiteral("message")).toString().contains(QStringLiteral("libmpv-2.dll"));
    EXPECT_EQ(told, 1) << QJsonDocument(records).toJson().toStdString();
}
} // namespace

TEST_F(ServicesOnWindowsTest, WithoutTheAudioLibraryEveryPlaySaysItIsMissingAndTheCrashLogHasItOnce)
{
    if (qEnvironmentVariableIsSet(aloneVariable)) {
        playWithoutTheAudioLibrary(AppPaths::programDir());
        return;
    }
    // A copy of this program in a folder of its own finds Qt through PATH, but no data\ beside it.
    const QString folder = file(QStringLiteral("alone"));
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(aloneVariable), QStringLiteral("1"));
    env.remove(QString::fromLatin1(MpvLibrary::pathVariable));
    // The crash reporter's uploads go to a port that refuses: the report stays queued.
    env.insert(Endpoints::variableName(Endpoint::HostedService), QStringLiteral("http://127.0.0.1:9"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy,
        {QStringLiteral("--gtest_filter=")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
            + QLatin1Char('.') + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    QFile log(QDir(folder).filePath(QStringLiteral("crash.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no crash.log beside the program";
    // One entry: its header line (the time and the message) and its empty stack line.
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("libmpv-2.dll"))) << lines.value(0).toStdString();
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

// The game bridge's server over Windows sockets: three hundred clients at once are all
// answered, and forty that trickle their heads a byte a second (coming back whenever they are
// closed) never hold a quick one for long: they used to hold each for seconds, while wine on a
// loaded two-core machine alone takes past 100 ms now and then, so the bound here is 500 ms.
TEST(BridgeOnWindows, SlowClientsNeverDelayAQuickOneAndManyAtOnceAreAnswered)
{
    BridgeServer server([](BridgeRequest) -> QCoro::Task<BridgeResponse> {
        co_return BridgeResponse{200, "application/json", "{}", {}};
    });
    ASSERT_TRUE(server.listen(0));
    const QByteArray status = requestText("GET", "/status");
    const std::vector<int> statuses = simultaneousStatuses(server.port(), 300, status);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 300);
    constexpr int probes = 20;
    const QuickProbes found = probeBesideSlowClients(server.port(), 40, probes, status);
    ASSERT_TRUE(found.slowOnesIn);
    EXPECT_EQ(found.statuses.count(200), probes) << found.times().toStdString();
    EXPECT_GE(found.quickerThan(500), probes - 1) << found.times().toStdString();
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
