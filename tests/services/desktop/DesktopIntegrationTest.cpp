/*
 * Drives DesktopIntegration against a FakeHost over a WindowChannel and checks what it sends and
 * how it answers host events. The player comes from PlayerTestBase, and the steady and wall clocks
 * are read from counters the tests move. The fixture records every host call, and sent and count
 * filter that record by method. settle spins the event loop so posted work and background reads
 * land before a check. Any answers a test gives the host must be set before start, because init
 * sends the first state at once and its results are awaited there.
 */
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "fakes/FakeHost.h"
#include "services/playback/PlayerTestBase.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/MediaThumbnail.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/FullDisk.h"

using namespace tavix;
using channel::Value;
using namespace std::chrono_literals;

namespace {

// Registers resetImageCacheLimit with the test reset hooks during static initialisation. The comma
// expression exists only to give the call a bool to initialise.
const bool registered = (test::registerReset(&test::resetImageCacheLimit), true);

// Starting wall clock in microseconds. The presence sent at start carries it divided by 1000 as
// startMs.
constexpr qint64 createdAtUs = 1'700'000'000'000'000;

class DesktopIntegrationTest : public PlayerTestBase {
protected:
    // Gives each test an owner-only runtime folder under its home and points XDG_RUNTIME_DIR at
    // it. Thumbnails land there, and the thumbnail test checks both the place and the permissions.
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        const QString runtime = homeFile(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // The host exists before start, so every call made during init is recorded.
        host = std::make_unique<test::FakeHost>(channel);
    }
    void TearDown() override
    {
        // The integration is dropped before the host, in reverse order of creation, and the
        // environment variable is cleared before the base teardown.
        desktop.reset();
        host.reset();
        qunsetenv("XDG_RUNTIME_DIR");
        PlayerTestBase::TearDown();
    }

    void start()
    {
        // Both clocks read the fixture's counters through `this`, so a test moves time just by
        // changing steadyUs and wallUs.
        DesktopIntegration::Clocks clocks{[this] { return Micros(steadyUs); }, [this] { return Micros(wallUs); }};
        desktop = std::make_unique<DesktopIntegration>(
            channel, service.get(), performance, homeStore(), homePictures().covers(), clocks);
        test::await(desktop->init());
        settle();
    }

    // Lets posted calls and background reads arrive.
    static void settle()
    {
        // The predicate never holds, so spinUntil runs for its whole limit and lets queued work
        // finish.
        test::spinUntil([] { return false; }, 30);
    }

    // Arguments come back in the order the calls were made, so back() is the latest one.
    std::vector<Value> sent(const std::string& method) const
    {
        std::vector<Value> out;
        for (const auto& c : host->calls)
            if (c.method == method)
                out.push_back(c.argument);
        return out;
    }
    size_t count(const std::string& method) const { return sent(method).size(); }
    static std::string text(const Value& map, std::string_view key) { return map.find(key)->asString(); }
    static int64_t number(const Value& map, std::string_view key) { return map.find(key)->asInteger(); }

    // Moves the song's position and both clocks, so the service publishes it.
    void advance(Micros by, Micros position)
    {
        // Steady and wall time move together, and the player clock moves a fixed 1000 on each
        // call.
        steadyUs += by.count();
        wallUs += by.count();
        clockMs += 1000;
        at(position);
        settle();
    }

    void sendEvent(const std::string& method, Value argument)
    {
        // Waits for the reply to this very event before settling, so the handler has finished when
        // the test goes on.
        const size_t before = host->eventReplies.size();
        host->sendEvent(method, std::move(argument));
        ASSERT_TRUE(test::spinUntil([&] { return host->eventReplies.size() > before; }));
        settle();
    }

    static Song named(const QString& id, const QString& title, const QString& artist)
    {
        // A remote song with the given title and artist, used where tests check how the two are
        // joined.
        Song s = remote(id);
        s.title = title;
        s.artist = artist;
        return s;
    }

    // Starts above zero and moves only through the tests.
    qint64 steadyUs = 5'000'000;
    qint64 wallUs = createdAtUs;
    WindowChannel channel;
    // Built with the same channel, store and cover cache that start hands to DesktopIntegration.
    PerformanceService performance{channel, homeStore(), homePictures().covers()};
    std::unique_ptr<test::FakeHost> host;
    std::unique_ptr<DesktopIntegration> desktop;
};

} // namespace

