/*
 * Checks a path or address before wrapping it as a playlist source, and returns none for any it
 * rejects.
 */
#include "services/engine/AudioSource.h"

#include <QDir>
#include <QUrl>

std::optional<AudioSource> AudioSource::file(const QString& path, MediaItem tag)
{
    // Empty paths, paths with NUL, and paths with "://" are refused even when absolute.
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)
        || path.contains(QStringLiteral("://")))
        return std::nullopt;
    return AudioSource(Kind::file, path, std::move(tag));
}

std::optional<AudioSource> AudioSource::url(const QString& address, MediaItem tag)
{
    const QUrl parsed(address);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty() || address.contains(QChar(0)))
        return std::nullopt;
    // The address is kept fully percent-encoded.
    return AudioSource(Kind::url, parsed.toString(QUrl::FullyEncoded), std::move(tag));
}
