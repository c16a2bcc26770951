#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "fakes/FakeHttpPeer.h"

namespace tavix::test {

// LRCLIB's search API played on the fake peer: "/api/search" answers the results given for
// the exact query parameters (an empty array otherwise), optionally after a queue of failing
// statuses or a delay. Points the LRCLIB endpoint at itself while it lives.
class FakeLrclib {
public:
    using Params = QList<std::pair<QString, QString>>;

    FakeLrclib();
    ~FakeLrclib();

    FakeHttpPeer& peer() { return m_peer; }

    // Results for a search with exactly these parameters (in any order).
    void answer(const Params& params, const QJsonArray& results);
    // Statuses to answer, one per request, before the normal answers resume ({503} then 200).
    void failWith(QList<int> statuses) { m_failures = std::move(statuses); }
    // Waits this long before every answer.
    void delay(int ms) { m_delayMs = ms; }

    // The searches received, each as its decoded parameters in arrival order.
    QList<Params> searches() const;

    static QJsonObject entry(const std::optional<QString>& synced, const std::optional<QString>& plain,
        std::optional<double> duration = std::nullopt, bool instrumental = false);
    static Params track(const QString& track, const QString& artist);
    static Params text(const QString& q);

private:
    PeerReply respond(const PeerRequest& request);

    FakeHttpPeer m_peer;
    QList<std::pair<Params, QJsonArray>> m_answers;
    QList<int> m_failures;
    int m_delayMs = 0;
    QByteArray m_savedVariable;
    bool m_hadVariable = false;
};

} // namespace tavix::test
