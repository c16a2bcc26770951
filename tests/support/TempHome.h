#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "services/media/PictureCaches.h"
#include "services/store/SettingsService.h"

class PictureScope;
class SettingsScope;

namespace tavix::test {

// Points HOME and the XDG folders at `root`, creating them; USERPROFILE is cleared.
void pointHomeAt(const QString& root);

// Registers a reset of a process-wide instance, run before and after every TempHomeTest.
void registerReset(std::function<void()> reset);
void runResets();

// Qt's decoded-image cache is process-wide: its budget back to the one of the start values.
void resetImageCacheLimit();

// Each test gets its own HOME and XDG folders, its own preferences store and library change
// counter and its own picture caches, made before the test's own members (so they may be made
// with them) and gone after them. The store and the caches are published to every view through
// scopes on the application.
class TempHomeTest : public ::testing::Test {
protected:
    TempHomeTest();
    ~TempHomeTest() override;
    void SetUp() override;
    void TearDown() override;

    QString homePath() const { return m_home->path(); }
    // A file path inside the temporary home.
    QString homeFile(const QString& relative) const;

    // The preferences store and change counter the test's objects are made with; the store
    // opens again after closeHomeStore().
    PreferencesStore& homeStore() const;
    LibraryChanges& homeChanges() const { return *m_changes; }
    SettingsService homeSettings() const { return SettingsService(homeStore(), homeChanges()); }
    PictureCaches& homePictures() const { return *m_pictures; }
    // Closes the store's database (its next use opens the file again, as a new start would).
    // Nothing may hold the store then.
    void closeHomeStore();

private:
    void openHomeStore() const;

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedHome;
    std::unique_ptr<LibraryChanges> m_changes;
    std::unique_ptr<PictureCaches> m_pictures;
    PictureScope* m_pictureScope = nullptr;
    mutable std::unique_ptr<PreferencesStore> m_store;
    mutable SettingsScope* m_scope = nullptr;
};

} // namespace tavix::test
