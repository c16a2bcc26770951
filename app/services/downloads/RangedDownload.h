#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "services/downloads/RangedDownloadRejected.h"
#include "services/net/ByteStream.h"
#include "services/net/ReplyActivity.h"

// One stream fetched as 1 MiB range requests, one after another, handed on chunk by chunk.
// A failed range is asked again from the first byte not yet handed on; three failures in a
// row without a byte are retried (after 0.5 s, 1 s, 1.5 s), the fourth ends the download with
// its own error ("HTTP <status>", "empty response", a time-out or the network's error). A 206
// must say in its Content-Range that it starts at the asked position; a 200 is taken only for
// the first range (a server that ignores ranges then sends it all).
//
// The consumer's idle limit (the `idleMs` of next) holds across retries and waits: when it
// passes, next fails with a NetworkError of kind Timeout. Destroying the stream aborts the
// request and closes its HTTP client (the consumer may stop at any time).
//
//     std::unique_ptr<ByteStream> bytes = rangedDownload(address, size);
//     co_await downloads.saveStreamToLibrary(*bytes, size, ...);
class RangedDownload : public ByteStream {
public:
    using Waiter = std::function<QCoro::Task<>(int ms)>;
    // Limits and the retry wait; tests shorten them or record the waits.
    struct Limits {
        qint64 rangeBytes = 1048576;
        int headMs = 20000; // the answer's head
        int idleMs = 20000; // between two body chunks
        int maxRetries = 3; // in a row without progress
        int retryStepMs = 500;
        Waiter wait; // the pause between retries; empty: a timer
    };

    RangedDownload(QString address, qint64 totalBytes);
    RangedDownload(QString address, qint64 totalBytes, Limits limits);
    ~RangedDownload() override;

    QCoro::Task<std::optional<QByteArray>> next(int idleMs) override;

    // Bytes handed on so far.
    qint64 position() const { return m_position; }

    static constexpr qint64 chunkBytes = 256 * 1024;

private:
    void startRange();
    void dropReply();
    // Ends the attempt with `error`: either schedules the retry or throws.
    void attemptFailed(std::exception_ptr error);
    // Checks the head; throws RangedDownloadRejected or hands back the attempt's error.
    std::exception_ptr checkHead();

    QString m_address;
    qint64 m_total;
    Limits m_limits;
    qint64 m_position = 0;
    qint64 m_attemptBytes = 0;
    int m_retries = 0;
    int m_pendingWaitMs = 0;
    bool m_headChecked = false;
    std::exception_ptr m_failed;
    std::unique_ptr<QNetworkAccessManager> m_net;
    QPointer<QNetworkReply> m_reply;
    ReplyActivity m_activity;
};

// The stream of `address` (its size in bytes from the manifest) as a ByteStream.
std::unique_ptr<ByteStream> rangedDownload(
    const QString& address, qint64 totalBytes, RangedDownload::Limits limits = RangedDownload::Limits());
