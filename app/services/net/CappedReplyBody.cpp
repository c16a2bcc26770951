#include "services/net/CappedReplyBody.h"

#include <QPointer>
#include <algorithm>
#include <utility>

CappedReplyBody::CappedReplyBody(QNetworkReply* reply, qint64 maxBytes)
{
    if (!reply)
        return;
    // Drained at every arrival, so the reply needs no more than this between two of them.
    constexpr qint64 bufferBytes = 256 * 1024;
    reply->setReadBufferSize(std::min(maxBytes + 1, bufferBytes));
    const auto refuse = [reply = QPointer<QNetworkReply>(reply), state = m_state] {
        if (!state->passed) {
            state->passed = true;
            state->body = QByteArray();
            if (reply)
                reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            refuse();
    });
    // Every arrival raises readyRead (the progress signal is rationed), so each is counted; the
    // end takes what is left before the caller hears of it.
    const auto drain = [reply, state = m_state, maxBytes, refuse] {
        if (state->passed)
            return;
        state->body += reply->read(maxBytes + 1 - state->body.size());
        if (state->body.size() > maxBytes || reply->bytesAvailable() > 0)
            refuse();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QObject::connect(reply, &QNetworkReply::finished, reply, drain);
}

QByteArray CappedReplyBody::take()
{
    return std::exchange(m_state->body, QByteArray());
}
