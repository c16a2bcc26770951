/*
 * Drives the start-up store notice through the settings UI fixture. Each test opens a
 * PreferencesStore on a file under the test home, reads StoreNoticeFacts from it, and passes them
 * to showStoreNotice through the show helper. The helper keeps the returned coroutine task, so a
 * test can click the overlay closed and then wait for that task to finish. The last test walks
 * every app language and checks that the notice texts are translated and name the file.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "models/settings/AppLanguage.h"
#include "screens/onboarding/StoreNotice.h"
#include "screens/settings/SettingsUiFixture.h"
#include "services/locale/L.h"
#include "services/store/PreferencesStore.h"
#include "support/FullDisk.h"

using namespace tavix::test;

namespace {

// Holds the pending notice task as a field so it outlives each show call while the overlay is
// still open.
class StoreNoticeTest : public SettingsUiTest {
protected:
    // Shows the notice for `facts`; true when its task has ended.
    bool show(const StoreNoticeFacts& facts)
    {
        task.emplace(showStoreNotice(window.get(), facts));
        // Waits for either outcome: facts with nothing to say end the task with no overlay,
        // otherwise an overlay appears while the task stays pending until it is closed.
        spinUntil([&] { return task->isReady() || overlay(); });
        return task->isReady();
    }
    QString shownText(const QString& name) const
    {
        // Looks the label up by object name inside the current overlay; a missing overlay or label
        // gives an empty string, which the tests read as that paragraph not being shown.
        auto* label = overlay() ? overlay()->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QString();
    }
    void TearDown() override
    {
        SettingsUiTest::TearDown();
        // The task is dropped only after the base teardown has run.
        task.reset();
    }

    std::optional<QCoro::Task<>> task;
};

// A store found broken at the start is said once, with the file that keeps the old data.
TEST_F(StoreNoticeTest, ABrokenStoreIsSaidWithTheFileThatKeepsTheOldData)
{
    const QString path = homeFile(QStringLiteral("elsewhere/prefs.sqlite"));
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes 15 × 400 = 6000 bytes of plain text, so the file exists but cannot open as a
        // database and the store has to move it aside.
        file.write(QByteArray("not a database ").repeated(400));
    }
    const PreferencesStore store(path);
    const StoreNoticeFacts facts = StoreNoticeFacts::of(store);
    // A broken file fills movedAside, while unsaved stays false because this store can still be
    // written.
    ASSERT_FALSE(facts.movedAside.isEmpty());
    EXPECT_FALSE(facts.unsaved);
    ASSERT_FALSE(show(facts));
    EXPECT_EQ(overlay()->objectName(), QStringLiteral("storeNotice"));
    // The path is compared in native separators, so on Windows its slashes appear as backslashes.
    EXPECT_TRUE(shownText(QStringLiteral("storeMovedText")).contains(QDir::toNativeSeparators(store.movedAsidePath())));
    EXPECT_TRUE(shownText(QStringLiteral("storeUnsavedText")).isEmpty());
    click(named(overlay(), QStringLiteral("storeNoticeClose")));
    EXPECT_TRUE(spinUntil([&] { return task->isReady(); }));
    EXPECT_EQ(overlay(), nullptr);

    // The next start finds a sound store and says nothing.
    const PreferencesStore next(path);
    // Reopening the same path after the first store yields facts where any() is false, and show
    // then ends at once with no overlay.
    EXPECT_FALSE(StoreNoticeFacts::of(next).any());
    EXPECT_TRUE(show(StoreNoticeFacts::of(next)));
    EXPECT_EQ(overlay(), nullptr);
}

// A store that cannot be written now is said to keep no changes.
TEST_F(StoreNoticeTest, AStoreThatCannotBeWrittenSaysChangesAreNotKept)
{
    const QString path = homeFile(QStringLiteral("elsewhere/prefs.sqlite"));
    QDir().mkpath(QFileInfo(path).path());
    // Writes one value first, so a database already exists on the path before the disk is made
    // full.
    PreferencesStore(path).setBool(QStringLiteral("kept"), true);
    std::optional<StoreNoticeFacts> facts;
    {
        // FullDisk lives only while the store opens and its facts are read; the facts are copied
        // into the optional before it goes away.
        const FullDisk full(0);
        const PreferencesStore store(path);
        facts = StoreNoticeFacts::of(store);
    }
    EXPECT_TRUE(facts->unsaved);
    EXPECT_TRUE(facts->movedAside.isEmpty());
    ASSERT_FALSE(show(*facts));
    EXPECT_EQ(
        shownText(QStringLiteral("storeUnsavedText")), L::byCode(QStringLiteral("en"), Texts::store_unsaved_body));
    EXPECT_TRUE(shownText(QStringLiteral("storeMovedText")).isEmpty());
}

// Every language says both in its own words and names the file.
TEST_F(StoreNoticeTest, EveryLanguageSaysItInItsOwnWords)
{
    // One sample path with spaces serves as the path parameter for every lookup.
    const QString file = QStringLiteral("/home/u/.local/share/Tavix Music/preferences.sqlite.broken-20261216-221500");
    for (const AppLanguage& language : AppLanguage::all()) {
        for (const char* key : {"store_moved_title", "store_moved_body", "store_unsaved_title", "store_unsaved_body",
                 "change_not_saved", "playlist_not_created"}) {
            const QString text =
                L::ofRuntimeKey(language.code, QString::fromLatin1(key), {{QStringLiteral("path"), file}});
            // A lookup that returns its own key means the text is missing in that language.
            EXPECT_NE(text, QString::fromLatin1(key)) << language.code.toStdString() << " " << key;
            if (language.code != QStringLiteral("en")) {
                // Any language other than English must differ from English, so an untranslated
                // copy of the English text fails here.
                EXPECT_NE(text,
                    L::ofRuntimeKey(QStringLiteral("en"), QString::fromLatin1(key), {{QStringLiteral("path"), file}}))
                    << language.code.toStdString() << " " << key;
            }
        }
        // The moved body must really substitute the path placeholder in every language.
        EXPECT_TRUE(L::byCode(language.code, Texts::store_moved_body, {{QStringLiteral("path"), file}}).contains(file))
            << language.code.toStdString();
    }
}

} // namespace
