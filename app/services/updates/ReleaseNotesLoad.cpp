// Loading the release notes: the built-in list, the cached one and the hosted service's answer.
#include <QFile>
#include <QNetworkRequest>
#include <QStringDecoder>

#include "services/net/Endpoints.h"
#include "services/net/HttpFetch.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/ReleaseNotes.h"

namespace {

// The text of a body that is well-formed UTF-8, else none.
std::optional<QString> strictUtf8(const QByteArray& body)
{
    // Stateless decoding takes the body as one whole text, and hasError then rejects malformed
    // bytes instead of letting them become replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<ReleaseNotes> cached(const PreferencesStore& store)
{
    // Any failure reading or parsing the cache counts as no cache, so a corrupt stored answer
    // never stops the load.
    try {
        const std::optional<QString> text = store.find(PrefKeys::changelogCache);
        return text ? ReleaseNotes::parse(*text) : QList<ReleaseNotes>();
    } catch (const std::exception&) {
        return {};
    }
}

QCoro::Task<std::optional<QList<ReleaseNotes>>> fromService(ReleaseNotes::Sources sources)
{
    QNetworkRequest request(Endpoints::url(Endpoint::HostedService, QStringLiteral("/api/app/changelog")));
    auto fetching =
        HttpFetch::get(sources.network.manager(), request, sources.remoteLimitMs, ReleaseNotes::maxRemoteBytes);
    const HttpAnswer answer = co_await std::move(fetching);
    // A non-200 status or a timeout gives none, and the caller then keeps the cached notes.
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
    // An empty list neither replaces nor overwrites the cache, so an answer without versions
    // cannot wipe out notes kept earlier.
    if (list.isEmpty())
        co_return std::nullopt;
    try {
        // The raw answer text is stored, and cached() parses it exactly as here on a later load.
        sources.store->set(PrefKeys::changelogCache, *text);
    } catch (const std::exception&) {
        // The answer is still good for this load.
    }
    co_return list;
}

} // namespace

QCoro::Task<QList<ReleaseNotes>> ReleaseNotes::load(Sources sources, bool remote)
{
    QFile asset(sources.assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        throw ReleaseNotesError("release notes: the built-in notes are missing");
    const std::optional<QString> assetText = strictUtf8(asset.readAll());
    if (!assetText)
        throw ReleaseNotesError("release notes: the built-in notes are not UTF-8");
    // A malformed built-in asset throws from parse and fails the whole load, unlike the cache and
    // the service.
    const QList<ReleaseNotes> builtIn = parse(*assetText);
    // The cache is read first so it stands in when the service fails or remote is false.
    QList<ReleaseNotes> other = cached(*sources.store);
    if (remote) {
        // sources is moved into the request; nothing below uses it again.
        auto asking = fromService(std::move(sources));
        std::optional<QList<ReleaseNotes>> answer = co_await std::move(asking);
        if (answer)
            other = std::move(*answer);
    }
    // Merging lets cached or served entries replace built-in ones of the same version text.
    co_return merge(builtIn, other);
}
