// The library-sync document: song keys, stamping local changes, merging and pruning.
#include "services/sync/LibrarySyncService.h"

#include <QSet>

#include "models/json/JsonRead.h"
#include "models/json/OrderedJsonReader.h"

namespace {
const QString kFavorites = QStringLiteral("favorites");
const QString kPlaylists = QStringLiteral("playlists");

QString keyPart(const QString& text)
{
    const QString lower = text.toLower();
    QString kept;
    kept.reserve(lower.size());
    // By code point: letters outside the basic plane are pairs of QChars.
    for (const uint code : lower.toUcs4()) {
        const char32_t c = code;
        const QChar::Category category = QChar::category(c);
        const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
        const bool number = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
        if (letter || number) {
            if (QChar::requiresSurrogates(c)) {
                kept.append(QChar(QChar::highSurrogate(c)));
                kept.append(QChar(QChar::lowSurrogate(c)));
            } else {
                kept.append(QChar(char16_t(c)));
            }
        }
    }
    return kept;
}

OrderedJson emptyDocument()
{
    return OrderedJson::object({
        {QStringLiteral("v"), 1},
        {kFavorites, OrderedJson::object()},
        {kPlaylists, OrderedJson::object()},
    });
}

OrderedJson songEntry(const QString& key, const LocalLibrary& local)
{
    const SongInfo info = local.infoByKey.value(key);
    return OrderedJson::object({
        {QStringLiteral("k"), key},
        {QStringLiteral("title"), info.title},
        {QStringLiteral("artist"), info.artist},
        {QStringLiteral("album"), info.album},
    });
}

bool isLive(const OrderedJson* entry)
{
    return entry && entry->isObject() && !entry->value(QStringLiteral("deleted")).isTrue();
}
} // namespace

QList<OrderedJson> LibrarySyncService::songEntriesOf(const OrderedJson& entry)
{
    QList<OrderedJson> songs;
    const OrderedJson* list = entry.find(QStringLiteral("songs"));
    if (!list || list->isNull())
        return songs;
    if (!list->isArray())
        throw LibrarySyncFormatError("a playlist's songs are not a list");
    for (qsizetype i = 0; i < list->size(); ++i) {
        const OrderedJson& item = list->at(i);
        if (item.isObject() && item.value(QStringLiteral("k")).isString())
            songs.append(item);
    }
    return songs;
}

std::optional<QString> LibrarySyncService::optionalTextOf(const OrderedJson& entry, const QString& member)
{
    const OrderedJson* value = entry.find(member);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isString())
        throw LibrarySyncFormatError(QStringLiteral("a playlist's %1 is not text").arg(member).toStdString());
    return value->toString();
}

QString LibrarySyncService::songKey(const QString& title, const QString& artist)
{
    return keyPart(title) + QLatin1Char('|') + keyPart(artist);
}

std::optional<QString> LibrarySyncService::songKeyOf(const QString& title, const QString& artist)
{
    const QString key = songKey(title, artist);
    if (key == QLatin1String("|"))
        return std::nullopt;
    return key;
}

qint64 LibrarySyncService::t(const OrderedJson& entry)
{
    if (!entry.isObject())
        return 0;
    return JsonRead::truncatedNumber(entry.value(QStringLiteral("t")).leaf()).value_or(0);
}

QString LibrarySyncService::baseKey(const QString& userId, const QString& profileId)
{
    return QStringLiteral("library_sync_") + userId + QLatin1Char('_') + profileId;
}

OrderedJson LibrarySyncService::decode(const std::optional<QString>& text)
{
    if (!text)
        return emptyDocument();
    const std::optional<OrderedJson> value = OrderedJsonReader::parseObject(text->toUtf8());
    if (!value)
        return emptyDocument();
    try {
        return doc(value);
    } catch (const LibrarySyncFormatError&) {
        return emptyDocument();
    }
}

OrderedJson LibrarySyncService::doc(const std::optional<OrderedJson>& value)
{
    OrderedJson result = emptyDocument();
    if (!value || !value->isObject())
        return result;
    for (const QString& section : {kFavorites, kPlaylists}) {
        const OrderedJson* member = value->find(section);
        if (!member || member->isNull())
            continue;
        if (!member->isObject())
            throw LibrarySyncFormatError(QStringLiteral("\"%1\" is not an object").arg(section).toStdString());
        result.insert(section, *member);
    }
    return result;
}

