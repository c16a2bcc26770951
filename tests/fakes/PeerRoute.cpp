/*
 * Decides whether a request belongs to a route and builds the route's answer. A handler is tried
 * first, then the status sequence, then the fixed reply. Answers from a handler or a whole-reply
 * step are passed through shaped(), which fills whatever they leave unset from the route's own
 * reply. Status-only steps copy that reply directly.
 */
#include "fakes/PeerRoute.h"

namespace tavix::test {

PeerRoute::PeerRoute(Matcher matcher) : m_matcher(std::move(matcher))
{}

PeerRoute& PeerRoute::reply(int status, QByteArray body, QByteArray contentType)
{
    m_reply.status = status;
    m_reply.body = std::move(body);
    // An empty type keeps any Content-Type already set. Otherwise every earlier one is removed,
    // whatever its case, and the new one is added. Status, body and headers change here, while
    // delays, stalls, drops and chunking stay as they were.
    if (!contentType.isEmpty()) {
        m_reply.headers.removeIf(
            [](const auto& header) { return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        m_reply.headers.append({"Content-Type", std::move(contentType)});
    }
    return *this;
}

PeerRoute& PeerRoute::reply(PeerReply reply)
{
    m_reply = std::move(reply);
    return *this;
}

PeerRoute& PeerRoute::replyJson(int status, const QJsonValue& value)
{
    const PeerReply json = PeerReply::json(status, value);
    // Only the body and Content-Type of the JSON reply are taken over, so the route's shaping and
    // other headers stay.
    return reply(status, json.body, json.headerValue("Content-Type"));
}

PeerRoute& PeerRoute::replySequence(std::initializer_list<int> statuses)
{
    m_sequence.clear();
    // A status-only step borrows everything else from m_reply when it is answered.
    for (const int status : statuses)
        m_sequence.append(Step{status, false, {}});
    return *this;
}

PeerRoute& PeerRoute::replySequence(QList<PeerReply> replies)
{
    m_sequence.clear();
    // Whole steps still go through shaped(), so the route's shaping fills their gaps.
    for (PeerReply& reply : replies)
        m_sequence.append(Step{reply.status, true, std::move(reply)});
    return *this;
}

PeerRoute& PeerRoute::handle(Handler handler)
{
    m_handler = std::move(handler);
    return *this;
}

PeerRoute& PeerRoute::serveBytes(QByteArray content, QByteArray contentType)
{
    // As a handler this outranks any sequence or fixed reply. It answers each request from the
    // captured content.
    return handle([content = std::move(content), contentType = std::move(contentType)](
                      const PeerRequest& request) { return PeerReply::ranged(request, content, contentType); });
}

PeerRoute& PeerRoute::header(QByteArray name, QByteArray value)
{
    m_reply.header(std::move(name), std::move(value));
    return *this;
}

PeerRoute& PeerRoute::delayHead(int ms)
{
    m_reply.delayHead(ms);
    return *this;
}

PeerRoute& PeerRoute::stallAfter(qint64 bytes)
{
    m_reply.stallAfter(bytes);
    return *this;
}

PeerRoute& PeerRoute::dropAfter(qint64 bytes)
{
    m_reply.dropAfter(bytes);
    return *this;
}

PeerRoute& PeerRoute::chunked(int chunkBytes)
{
    m_reply.chunked(chunkBytes);
    return *this;
}

PeerRoute& PeerRoute::closeConnection()
{
    m_reply.closeConnection();
    return *this;
}

bool PeerRoute::matches(const PeerRequest& request) const
{
    return m_matcher(request);
}

PeerReply PeerRoute::answer(const PeerRequest& request)
{
    // The hit is counted before the handler runs, so handler answers also show in hits().
    const int hit = m_hits++;
    if (m_handler)
        return shaped(m_handler(request));
    if (!m_sequence.isEmpty()) {
        // The index is capped at the last step: with three steps, hits 0, 1 and 2 use steps 0 to
        // 2, and hit 5 reuses step 2.
        const Step& step = m_sequence.at(qMin<qsizetype>(hit, m_sequence.size() - 1));
        if (step.whole)
            return shaped(step.reply);
        PeerReply reply = m_reply;
        reply.status = step.status;
        return reply;
    }
    return m_reply;
}

PeerReply PeerRoute::shaped(PeerReply reply) const
{
    // Only headers the answer lacks are added, so an answer can override a route header by setting
    // its own.
    for (const auto& [name, value] : m_reply.headers) {
        if (!reply.hasHeader(name))
            reply.headers.append({name, value});
    }
    // Zero and -1 mean unset, so an answer cannot switch off a route's delay, stall, drop or
    // chunking. For example, a route delayHead(50) with a handler reply of 0 ms still waits 50 ms.
    if (reply.headDelayMs == 0)
        reply.headDelayMs = m_reply.headDelayMs;
    if (reply.stallAfterBytes < 0)
        reply.stallAfterBytes = m_reply.stallAfterBytes;
    if (reply.dropAfterBytes < 0)
        reply.dropAfterBytes = m_reply.dropAfterBytes;
    if (reply.chunkBytes == 0)
        reply.chunkBytes = m_reply.chunkBytes;
    // Closing is OR'ed, so either side alone can close the connection.
    reply.closeAfter = reply.closeAfter || m_reply.closeAfter;
    return reply;
}

} // namespace tavix::test
