#include "models/library/LocalSong.h"

#include "models/json/JsonRead.h"
#include "models/library/Song.h"

nlohmann::ordered_json LocalSong::toJson() const
{
    return nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("path"), path},
    });
}

bool LocalSong::writeJson(QByteArray& out) const
{
    out.append(R"({"id":)");
    bool ascii = JsonText::appendString(out, id);
    out.append(R"(,"title":)");
    ascii &= JsonText::appendString(out, title);
    out.append(R"(,"artist":)");
    ascii &= JsonText::appendString(out, artist);
    out.append(R"(,"album":)");
    ascii &= JsonText::appendString(out, album);
    out.append(R"(,"path":)");
    ascii &= JsonText::appendString(out, path);
    out.append('}');
    return ascii;
}

LocalSong LocalSong::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    LocalSong s;
    s.id = anyAsText(json.value(QStringLiteral("id")));
    s.title = text(json, QStringLiteral("title"), kUnknownTitle);
    s.artist = text(json, QStringLiteral("artist"), kUnknownArtist);
    s.album = text(json, QStringLiteral("album"));
    s.path = text(json, QStringLiteral("path"));
    return s;
}