OrderedJson LibrarySyncService::withLocalChanges(const OrderedJson& base, const LocalLibrary& local, qint64 now)
{
    OrderedJson document = doc(base);
    OrderedJson& favorites = *document.find(kFavorites);
    const QSet<QString> liked(local.likedKeys.cbegin(), local.likedKeys.cend());

    for (const QString& key : local.likedKeys) {
        const OrderedJson* entry = favorites.find(key);
        if (entry && entry->isObject() && entry->value(QStringLiteral("on")).isTrue())
            continue;
        const SongInfo info = local.infoByKey.value(key);
        favorites.insert(key,
            OrderedJson::object({
                {QStringLiteral("t"), now},
                {QStringLiteral("on"), true},
                {QStringLiteral("title"), info.title},
                {QStringLiteral("artist"), info.artist},
                {QStringLiteral("album"), info.album},
            }));
    }
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        OrderedJson& entry = favorites.at(i);
        const QString& key = favorites.keyAt(i);
        if (entry.isObject() && entry.value(QStringLiteral("on")).isTrue() && local.has(key) && !liked.contains(key)) {
            entry.insert(QStringLiteral("t"), now);
            entry.insert(QStringLiteral("on"), false);
        }
    }

    OrderedJson& playlists = *document.find(kPlaylists);
    QSet<QString> seen;
    for (const Playlist& playlist : local.playlists) {
        seen.insert(playlist.id);
        const QStringList keys = local.keysOf(playlist);
        OrderedJson* entry = playlists.find(playlist.id);
        if (!isLive(entry)) {
            OrderedJson songs = OrderedJson::array();
            for (const QString& key : keys)
                songs.append(songEntry(key, local));
            playlists.insert(playlist.id,
                OrderedJson::object({
                    {QStringLiteral("t"), now},
                    {QStringLiteral("name"), playlist.name},
                    {QStringLiteral("createdAt"),
                        playlist.createdAt ? OrderedJson(JsonRead::formatDateTime(playlist.createdAt)) : OrderedJson()},
                    {QStringLiteral("songs"), songs},
                }));
            continue;
        }
        const QList<OrderedJson> entrySongs = songEntriesOf(*entry);
        QStringList known;
        for (const OrderedJson& song : entrySongs) {
            const QString key = song.value(QStringLiteral("k")).toString();
            if (local.has(key))
                known.append(key);
        }
        if (optionalTextOf(*entry, QStringLiteral("name")) == playlist.name && known == keys)
            continue;
        OrderedJson songs = OrderedJson::array();
        for (const QString& key : keys)
            songs.append(songEntry(key, local));
        // Songs only other devices have survive an edit here.
        for (const OrderedJson& song : entrySongs) {
            if (!local.has(song.value(QStringLiteral("k")).toString()))
                songs.append(song);
        }
        entry->insert(QStringLiteral("t"), now);
        entry->insert(QStringLiteral("name"), playlist.name);
        entry->insert(QStringLiteral("songs"), songs);
    }
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        OrderedJson& entry = playlists.at(i);
        if (!isLive(&entry) || seen.contains(playlists.keyAt(i)))
            continue;
        entry = OrderedJson::object({
            {QStringLiteral("t"), now},
            {QStringLiteral("deleted"), true},
            {QStringLiteral("name"), entry.value(QStringLiteral("name"))},
        });
    }
    return document;
}

OrderedJson LibrarySyncService::merge(const OrderedJson& a, const OrderedJson& b)
{
    OrderedJson result = emptyDocument();
    for (const QString& section : {kFavorites, kPlaylists}) {
        OrderedJson merged = a.value(section);
        if (!merged.isObject())
            merged = OrderedJson::object();
        const OrderedJson theirs = b.value(section);
        for (qsizetype i = 0; i < theirs.size() && theirs.isObject(); ++i) {
            const QString& key = theirs.keyAt(i);
            const OrderedJson* mine = merged.find(key);
            if (mine && t(theirs.at(i)) < t(*mine))
                continue;
            merged.insert(key, theirs.at(i));
        }
        result.insert(section, std::move(merged));
    }
    return result;
}

OrderedJson LibrarySyncService::withEdits(
    const OrderedJson& document, const OrderedJson& before, const OrderedJson& after)
{
    OrderedJson result = doc(document);
    for (const QString& section : {kFavorites, kPlaylists}) {
        OrderedJson& target = *result.find(section);
        const OrderedJson was = before.value(section);
        const OrderedJson now = after.value(section);
        for (qsizetype i = 0; i < now.size() && now.isObject(); ++i) {
            const OrderedJson* old = was.isObject() ? was.find(now.keyAt(i)) : nullptr;
            if (!old || *old != now.at(i))
                target.insert(now.keyAt(i), now.at(i));
        }
    }
    return result;
}

OrderedJson LibrarySyncService::prune(const OrderedJson& document, qint64 now)
{
    const qint64 cutoff = now - tombstoneLifeMs;
    OrderedJson result = emptyDocument();
    const OrderedJson favorites = document.value(kFavorites);
    OrderedJson keptFavorites = OrderedJson::object();
    for (qsizetype i = 0; i < favorites.size() && favorites.isObject(); ++i) {
        const OrderedJson& entry = favorites.at(i);
        if (entry.isObject() && !entry.value(QStringLiteral("on")).isTrue() && t(entry) < cutoff)
            continue;
        keptFavorites.insert(favorites.keyAt(i), entry);
    }
    const OrderedJson playlists = document.value(kPlaylists);
    OrderedJson keptPlaylists = OrderedJson::object();
    for (qsizetype i = 0; i < playlists.size() && playlists.isObject(); ++i) {
        const OrderedJson& entry = playlists.at(i);
        if (entry.isObject() && entry.value(QStringLiteral("deleted")).isTrue() && t(entry) < cutoff)
            continue;
        keptPlaylists.insert(playlists.keyAt(i), entry);
    }
    result.insert(kFavorites, std::move(keptFavorites));
    result.insert(kPlaylists, std::move(keptPlaylists));
    return result;
}
