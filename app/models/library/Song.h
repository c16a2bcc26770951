#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "models/json/JsonText.h"

struct LocalSong;

// One playable track, local or remote. Songs have no value equality: compare their ids.
struct Song {
    QString id;
    QString title;
    QString artist;
    QString album;
    qint64 duration = 0; // milliseconds, 0 when unknown
    std::optional<QString> coverUrl;
    QString streamUrl;   // http(s) address or absolute local path
    QString downloadUrl; // for local songs, the file path

    // A song whose stream address carries a scheme is remote; otherwise it is a local file.
    bool isRemote() const { return streamUrl.contains(QLatin1String("://")); }

    nlohmann::ordered_json toJson() const;
    // The stored form that toJson writes. Throws JsonFormatError on a member of the wrong type.
    static Song fromStoredJson(const QJsonObject& json);
    // One song of the music server's list; relative addresses resolve against `baseUrl`.
    static Song fromJson(const QJsonObject& json, const QString& baseUrl);
    // Every object of the server's list, in order; other elements are skipped.
    static QList<Song> fromList(const QJsonArray& list, const QString& baseUrl);
    // A local file as a playable song: both addresses are the path.
    static Song fromLocal(const LocalSong& local);

    // Resolves a peer's address against the server base. Only http and https addresses come
    // out; anything else (file:, mpv protocols, a bare path) counts as no address ("").
    static QString resolvePeerAddress(const QString& raw, const QString& baseUrl);
};

inline const QString kUnknownTitle = QStringLiteral("Bilinmeyen");
inline const QString kUnknownArtist = QStringLiteral("Bilinmeyen Sanatçı");