TEST_F(DesktopIntegrationTest, StartWithoutASongSendsEachStateOnce)
{
    // Two setup calls are answered as not implemented, and start must still send each state once,
    // in the fixed order below.
    host->answerNotImplemented("setPerformanceLimits");
    host->answerNotImplemented("setMediaKeys");
    start();

    std::vector<std::string> order;
    for (const auto& c : host->calls)
        order.push_back(c.method);
    EXPECT_EQ(order,
        (std::vector<std::string>{"setPerformanceLimits", "setCloseToTray", "setMediaKeys", "setGlobalHotkeys",
            "mediaInfo", "discord", "setPlayback"}));
    EXPECT_EQ(sent("setCloseToTray")[0], Value::map({{"enabled", true}}));
    // With no song the media info holds only an empty title.
    EXPECT_EQ(sent("mediaInfo")[0], Value::map({{"title", ""}}));
    EXPECT_EQ(sent("setPlayback")[0], Value::map({{"playing", false}, {"title", ""}}));
    // The presence with no song uses the app name as both title and artist, starts at the wall
    // clock at start, and has no end.
    EXPECT_EQ(sent("discord")[0],
        Value::map({{"clientId", DesktopIntegration::discordClientId.toStdString()}, {"title", "Tavix Music"},
            {"artist", "Tavix Music"}, {"startMs", createdAtUs / 1000}, {"endMs", 0}}));
    EXPECT_EQ(DesktopIntegration::discordClientId.size(), 19);

    // Later notifications without a song send nothing more.
    test::await(service->setVolume(0.5));
    settle();
    // A volume change with no song adds no host call at all.
    EXPECT_EQ(host->calls.size(), order.size());
}

TEST_F(DesktopIntegrationTest, StoredSwitchesAreSentAtStart)
{
    auto& store = homeStore();
    store.set(PrefKeys::closeToTray, false);
    store.set(PrefKeys::mediaKeys, false);
    store.set(PrefKeys::globalHotkeys, false);
    store.set(PrefKeys::discordPresence, false);
    // The host reports three refused hotkeys for the "off" request, and that count is kept even
    // though hotkeys are off.
    host->answer("setGlobalHotkeys", 3);
    start();
    EXPECT_EQ(sent("setCloseToTray")[0], Value::map({{"enabled", false}}));
    EXPECT_EQ(sent("setMediaKeys")[0], Value::map({{"enabled", false}}));
    EXPECT_EQ(sent("setGlobalHotkeys")[0], Value::map({{"enabled", false}}));
    // With presence off the presence call carries an empty client id and title, which is the
    // cleared form.
    EXPECT_EQ(sent("discord")[0], Value::map({{"clientId", ""}, {"title", ""}}));
    EXPECT_EQ(desktop->hotkeyFailures(), 3);
    EXPECT_FALSE(desktop->closeToTray());
    EXPECT_TRUE(desktop->discordPresence() == false && desktop->discordSongOnly() == false);
}

