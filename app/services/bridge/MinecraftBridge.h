#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/json/JsonText.h"
#include "services/bridge/BridgeHttp.h"
#include "services/store/SettingsService.h"

struct BridgeState;
class CoverArt;
class LocaleController;
class LyricsService;
class PlayerService;
class QNetworkAccessManager;
struct LocalSong;
struct Song;

// A small HTTP and JSON interface on 127.0.0.1 through which a game client on the same computer
// reads what the player does (state, lyrics, library, playlists, queue, covers) and controls
// playback. Always on while the program runs; callers are admitted by the Host/Origin rule
// alone. The server, its caches and its network live as long as this object; answers still being
// worked on when it goes are dropped.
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
    // The status of an edit the preferences store refused.
    static constexpr int refusedStatus = 503;
    // A picture with more pixels is not decoded at all.
    static constexpr qint64 maxCoverPixels = 32LL * 1024 * 1024;
    static inline const QString favoritesId = QStringLiteral("__favorites");
    static inline const QString favoritesName = QStringLiteral("Favoriler");
    static inline const QString productName = QStringLiteral("Tavix Music");

    // The bridge keeps guarded pointers: once the player, the controller or the lyrics service is
    // gone, requests answer as without them. The covers of local songs come from `covers`, which
    // outlives the bridge.
    MinecraftBridge(PlayerService* player, LocaleController* locale, LyricsService* lyrics, SettingsService settings,
        CoverArt& covers);
    ~MinecraftBridge();
    MinecraftBridge(const MinecraftBridge&) = delete;
    MinecraftBridge& operator=(const MinecraftBridge&) = delete;

    // Binds 127.0.0.1:port once (0 = a free one) and returns the port; a failed bind leaves the
    // bridge off without a message and returns 0.
    quint16 listen(quint16 port = defaultPort, BridgeLimits limits = {});
    bool isListening() const;

    // Steady milliseconds for the lyrics wait; a steady timer by default.
    void setClock(std::function<qint64()> steadyMs);
    void setDownloadTimeouts(int connectMs, int headMs, int idleMs);

    // Integer syntax of "size" and "ms": decimal, or hexadecimal after "0x", blanks around it.
    static std::optional<qint64> parseInteger(const QString& text);
    // A PNG of the centred square of an image, scaled to size × size; none on any failure.
    static std::optional<QByteArray> squarePng(const QByteArray& bytes, int size);

private:
    QCoro::Task<BridgeResponse> handle(BridgeRequest request);
    static bool allowed(const BridgeRequest& request);
    nlohmann::ordered_json status();
    nlohmann::ordered_json lyricsJson() const;
    QString lyricsState() const;
    void ensureLyrics();
    QCoro::Task<> loadLyrics(QString id, Song song, std::optional<qint64> durationMs);
    // The library sorted by lower-cased title (stable), as JSON text or as the queue to play;
    // the sort and the writing run on a worker.
    static QCoro::Task<QByteArray> libraryBody(QList<LocalSong> unique);
    static QCoro::Task<QList<Song>> libraryQueue(QList<LocalSong> unique);
    static QList<LocalSong> sortedByTitle(const QList<LocalSong>& songs);
    static QByteArray libraryJson(const QList<LocalSong>& songs);
    static QList<Song> librarySongs(const QList<LocalSong>& songs);
    QList<Song> playlistSongs(const QString& id) const;
    std::optional<Song> findSong(const QString& id) const;
    QCoro::Task<std::optional<nlohmann::ordered_json>> play(BridgeRequest request);
    QCoro::Task<nlohmann::ordered_json> control(BridgeRequest request);
    QCoro::Task<std::optional<QByteArray>> cover(QString id, int size);
    QCoro::Task<std::optional<QByteArray>> download(QString address);
    static nlohmann::ordered_json localJson(const LocalSong& local);
    static nlohmann::ordered_json songJson(const Song& song);
    static BridgeResponse jsonResponse(const nlohmann::ordered_json& body);
    static BridgeResponse jsonTextResponse(QByteArray text);
    // A change the preferences store refused: {"error": "not_saved", "message": why}.
    static BridgeResponse refusedResponse(const QString& reason);
    QNetworkAccessManager& network();

    SettingsService m_settings;
    CoverArt& m_covers;
    // Shared so that an answer resuming after the bridge went can tell.
    std::shared_ptr<BridgeState> m_state;
};
