#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>

#include "services/library/FolderSync.h"

class SettingsService;

// One folder sync: new audio files of the roots become local songs of the active profile, and
// records that no longer belong to the library are dropped. The new records are stored in
// batches that grow fourfold, not one full rewrite of the list per file: a large first scan
// shows its songs while it runs, and a run that ends keeps the batches already stored.
class LibraryScanner {
public:
    struct Batches {
        // New songs in the first batch of a root; every later batch holds four times the one before.
        qsizetype first = 2000;
        // Called after each batch but a root's last is stored, before the scan lets the event
        // loop run.
        std::function<void()> stored;
    };

    // Throws only what the caller must drop (the sync chain never fails).
    static QCoro::Task<FolderSync> run(QStringList roots, const SettingsService& settings, Batches batches);
    static QCoro::Task<FolderSync> run(QStringList roots, const SettingsService& settings)
    {
        return run(std::move(roots), settings, Batches());
    }

    // The audio files under root, in walk order, links not followed; the image cache's
    // leftovers are left out. Plain file-system work, safe on a worker thread.
    static QStringList walkAudioFiles(const QString& root);
    // True when the folder exists and can be listed.
    static bool isListable(const QString& folder);
    // "local_" + ms + "_" + i + "_" + microseconds in base 36.
    static QString makeId(int index);
};