TEST_F(DesktopIntegrationTest, PauseAndResumeSendPlaybackMediaAndPresence)
{
    start();
    const Song song = named(QStringLiteral("s1"), QStringLiteral("Gülümse"), QStringLiteral("Sezen Aksu"));
    // Song length 200 s, and one second later the position is 10 s.
    play(song, 200s);
    advance(1s, 10s);
    const size_t playback = count("setPlayback"), media = count("mediaInfo"), presence = count("discord");
    // The playback title joins artist and title as "artist - title".
    EXPECT_EQ(sent("setPlayback").back(), Value::map({{"playing", true}, {"title", "Sezen Aksu - Gülümse"}}));
    const Value playingPresence = sent("discord").back();
    // startMs is the current wall time less the 10 s already played, and endMs adds the 200 s
    // length. That is (wallUs − 10 000 000) / 1000 and (wallUs + 190 000 000) / 1000.
    EXPECT_EQ(number(playingPresence, "startMs"), (wallUs - 10'000'000) / 1000);
    EXPECT_EQ(number(playingPresence, "endMs"), (wallUs - 10'000'000 + 200'000'000) / 1000);

    // Pausing sends exactly one more of each of the three calls.
    fake->setPlaying(false);
    settle();
    EXPECT_EQ(count("setPlayback"), playback + 1);
    EXPECT_EQ(count("mediaInfo"), media + 1);
    EXPECT_FALSE(sent("mediaInfo").back().find("playing")->asBool());
    // The idle presence names the paused song.
    EXPECT_EQ(sent("discord").back(),
        Value::map({{"clientId", DesktopIntegration::discordClientId.toStdString()}, {"title", "Tavix Music"},
            {"artist", "Gülümse"}, {"startMs", createdAtUs / 1000}, {"endMs", 0}}));
    EXPECT_EQ(count("discord"), presence + 1);

    // Resuming after 60 s: the presence starts 60 s later.
    wallUs += 60'000'000;
    steadyUs += 60'000'000;
    fake->setPlaying(true);
    settle();
    EXPECT_EQ(count("setPlayback"), playback + 2);
    EXPECT_EQ(count("mediaInfo"), media + 2);
    EXPECT_EQ(number(sent("discord").back(), "startMs"), number(playingPresence, "startMs") + 60'000);
}

TEST_F(DesktopIntegrationTest, SeeksResendTheOverlayOnlyWhenTheyStrayThreeSeconds)
{
    struct Case {
        const char* name;
        bool playing;
        Micros jump;
        bool resent;
    };
    const Case cases[] = {
        {"forward 5 s while playing", true, 5s, true},
        {"back 5 s while playing", true, -5s, true},
        {"forward 2 s while playing", true, 2s, false},
        {"forward 5 s while paused", false, 5s, false},
    };
    // Each row rebuilds the host and the integration so the counts start fresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.reset();
        host.reset();
        host = std::make_unique<test::FakeHost>(channel);
        start();
        play(remote(QStringLiteral("s")), 200s);
        fake->setPlaying(c.playing);
        // Play at 20 s one second in. After another second the integration expects 21 s while
        // playing.
        advance(1s, 20s);
        const size_t before = count("mediaInfo");
        // One second later the song should be at 21 s.
        advance(1s, 21s + c.jump);
        // A position 5 s off the expected one in either direction resends the media info, and 2 s
        // does not. While paused even a 5 s jump sends nothing.
        EXPECT_EQ(count("mediaInfo"), before + (c.resent ? 1 : 0));
        if (c.resent) {
            // The resent position is the new one in milliseconds, for example 21 s + 5 s gives 26
            // 000.
            EXPECT_EQ(number(sent("mediaInfo").back(), "positionMs"), (21s + c.jump).count() / 1000);
        }
    }
}

