#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

// The whole answer of one request.
struct HttpAnswer {
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
    bool tooLarge = false; // the body passed the caller's byte cap; it was aborted, no body kept

    bool answered() const { return status > 0 && !timedOut; }
};

// Small GET helpers shared by the clients of remote peers.
class HttpFetch {
public:
    // True for http and https addresses with a host: the only ones the program fetches.
    static bool isFetchable(const QUrl& url);

    // GET whose complete answer must arrive within limitMs and hold at most maxBytes (see
    // CappedReplyBody); the request is aborted when either passes. Never throws: the outcome is in
    // the answer. An address that is not fetchable gives an answer without status and with
    // errorText set.
    static QCoro::Task<HttpAnswer> get(
        QNetworkAccessManager& net, QNetworkRequest request, int limitMs, qint64 maxBytes);
    // POST of `body` under the same limits.
    static QCoro::Task<HttpAnswer> post(
        QNetworkAccessManager& net, QNetworkRequest request, QByteArray body, int limitMs, qint64 maxBytes);

    // The body decoded as the answer's content type says: its charset; UTF-8 for JSON types
    // without one; ISO-8859-1 otherwise.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    static QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& net, QNetworkRequest request,
        std::optional<QByteArray> body, int limitMs, qint64 maxBytes);
};
