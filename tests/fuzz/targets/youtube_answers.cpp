// YouTube's answers on arbitrary bytes: the videos of a search or playlist answer have valid
// ids and no negative durations, the first of a kind is the first of all of that kind, and the
// text and clock readers take any value.
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/net/YouTubeClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject() || doc.isArray()) {
        const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        for (const QString& key : {QStringLiteral("videoRenderer"), QStringLiteral("playlistVideoRenderer"),
                 QStringLiteral("videoDetails")}) {
            const QList<QJsonObject> all = YouTubeClient::allObjects(root, key);
            const std::optional<QJsonObject> first = YouTubeClient::firstObject(root, key);
            FUZZ_CHECK(all.isEmpty() == !first.has_value());
            FUZZ_CHECK(all.isEmpty() || all.first() == *first);
            for (const QJsonObject& renderer : all) {
                if (const std::optional<YouTubeVideo> video = YouTubeClient::videoFromRenderer(renderer)) {
                    FUZZ_CHECK(YouTubeClient::isVideoId(video->id));
                    FUZZ_CHECK(!video->durationMs || *video->durationMs >= 0);
                }
            }
        }
        if (doc.isObject())
            YouTubeClient::textOf(doc.object().value(QStringLiteral("title")));
    }
    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<qint64> ms = YouTubeClient::parseClock(text))
        FUZZ_CHECK(*ms >= 0);
    if (const std::optional<QString> id = YouTubeClient::parseVideoId(text))
        FUZZ_CHECK(YouTubeClient::isVideoId(*id));
    return 0;
}
