#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <optional>

// An asynchronous sequence of byte chunks (a download in progress, ranged fetches one after
// another). The consumer gives the idle limit with each call.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // The next chunk, or none at the end of the stream. Throws NetworkError with the kind
    // Timeout when nothing arrives within idleMs, and the source's own error when it fails.
    virtual QCoro::Task<std::optional<QByteArray>> next(int idleMs) = 0;
};
