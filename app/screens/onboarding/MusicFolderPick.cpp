#include "screens/onboarding/MusicFolderPick.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "widgets/common/FileDialogs.h"

bool canWriteInFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // QTemporaryFile creates exclusively under a random name: nothing already there is opened.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tavix_write_test.XXXXXX")));
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    const QString path = probe.fileName();
    const bool written = probe.write("ok") == 2 && probe.flush();
    probe.close();
    const bool removed = QFile::remove(path);
    return written && removed;
}

QCoro::Task<MusicFolderPick> pickMusicFolder(SettingsService settings, QWidget* parent)
{
    std::optional<QString> folder;
    try {
        auto picking = FileDialogs::pickFolder(parent);
        folder = co_await std::move(picking);
    } catch (...) {
        co_return MusicFolderPick::cancelled;
    }
    if (!folder || folder->trimmed().isEmpty())
        co_return MusicFolderPick::cancelled;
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
