#pragma once

#include <QNetworkReply>
#include <QPointer>

#include "services/net/ByteStream.h"

// The body of one network reply as a byte stream. A time-out aborts the reply. The reply is
// not owned.
class ReplyByteStream : public ByteStream {
public:
    explicit ReplyByteStream(QNetworkReply* reply) : m_reply(reply) {}
    QCoro::Task<std::optional<QByteArray>> next(int idleMs) override;

    static constexpr qint64 chunkBytes = 256 * 1024;

private:
    QPointer<QNetworkReply> m_reply;
};
