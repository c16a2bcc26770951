#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "models/json/OrderedJson.h"
#include "services/bridge/BridgeHttp.h"

class LocaleController;
class PlayerService;
struct LocalSong;
struct Song;

// A small HTTP and JSON interface on 127.0.0.1 through which a game client on the same computer
// reads what the player does (state, lyrics, library, playlists, queue, covers) and controls
// playback. Always on while the program runs; callers are admitted by the Host/Origin rule
// alone. Class-level: the server is a child of the application object and is never rebound.
class MinecraftBridge {
public:
    static constexpr quint16 defaultPort = 47820;
    static constexpr int apiVersion = 2;
    static constexpr int coverCacheSize = 300;
    static constexpr int defaultCoverSize = 96;
    static constexpr int minCoverSize = 16;
    static constexpr int maxCoverSize = 512;
    static constexpr qint64 lyricsWaitMs = 1500;
    static constexpr qint64 maxDownloadBytes = 8 * 1024 * 1024;
    // A picture with more pixels is not decoded at all.
    static constexpr qint64 maxCoverPixels = 32LL * 1024 * 1024;
    static inline const QString favoritesId = QStringLiteral("__favorites");
    static inline const QString favoritesName = QStringLiteral("Favoriler");
    static inline const QString productName = QStringLiteral("Tavix Music");

    // Binds 127.0.0.1:47820 once; a failed bind leaves the bridge off without a message. The
    // bridge keeps guarded pointers: once the player or the controller is gone, requests
    // answer as without them.
    static QCoro::Task<> start(PlayerService* player, LocaleController* locale);

    // Tests only: binds another port (0 = a free one) with the given limits; returns the port.
    static quint16 startForTest(
        PlayerService* player, LocaleController* locale, quint16 port = 0, BridgeLimits limits = {});
    static void setClockForTest(std::function<qint64()> steadyMs);
    static void setDownloadTimeoutsForTest(int connectMs, int headMs, int idleMs);
    // Tests only: closes the server and forgets every cached answer.
    static void reset();
    static bool isListening();

    // Integer syntax of "size" and "ms": decimal, or hexadecimal after "0x", blanks around it.
    static std::optional<qint64> parseInteger(const QString& text);
    // A PNG of the centred square of an image, scaled to size × size; none on any failure.
    static std::optional<QByteArray> squarePng(const QByteArray& bytes, int size);

private:
    static QCoro::Task<BridgeResponse> handle(BridgeRequest request);
    static bool allowed(const BridgeRequest& request);
    static OrderedJson status();
    static OrderedJson lyricsJson();
    static QString lyricsState();
    static void ensureLyrics();
    static QCoro::Task<> loadLyrics(QString id, Song song, std::optional<qint64> durationMs);
    static QList<LocalSong> library();
    static QList<Song> playlistSongs(const QString& id);
    static Song toSong(const LocalSong& local);
    static std::optional<Song> findSong(const QString& id);
    static QCoro::Task<std::optional<OrderedJson>> play(BridgeRequest request);
    static QCoro::Task<OrderedJson> control(BridgeRequest request);
    static QCoro::Task<std::optional<QByteArray>> cover(QString id, int size);
    static QCoro::Task<std::optional<QByteArray>> download(QString address);
    static OrderedJson localJson(const LocalSong& local);
    static OrderedJson songJson(const Song& song);
    static BridgeResponse jsonResponse(const OrderedJson& body);
};
