/*
 * Covers the first-run onboarding flow: showOnboardingIfFirstRun decides from stored preferences
 * whether to show the dialog and records afterwards that onboarding is done. It also covers the
 * folder write probe, pickMusicFolder's outcomes, and the dialog's server and folder steps.
 * start() runs the routine as a coroutine held in task and spins the event loop until the dialog
 * appears or the routine ends; a test then clicks through the dialog by object name and waits for
 * ended.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "screens/settings/SettingsUiFixture.h"
#include "fakes/FakeMusicServer.h"
#include "screens/onboarding/MusicFolderPick.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/onboarding/OnboardingDialog.h"
#include "services/library/DownloadService.h"
#include "services/library/ServerApi.h"
#include "services/locale/L.h"
#include "services/store/PrefKeys.h"

using namespace tavix::test;

namespace {

class OnboardingTest : public SettingsUiTest {
protected:
    // Null when the top overlay is missing or is not the onboarding dialog.
    OnboardingDialog* dialog() const { return qobject_cast<OnboardingDialog*>(overlay()); }
    // Starts the routine and waits until it shows the dialog or ends.
    void start(bool force, bool* endFlag)
    {
        *endFlag = false;
        // The lambda captures nothing and takes its values as parameters, so they are copied into
        // the coroutine frame. Captures would dangle once this local lambda goes out of scope
        // while the task is still running.
        auto routine = [](QWidget* w, DownloadService* d, SettingsService* s, bool f, bool* e) -> QCoro::Task<> {
            auto showing = showOnboardingIfFirstRun(w, d, *s, f);
            co_await std::move(showing);
            *e = true;
        };
        // The task is stored in the fixture so the coroutine outlives start(). The spin result is
        // ignored; each caller checks dialog() or the end flag itself.
        task.emplace(routine(window.get(), &downloads, &settings, force, endFlag));
        spinUntil([&] { return *endFlag || dialog(); });
    }
    // Nullopt while the done flag has never been written.
    std::optional<bool> doneFlag() const { return homeStore().find(PrefKeys::onboardingDone); }

    void TearDown() override
    {
        SettingsUiTest::TearDown();
        task.reset();
    }

    DownloadService downloads{chain, homeSettings()};
    bool ended = false;
    std::optional<QCoro::Task<>> task;
};

// The dialog shows only when nothing marks an earlier run, or when forced. After every case the
// done flag must be stored as true if it already was, if a version was seen, or if the dialog
// showed. For example, "done flag false, version seen" shows nothing yet leaves true.
TEST_F(OnboardingTest, TheFlagsDecideWhetherTheDialogShowsAndItIsRecordedAfterwards)
{
    struct Case {
        const char* name;
        std::optional<bool> done;
        bool lastSeen;
        bool force;
        bool shows;
    };
    const Case cases[] = {
        {"first run", std::nullopt, false, false, true},
        {"done", true, false, false, false},
        {"existing installation", std::nullopt, true, false, false},
        {"done flag false, version seen", false, true, false, false},
        {"forced after done", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferencesStore& prefs = homeStore();
        // Clears both keys so each case starts from its own flags only.
        prefs.remove(PrefKeys::onboardingDone.name);
        prefs.remove(PrefKeys::lastSeenVersion);
        if (c.done)
            prefs.set(PrefKeys::onboardingDone, *c.done);
        if (c.lastSeen)
            prefs.set(PrefKeys::lastSeenVersion, QStringLiteral("1.0.0"));
        start(c.force, &ended);
        EXPECT_EQ(dialog() != nullptr, c.shows);
        if (c.shows) {
            EXPECT_FALSE(ended);
            // Neither the barrier nor Escape closes it.
            EXPECT_FALSE(Overlays::dismissTop(window.get()) && !dialog());
            EXPECT_NE(dialog(), nullptr);
            click(named(dialog(), QStringLiteral("onboardingSkip")));
            ASSERT_TRUE(spinUntil([&] { return ended; }));
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(doneFlag(), std::optional<bool>(c.done.value_or(false) || c.lastSeen || c.shows));
        // Drops the finished routine before the next case starts a new one.
        task.reset();
    }
}

// Without a parent widget the routine returns at once and adds no overlay.
TEST_F(OnboardingTest, AGoneContextShowsNothing)
{
    auto routine = [](DownloadService* d, SettingsService* s, bool* e) -> QCoro::Task<> {
        auto showing = showOnboardingIfFirstRun(nullptr, d, *s);
        co_await std::move(showing);
        *e = true;
    };
    task.emplace(routine(&downloads, &settings, &ended));
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_EQ(Overlays::count(window.get()), 0);
}

TEST_F(OnboardingTest, TheWriteTestNeverFollowsAPlantedLinkAndLeavesNoFile)
{
    const QString folder = homeFile(QStringLiteral("Chosen"));
    QDir().mkpath(folder);
    const QString target = homeFile(QStringLiteral("victim.txt"));
    put(target, "keep");
    // A symlink carrying the probe's file name points at a file outside the folder. The probe
    // still reports the folder writable, the target keeps its bytes, and afterwards the folder
    // holds nothing but the planted link.
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral(".tavix_write_test"))));
    EXPECT_TRUE(canWriteInFolder(folder));
    EXPECT_EQ(contents(target), QByteArray("keep"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QStringLiteral(".tavix_write_test")});
}

// Only the "writable" case changes the music directory, and its answer is trimmed first. Every
// other case leaves the fixture's music folder in place, including a folder that vanished after
// the pick, a path under /proc, and a store that refuses the write.
TEST_F(OnboardingTest, ThePickChangesTheFolderOnlyWhenItCanBeWrittenAndStored)
{
    const QString writable = homeFile(QStringLiteral("New Music"));
    QDir().mkpath(writable);
    struct Case {
        const char* name;
        std::optional<QString> answer;
        bool refuseStore;
        MusicFolderPick expected;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, false, MusicFolderPick::cancelled},
        {"gone after the pick", homeFile(QStringLiteral("Removed")), false, MusicFolderPick::notWritable},
        {"under /proc", QStringLiteral("/proc/self"), false, MusicFolderPick::notWritable},
        {"store refuses", writable, true, MusicFolderPick::notWritable},
        {"writable", QStringLiteral("  ") + writable + QStringLiteral(" "), false, MusicFolderPick::changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuseStore)
            refuseWritesOf(QStringLiteral("music_directory"));
        answerFolder(c.answer);
        const MusicFolderPick result = await(pickMusicFolder(settings, window.get()));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(settings.getMusicDirectory(), c.expected == MusicFolderPick::changed ? writable : music);
        // Drops the refusing trigger directly in the preferences database so later cases can store
        // again.
        if (c.refuseStore) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(PreferencesStore::defaultFilePath()).constData(), &db);
            sqlite3_exec(db, "DROP TRIGGER refuse;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
    // Probing the writable folder left no file behind.
    EXPECT_TRUE(QDir(writable).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A saved server prefills the address field. Skipping on the first step makes it the default and
// the current address without saving it a second time.
TEST_F(OnboardingTest, SkipOnTheFirstStepSavesThePrefilledServerAsDefault)
{
    settings.servers().addSavedServer(QStringLiteral("Home"), QStringLiteral("http://192.168.1.5:8080"));
    start(false, &ended);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->serverField()->text(), QStringLiteral("http://192.168.1.5:8080"));
    click(named(dialog(), QStringLiteral("onboardingSkip")));
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_EQ(settings.servers().getDefaultServer(), QStringLiteral("http://192.168.1.5:8080"));
    EXPECT_EQ(settings.servers().getSavedServers().size(), 1);
    EXPECT_EQ(settings.servers().getServerAddress(), QStringLiteral("http://192.168.1.5:8080"));
}

// Two main clicks reach the server step. A blank address does not start a test. While a test runs
// the state is testing and the button is disabled. A 500 from the health endpoint ends in fail.
TEST_F(OnboardingTest, TheServerTestShowsItsOutcomeAndABlankAddressStaysIdle)
{
    FakeMusicServer server;
    start(false, &ended);
    OnboardingDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    click(named(d, QStringLiteral("onboardingMain")));
    click(named(d, QStringLiteral("onboardingMain")));
    ASSERT_EQ(d->step(), 2);
    auto* test = named(d, QStringLiteral("onboardingServerTest"));
    d->serverField()->setText(QStringLiteral("   "));
    click(test);
    EXPECT_EQ(d->serverState(), OnboardingDialog::ServerState::idle);

    d->serverField()->setText(server.baseUrl());
    click(test);
    EXPECT_EQ(d->serverState(), OnboardingDialog::ServerState::testing);
    EXPECT_FALSE(test->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return d->serverState() != OnboardingDialog::ServerState::testing; }));
    EXPECT_EQ(d->serverState(), OnboardingDialog::ServerState::ok);
    // The status line is built anew for each state; the earlier one is hidden and goes later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(named<QLabel>(d, QStringLiteral("onboardingServerStatusText"))->text(),
        L::byCode(QStringLiteral("en"), Texts::ob_server_ok));

    // Editing sets it back to idle; a failing server ends in fail.
    QTest::keyClick(d->serverField(), Qt::Key_Backspace);
    EXPECT_EQ(d->serverState(), OnboardingDialog::ServerState::idle);
    server.peer().on("GET", QStringLiteral("/api/health")).reply(500);
    d->serverField()->setText(server.baseUrl());
    click(test);
    ASSERT_TRUE(spinUntil([&] { return d->serverState() != OnboardingDialog::ServerState::testing; }));
    EXPECT_EQ(d->serverState(), OnboardingDialog::ServerState::fail);
}

// With no music directory set, the folder step shows the download service's song folder and no
// reset-to-default button. The chosen folder is only stored and shown, not scanned, until the last
// step is confirmed. The reset button clears the setting again.
TEST_F(OnboardingTest, TheFolderStepPicksResetsAndScansOnlyAtTheEnd)
{
    settings.setMusicDirectory(std::nullopt);
    const QString defaultFolder = downloads.songsDir();
    start(false, &ended);
    OnboardingDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    click(named(d, QStringLiteral("onboardingMain")));
    ASSERT_EQ(d->step(), 1);
    EXPECT_EQ(d->folderPath(), defaultFolder);
    EXPECT_EQ(named(d, QStringLiteral("onboardingFolderDefault")), nullptr);

    // A folder that cannot be written: the error shows and the setting stays unset.
    answerFolder(homeFile(QStringLiteral("Missing")));
    click(named(d, QStringLiteral("onboardingFolderChange")));
    ASSERT_TRUE(spinUntil([&] { return d->folderError().has_value(); }));
    EXPECT_EQ(*d->folderError(), L::byCode(QStringLiteral("en"), Texts::ob_folder_failed));
    EXPECT_EQ(settings.getMusicDirectory(), std::nullopt);

    // A writable one with a song in it: taken, not scanned yet.
    const QString chosen = homeFile(QStringLiteral("Picked"));
    put(QDir(chosen).filePath(QStringLiteral("song.mp3")));
    answerFolder(chosen);
    click(named(d, QStringLiteral("onboardingFolderChange")));
    ASSERT_TRUE(spinUntil([&] { return d->folderPath() == chosen; }));
    EXPECT_FALSE(d->folderError());
    EXPECT_TRUE(d->customFolder());
    ASSERT_NE(named(d, QStringLiteral("onboardingFolderDefault")), nullptr);
    EXPECT_TRUE(settings.records().getLocalSongs().isEmpty());

    // Back to the default, then to the chosen one again and on to the end.
    click(named(d, QStringLiteral("onboardingFolderDefault")));
    EXPECT_EQ(settings.getMusicDirectory(), std::nullopt);
    EXPECT_EQ(d->folderPath(), defaultFolder);
    // The folder answer given earlier still holds, so this click picks the same folder again.
    click(named(d, QStringLiteral("onboardingFolderChange")));
    ASSERT_TRUE(spinUntil([&] { return d->folderPath() == chosen; }));
    click(named(d, QStringLiteral("onboardingMain")));
    click(named(d, QStringLiteral("onboardingMain")));
    ASSERT_EQ(d->step(), 3);
    // The last step hides skip; confirming it ends the routine, and the later scan finds the one
    // song.
    EXPECT_EQ(named(d, QStringLiteral("onboardingSkip"))->isVisibleTo(d), false);
    click(named(d, QStringLiteral("onboardingMain")));
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_TRUE(spinUntil([&] { return settings.records().getLocalSongs().size() == 1; }));
    // Nothing was typed: no server saved.
    EXPECT_TRUE(settings.servers().getSavedServers().isEmpty());
}

} // namespace
