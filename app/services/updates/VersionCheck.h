#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

#include "services/updates/UpdateInfo.h"
#include "services/updates/UpdateNetwork.h"

// Asks the hosted service whether a newer version than the running one exists.
class VersionCheck {
public:
    // GET /api/app/version with the platform and the program's version, no token; none for any
    // failure or when nothing newer than `programVersion` is offered. Never throws. `limitMs`
    // bounds the whole exchange (tests shorten it).
    static QCoro::Task<std::optional<UpdateInfo>> fetch(
        UpdateNetwork network, QString programVersion, int limitMs = requestMs);
    // The offer in a 200 answer's body, for the program at `programVersion`; none when the body
    // is not a JSON object, nothing newer is offered or a member is of the wrong kind.
    static std::optional<UpdateInfo> read(const QByteArray& body, const QString& programVersion);
    // -1, 0 or 1 over every numeric part of each version before any "+".
    static int compareVersions(const QString& a, const QString& b);

    // The whole exchange's limit.
    static constexpr int requestMs = 10000;
    // The answer's byte cap: an offer with the notes of a few versions in every language is a
    // few tens of KB.
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
};
