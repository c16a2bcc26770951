#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "models/json/JsonText.h"

// One music file of the local library, or a downloaded copy of a server song.
struct LocalSong {
    QString id;
    QString title;
    QString artist;
    QString album;
    QString path; // absolute path of the audio file

    // The artist of a song named only by its file: found by a scan or an import, and kept by
    // the downloader when the file name carries no artist.
    static QString deviceArtist() { return QStringLiteral("Cihaz"); }
    static QString downloaderArtist() { return QStringLiteral("Song Downloader"); }

    nlohmann::ordered_json toJson() const;
    // Appends the same text as JsonText::toJson(toJson()), written directly: the stored library list
    // is rewritten often and holds thousands of records. True when every member was printable
    // ASCII, written as it stands.
    bool writeJson(QByteArray& out) const;
    // Throws JsonFormatError on a member of the wrong type.
    static LocalSong fromJson(const QJsonObject& json);
    // A list as the stored library list is written (writeJson's records, no escapes, valid
    // UTF-8), read without a JSON document: a start reads tens of thousands of them. None when
    // the text has any other form; the general reader then reads it.
    static std::optional<QList<LocalSong>> readWrittenList(const QByteArray& utf8);

    bool operator==(const LocalSong&) const = default;
};
