#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <utility>

namespace tavix::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as the fake peer received it.
struct PeerRequest {
    QByteArray method;
    QByteArray target;   // as sent: path and query, still percent-encoded
    QString path;        // decoded path, without the query
    QByteArray rawQuery; // the query as sent, without the "?"
    QUrlQuery query;
    HeaderList headers; // in arrival order, names as sent
    QByteArray body;    // de-chunked when the client sent it chunked
    int connection = 0; // serial number of the TCP connection it came on (1, 2, ...)

    // First value of the header, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // A query item decoded as an HTML form field ("+" is a blank); empty when absent.
    QString formItem(const QString& name) const;
    bool hasQueryItem(const QString& name) const;
};

} // namespace tavix::test
