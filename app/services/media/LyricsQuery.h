#pragma once

#include <QList>
#include <QString>
#include <utility>

// One LRCLIB search: by track and artist ("track_name", "artist_name") or free text ("q").
struct LyricsQuery {
    QList<std::pair<QString, QString>> params;

    static LyricsQuery trackAndArtist(const QString& track, const QString& artist)
    {
        return {{{QStringLiteral("track_name"), track}, {QStringLiteral("artist_name"), artist}}};
    }
    static LyricsQuery freeText(const QString& text) { return {{{QStringLiteral("q"), text}}}; }

    bool isFreeText() const { return params.size() == 1 && params.first().first == QLatin1String("q"); }
    // The parameters as an HTML form query: UTF-8, percent-encoded, a blank as "+".
    QByteArray formEncoded() const;

    bool operator==(const LyricsQuery&) const = default;
};
