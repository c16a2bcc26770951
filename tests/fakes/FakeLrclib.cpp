/*
 * Plays LRCLIB's search for tests. The constructor points the LRCLIB endpoint variable at a
 * FakeHttpPeer and routes GET /api/search to respond; the destructor puts the variable back.
 * respond first spends any queued failure statuses. Otherwise it decodes the query into name/value
 * pairs and returns the results registered through answer for an equal parameter set, compared
 * without regard to order. searches decodes the logged requests the same way.
 */
#include "fakes/FakeLrclib.h"

#include <QJsonDocument>
#include <algorithm>

#include "services/net/Endpoints.h"

namespace tavix::test {

namespace {

FakeLrclib::Params decoded(const PeerRequest& request)
{
    FakeLrclib::Params params;
    // Splitting on '&' yields empty pieces for "a=1&&b=2" or an empty query, and those are
    // skipped. Only the key is decoded here, with '+' read as a space before percent-decoding; the
    // value comes from the request's formItem.
    for (QByteArray pair : request.rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QString name = QUrl::fromPercentEncoding(key.replace('+', ' '));
        params.append({name, request.formItem(name)});
    }
    return params;
}

// The lists are taken by value so sorting leaves the caller's lists alone; after sorting, {q,
// artist} and {artist, q} compare equal, while a repeated pair still counts twice.
bool sameParams(FakeLrclib::Params a, FakeLrclib::Params b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace

FakeLrclib::FakeLrclib()
{
    const QByteArray variable = Endpoints::variableName(Endpoint::Lrclib).toUtf8();
    // Both whether the variable existed and its value are saved, so the destructor can restore the
    // prior state, including the unset case.
    m_hadVariable = qEnvironmentVariableIsSet(variable.constData());
    m_savedVariable = qgetenv(variable.constData());
    qputenv(variable.constData(), m_peer.baseUrl().toUtf8());
    Endpoints::reloadForTesting();
    m_peer.on("GET", QStringLiteral("/api/search")).handle([this](const PeerRequest& r) { return respond(r); });
}

FakeLrclib::~FakeLrclib()
{
    const QByteArray variable = Endpoints::variableName(Endpoint::Lrclib).toUtf8();
    if (m_hadVariable)
        qputenv(variable.constData(), m_savedVariable);
    else
        qunsetenv(variable.constData());
    Endpoints::reloadForTesting();
}

void FakeLrclib::answer(const Params& params, const QJsonArray& results)
{
    m_answers.append({params, results});
}

QList<FakeLrclib::Params> FakeLrclib::searches() const
{
    QList<Params> list;
    for (const PeerRequest& request : m_peer.requestsTo(QStringLiteral("/api/search")))
        list.append(decoded(request));
    return list;
}

PeerReply FakeLrclib::respond(const PeerRequest& request)
{
    PeerReply reply;
    // Each queued failure status is used by exactly one request, in order, whatever its
    // parameters: after failWith({503}), the first search gets 503 and the next one gets the
    // normal answer.
    if (!m_failures.isEmpty()) {
        reply = PeerReply::with(m_failures.takeFirst(), "{\"error\":\"busy\"}", "application/json");
    } else {
        QJsonArray results;
        const Params params = decoded(request);
        // The loop does not stop at a match, so when answer was given the same parameters twice,
        // the later results win; no match leaves the empty array.
        for (const auto& [wanted, answer] : m_answers) {
            if (sameParams(wanted, params))
                results = answer;
        }
        reply = PeerReply::json(200, results);
    }
    // The delay applies to failure replies as well as to normal ones.
    if (m_delayMs > 0)
        reply.delayHead(m_delayMs);
    return reply;
}

QJsonObject FakeLrclib::entry(const std::optional<QString>& synced, const std::optional<QString>& plain,
    std::optional<double> duration, bool instrumental)
{
    QJsonObject o;
    o.insert(QStringLiteral("instrumental"), instrumental);
    // Absent lyrics are sent as JSON null rather than left out, while an absent duration is
    // omitted.
    o.insert(QStringLiteral("syncedLyrics"), synced ? QJsonValue(*synced) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("plainLyrics"), plain ? QJsonValue(*plain) : QJsonValue(QJsonValue::Null));
    if (duration)
        o.insert(QStringLiteral("duration"), *duration);
    return o;
}

FakeLrclib::Params FakeLrclib::track(const QString& track, const QString& artist)
{
    return {{QStringLiteral("track_name"), track}, {QStringLiteral("artist_name"), artist}};
}

FakeLrclib::Params FakeLrclib::text(const QString& q)
{
    return {{QStringLiteral("q"), q}};
}

} // namespace tavix::test
