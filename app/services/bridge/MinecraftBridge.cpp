/*
 * Serves a local JSON interface over BridgeServer that reports on the player and drives it. listen
 * creates the server with handle as its handler. handle first refuses requests that look like a
 * browser or do not name the loopback host, then routes by path to status, lyrics, library,
 * playlists, queue, cover, play and control. All changing bridge data lives in a shared
 * BridgeState, and coroutines keep only a weak_ptr to it across their awaits, so a result that
 * arrives after the bridge is destroyed is dropped. Lyrics are fetched lazily: status and /lyrics
 * call ensureLyrics, which starts loadLyrics once per current song, and lyricsState reports how
 * far that has got.
 */
#include "services/bridge/MinecraftBridge.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <deque>

#include "models/library/LocalSong.h"
#include "models/library/Lyrics.h"
#include "models/library/Song.h"
#include "services/bridge/BridgeServer.h"
#include "services/bridge/MinecraftBridgeState.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/locale/LocaleController.h"
#include "services/media/LyricsService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/SettingsService.h"

using Micros = std::chrono::microseconds;

// A clock set through setClock replaces the elapsed timer for every wait measured here.
qint64 BridgeState::now() const
{
    return clock ? clock() : steady.elapsed();
}

namespace {

// Truncates toward zero: 1999 µs gives 1 ms.
qint64 wholeMs(Micros t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

// Reads a QString member through a pointer-to-member, giving JSON null when there is no song, e.g.
// textOrNull(song, &Song::title).
nlohmann::ordered_json textOrNull(const std::optional<Song>& song, QString Song::*field)
{
    return song ? nlohmann::ordered_json((*song).*field) : nlohmann::ordered_json();
}

// Off, and any value outside the listed ones, falls through to "off".
QString repeatText(PlayRepeat repeat)
{
    switch (repeat) {
    case PlayRepeat::all: return QStringLiteral("all");
    case PlayRepeat::one: return QStringLiteral("one");
    case PlayRepeat::off: break;
    }
    return QStringLiteral("off");
}

// The host part of a Host header, lower-cased; none when the header is malformed.
std::optional<QString> hostName(const QByteArray& header)
{
    // Without a colon the whole value is the host. "LocalHost:8080" gives "localhost", while
    // "localhost:" or "localhost:80a" gives none.
    const QString value = QString::fromLatin1(header).trimmed().toLower();
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return value;
    const QString port = value.mid(colon + 1);
    if (port.isEmpty() || !std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return value.left(colon);
}

} // namespace

MinecraftBridge::MinecraftBridge(
    PlayerService* player, LocaleController* locale, LyricsService* lyrics, SettingsService settings, CoverArt& covers)
    : m_settings(settings), m_covers(covers), m_state(std::make_shared<BridgeState>())
{
    m_state->player = player;
    m_state->locale = locale;
    m_state->lyricsService = lyrics;
}

MinecraftBridge::~MinecraftBridge()
{
    // The server is created without a parent in listen, so it is deleted here; data() gives null
    // for an object already gone, and deleting null does nothing.
    delete m_state->server.data();
    delete m_state->network.data();
}

// Calling again while listening returns the existing port and ignores the new arguments. A failed
// bind returns 0 and keeps nothing, and port 0 returns the port the system picked.
quint16 MinecraftBridge::listen(quint16 port, BridgeLimits limits)
{
    BridgeState& s = *m_state;
    if (s.server)
        return s.server->port();
    auto* server = new BridgeServer([this](BridgeRequest request) { return handle(std::move(request)); }, limits);
    if (!server->listen(port)) {
        delete server;
        return 0;
    }
    s.server = server;
    return server->port();
}

void MinecraftBridge::setClock(std::function<qint64()> steadyMs)
{
    m_state->clock = std::move(steadyMs);
}

void MinecraftBridge::setDownloadTimeouts(int connectMs, int headMs, int idleMs)
{
    BridgeState& s = *m_state;
    s.connectMs = connectMs;
    s.headMs = headMs;
    s.idleMs = idleMs;
}

bool MinecraftBridge::isListening() const
{
    return m_state->server != nullptr;
}

// Accepts surrounding blanks, an optional sign and an optional "0x" prefix, then ASCII digits,
// with a–f allowed in hex only. " -0x1F " gives -31 and "+12" gives 12, while "1e3", "0x" and ""
// give none.
std::optional<qint64> MinecraftBridge::parseInteger(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        // QChar::isDigit also accepts digits from other scripts, so the code-point check keeps
        // only '0' to '9'.
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hex = base == 16 && QStringLiteral("abcdefABCDEF").contains(c);
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // The sign is applied after parsing the magnitude, so "-9223372036854775808" fails in
    // toLongLong and gives none.
    return negative ? -value : value;
}

bool MinecraftBridge::allowed(const BridgeRequest& request)
{
    // Browsers send these; a game client does not.
    for (const char* name : {"origin", "referer", "sec-fetch-site", "sec-fetch-mode", "sec-fetch-dest"})
        if (request.headerCount(name) > 0)
            return false;
    if (request.headerCount("host") != 1)
        return false;
    // The count of exactly one guarantees header() has a value here.
    const auto host = hostName(*request.header("host"));
    return host && (*host == QLatin1String("127.0.0.1") || *host == QLatin1String("localhost"));
}

BridgeResponse MinecraftBridge::jsonResponse(const nlohmann::ordered_json& body)
{
    return jsonTextResponse(JsonText::toJson(body));
}

BridgeResponse MinecraftBridge::jsonTextResponse(QByteArray text)
{
    // Every JSON answer forbids caching, so the client always reads the current player state.
    return BridgeResponse{200, "application/json; charset=utf-8", std::move(text), {{"Cache-Control", "no-store"}}};
}

BridgeResponse MinecraftBridge::refusedResponse(const QString& reason)
{
    BridgeResponse response = jsonResponse(nlohmann::ordered_json::object(
        {{QStringLiteral("error"), QStringLiteral("not_saved")}, {QStringLiteral("message"), reason}}));
    // Same JSON shape as other answers, with error "not_saved" and the store's message, but under
    // refusedStatus instead of 200.
    response.status = refusedStatus;
    return response;
}

QCoro::Task<BridgeResponse> MinecraftBridge::handle(BridgeRequest request)
{
    // Checked before routing, so a refused request never reaches the player or the settings.
    if (!allowed(request))
        co_return BridgeResponse::empty(403);
    const QString& path = request.path;
    // Only /play and /control look at the method; the read paths answer any method.
    const bool post = request.method == "POST";
    if (path == QLatin1String("/status"))
        co_return jsonResponse(status());
    if (path == QLatin1String("/lyrics")) {
        ensureLyrics();
        co_return jsonResponse(lyricsJson());
    }
    if (path == QLatin1String("/library")) {
        // The body comes back as finished JSON text from libraryBody and is sent without parsing
        // again.
        auto writing = libraryBody(m_settings.records().getLocalSongsUnique());
        co_return jsonTextResponse(co_await std::move(writing));
    }
    if (path == QLatin1String("/playlists")) {
        const SettingsService& settings = m_settings;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // Favorites always come first, followed by each stored playlist in store order. Counts are
        // of stored ids, so /playlist may return fewer songs when ids resolve to nothing or
        // repeat.
        list.push_back(nlohmann::ordered_json::object(
            {{QStringLiteral("id"), favoritesId}, {QStringLiteral("name"), favoritesName},
                {QStringLiteral("count"), int(settings.collections().getFavoriteIds().size())}}));
        for (const Playlist& p : settings.collections().getPlaylists())
            list.push_back(nlohmann::ordered_json::object({{QStringLiteral("id"), p.id},
                {QStringLiteral("name"), p.name}, {QStringLiteral("count"), int(p.songIds.size())}}));
        co_return jsonResponse(nlohmann::ordered_json::object({{QStringLiteral("playlists"), list}}));
    }
    if (path == QLatin1String("/playlist")) {
        nlohmann::ordered_json songs = nlohmann::ordered_json::array();
        // An id that matches nothing gives an empty song list, not a 404.
        for (const Song& song : playlistSongs(request.queryValue(QStringLiteral("id")).value_or(QString())))
            songs.push_back(songJson(song));
        co_return jsonResponse(nlohmann::ordered_json::object({{QStringLiteral("songs"), songs}}));
    }
    if (path == QLatin1String("/queue")) {
        const QPointer<PlayerService> player = m_state->player;
        nlohmann::ordered_json songs = nlohmann::ordered_json::array();
        int index = -1;
        if (player) {
            for (const Song& song : player->queue())
                songs.push_back(songJson(song));
            // index stays -1 without a handler, while the songs still come from the player's
            // queue.
            index = player->handler() ? player->handler()->currentIndex() : -1;
        }
        co_return jsonResponse(
            nlohmann::ordered_json::object({{QStringLiteral("index"), index}, {QStringLiteral("songs"), songs}}));
    }
    if (path == QLatin1String("/cover")) {
        // A missing or malformed size falls back to defaultCoverSize, and any number is clamped to
        // minCoverSize..maxCoverSize, so "size=-5" gives minCoverSize.
        const auto parsed = parseInteger(request.queryValue(QStringLiteral("size")).value_or(QString()));
        const int size = int(std::clamp<qint64>(parsed.value_or(defaultCoverSize), minCoverSize, maxCoverSize));
        auto covering = cover(request.queryValue(QStringLiteral("id")).value_or(QString()), size);
        const std::optional<QByteArray> png = co_await std::move(covering);
        if (!png)
            co_return BridgeResponse::empty(404);
        co_return BridgeResponse{200, "image/png", *png, {{"Cache-Control", "no-store"}}};
    }
    if (path == QLatin1String("/play") || path == QLatin1String("/control")) {
        // The answer is also 405 when the player is gone, not only for a method other than POST.
        if (!post || !m_state->player)
            co_return BridgeResponse::empty(405);
        try {
            if (path == QLatin1String("/play")) {
                auto playing = play(request);
                const std::optional<nlohmann::ordered_json> answer = co_await std::move(playing);
                // play gives none when the song, the queue item or the list cannot be found, which
                // becomes a 404.
                co_return answer ? jsonResponse(*answer) : BridgeResponse::empty(404);
            }
            auto controlling = control(request);
            const nlohmann::ordered_json answer = co_await std::move(controlling);
            co_return jsonResponse(answer);
        } catch (const PreferencesError& error) {
            // The store refused the change (a full disk, a lock): the client reads why.
            co_return refusedResponse(QString::fromStdString(error.what()));
        }
    }
    co_return BridgeResponse::empty(404);
}

// Calls ensureLyrics first so the "lyrics" field follows the current song. Each field has a
// fallback for a missing player or handler, so the same keys always appear.
nlohmann::ordered_json MinecraftBridge::status()
{
    ensureLyrics();
    const BridgeState& s = *m_state;
    const QPointer<PlayerService> player = s.player;
    const std::optional<Song> song = player ? player->currentSong() : std::nullopt;
    SongAudioHandler* handler = player ? player->handler() : nullptr;
    return nlohmann::ordered_json::object({
        {QStringLiteral("app"), productName},
        {QStringLiteral("api"), apiVersion},
        {QStringLiteral("playing"), player && player->playing()},
        {QStringLiteral("id"), textOrNull(song, &Song::id)},
        {QStringLiteral("title"), textOrNull(song, &Song::title)},
        {QStringLiteral("artist"), textOrNull(song, &Song::artist)},
        {QStringLiteral("album"), textOrNull(song, &Song::album)},
        {QStringLiteral("positionMs"), handler ? wholeMs(handler->livePosition()) : qint64(0)},
        {QStringLiteral("durationMs"), player ? wholeMs(player->duration()) : qint64(0)},
        {QStringLiteral("lyrics"), song ? lyricsState() : QStringLiteral("none")},
        {QStringLiteral("volume"), player ? player->volume() : 1.0},
        {QStringLiteral("shuffle"), handler && handler->shuffle()},
        {QStringLiteral("repeat"), player ? repeatText(player->repeat()) : QStringLiteral("off")},
        {QStringLiteral("queueIndex"), handler ? handler->currentIndex() : -1},
        {QStringLiteral("queueLength"), handler ? handler->queueLength() : 0},
        {QStringLiteral("lang"), s.locale ? s.locale->code() : QStringLiteral("en")},
    });
}

// "loading" while a fetch runs or before one has been started for a song; "none" once a fetch
// ended without lyrics; otherwise synced or plain.
QString MinecraftBridge::lyricsState() const
{
    const BridgeState& s = *m_state;
    if (s.lyricsLoading || !s.lyricsId)
        return QStringLiteral("loading");
    if (!s.lyrics)
        return QStringLiteral("none");
    return s.lyrics->synced() ? QStringLiteral("synced") : QStringLiteral("plain");
}

nlohmann::ordered_json MinecraftBridge::lyricsJson() const
{
    const BridgeState& s = *m_state;
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    if (s.lyrics) {
        // Each timed line carries its time as a count, and untimed lines carry null.
        for (const LyricLine& line : s.lyrics->lines())
            lines.push_back(nlohmann::ordered_json::object(
                {{QStringLiteral("t"),
                     line.time ? nlohmann::ordered_json(qint64(line.time->count())) : nlohmann::ordered_json()},
                    {QStringLiteral("text"), line.text}}));
    }
    return nlohmann::ordered_json::object(
        {{QStringLiteral("id"), s.lyricsId ? nlohmann::ordered_json(*s.lyricsId) : nlohmann::ordered_json()},
            {QStringLiteral("state"), lyricsState()}, {QStringLiteral("synced"), s.lyrics && s.lyrics->synced()},
            {QStringLiteral("lines"), lines}});
}

// seenAt records when the current id was first seen. A new song with duration 0 stays "loading"
// with no fetch until lyricsWaitMs have passed. It is then fetched with the player's duration if
// that is positive, else with none.
void MinecraftBridge::ensureLyrics()
{
    BridgeState& s = *m_state;
    const QPointer<PlayerService> player = s.player;
    if (!player || !player->currentSong())
        return;
    const Song song = *player->currentSong();
    if (song.id != s.seenId) {
        s.seenId = song.id;
        s.seenAt = s.now();
    }
    // One fetch per song id: later calls for the same song do nothing, even when that fetch found
    // no lyrics.
    if (s.lyricsId == song.id)
        return;
    const qint64 d = song.duration;
    if (d < 1 && s.now() - s.seenAt < lyricsWaitMs) {
        // The player may not know the duration yet; a later call asks.
        s.lyricsId.reset();
        s.lyrics.reset();
        s.lyricsLoading = true;
        return;
    }
    // lyricsId is set before the fetch starts, so loadLyrics can tell a reply for an older song
    // from the current one.
    s.lyricsId = song.id;
    s.lyrics.reset();
    s.lyricsLoading = true;
    std::optional<qint64> duration;
    if (d >= 1)
        duration = d;
    else if (player->duration() > Micros(0))
        duration = wholeMs(player->duration());
    Guard::start(loadLyrics(song.id, song, duration));
}

QCoro::Task<> MinecraftBridge::loadLyrics(QString id, Song song, std::optional<qint64> durationMs)
{
    std::optional<std::chrono::milliseconds> duration;
    if (durationMs)
        duration = std::chrono::milliseconds(*durationMs);
    // If the bridge is destroyed during the await, lock fails below and nothing is written.
    const std::weak_ptr<BridgeState> alive = m_state;
    std::optional<Lyrics> found;
    try {
        if (LyricsService* lyrics = m_state->lyricsService) {
            auto finding = lyrics->forSong(std::move(song), duration);
            found = co_await std::move(finding);
        }
    } catch (...) {
        // Any failure in the lookup is treated as no lyrics, so the state still leaves "loading".
        IgnoredError::note(std::current_exception(), "counts as no lyrics");
    }
    const std::shared_ptr<BridgeState> s = alive.lock();
    // A result for a song that is no longer the one asked for is dropped; the newer fetch owns the
    // state.
    if (!s || s->lyricsId != id)
        co_return;
    s->lyrics = found;
    s->lyricsLoading = false;
}

// Resolves a favorites or playlist id to songs. Each stored id is tried as is, with "server_" or
// "local_" added, and with a leading "server_" removed, against local songs first; streamed songs
// are then looked up by the stored id alone. For example, "server_abc" tries "server_abc",
// "server_server_abc", "local_server_abc" and "abc". Ids that resolve to nothing are skipped, and
// a song reached twice appears once, at its first place.
QList<Song> MinecraftBridge::playlistSongs(const QString& id) const
{
    const SettingsService& settings = m_settings;
    QStringList ids;
    if (id == favoritesId) {
        ids = settings.collections().getFavoriteIds();
    } else {
        for (const Playlist& p : settings.collections().getPlaylists()) {
            if (p.id == id) {
                ids = p.songIds;
                break;
            }
        }
    }
    QHash<QString, LocalSong> locals;
    for (const LocalSong& song : settings.records().getLocalSongs())
        locals.insert(song.id, song);
    const QHash<QString, Song> streamed = settings.collections().getStreamedSongs();
    QList<Song> out;
    QSet<QString> taken;
    for (const QString& songId : ids) {
        QStringList candidates{songId, QStringLiteral("server_") + songId, QStringLiteral("local_") + songId};
        if (songId.startsWith(QLatin1String("server_")))
            candidates.append(songId.mid(7));
        std::optional<Song> song;
        for (const QString& c : candidates) {
            if (const auto it = locals.constFind(c); it != locals.constEnd()) {
                song = Song::fromLocal(*it);
                break;
            }
        }
        if (!song && streamed.contains(songId))
            song = streamed.value(songId);
        if (!song || taken.contains(song->id))
            continue;
        taken.insert(song->id);
        out.append(*song);
    }
    return out;
}

// Searches only the current song and the player's queue, not the library or playlists.
std::optional<Song> MinecraftBridge::findSong(const QString& id) const
{
    const QPointer<PlayerService> player = m_state->player;
    if (!player)
        return std::nullopt;
    if (player->currentSong() && player->currentSong()->id == id)
        return player->currentSong();
    const SongAudioHandler* handler = player->handler();
    return handler ? handler->songAt(handler->indexOfId(id)) : std::nullopt;
}

// With "from=queue" it skips to that queue item, with "playlist:<id>" it uses playlistSongs, and
// with anything else it uses the library order. With shuffle=1 the list is shuffled and its first
// song starts, whatever the id. Otherwise the song with that id must be in the list. It gives none
// when there is no player, no match or an empty list.
QCoro::Task<std::optional<nlohmann::ordered_json>> MinecraftBridge::play(BridgeRequest request)
{
    const QPointer<PlayerService> player = m_state->player;
    const std::optional<QString> id = request.queryValue(QStringLiteral("id"));
    const QString from = request.queryValue(QStringLiteral("from")).value_or(QStringLiteral("library"));
    const bool shuffle = request.queryValue(QStringLiteral("shuffle")) == QStringLiteral("1");
    const nlohmann::ordered_json ok = nlohmann::ordered_json::object({{QStringLiteral("ok"), true}});
    if (!player)
        co_return std::nullopt;
    if (from == QLatin1String("queue")) {
        SongAudioHandler* handler = player->handler();
        // An id that is not in the queue gives -1, and so none.
        const int at = handler && id ? handler->indexOfId(*id) : -1;
        if (at < 0)
            co_return std::nullopt;
        auto skipping = handler->skipToQueueItem(at);
        co_await std::move(skipping);
        co_return ok;
    }
    QList<Song> list;
    if (from.startsWith(QLatin1String("playlist:"))) {
        list = playlistSongs(from.mid(9));
    } else {
        const std::weak_ptr<BridgeState> alive = m_state;
        auto sorting = libraryQueue(m_settings.records().getLocalSongsUnique());
        list = co_await std::move(sorting);
        // The bridge or the player may have gone during the await, so both are checked before
        // either is used.
        if (alive.expired() || !player)
            co_return std::nullopt;
    }
    if (list.isEmpty())
        co_return std::nullopt;
    Song chosen;
    if (shuffle) {
        // The whole list is shuffled in place before being passed on with the chosen song, so its
        // order is random as well.
        std::shuffle(list.begin(), list.end(), *QRandomGenerator::global());
        chosen = list.first();
    } else {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Song& s) { return id && s.id == *id; });
        if (it == list.end())
            co_return std::nullopt;
        chosen = *it;
    }
    auto starting = player->playSong(chosen, list);
    co_await std::move(starting);
    co_return ok;
}

