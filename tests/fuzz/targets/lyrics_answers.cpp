// LRCLIB's search answer on arbitrary bytes: the lyrics picked are the text of one of its
// entries, and whatever is picked reads as lyrics or as none. The first byte chooses the song's
// duration and the tolerance.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/library/Lyrics.h"
#include "services/media/LyricsService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::optional<double> target = data[0] & 1 ? std::optional<double>(data[0] >> 1) : std::nullopt;
    const double tolerance = data[0] & 2 ? 2 : 8;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    if (!doc.isArray())
        return 0;
    const std::optional<QString> picked = LyricsService::pickBest(doc.array(), target, tolerance);
    if (!picked)
        return 0;
    bool found = false;
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject entry = value.toObject();
        found = found || entry.value(QStringLiteral("syncedLyrics")).toString() == *picked
            || entry.value(QStringLiteral("plainLyrics")).toString() == *picked;
    }
    FUZZ_CHECK(found);
    if (const std::optional<Lyrics> lyrics = Lyrics::parse(*picked))
        FUZZ_CHECK(!lyrics->lines().isEmpty());
    return 0;
}
