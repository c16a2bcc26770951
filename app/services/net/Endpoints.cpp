/*
 * Resolves each endpoint's base address from a process-wide table of environment overrides,
 * falling back to built-in defaults. The table is guarded by a mutex. The first call to base or
 * environmentErrors fills it, and reloadForTesting refills it. An override is accepted only when
 * loopbackBase normalises it. Any other non-empty value is logged, recorded as an error and mapped
 * to unreachableBase, so that endpoint never falls back to its default.
 */
#include "services/net/Endpoints.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

// What the process environment says; the environment is the process's, and so is this.
struct Overrides {
    // False until the first load; base and environmentErrors load on demand when they see it
    // false.
    bool loaded = false;
    QHash<Endpoint, QString> bases;
    QStringList errors;
};

QMutex& overridesLock()
{
    // Function-local statics are initialised once and thread-safely on first call, so the lock
    // exists before any lookup, whatever the static initialisation order.
    static QMutex lock;
    return lock;
}

Overrides& overrides()
{
    static Overrides state;
    return state;
}

// Call with the lock held.
void load(Overrides& state)
{
    // Cleared so a reload cannot keep an override whose variable has since been unset.
    state.bases.clear();
    state.errors.clear();
    for (const Endpoint endpoint : Endpoints::all()) {
        const QString variable = Endpoints::variableName(endpoint);
        const QString value = qEnvironmentVariable(variable.toLatin1().constData());
        // Unset and empty both mean no override, and the endpoint keeps its default.
        if (value.isEmpty())
            continue;
        if (const auto base = Endpoints::loopbackBase(value)) {
            state.bases.insert(endpoint, *base);
            continue;
        }
        const QString message =
            QStringLiteral("Refused %1=\"%2\": an endpoint override must be an http or https address on "
                           "127.0.0.1, ::1 or localhost (a port and a path are fine); %1 now points at %3, "
                           "where nothing answers.")
                .arg(variable, value, Endpoints::unreachableBase());
        qWarning().noquote() << message;
        state.errors.append(message);
        // Without this entry, base would fall back to the default for a refused value.
        state.bases.insert(endpoint, Endpoints::unreachableBase());
    }
    state.loaded = true;
}

} // namespace

QString Endpoints::base(Endpoint endpoint)
{
    QMutexLocker locker(&overridesLock());
    Overrides& state = overrides();
    if (!state.loaded)
        load(state);
    // Only endpoints whose variable was set have an entry, accepted or refused; every other
    // endpoint gets defaultBase.
    return state.bases.value(endpoint, defaultBase(endpoint));
}

QUrl Endpoints::url(Endpoint endpoint, const QString& path)
{
    return QUrl(base(endpoint) + path);
}

QString Endpoints::defaultBase(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::HostedService: return QStringLiteral("https://api.tavixmusic.app/music");
    case Endpoint::MusicServer: return QStringLiteral("http://127.0.0.1:3000");
    case Endpoint::Lrclib: return QStringLiteral("https://lrclib.net");
    case Endpoint::SpotifyWeb: return QStringLiteral("https://open.spotify.com");
    case Endpoint::SpotifyApi: return QStringLiteral("https://api.spotify.com");
    case Endpoint::SpotifyAccounts: return QStringLiteral("https://accounts.spotify.com");
    case Endpoint::YouTube: return QStringLiteral("https://www.youtube.com");
    case Endpoint::YouTubeImages: return QStringLiteral("https://i.ytimg.com");
    case Endpoint::WebSearch: return QStringLiteral("https://html.duckduckgo.com");
    }
    // Reached only for a value outside the enumerators, for example one made by a cast.
    return unreachableBase();
}

QString Endpoints::name(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::HostedService: return QStringLiteral("HOSTED_SERVICE");
    case Endpoint::MusicServer: return QStringLiteral("MUSIC_SERVER");
    case Endpoint::Lrclib: return QStringLiteral("LRCLIB");
    case Endpoint::SpotifyWeb: return QStringLiteral("SPOTIFY_WEB");
    case Endpoint::SpotifyApi: return QStringLiteral("SPOTIFY_API");
    case Endpoint::SpotifyAccounts: return QStringLiteral("SPOTIFY_ACCOUNTS");
    case Endpoint::YouTube: return QStringLiteral("YOUTUBE");
    case Endpoint::YouTubeImages: return QStringLiteral("YOUTUBE_IMAGES");
    case Endpoint::WebSearch: return QStringLiteral("WEB_SEARCH");
    }
    return {};
}

QString Endpoints::variableName(Endpoint endpoint)
{
    // Endpoint::Lrclib, for example, gives TAVIX_ENDPOINT_LRCLIB.
    return QStringLiteral("TAVIX_ENDPOINT_") + name(endpoint);
}

QList<Endpoint> Endpoints::all()
{
    // load reads variables only for the endpoints listed here, so an endpoint left out could never
    // be overridden.
    return {Endpoint::HostedService, Endpoint::MusicServer, Endpoint::Lrclib, Endpoint::SpotifyWeb,
        Endpoint::SpotifyApi, Endpoint::SpotifyAccounts, Endpoint::YouTube, Endpoint::YouTubeImages,
        Endpoint::WebSearch};
}

QStringList Endpoints::environmentErrors()
{
    QMutexLocker locker(&overridesLock());
    Overrides& state = overrides();
    if (!state.loaded)
        load(state);
    // Returns a copy taken while the lock is held.
    return state.errors;
}

void Endpoints::reloadForTesting()
{
    QMutexLocker locker(&overridesLock());
    // Loads every time it is called, unlike base, which loads only when the table is still
    // unloaded.
    load(overrides());
}

std::optional<QString> Endpoints::loopbackBase(const QString& value)
{
    const QUrl url(value, QUrl::StrictMode);
    // StrictMode rejects malformed input instead of repairing it; a relative value has no scheme
    // or host to check.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A base address is scheme, host, port and path; anything else would not survive a path
    // being appended to it.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    // The host is compared decoded and lower-cased, so LOCALHOST passes; QUrl gives an IPv6 host
    // without brackets, hence the plain ::1.
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("::1") && host != QLatin1String("localhost"))
        return std::nullopt;
    QString base = url.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}
