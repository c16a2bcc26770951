#pragma once

#include "models/library/LocalSong.h"

namespace tavix::test {

// The members of a local song record a test names; the others follow from its id.
struct SongFields {
    QString title; // the id when null
    QString artist;
    QString album;
    QString path; // "/m/<id>.mp3" when null
};

// A local song record, with no file behind it unless the test makes one at its path.
inline LocalSong localSong(const QString& id, const SongFields& fields = {})
{
    return LocalSong{id, fields.title.isNull() ? id : fields.title, fields.artist, fields.album,
        fields.path.isNull() ? QStringLiteral("/m/") + id + QStringLiteral(".mp3") : fields.path};
}

} // namespace tavix::test
