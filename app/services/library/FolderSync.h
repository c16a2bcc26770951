#pragma once

#include <QList>

#include "models/library/LocalSong.h"

// The outcome of one folder sync: the songs it added, in the order the walk found their files.
struct FolderSync {
    QList<LocalSong> added;
};
