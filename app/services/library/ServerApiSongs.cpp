// The music server's song list read from its answer; no network here.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "services/library/ServerApi.h"
#include "services/net/NetworkError.h"

QList<Song> ServerApi::readSongs(const QByteArray& body, const QString& base)
{
    using Kind = NetworkError::Kind;
    // Stateless, so a body cut inside a multi-byte sequence counts as an error instead of leaving
    // bytes held back for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        throw NetworkError(Kind::Format, QStringLiteral("the song list is not UTF-8"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw NetworkError(Kind::Format, QStringLiteral("the song list is not JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        throw NetworkError(Kind::Format, QStringLiteral("the song list is not a JSON object"));
    const QJsonValue songs = doc.object().value(QStringLiteral("songs"));
    // A missing or null "songs" means an empty list, not an error: {"songs": null} gives zero
    // songs, while any other non-array value throws below.
    if (songs.isUndefined() || songs.isNull())
        return QList<Song>();
    if (!songs.isArray())
        throw NetworkError(Kind::Format, QStringLiteral("\"songs\" is not an array"));
    return Song::fromList(songs.toArray(), base);
}
