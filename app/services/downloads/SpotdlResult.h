#pragma once

#include <QList>
#include <QStringList>

#include "models/library/LocalSong.h"

// What one spotDL run left behind.
struct SpotdlResult {
    QList<LocalSong> added;  // the files recorded by this run, in folder-listing order
    QStringList errors;      // the output lines judged to be errors, or "spotdl exit <code>"
    QStringList failedNames; // song names or track addresses spotDL could not fetch
};
