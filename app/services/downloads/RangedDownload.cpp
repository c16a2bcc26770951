#include "services/downloads/RangedDownload.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <chrono>

namespace {

QCoro::Task<> pause(RangedDownload::Waiter wait, int ms)
{
    if (wait) {
        QCoro::Task<> recorded = wait(ms);
        co_await std::move(recorded);
        co_return;
    }
    QCoro::Task<> slept = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await std::move(slept);
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

NetworkError consumerTimeout(int idleMs)
{
    return NetworkError(NetworkError::Kind::Timeout, QStringLiteral("no data for %1 ms").arg(idleMs));
}

} // namespace

RangedDownload::RangedDownload(QString address, qint64 totalBytes)
    : RangedDownload(std::move(address), totalBytes, Limits())
{}

RangedDownload::RangedDownload(QString address, qint64 totalBytes, Limits limits)
    : m_address(std::move(address)), m_total(qMax<qint64>(0, totalBytes)), m_limits(limits),
      m_net(std::make_unique<QNetworkAccessManager>())
{}

RangedDownload::~RangedDownload()
{
    dropReply();
}

std::unique_ptr<ByteStream> rangedDownload(const QString& address, qint64 totalBytes, RangedDownload::Limits limits)
{
    return std::make_unique<RangedDownload>(address, totalBytes, limits);
}

void RangedDownload::startRange()
{
    const qint64 end = qMin(m_position + m_limits.rangeBytes, m_total) - 1;
    QNetworkRequest request{QUrl(m_address)};
    request.setRawHeader(
        "Range", QByteArray("bytes=") + QByteArray::number(m_position) + '-' + QByteArray::number(end));
    // The stream must come as it is: a transparently decoded body would not match its ranges.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_net->get(request);
    m_activity.follow(m_reply);
    m_headChecked = false;
    m_attemptBytes = 0;
}

void RangedDownload::dropReply()
{
    m_activity.follow(nullptr);
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
}

void RangedDownload::attemptFailed(std::exception_ptr error)
{
    dropReply();
    m_retries = (m_attemptBytes > 0 ? 0 : m_retries) + 1;
    if (m_retries > m_limits.maxRetries) {
        m_failed = error;
        m_net.reset();
        std::rethrow_exception(error);
    }
    m_pendingWaitMs = m_retries * m_limits.retryStepMs;
}

std::exception_ptr RangedDownload::checkHead()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403 || status == 404 || status == 410) {
        m_failed = std::make_exception_ptr(RangedDownloadRejected(status));
        dropReply();
        m_net.reset();
        std::rethrow_exception(m_failed);
    }
    if (status == 206) {
        // A range that starts elsewhere would write wrong bytes at this place.
        const QByteArray range = m_reply->rawHeader("Content-Range").trimmed();
        const QByteArray expected = "bytes " + QByteArray::number(m_position) + '-';
        if (!range.startsWith(expected))
            return std::make_exception_ptr(NetworkError(NetworkError::Kind::Format,
                QStringLiteral("unexpected Content-Range \"%1\"").arg(QString::fromLatin1(range)), status));
        return {};
    }
    if (status == 200 && m_position == 0)
        return {};
    return std::make_exception_ptr(
        NetworkError(NetworkError::Kind::Status, QStringLiteral("HTTP %1").arg(status), status));
}

QCoro::Task<std::optional<QByteArray>> RangedDownload::next(int idleMs)
{
    using Kind = NetworkError::Kind;
    if (m_failed)
        std::rethrow_exception(m_failed);
    const QDeadlineTimer consumer(idleMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(idleMs));
    const auto giveUp = [&] {
        dropReply();
        m_failed = std::make_exception_ptr(consumerTimeout(idleMs));
        m_net.reset();
        std::rethrow_exception(m_failed);
    };
    for (;;) {
        if (!m_reply) {
            if (m_position >= m_total) {
                m_net.reset();
                co_return std::nullopt;
            }
            if (m_pendingWaitMs > 0) {
                const int wait = m_pendingWaitMs;
                m_pendingWaitMs = 0;
                if (!consumer.isForever() && remainingMs(consumer) <= wait)
                    giveUp();
                QCoro::Task<> paused = pause(m_limits.wait, wait);
                co_await std::move(paused);
            }
            startRange();
        }
        if (!m_headChecked) {
            const QDeadlineTimer head(m_limits.headMs);
            bool stalled = false;
            while (m_reply && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                && !m_reply->isFinished()) {
                const bool consumerFirst = !consumer.isForever() && consumer.remainingTime() < head.remainingTime();
                const int limit = consumerFirst ? remainingMs(consumer) : remainingMs(head);
                auto waiting = m_activity.wait(limit);
                const bool woke = co_await std::move(waiting);
                if (!woke && m_reply && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                    && !m_reply->isFinished()) {
                    if (consumerFirst)
                        giveUp();
                    stalled = true;
                    break;
                }
            }
            if (!m_reply)
                throw NetworkError(Kind::Connection, QStringLiteral("request discarded"));
            if (stalled) {
                attemptFailed(std::make_exception_ptr(
                    NetworkError(Kind::Timeout, QStringLiteral("no answer within %1 ms").arg(m_limits.headMs))));
                continue;
            }
            if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
                attemptFailed(std::make_exception_ptr(NetworkError(Kind::Connection, m_reply->errorString())));
                continue;
            }
            if (const std::exception_ptr wrong = checkHead()) {
                attemptFailed(wrong);
                continue;
            }
            m_headChecked = true;
        }
        if (m_reply->bytesAvailable() > 0) {
            QByteArray chunk = m_reply->read(chunkBytes);
            m_position += chunk.size();
            m_attemptBytes += chunk.size();
            co_return chunk;
        }
        if (m_reply->isFinished()) {
            if (m_reply->error() != QNetworkReply::NoError) {
                attemptFailed(std::make_exception_ptr(NetworkError(Kind::Connection, m_reply->errorString())));
            } else if (m_attemptBytes == 0) {
                attemptFailed(std::make_exception_ptr(NetworkError(Kind::Format, QStringLiteral("empty response"))));
            } else {
                // A short answer: the next range starts where it stopped.
                m_retries = 0;
                dropReply();
            }
            continue;
        }
        const bool consumerFirst = !consumer.isForever() && consumer.remainingTime() < m_limits.idleMs;
        const int limit = consumerFirst ? remainingMs(consumer) : m_limits.idleMs;
        auto waiting = m_activity.wait(limit);
        const bool woke = co_await std::move(waiting);
        if (!woke && m_reply && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) {
            if (consumerFirst)
                giveUp();
            attemptFailed(std::make_exception_ptr(
                NetworkError(Kind::Timeout, QStringLiteral("no data for %1 ms").arg(m_limits.idleMs))));
        }
    }
}
