/*
 * Runs the folder picker and maps what happens to one of three outcomes. A picker that throws, or
 * one that returns nothing or blank, gives cancelled. A folder that fails the write check, or one
 * the store refuses with PreferencesError, gives notWritable. Otherwise the result is changed.
 */
#include "screens/onboarding/MusicFolderPick.h"

#include "services/common/IgnoredError.h"
#include "widgets/common/FileDialogs.h"

QCoro::Task<MusicFolderPick> pickMusicFolder(SettingsService settings, QWidget* parent)
{
    std::optional<QString> folder;
    try {
        auto picking = FileDialogs::pickFolder(parent);
        folder = co_await std::move(picking);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "a dialog that could not open counts as no choice");
        co_return MusicFolderPick::cancelled;
    }
    if (!folder || folder->trimmed().isEmpty())
        co_return MusicFolderPick::cancelled;
    // The trimmed path is the one checked and stored.
    const QString chosen = folder->trimmed();
    if (!canWriteInFolder(chosen))
        co_return MusicFolderPick::notWritable;
    try {
        settings.setMusicDirectory(chosen);
    } catch (const PreferencesError&) {
        // The store kept the old folder; to the user this folder could not be taken.
        co_return MusicFolderPick::notWritable;
    }
    co_return MusicFolderPick::changed;
}
