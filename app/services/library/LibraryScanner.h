#pragma once

#include <QCoroTask>
#include <QStringList>

#include "services/library/FolderSync.h"

class SettingsService;

// One folder sync: new audio files of the roots become local songs of the active profile, and
// records that no longer belong to the library are dropped. The new records of a root are
// stored in one write, not one full rewrite of the list per file.
class LibraryScanner {
public:
    // Throws only what the caller must drop (the sync chain never fails).
    static QCoro::Task<FolderSync> run(QStringList roots, const SettingsService& settings);

    // The audio files under root, in walk order, links not followed; the image cache's
    // leftovers are left out. Plain file-system work, safe on a worker thread.
    static QStringList walkAudioFiles(const QString& root);
    // True when the folder exists and can be listed.
    static bool isListable(const QString& folder);
    // "local_" + ms + "_" + i + "_" + microseconds in base 36.
    static QString makeId(int index);
};
