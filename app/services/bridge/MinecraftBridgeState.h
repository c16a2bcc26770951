#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "models/library/Lyrics.h"

class BridgeServer;
class LocaleController;
class LyricsService;
class PlayerService;
class QNetworkAccessManager;

// What one bridge keeps between requests.
struct BridgeState {
    BridgeState() { steady.start(); }
    // Steady milliseconds.
    qint64 now() const;

    QPointer<BridgeServer> server;
    QPointer<PlayerService> player;
    QPointer<LocaleController> locale;
    QPointer<LyricsService> lyricsService;
    QPointer<QNetworkAccessManager> network;
    // Cover cache by "id|size"; a miss is cached as none. Oldest first in coverOrder.
    QHash<QString, std::optional<QByteArray>> covers;
    std::deque<QString> coverOrder;
    std::optional<QString> seenId;
    qint64 seenAt = 0;
    std::optional<QString> lyricsId;
    std::optional<Lyrics> lyrics;
    bool lyricsLoading = false;
    std::function<qint64()> clock;
    QElapsedTimer steady;
    int connectMs = 4000;
    int headMs = 6000;
    int idleMs = 6000;
};