TEST_F(DesktopIntegrationTest, LocalSongsGetAThumbnailAndServerSongsNone)
{
    // The thumbnail name for this id is fixed, so the expected name is known before start.
    EXPECT_EQ(MediaThumbnail::fileName(QStringLiteral("local_1")), QStringLiteral("tavix_cover_3197275020.img"));
    start();
    const LocalSong first = local(QStringLiteral("local_1"));
    homePictures().covers().put(first.path, QByteArray("PNGDATA1"));
    play(Song::fromLocal(first), 100s);
    // The cover is read in the background, so the test waits for a media info that carries a
    // thumbnail.
    ASSERT_TRUE(test::spinUntil([&] { return !text(sent("mediaInfo").back(), "thumbnail").empty(); }));
    // First without a picture, then with the file once the cover is written.
    const auto infos = sent("mediaInfo");
    const auto firstOfSong =
        std::find_if(infos.begin(), infos.end(), [](const Value& v) { return text(v, "title") == "local_1"; });
    ASSERT_NE(firstOfSong, infos.end());
    // The first media info of the song goes out before the cover file is written, so its thumbnail
    // is empty.
    EXPECT_EQ(text(*firstOfSong, "thumbnail"), "");
    const QString path = QString::fromStdString(text(infos.back(), "thumbnail"));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("tavix_cover_3197275020.img"));
    EXPECT_TRUE(path.startsWith(homeFile(QStringLiteral("run"))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PNGDATA1"));
    // The User flags describe the current user and are masked out. That leaves the owner bits:
    // read and write for the file, plus execute for the folder.
    const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFileInfo(path).permissions() & ~user, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & ~user,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The next local song's picture replaces the file; a stranger's file there is left alone.
    QFile stranger(QFileInfo(path).dir().filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.close();
    const LocalSong second = local(QStringLiteral("local_2"));
    homePictures().covers().put(second.path, QByteArray("PNGDATA2"));
    play(Song::fromLocal(second), 100s);
    // Waits for a media info whose thumbnail is a new, non-empty path.
    ASSERT_TRUE(test::spinUntil([&] {
        return QString::fromStdString(text(sent("mediaInfo").back(), "thumbnail")) != path
            && !text(sent("mediaInfo").back(), "thumbnail").empty();
    }));
    // The previous thumbnail file is deleted once the new one is sent.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(stranger.exists());

    // A server song: the thumbnail is cleared and stays empty.
    play(remote(QStringLiteral("server")), 100s);
    settle();
    EXPECT_EQ(text(sent("mediaInfo").back(), "title"), "server");
    EXPECT_EQ(text(sent("mediaInfo").back(), "thumbnail"), "");
}

TEST_F(DesktopIntegrationTest, PresenceForms)
{
    start();
    // A song without duration has no end; switching the presence off and on resends it.
    play(named(QStringLiteral("z"), QStringLiteral("Zero"), QStringLiteral("")), 0s);
    fake->setDuration(std::nullopt);
    advance(1s, 3s);
    const Value presence = sent("discord").back();
    EXPECT_EQ(number(presence, "endMs"), 0);
    EXPECT_EQ(text(presence, "artist"), "Tavix Music");
    EXPECT_EQ(sent("setPlayback").back(), Value::map({{"playing", true}, {"title", "Zero"}}));

    const size_t before = count("discord");
    // Switching off sends the cleared form, and switching on resends the song, which makes two
    // presence calls in all.
    desktop->setDiscord(false);
    settle();
    EXPECT_EQ(sent("discord").back(), Value::map({{"clientId", ""}, {"title", ""}}));
    desktop->setDiscord(true);
    settle();
    EXPECT_EQ(count("discord"), before + 2);
    EXPECT_EQ(text(sent("discord").back(), "title"), "Zero");

    // Song only: pausing ends the presence once.
    desktop->setDiscordSongOnly(true);
    settle();
    const size_t songOnly = count("discord");
    fake->setPlaying(false);
    settle();
    test::await(service->setVolume(0.3));
    settle();
    EXPECT_EQ(count("discord"), songOnly + 1);
    EXPECT_EQ(sent("discord").back(), Value::map({{"clientId", ""}, {"title", ""}}));
    // The song-only switch is also written to the store.
    EXPECT_EQ(homeStore().find(PrefKeys::discordSongOnly), true);
}

TEST_F(DesktopIntegrationTest, MediaWordsCommandThePlayer)
{
    start();
    play(remote(QStringLiteral("a")), 100s);
    settle();
    struct Case {
        const char* word;
        bool playingBefore;
        double volumeBefore;
        bool playingAfter;
        double volumeAfter;
    };
    // Each row first sets playing and volume, then sends the word. volumeDown steps 0.05 and stops
    // at 0 (0.02 gives 0.0), volumeUp stays at 1.0, and an unknown word such as "louder" changes
    // nothing.
    const Case cases[] = {
        {"play", true, 1.0, true, 1.0},
        {"pause", false, 1.0, false, 1.0},
        {"pause", true, 1.0, false, 1.0},
        {"play", false, 1.0, true, 1.0},
        {"toggle", true, 1.0, false, 1.0},
        {"volumeUp", true, 1.0, true, 1.0},
        {"volumeDown", true, 1.0, true, 0.95},
        {"volumeDown", true, 0.02, true, 0.0},
        {"louder", true, 0.5, true, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        fake->setPlaying(c.playingBefore);
        test::await(service->setVolume(c.volumeBefore));
        sendEvent("media", c.word);
        EXPECT_EQ(service->playing(), c.playingAfter);
        EXPECT_NEAR(service->volume(), c.volumeAfter, 1e-9);
    }
    // Every media event, the unknown word included, is answered with success and a null result.
    for (const auto& reply : host->eventReplies) {
        EXPECT_EQ(reply.kind, channel::Reply::Kind::Success);
        EXPECT_TRUE(reply.result.isNull());
    }
}

TEST_F(DesktopIntegrationTest, WindowHiddenSlowsThePlayerAndReleasesMemory)
{
    start();
    std::vector<bool> seen;
    QObject::connect(desktop.get(), &DesktopIntegration::windowHiddenChanged, [&](bool h) { seen.push_back(h); });
    homePictures().covers().put(QStringLiteral("/x.mp3"), QByteArray("x"));

    // Not-hidden matches the starting state, so it changes nothing: no trim and the cover cache
    // keeps its entry.
    sendEvent("windowHidden", false);
    EXPECT_TRUE(service->windowVisible());
    EXPECT_EQ(count("trimMemory"), 0u);
    EXPECT_EQ(homePictures().covers().cachedEntries(), 1);

    // Hiding marks the player invisible, sends one trimMemory and empties the cover cache.
    sendEvent("windowHidden", true);
    EXPECT_TRUE(desktop->windowHidden());
    EXPECT_FALSE(service->windowVisible());
    EXPECT_TRUE(test::spinUntil([&] { return count("trimMemory") == 1; }));
    EXPECT_EQ(homePictures().covers().cachedEntries(), 0);

    // Anything but boolean true counts as shown. The seen list then holds only the two real
    // changes, since the first event changed nothing.
    sendEvent("windowHidden", "yes"); // not the boolean true
    EXPECT_FALSE(desktop->windowHidden());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(DesktopIntegrationTest, LabelsMiniModeAndHotkeysSendOnlyChanges)
{
    start();
    const size_t trays = count("setCloseToTray");
    const QMap<QString, QString> labels{{QStringLiteral("show"), QStringLiteral("Show Tavix Music")},
        {QStringLiteral("prev"), QStringLiteral("Previous")}, {QStringLiteral("play"), QStringLiteral("Play")},
        {QStringLiteral("pause"), QStringLiteral("Pause")}, {QStringLiteral("next"), QStringLiteral("Next")},
        {QStringLiteral("quit"), QStringLiteral("Quit")}};
    // Labels ride on setCloseToTray, and the same labels set twice send only once.
    desktop->setLabels(labels);
    desktop->setLabels(labels);
    settle();
    ASSERT_EQ(count("setCloseToTray"), trays + 1);
    // In the host's menu order, after the switch.
    EXPECT_EQ(sent("setCloseToTray").back(),
        Value::map({{"enabled", true}, {"show", "Show Tavix Music"}, {"prev", "Previous"}, {"play", "Play"},
            {"pause", "Pause"}, {"next", "Next"}, {"quit", "Quit"}}));
    // A later switch change resends the labels along with the new value.
    test::await(desktop->setCloseToTray(false));
    EXPECT_EQ(sent("setCloseToTray").back().find("enabled")->asBool(), false);
    EXPECT_EQ(text(sent("setCloseToTray").back(), "quit"), "Quit");

    std::vector<bool> mini;
    QObject::connect(desktop.get(), &DesktopIntegration::miniModeChanged, [&](bool on) { mini.push_back(on); });
    test::await(desktop->setMiniMode(true));
    test::await(desktop->setMiniMode(true));
    test::await(desktop->setMiniMode(false));
    // Setting mini mode to its current value sends nothing and signals nothing.
    EXPECT_EQ(count("setMiniMode"), 2u);
    EXPECT_EQ(mini, (std::vector<bool>{true, false}));

    // The host's count of refused hotkeys is in place when listeners hear of the change.
    host->answer("setGlobalHotkeys", 2);
    std::vector<int> heard;
    QObject::connect(desktop.get(), &DesktopIntegration::changed, [&] { heard.push_back(desktop->hotkeyFailures()); });
    test::await(desktop->setGlobalHotkeys(true));
    EXPECT_EQ(heard, std::vector<int>{2});
    // A host error resets the refused count to 0, and the "off" value is still written to the
    // store.
    host->answerError("setGlobalHotkeys", "denied");
    test::await(desktop->setGlobalHotkeys(false));
    EXPECT_EQ(desktop->hotkeyFailures(), 0);
    EXPECT_EQ(homeStore().find(PrefKeys::globalHotkeys), false);
}

// A switch the store cannot keep stays as stored: the error reaches the caller, and neither the
// service, its listeners nor the host take the asked value.
TEST_F(DesktopIntegrationTest, ASwitchTheStoreRefusesStaysAsStored)
{
    start();
    struct Case {
        const char* name;
        std::function<void()> ask;
        std::function<bool()> shown;
        bool stored;
        const char* sentAs;
    };
    // `stored` is each switch's value before the request: on for the first four and off for song
    // only. `sentAs` is the host method whose count must not grow.
    const Case cases[] = {
        {"close to tray", [&] { test::await(desktop->setCloseToTray(false)); }, [&] { return desktop->closeToTray(); },
            true, "setCloseToTray"},
        {"media keys", [&] { test::await(desktop->setMediaKeys(false)); }, [&] { return desktop->mediaKeys(); }, true,
            "setMediaKeys"},
        {"hotkeys", [&] { test::await(desktop->setGlobalHotkeys(false)); }, [&] { return desktop->globalHotkeys(); },
            true, "setGlobalHotkeys"},
        {"presence", [&] { desktop->setDiscord(false); }, [&] { return desktop->discordPresence(); }, true, "discord"},
        {"song only", [&] { desktop->setDiscordSongOnly(true); }, [&] { return desktop->discordSongOnly(); }, false,
            "discord"},
    };
    for (const Case& c : cases) {
        int heard = 0;
        // The counter is disconnected before settling, so only signals raised by the refused
        // request are counted.
        const QMetaObject::Connection counting =
            QObject::connect(desktop.get(), &DesktopIntegration::changed, [&] { ++heard; });
        const size_t calls = count(c.sentAs);
        {
            // The full disk lasts only for the request, so the store refuses to keep the new value
            // and the setter throws PreferencesError.
            const tavix::test::FullDisk full(0);
            EXPECT_THROW(c.ask(), PreferencesError) << c.name;
        }
        QObject::disconnect(counting);
        settle();
        EXPECT_EQ(c.shown(), c.stored) << c.name;
        EXPECT_EQ(heard, 0) << c.name;
        EXPECT_EQ(count(c.sentAs), calls) << c.name;
    }
}

TEST_F(DesktopIntegrationTest, NothingHappensAfterDispose)
{
    start();
    // A cover read through an override file: it finishes on a worker after dispose.
    const LocalSong song = local(QStringLiteral("local_9"));
    const QString picture = homeFile(QStringLiteral("cover.png"));
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PICTURE");
    f.close();
    homePictures().covers().setOverride(song.path, picture);
    play(Song::fromLocal(song), 100s);
    desktop->dispose();
    const size_t calls = host->calls.size();
    const CoverArt& covers = homePictures().covers();
    // Waits until every cover read has finished, so a late result would already have had its
    // chance to act.
    ASSERT_TRUE(test::spinUntil([&] { return covers.activeReads() == 0 && covers.waitingReads() == 0; }));

    // The paused player, a toggle and a hide event after dispose: none reaches the player, the
    // window state or the host, and no thumbnail file is written.
    fake->setPlaying(false);
    sendEvent("media", "toggle");
    sendEvent("windowHidden", true);
    EXPECT_FALSE(service->playing());
    EXPECT_FALSE(desktop->windowHidden());
    EXPECT_EQ(host->calls.size(), calls);
    EXPECT_FALSE(QFile::exists(MediaThumbnail::pathFor(song.id)));
}

TEST_F(DesktopIntegrationTest, ClassLevelWindowCallsSwallowFailures)
{
    // Both static calls must swallow the host's refusal. With the host gone the close call must
    // still return without throwing.
    host->answerError("close", "refused");
    EXPECT_NO_THROW(test::await(DesktopIntegration::closeWindow(channel)));
    EXPECT_NO_THROW(test::await(DesktopIntegration::startDrag(channel)));
    EXPECT_EQ(count("close") + count("startDrag"), 2u);
    host.reset();
    EXPECT_NO_THROW(test::await(DesktopIntegration::closeWindow(channel)));
}
