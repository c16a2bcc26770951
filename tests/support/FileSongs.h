#pragma once

#include "models/library/Song.h"

namespace tavix::test {

// A song played from a file on disk, titled by its id.
inline Song fileSong(const QString& id, const QString& path)
{
    Song s;
    s.id = id;
    s.title = id;
    s.streamUrl = path;
    return s;
}

} // namespace tavix::test
