#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <memory>
#include <optional>
#include <sqlite3.h>

#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/MusicFolderFixture.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"

namespace tavix::test {

// A shown window over a temporary home with a music folder; the folder dialog answered by
// the test.
class SettingsUiTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // Openers resume from the event loop: let them finish while the store is still there.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        MusicFolderTest::TearDown();
    }

    void answerFolder(std::optional<QString> path, int* asked = nullptr)
    {
        dialogs.setFolderPicker([path, asked](QWidget*) -> QCoro::Task<std::optional<QString>> {
            if (asked)
                ++*asked;
            co_return path;
        });
    }
    void answerImage(std::optional<QString> path, int* asked = nullptr)
    {
        dialogs.setImagePicker([path, asked](QWidget*) -> QCoro::Task<std::optional<QString>> {
            if (asked)
                ++*asked;
            co_return path;
        });
    }

    // Makes the store refuse every write of `key` (a trigger in its database file).
    static void refuseWritesOf(const QString& key)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(PreferencesStore::defaultFilePath()).constData(), &db), SQLITE_OK);
        const QByteArray sql = "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = '" + key.toUtf8()
            + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    QWidget* overlay() const { return Overlays::topContent(window.get()); }
    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    template <typename T = QAbstractButton>
    static T* named(QWidget* root, const QString& name)
    {
        return root ? root->findChild<T*>(name) : nullptr;
    }
    static QAbstractButton* buttonWithText(QWidget* root, const QString& text)
    {
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            if (b->text() == text && b->isVisibleTo(root))
                return b;
        }
        return nullptr;
    }
    static void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        button->click();
    }

    std::unique_ptr<QWidget> window;
    // The dialogs every view of the test opens.
    FileDialogs dialogs{nullptr};
};

} // namespace tavix::test
