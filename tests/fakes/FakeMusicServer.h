#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// A music server played by the fake peer: GET /api/health answers {"ok": true}, GET
// /api/songs the songs added so far, and each added file is served at its own path. Slow or
// failing answers are scripted on peer() (its most recent route wins).
class FakeMusicServer {
public:
    FakeMusicServer();

    FakeHttpPeer& peer() { return m_peer; }
    QString baseUrl() const { return m_peer.baseUrl(); }

    // Adds a song whose addresses are relative ("/api/songs/<id>/stream", ...), or absolute
    // addresses on this server; the file bytes are served at the download address.
    QJsonObject addSong(const QString& id, const QString& title, const QString& artist, const QByteArray& bytes,
        bool absoluteAddresses = false);
    // Adds a song object as it stands (no file is served).
    void addRawSong(const QJsonValue& song) { m_songs.append(song); }
    // Serves bytes at a path ("/files/track.flac").
    PeerRoute& serveFile(const QString& path, const QByteArray& bytes);

    const QJsonArray& songs() const { return m_songs; }

private:
    FakeHttpPeer m_peer;
    QJsonArray m_songs;
};

} // namespace tavix::test
