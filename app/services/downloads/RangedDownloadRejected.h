#pragma once

#include "services/net/NetworkError.h"

// A stream address that refused us (401, 403, 404, 410): asking again cannot help.
// Its text is "RangedDownloadRejected(HTTP <status>)".
class RangedDownloadRejected : public NetworkError {
public:
    explicit RangedDownloadRejected(int statusCode)
        : NetworkError(Kind::Status, QStringLiteral("RangedDownloadRejected(HTTP %1)").arg(statusCode), statusCode)
    {}
    int statusCode() const { return status(); }
};
