/*
 * Tests the library, performance, playback and about panes of the settings page against real
 * services in a temporary home. Each test first arranges the files, stored values or optional
 * services the page reads, then builds the page with make(). It drives the panes through their
 * public methods and named child widgets, and checks labels, widget states, stored preferences and
 * the message bar. Some tests change PATH or XDG_RUNTIME_DIR, or make the disk refuse writes, to
 * force failures. Results that arrive later are waited for with spinUntil or await rather than
 * checked at once.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "SettingsPageFixture.h"
#include "fakes/FakeAudioPlayer.h"
#include "fakes/FakeHost.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "screens/settings/panes/LibraryPane.h"
#include "screens/settings/panes/PerformancePane.h"
#include "screens/settings/panes/PlaybackPane.h"
#include "services/desktop/PerformanceService.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/store/PrefKeys.h"
#include "support/FullDisk.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/TapPanel.h"

using namespace tavix::test;

namespace {

using S = SettingsSection;

// Adds a fake file browser on PATH and puts the real PATH back in TearDown.
class SectionsTest : public SettingsPageTest {
protected:
    void TearDown() override
    {
        // savedPath is only filled by fakeBrowser, so tests that never call it leave PATH
        // untouched.
        if (!savedPath.isEmpty())
            qputenv("PATH", savedPath);
        performance.reset();
        // The base TearDown runs last, after the environment and the performance service are
        // reset.
        SettingsPageTest::TearDown();
    }
    // A file browser that answers with `status`.
    void fakeBrowser(int status)
    {
        // The script lives in the temporary home's bin folder, so it goes away with the home.
        const QString bin = homeFile(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(status) + "\n");
        script.close();
        // Owner execute permission is needed, or the shell cannot run the script even when PATH
        // finds it.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Saved only on the first call, so a second call does not save a PATH that the first call
        // already changed.
        if (savedPath.isEmpty())
            savedPath = qgetenv("PATH");
        // With status 0 the script's folder goes in front of the real PATH, so this xdg-open is
        // found first. Any other status leaves PATH as only ".../bin/nowhere", a folder that does
        // not exist, so no browser can be found at all. For example, fakeBrowser(1) leaves no
        // xdg-open reachable.
        qputenv("PATH", status == 0 ? bin.toUtf8() + ":" + savedPath : bin.toUtf8() + "/nowhere");
    }
    LibraryPane* library()
    {
        // The section is selected before its pane is looked up.
        page->select(S::library);
        return paneOf<LibraryPane>(S::library);
    }
    QByteArray savedPath;
};

TEST_F(SectionsTest, OpeningTheFolderReportsWhetherTheBrowserStarted)
{
    make();
    LibraryPane* pane = library();
    // The folder label starts with U+200E, the left-to-right mark, followed by the music path.
    EXPECT_EQ(labelText(S::library, QStringLiteral("folderPath")), QChar(0x200E) + music);
    fakeBrowser(0);
    pane->openFolder();
    EXPECT_EQ(message(), en(Texts::folder_opened));
    // The opening flag is cleared again once the browser has answered.
    EXPECT_FALSE(page->state().openingFolder);
    fakeBrowser(1);
    pane->openFolder();
    EXPECT_EQ(message(), en(Texts::folder_open_failed, {{QStringLiteral("path"), music}}));
}

TEST_F(SectionsTest, ChangingTheFolderRescansAWritableOneAndRefusesTheOthers)
{
    make();
    LibraryPane* pane = library();
    // A cancelled folder picker changes nothing and shows no message.
    answerFolder(std::nullopt);
    await(pane->changeFolder());
    EXPECT_EQ(settings.getMusicDirectory(), music);
    EXPECT_EQ(message(), QString());

    // A folder that does not exist is refused, and the old music folder is kept.
    answerFolder(homeFile(QStringLiteral("Gone")));
    await(pane->changeFolder());
    EXPECT_EQ(message(), en(Texts::ob_folder_failed));
    EXPECT_EQ(settings.getMusicDirectory(), music);

    // The failure message is removed, and events are processed so deleteLater runs. The later
    // empty-message checks then see only what the next change shows.
    MessageBar::current(window.get())->deleteLater();
    QCoreApplication::processEvents();
    const QString other = homeFile(QStringLiteral("Other"));
    put(QDir(other).filePath(QStringLiteral("one.mp3")));
    put(QDir(other).filePath(QStringLiteral("two.mp3")));
    answerFolder(other);
    await(pane->changeFolder());
    EXPECT_EQ(settings.getMusicDirectory(), other);
    EXPECT_EQ(page->state().folderPath, other);
    // The rescan finds the two files just put into the new folder.
    EXPECT_EQ(page->state().songCount, 2);
    EXPECT_EQ(labelText(S::library, QStringLiteral("songCount")), QStringLiteral("2"));
    EXPECT_EQ(message(), QString());
}

TEST_F(SectionsTest, ALargeLibraryIsCountedAfterThePageIsBuilt)
{
    // Stored as text only, as a second start finds it: too large to be read where it is asked for.
    QByteArray stored = "[";
    // Builds a JSON array of 4000 song entries, each pointing into the music folder. The comma is
    // written only before entries after the first.
    for (int i = 0; i < 4000; ++i) {
        if (i)
            stored += ',';
        stored += QStringLiteral(R"({"id":"s%1","title":"Song %1","artist":"Artist","album":"Album","path":"%2"})")
                      .arg(i)
                      .arg(inMusic(QStringLiteral("Artist/Album/Song %1.mp3").arg(i)))
                      .toUtf8();
    }
    stored += ']';
    // Writes the list straight into the store under the localSongs key, the way a second start of
    // the program would find it.
    homeStore().set(homeSettings().key(PrefKeys::localSongs), QString::fromUtf8(stored));
    make();
    library();
    // While the count is still running, the label shows U+2026, the ellipsis character.
    EXPECT_EQ(labelText(S::library, QStringLiteral("songCount")), QStringLiteral("\u2026"));
    // The count finishes after the page is built, so this waits up to 20000 ms.
    ASSERT_TRUE(spinUntil([&] { return page->state().songCount == 4000; }, 20000));
    EXPECT_EQ(labelText(S::library, QStringLiteral("songCount")), QStringLiteral("4000"));
}

TEST_F(SectionsTest, SyncStatusWithNobodySignedIn)
{
    // An account service with nobody signed in, so sync cannot turn on.
    accounts = std::make_unique<AccountService>(homeStore());
    sync = std::make_unique<LibrarySyncService>(*accounts, settings);
    make();
    LibraryPane* pane = library();
    EXPECT_EQ(pane->syncStatus(), en(Texts::sync_signed_out));
    EXPECT_FALSE(find<QPushButton>(S::library, QStringLiteral("syncNow"))->isEnabled());
    // A click on the switch while signed out leaves sync off, and Sync now stays disabled.
    find<ToggleSwitch>(S::library, QStringLiteral("syncSwitch"))->click();
    EXPECT_FALSE(sync->enabled());
    EXPECT_FALSE(find<QPushButton>(S::library, QStringLiteral("syncNow"))->isEnabled());
}

// A sync switch the store cannot keep goes back to the stored value, and the service keeps it.
TEST_F(SectionsTest, ASyncSwitchTheStoreRefusesGoesBack)
{
    accounts = std::make_unique<AccountService>(homeStore());
    sync = std::make_unique<LibrarySyncService>(*accounts, settings);
    // init loads the stored state before the page is built and reads it.
    sync->init();
    make();
    library();
    QSignalSpy told(sync.get(), &LibrarySyncService::changed);
    {
        // While full is in scope the store cannot write, so the toggle's write fails. The switch
        // goes back, nothing is stored, and changed is emitted once.
        const FullDisk full(0);
        find<ToggleSwitch>(S::library, QStringLiteral("syncSwitch"))->click();
    }
    EXPECT_TRUE(sync->enabled());
    EXPECT_TRUE(find<ToggleSwitch>(S::library, QStringLiteral("syncSwitch"))->isChecked());
    EXPECT_EQ(homeStore().find(PrefKeys::librarySyncEnabled), std::nullopt);
    EXPECT_EQ(told.count(), 1);
}

TEST_F(SectionsTest, PerformanceChipsReadTheirValuesAndATapSetsEvenTheChosenOne)
{
    struct Case {
        int value;
        QString ram;
        QString cpu;
    };
    // A value of 0 reads as automatic for memory and no limit for CPU. 1024 is shown as "1 GB",
    // while 256 and 75 stay in MB. CPU labels put "%" before the number.
    const Case cases[] = {
        {0, en(Texts::perf_auto), en(Texts::perf_no_limit)},
        {256, QStringLiteral("256 MB"), QStringLiteral("%256")},
        {1024, QStringLiteral("1 GB"), QStringLiteral("%1024")},
        {75, QStringLiteral("75 MB"), QStringLiteral("%75")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerformancePane::ramLabel(nullptr, c.value), c.ram);
        EXPECT_EQ(PerformancePane::cpuLabel(nullptr, c.value), c.cpu);
    }
    make();
    page->select(S::performance);
    QSignalSpy changes(&performance, &PerformanceService::changed);
    auto* balanced = find<ChoiceChip>(S::performance, QStringLiteral("perfQuality_1"));
    ASSERT_NE(balanced, nullptr);
    EXPECT_TRUE(balanced->selected());
    // Tapping the chip that is already chosen still emits changed once.
    balanced->click();
    EXPECT_EQ(changes.count(), 1);
    find<ChoiceChip>(S::performance, QStringLiteral("perfQuality_2"))->click();
    EXPECT_EQ(performance.quality(), PerfQuality::high);
    // The chips follow the service themselves.
    EXPECT_TRUE(find<ChoiceChip>(S::performance, QStringLiteral("perfQuality_2"))->selected());
    EXPECT_FALSE(find<ChoiceChip>(S::performance, QStringLiteral("perfQuality_1"))->selected());
    find<ChoiceChip>(S::performance, QStringLiteral("perfRam_1024"))->click();
    // The memory limit is applied later, so the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return performance.ramMb() == 1024; }));
}

TEST_F(SectionsTest, SpeedPositionsAndTexts)
{
    // speedAt steps by 0.05 from 0.50: position 1 gives 0.55, and position 15 gives 0.50 + 15 ×
    // 0.05 = 1.25. speedPosition runs the other way: 2.0 gives (2.0 − 0.5) / 0.05 = 30, and 9.0 is
    // held at the same end position, 30.
    EXPECT_EQ(PlaybackPane::speedText(PlaybackPane::speedAt(0)), QStringLiteral("0.50x"));
    EXPECT_EQ(PlaybackPane::speedText(PlaybackPane::speedAt(1)), QStringLiteral("0.55x"));
    EXPECT_DOUBLE_EQ(PlaybackPane::speedAt(15), 1.25);
    EXPECT_EQ(PlaybackPane::speedText(1.0), QStringLiteral("1.00x"));
    EXPECT_EQ(PlaybackPane::speedPosition(2.0), 30);
    EXPECT_EQ(PlaybackPane::speedPosition(9.0), 30);
}

TEST_F(SectionsTest, TheNormalisationSwitchNeedsTheTool)
{
    make();
    page->select(S::playback);
    // With no spotdl in the tools folder, the normalisation switch is not built at all, though the
    // speed slider is.
    EXPECT_EQ(find<ToggleSwitch>(S::playback, QStringLiteral("normalizeSwitch")), nullptr);
    EXPECT_NE(find<QSlider>(S::playback, QStringLiteral("speedSlider")), nullptr);
    // The page is deleted so that the next make() builds a new one, which checks for the tool
    // again.
    delete page.data();
    put(QDir(homeFile(QStringLiteral("tools"))).filePath(QStringLiteral("spotdl")), "#!/bin/sh\n");
    QFile::setPermissions(QDir(homeFile(QStringLiteral("tools"))).filePath(QStringLiteral("spotdl")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty shell script with owner execute permission counts as the tool being available.
    ASSERT_TRUE(SpotdlRunner::available(homeFile(QStringLiteral("tools"))));
    make();
    page->select(S::playback);
    EXPECT_NE(find<ToggleSwitch>(S::playback, QStringLiteral("normalizeSwitch")), nullptr);
}

TEST_F(SectionsTest, TheHotkeyWarningAndTheSongOnlySwitchFollowTheDesktopOwner)
{
    // A runtime folder readable only by its owner, set as XDG_RUNTIME_DIR before the desktop
    // integration is created.
    const QString runtime = homeFile(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // FakeHost answers the desktop integration's requests on the shared channel.
    FakeHost host(channel);
    desktop = std::make_unique<DesktopIntegration>(channel, nullptr, performance, homeStore(), homePictures().covers());
    make();
    page->select(S::playback);
    auto* warning = find<QLabel>(S::playback, QStringLiteral("hotkeyWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isVisibleTo(page));

    // The host reports 2 failed hotkeys. The warning shows once hotkeyFailures reaches 2, with n
    // filled in as "2".
    host.answer("setGlobalHotkeys", 2);
    await(desktop->setGlobalHotkeys(true));
    ASSERT_TRUE(spinUntil([&] { return desktop->hotkeyFailures() == 2; }));
    warning = find<QLabel>(S::playback, QStringLiteral("hotkeyWarning"));
    EXPECT_TRUE(warning->isVisibleTo(page));
    EXPECT_EQ(warning->text(), en(Texts::global_hotkeys_failed, {{QStringLiteral("n"), QStringLiteral("2")}}));
    // An answer of 0 failures hides the warning again.
    host.answer("setGlobalHotkeys", 0);
    await(desktop->setGlobalHotkeys(true));
    ASSERT_TRUE(spinUntil([&] { return desktop->hotkeyFailures() == 0; }));
    EXPECT_FALSE(find<QLabel>(S::playback, QStringLiteral("hotkeyWarning"))->isVisibleTo(page));

    // The song-only switch keeps its checked value but is disabled while the Discord switch is
    // off.
    desktop->setDiscordSongOnly(true);
    desktop->setDiscord(false);
    auto* songOnly = find<ToggleSwitch>(S::playback, QStringLiteral("songOnlySwitch"));
    EXPECT_TRUE(songOnly->isChecked());
    EXPECT_FALSE(songOnly->isEnabled());
    desktop->setDiscord(true);
    EXPECT_TRUE(find<ToggleSwitch>(S::playback, QStringLiteral("songOnlySwitch"))->isEnabled());
    // The page is deleted before desktop is reset, since it was given desktop.get().
    // XDG_RUNTIME_DIR is then unset for later tests.
    delete page.data();
    desktop.reset();
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SectionsTest, TheSleepCardReadsOffOrTheTimeLeft)
{
    // A player over a fake audio backend, handed to make() through playerService.
    auto handler = std::make_unique<SongAudioHandler>(std::make_unique<FakeAudioPlayer>());
    LoudnessService loudness{homeStore()};
    auto player = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
    playerService = player.get();
    make();
    page->select(S::playback);
    EXPECT_NE(find<QWidget>(S::playback, QStringLiteral("crossfadeCard")), nullptr);
    EXPECT_EQ(labelText(S::playback, QStringLiteral("sleepStatus")), en(Texts::off));
    player->setSleepTimer(std::chrono::minutes(15));
    // Only the start of the text, with an empty time, is compared, because the remaining time
    // shown keeps changing.
    ASSERT_TRUE(spinUntil([&] {
        return labelText(S::playback, QStringLiteral("sleepStatus"))
            .startsWith(en(Texts::sleep_left, {{QStringLiteral("time"), QString()}}));
    }));
    player->cancelSleepTimer();
    ASSERT_TRUE(spinUntil([&] { return labelText(S::playback, QStringLiteral("sleepStatus")) == en(Texts::off); }));
    // The page goes before the player is disposed, since the page was given the player.
    delete page.data();
    player->dispose();
}

TEST_F(SectionsTest, TheAboutCardReadsTheVersionOnceKnown)
{
    make();
    page->select(S::about);
    // The version is filled in after the page is built, so the test waits until it is not empty.
    ASSERT_TRUE(spinUntil([&] { return !page->state().appVersion.isEmpty(); }));
    EXPECT_EQ(labelText(S::about, QStringLiteral("aboutVersion")),
        en(Texts::version_n, {{QStringLiteral("version"), QStringLiteral(TAVIX_VERSION)}}));
}

} // namespace
