// The record readers on arbitrary JSON: a record or a JsonFormatError. A record that was read
// writes a stored form that reads back and writes the same text again.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/account/AppUser.h"
#include "models/account/DownloadQuota.h"
#include "models/json/JsonRead.h"
#include "models/library/LocalSong.h"
#include "models/library/Playlist.h"
#include "models/library/Profile.h"
#include "models/library/Song.h"

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:8080/api/");

QJsonObject reparse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject());
    return doc.object();
}

// Reads `json`; when that works, the written form must be a fixed point of write(read(.)).
template <typename Read>
void roundTrip(const QJsonObject& json, Read read)
{
    QByteArray first;
    try {
        first = JsonText::toJson(read(json).toJson());
    } catch (const JsonFormatError&) {
        return;
    }
    FUZZ_CHECK(JsonText::toJson(read(reparse(first)).toJson()) == first);
}

void readObject(const QJsonObject& json)
{
    roundTrip(json, [](const QJsonObject& o) { return Song::fromStoredJson(o); });
    roundTrip(json, [](const QJsonObject& o) { return LocalSong::fromJson(o); });
    try {
        // The stored list's direct writer and the general one agree byte for byte.
        const LocalSong song = LocalSong::fromJson(json);
        QByteArray direct;
        song.writeJson(direct);
        FUZZ_CHECK(direct == JsonText::toJson(song.toJson()));
    } catch (const JsonFormatError&) {}
    roundTrip(json, [](const QJsonObject& o) { return Playlist::fromJson(o); });
    roundTrip(json, [](const QJsonObject& o) { return Profile::fromJson(o); });
    roundTrip(json, [](const QJsonObject& o) { return AppUser::fromJson(o); });
    try {
        const Song song = Song::fromJson(json, kBase);
        for (const QString& address : {song.streamUrl, song.downloadUrl, song.coverUrl.value_or(QString())})
            FUZZ_CHECK(address.isEmpty() || address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    } catch (const JsonFormatError&) {}
    try {
        DownloadQuota::fromJson(json);
    } catch (const JsonFormatError&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    // The stored list's direct reader, where it answers, reads what the JSON reader reads.
    if (const std::optional<QList<LocalSong>> written = LocalSong::readWrittenList(text)) {
        FUZZ_CHECK(doc.isArray());
        QList<LocalSong> general;
        for (const QJsonValue& item : doc.array())
            general.append(LocalSong::fromJson(item.toObject()));
        FUZZ_CHECK(general == *written);
    }
    if (doc.isObject()) {
        readObject(doc.object());
    } else if (doc.isArray()) {
        try {
            Song::fromList(doc.array(), kBase);
        } catch (const JsonFormatError&) {}
        for (const QJsonValue& item : doc.array())
            if (item.isObject())
                readObject(item.toObject());
    }
    return 0;
}
