#include "services/updates/ReleaseNotes.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <algorithm>

#include "models/json/JsonRead.h"
#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/VersionParts.h"
#include "services/store/PrefKeys.h"

namespace {

QString textMember(const QJsonObject& entry, const QString& key)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw ReleaseNotesError("release notes: \"" + key.toStdString() + "\" is not a text");
    return value.toString();
}

ReleaseNotes readEntry(const QJsonObject& entry)
{
    ReleaseNotes notes;
    notes.version = textMember(entry, QStringLiteral("version"));
    notes.date = textMember(entry, QStringLiteral("date"));
    const QJsonValue byLanguage = entry.value(QStringLiteral("notes"));
    if (byLanguage.isUndefined() || byLanguage.isNull())
        return notes;
    if (!byLanguage.isObject())
        throw ReleaseNotesError("release notes: \"notes\" is not an object");
    const QJsonObject languages = byLanguage.toObject();
    for (auto it = languages.begin(); it != languages.end(); ++it) {
        if (!it.value().isArray())
            throw ReleaseNotesError("release notes: the lines of \"" + it.key().toStdString() + "\" are not a list");
        QStringList lines;
        for (const QJsonValue& line : it.value().toArray())
            lines.append(line.isString() ? line.toString() : JsonRead::anyAsText(line));
        notes.notes.insert(it.key(), lines);
    }
    return notes;
}

// Newest first; versions that compare equal keep their order.
void sortNewestFirst(QList<ReleaseNotes>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const ReleaseNotes& a, const ReleaseNotes& b) {
        return ReleaseNotes::compareVersions(a.version, b.version) > 0;
    });
}

// The text of a body that is well-formed UTF-8, else none.
std::optional<QString> strictUtf8(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<ReleaseNotes> cached(const PreferencesStore& store)
{
    try {
        const std::optional<QString> text = store.getString(PrefKeys::changelogCache);
        return text ? ReleaseNotes::parse(*text) : QList<ReleaseNotes>();
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<std::optional<QList<ReleaseNotes>>> fromService(ReleaseNotes::Sources sources)
{
    QNetworkRequest request(Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/app/changelog")));
    auto fetching = HttpFetch::get(sources.network.manager(), request, sources.remoteLimitMs);
    const HttpAnswer answer = co_await std::move(fetching);
    if (answer.status != 200 || answer.timedOut)
        co_return std::nullopt;
    const std::optional<QString> text = strictUtf8(answer.body);
    if (!text)
        co_return std::nullopt;
    QList<ReleaseNotes> list;
    try {
        list = ReleaseNotes::parse(*text);
    } catch (const ReleaseNotesError&) {
        co_return std::nullopt;
    }
    if (list.isEmpty())
        co_return std::nullopt;
    try {
        sources.store->setString(PrefKeys::changelogCache, *text);
    } catch (const std::exception&) {
        // The answer is still good for this load.
    }
    co_return list;
}

} // namespace

QStringList ReleaseNotes::linesFor(const QString& language) const
{
    const QStringList own = notes.value(language);
    if (!own.isEmpty())
        return own;
    return notes.value(QStringLiteral("en"));
}

QJsonObject ReleaseNotes::toJson() const
{
    QJsonObject byLanguage;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        byLanguage.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return QJsonObject{
        {QStringLiteral("version"), version},
        {QStringLiteral("date"), date},
        {QStringLiteral("notes"), byLanguage},
    };
}

QList<ReleaseNotes> ReleaseNotes::parse(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ReleaseNotesError("release notes: not a JSON object");
    const QJsonValue versions = document.object().value(QStringLiteral("versions"));
    if (!versions.isUndefined() && !versions.isNull() && !versions.isArray())
        throw ReleaseNotesError("release notes: \"versions\" is not a list");
    return fromList(versions);
}

QList<ReleaseNotes> ReleaseNotes::fromList(const QJsonValue& list)
{
    if (list.isUndefined() || list.isNull())
        return {};
    if (!list.isArray())
        throw ReleaseNotesError("release notes: not a list");
    QList<ReleaseNotes> out;
    for (const QJsonValue& element : list.toArray()) {
        if (element.isObject())
            out.append(readEntry(element.toObject()));
    }
    return out;
}

QCoro::Task<QList<ReleaseNotes>> ReleaseNotes::load(Sources sources, bool remote)
{
    QFile asset(sources.assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        throw ReleaseNotesError("release notes: the built-in notes are missing");
    const std::optional<QString> assetText = strictUtf8(asset.readAll());
    if (!assetText)
        throw ReleaseNotesError("release notes: the built-in notes are not UTF-8");
    const QList<ReleaseNotes> builtIn = parse(*assetText);
    QList<ReleaseNotes> other = cached(*sources.store);
    if (remote) {
        auto asking = fromService(std::move(sources));
        std::optional<QList<ReleaseNotes>> answer = co_await std::move(asking);
        if (answer)
            other = std::move(*answer);
    }
    co_return merge(builtIn, other);
}

QList<ReleaseNotes> ReleaseNotes::merge(const QList<ReleaseNotes>& first, const QList<ReleaseNotes>& second)
{
    QList<ReleaseNotes> out;
    QHash<QString, qsizetype> at;
    const auto put = [&](const ReleaseNotes& entry) {
        const auto found = at.constFind(entry.version);
        if (found != at.constEnd()) {
            out[*found] = entry;
            return;
        }
        at.insert(entry.version, out.size());
        out.append(entry);
    };
    for (const ReleaseNotes& entry : first)
        put(entry);
    for (const ReleaseNotes& entry : second) {
        if (!entry.version.isEmpty())
            put(entry);
    }
    sortNewestFirst(out);
    return out;
}

int ReleaseNotes::compareVersions(const QString& a, const QString& b)
{
    return compareVersionParts(a, b, 3);
}

QList<ReleaseNotes> notesSince(const QList<ReleaseNotes>& all, const QString& previous, const QString& current)
{
    QList<ReleaseNotes> out;
    for (const ReleaseNotes& entry : all) {
        if (ReleaseNotes::compareVersions(entry.version, previous) > 0
            && ReleaseNotes::compareVersions(entry.version, current) <= 0)
            out.append(entry);
    }
    sortNewestFirst(out);
    return out;
}
