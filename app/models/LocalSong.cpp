/*
 * Converts a local library song to and from its stored JSON form: toJson writes the five members
 * in a fixed order through OrderedJson, and fromJson reads them back with the strict JsonRead
 * helpers.
 */
#include "models/LocalSong.h"

#include "models/JsonRead.h"
#include "models/Song.h"

OrderedJson LocalSong::toJson() const
{
    return OrderedJson::object({
        { QStringLiteral("id"), id },
        { QStringLiteral("title"), title },
        { QStringLiteral("artist"), artist },
        { QStringLiteral("album"), album },
        { QStringLiteral("path"), path },
    });
}

LocalSong LocalSong::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    LocalSong s;
    // The id is taken in any JSON type and written out as text, so a numeric id 42 becomes "42".
    s.id = anyAsText(json.value(QStringLiteral("id")));
    // An absent or null title or artist falls back to kUnknownTitle or kUnknownArtist, while album
    // and path become empty text.
    s.title = text(json, QStringLiteral("title"), kUnknownTitle);
    s.artist = text(json, QStringLiteral("artist"), kUnknownArtist);
    s.album = text(json, QStringLiteral("album"));
    s.path = text(json, QStringLiteral("path"));
    return s;
}
