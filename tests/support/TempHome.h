#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "services/store/SettingsService.h"

namespace tavix::test {

// Points HOME and the XDG folders at `root`, creating them; USERPROFILE is cleared.
void pointHomeAt(const QString& root);

// Registers a reset of a process-wide instance, run before and after every TempHomeTest.
void registerReset(std::function<void()> reset);
void runResets();

// Each test gets its own HOME and XDG folders and a fresh preferences store.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString homePath() const { return m_home->path(); }
    // A file path inside the temporary home.
    QString homeFile(const QString& relative) const;

    // The preferences store and change counter the test's objects are made with.
    PreferencesStore& homeStore() const { return PreferencesStore::shared(); }
    LibraryChanges& homeChanges() const { return LibraryChanges::instance(); }
    SettingsService homeSettings() const { return SettingsService(homeStore(), homeChanges()); }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedHome;
};

} // namespace tavix::test
