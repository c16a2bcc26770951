/*
 * Hands out the body of a reply in chunks of at most chunkBytes, and std::nullopt marks a clean
 * end. Each call loops: it returns bytes already buffered, else reports the finish or its error,
 * else waits up to idleMs for more and checks again.
 */
#include "services/net/ReplyByteStream.h"

#include <QCoroNetworkReply>

#include "services/net/NetworkError.h"

QCoro::Task<std::optional<QByteArray>> ReplyByteStream::next(int idleMs)
{
    using Kind = NetworkError::Kind;
    for (;;) {
        if (!m_reply)
            throw NetworkError(Kind::Connection, QStringLiteral("request discarded"));
        if (m_reply->bytesAvailable() > 0)
            co_return m_reply->read(chunkBytes);
        if (m_reply->isFinished()) {
            if (m_reply->error() != QNetworkReply::NoError)
                throw NetworkError(Kind::Connection, m_reply->errorString());
            co_return std::nullopt;
        }
        // The wrapper outlives the wait: the wait is its member coroutine.
        auto device = qCoro(m_reply.data());
        auto readable = device.waitForReadyRead(idleMs);
        const bool woke = co_await std::move(readable);
        if (!m_reply)
            throw NetworkError(Kind::Connection, QStringLiteral("request discarded"));
        // An error wakes the wait too; the finish follows it at once.
        if (!woke && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()
            && m_reply->error() == QNetworkReply::NoError) {
            // Only a wait that ran out with nothing buffered, no finish and no error counts as
            // idle. Any other wake-up goes round the loop again.
            m_reply->abort();
            throw NetworkError(Kind::Timeout, QStringLiteral("no data for %1 ms").arg(idleMs));
        }
    }
}
