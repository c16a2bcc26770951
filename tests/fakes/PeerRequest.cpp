/*
 * Looks up headers and query items of a received request by scanning the stored lists in order.
 * Header names compare case-insensitively and the first match wins. Query lookups split the raw
 * query on '&' and decode each key as an HTML form does before comparing, so "a+b" and "a%20b"
 * both match the name "a b".
 */
#include "fakes/PeerRequest.h"

#include <QUrl>

namespace tavix::test {

namespace {
QString decodeFormPart(QByteArray part)
{
    // The '+' has to become a blank before percent-decoding, so a literal plus sent as "%2B" still
    // comes out as '+'.
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}
} // namespace

QByteArray PeerRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool PeerRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString PeerRequest::formItem(const QString& name) const
{
    // The first matching pair wins, so "x=1&x=2" gives "1". A pair without '=' counts as present
    // with an empty value.
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        if (decodeFormPart(key) == name)
            return equals < 0 ? QString() : decodeFormPart(pair.mid(equals + 1));
    }
    return {};
}

bool PeerRequest::hasQueryItem(const QString& name) const
{
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // Empty pairs, as in "a=1&&b" or an empty query, are skipped, so an empty name never
        // matches them.
        if (!pair.isEmpty() && decodeFormPart(equals < 0 ? pair : pair.left(equals)) == name)
            return true;
    }
    return false;
}

} // namespace tavix::test
