#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The remote parties whose base addresses the program knows.
enum class Endpoint {
    HostedService,   // the maker's hosted service (accounts, sync, updates, crash reports)
    MusicServer,     // the music server's built-in default
    Lrclib,          // the LRCLIB lyrics database
    SpotifyWeb,      // Spotify's web pages (embed, oEmbed)
    SpotifyApi,      // the Spotify Web API
    SpotifyAccounts, // Spotify's token service
    YouTube,
    YouTubeImages, // YouTube's image host
    WebSearch,     // DuckDuckGo's HTML search page
};

// The one place for remote base addresses. Each can be overridden through the environment
// variable TAVIX_ENDPOINT_<NAME> (so tests reach fakes on loopback), but only to an http or
// https address on 127.0.0.1, ::1 or localhost. A refused override is reported on the console
// and resolves to a loopback port nothing listens on, so a mistyped override never sends
// traffic to the real peer or anywhere else. The overrides are a table of the process's own
// environment, so they are kept once for the process rather than by an owner.
class Endpoints {
public:
    // The base address, without a trailing slash.
    static QString base(Endpoint endpoint);
    // The base address followed directly by `path` ("/api/search").
    static QUrl url(Endpoint endpoint, const QString& path);

    static QString defaultBase(Endpoint endpoint);
    // "HOSTED_SERVICE", "LRCLIB", ...
    static QString name(Endpoint endpoint);
    // "TAVIX_ENDPOINT_" followed by the name.
    static QString variableName(Endpoint endpoint);
    static QList<Endpoint> all();

    // The refusals of the environment's overrides, one message each; empty when all are fine.
    static QStringList environmentErrors();
    // Reads the environment again (the first use reads it once): for tests and fixtures that
    // point a peer at a fake after the start.
    static void reloadForTesting();

    // The base address an override value stands for (normalised, no trailing slash), or none
    // when the value is not an acceptable loopback address.
    static std::optional<QString> loopbackBase(const QString& value);

    // Where a refused override points: the discard port on loopback.
    static QString unreachableBase() { return QStringLiteral("http://127.0.0.1:9"); }
};
