/*
 * Moves audio files out of legacy folders into the music folder, and after each successful move
 * migrates the stored records from the old path to the new one. moveFile renames, or else copies
 * through a part file. moveAudioToRoot flattens a whole legacy tree under free names and then
 * removes the emptied folder. migrateFromSupport moves only files lying directly in the support
 * folder, skips taken names and notes errors instead of throwing.
 */
#include "services/library/LegacyMigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "services/common/IgnoredError.h"
#include "services/library/LibraryScanner.h"
#include "services/library/MusicFiles.h"
#include "services/common/PartFile.h"
#include "services/store/SettingsService.h"

bool LegacyMigration::moveFile(const QString& source, const QString& target)
{
    if (QFile::rename(source, target))
        return true;
    const QString part = PartFile::partOf(target);
    // A part file left by an interrupted earlier attempt is removed first, since QFile::copy does
    // not overwrite an existing file.
    PartFile::discard(part);
    if (!QFile::copy(source, part) || !QFile::rename(part, target)) {
        PartFile::discard(part);
        return false;
    }
    // The source is removed only once the target holds the whole file; a failed remove still
    // counts as moved.
    if (QFileInfo::exists(source))
        QFile::remove(source);
    return true;
}

void LegacyMigration::moveAudioToRoot(
    const QString& legacy, const QString& musicFolder, const SettingsService& settings)
{
    // The whole list first: moving while walking would disturb the walk.
    const QStringList files = LibraryScanner::walkAudioFiles(legacy);
    for (const QString& file : files) {
        const QString target = MusicFiles::uniqueFile(musicFolder, MusicFiles::fileNameOf(file));
        if (!moveFile(file, target))
            continue;
        // Only moved files have their records changed; a skipped file keeps its old path.
        settings.records().migrateStoredPaths(file, target);
    }
    const QDir dir(legacy);
    // Hidden and system entries count, so a folder holding only those is kept.
    if (dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(legacy);
}

void LegacyMigration::migrateFromSupport(
    const QString& supportDir, const QString& songsDir, const SettingsService& settings)
{
    try {
        if (MusicFiles::normPath(QDir::cleanPath(supportDir)) == MusicFiles::normPath(QDir::cleanPath(songsDir)))
            return;
        const auto audioFiles = [&] {
            QStringList names;
            const QFileInfoList entries = QDir(supportDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
            for (const QFileInfo& info : entries) {
                if (MusicFiles::isAudioFileName(info.fileName()))
                    names.append(info.fileName());
            }
            return names;
        };
        const QDir support(supportDir);
        const QDir songs(songsDir);
        for (const QString& name : audioFiles()) {
            try {
                const QString from = support.filePath(name);
                const QString to = songs.filePath(name);
                // A name already taken in the songs folder leaves the file where it is; there is
                // no copy fallback here.
                if (MusicFiles::entryExists(to) || !QFile::rename(from, to))
                    continue;
                settings.records().migrateStoredPaths(from, to);
            } catch (...) {
                IgnoredError::note(
                    std::current_exception(), "this entry stays in the old folder; the others still move");
            }
        }
        MusicFiles::purgeCacheJunk(supportDir);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "what moved stays moved; the rest stays in the old folder");
    }
}