// Runs the one action named by "action" and answers with the status after it. An unknown action,
// or a bad seek or volume value, just returns the current status.
QCoro::Task<nlohmann::ordered_json> MinecraftBridge::control(BridgeRequest request)
{
    QPointer<PlayerService> player = m_state->player;
    const QString action = request.queryValue(QStringLiteral("action")).value_or(QString());
    if (!player)
        co_return status();
    std::optional<QCoro::Task<>> work;
    if (action == QLatin1String("toggle")) {
        work.emplace(player->togglePlay());
    } else if (action == QLatin1String("next")) {
        work.emplace(player->next());
    } else if (action == QLatin1String("prev")) {
        work.emplace(player->previous());
    } else if (action == QLatin1String("shuffle")) {
        // Flips the handler's shuffle flag; with no handler the flag counts as off, so shuffle is
        // asked to turn on.
        work.emplace(player->setShuffle(!(player->handler() && player->handler()->shuffle())));
    } else if (action == QLatin1String("repeat")) {
        work.emplace(player->cycleRepeat());
    } else if (action == QLatin1String("seek")) {
        if (const auto ms = parseInteger(request.queryValue(QStringLiteral("ms")).value_or(QString())))
            work.emplace(player->seek(Micros(std::max<qint64>(0, *ms) * 1000)));
    } else if (action == QLatin1String("volume")) {
        bool ok = false;
        const double v = request.queryValue(QStringLiteral("v")).value_or(QString()).trimmed().toDouble(&ok);
        // A NaN or infinite volume would be stored and break every later status.
        if (ok && std::isfinite(v))
            work.emplace(player->setVolume(v));
    }
    if (work) {
        const std::weak_ptr<BridgeState> alive = m_state;
        co_await std::move(*work);
        // If the bridge went away during the action, a null JSON is returned instead of reading
        // its state.
        if (alive.expired())
            co_return nlohmann::ordered_json();
    }
    co_return status();
}

// Uses the same five keys as songJson so clients read one shape, but durationMs is always 0 here,
// while songJson reports the song's own duration.
nlohmann::ordered_json MinecraftBridge::localJson(const LocalSong& local)
{
    return nlohmann::ordered_json::object({{QStringLiteral("id"), local.id}, {QStringLiteral("title"), local.title},
        {QStringLiteral("artist"), local.artist}, {QStringLiteral("album"), local.album},
        {QStringLiteral("durationMs"), 0}});
}

nlohmann::ordered_json MinecraftBridge::songJson(const Song& song)
{
    return nlohmann::ordered_json::object({{QStringLiteral("id"), song.id}, {QStringLiteral("title"), song.title},
        {QStringLiteral("artist"), song.artist}, {QStringLiteral("album"), song.album},
        {QStringLiteral("durationMs"), song.duration}});
}
