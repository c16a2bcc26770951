#pragma once

#include <QList>
#include <functional>
#include <initializer_list>

#include "fakes/PeerReply.h"

namespace tavix::test {

// One route of the fake peer: which requests it takes and what it answers.
//
// The answer comes from, in this order: the handler (`handle`, `serveBytes`), else the next
// step of the sequence (`replySequence`; the last step repeats), else the reply set with
// `reply`. The shaping set on the route (headers, delays, stalls, drops, chunking, closing)
// applies to every answer wherever that answer leaves it unset.
class PeerRoute {
public:
    using Matcher = std::function<bool(const PeerRequest&)>;
    using Handler = std::function<PeerReply(const PeerRequest&)>;

    explicit PeerRoute(Matcher matcher);

    PeerRoute& reply(int status, QByteArray body = {}, QByteArray contentType = {});
    PeerRoute& reply(PeerReply reply);
    PeerRoute& replyJson(int status, const QJsonValue& value);
    // Statuses of successive requests, with the body and headers of `reply`.
    PeerRoute& replySequence(std::initializer_list<int> statuses);
    // Whole replies of successive requests.
    PeerRoute& replySequence(QList<PeerReply> replies);
    PeerRoute& handle(Handler handler);
    // Serves `content` with Range support (200, 206 or 416; see PeerReply::ranged).
    PeerRoute& serveBytes(QByteArray content, QByteArray contentType = "application/octet-stream");

    PeerRoute& header(QByteArray name, QByteArray value);
    PeerRoute& delayHead(int ms);
    PeerRoute& stallAfter(qint64 bytes);
    PeerRoute& dropAfter(qint64 bytes);
    PeerRoute& chunked(int chunkBytes = 16);
    PeerRoute& closeConnection();

    // How many requests this route has answered.
    int hits() const { return m_hits; }

    bool matches(const PeerRequest& request) const;
    // The answer to `request`, counted as one hit.
    PeerReply answer(const PeerRequest& request);

private:
    struct Step {
        int status = 200;
        bool whole = false;
        PeerReply reply;
    };

    PeerReply shaped(PeerReply reply) const;

    Matcher m_matcher;
    PeerReply m_reply;
    QList<Step> m_sequence;
    Handler m_handler;
    int m_hits = 0;
};

} // namespace tavix::test
