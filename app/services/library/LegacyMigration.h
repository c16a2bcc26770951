#pragma once

#include <QString>

class SettingsService;

// Moves of music out of the folders earlier versions used, each file taking its library
// record along.
class LegacyMigration {
public:
    // Every audio file of the legacy tree moved flat into the music folder under a free name;
    // an emptied legacy folder is deleted. File errors skip the file; store errors throw.
    static void moveAudioToRoot(const QString& legacy, const QString& musicFolder, const SettingsService& settings);

    // Audio files lying directly in the application-support folder moved into its "songs"
    // folder (a taken name stays put), then the image-cache leftovers there are purged.
    // Never throws.
    static void migrateFromSupport(const QString& supportDir, const QString& songsDir, const SettingsService& settings);

    // Moves a file by renaming it, else by copying it (through a part file) and deleting the
    // source. True when the target holds the file afterwards.
    static bool moveFile(const QString& source, const QString& target);
};
