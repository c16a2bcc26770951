/*
 * Runs a loopback HTTP server for tests. The constructor listens on a port the system picks, and
 * accept wraps each incoming socket in a PeerConnection parented to the peer. Each connection
 * hands its request to dispatch, which logs it, emits requestArrived and asks the routes, newest
 * first, for a reply, ending at the fallback. Nothing is accepted or answered unless the owning
 * thread spins its event loop, as waitForRequests does.
 */
#include "fakes/FakeHttpPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "fakes/PeerConnection.h"

namespace tavix::test {

namespace {
bool methodMatches(const QByteArray& wanted, const QByteArray& method)
{
    // "*" takes any method; otherwise the comparison ignores case, so "get" matches a "GET" route.
    return wanted == "*" || wanted.compare(method, Qt::CaseInsensitive) == 0;
}
} // namespace

// The fallback's matcher accepts every request, so it answers whatever no route takes.
FakeHttpPeer::FakeHttpPeer(QObject* parent) : QObject(parent), m_fallback([](const PeerRequest&) { return true; })
{
    m_fallback.reply(404, "no route", "text/plain");
    // Port 0 lets the system choose a free port; port() reports it afterwards.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("FakeHttpPeer: cannot listen on 127.0.0.1: " + m_server.errorString().toStdString());
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpPeer::accept);
}

FakeHttpPeer::~FakeHttpPeer()
{
    // Closing the server first stops new connections from arriving while the open ones are
    // aborted.
    m_server.close();
    closeConnections();
}

quint16 FakeHttpPeer::port() const
{
    return m_server.serverPort();
}

QString FakeHttpPeer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl FakeHttpPeer::url(const QString& pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery);
}

PeerRoute& FakeHttpPeer::on(const QByteArray& method, const QString& path)
{
    return onMatch([method, path](const PeerRequest& request) {
        return methodMatches(method, request.method) && request.path == path;
    });
}

PeerRoute& FakeHttpPeer::onPrefix(const QByteArray& method, const QString& prefix)
{
    return onMatch([method, prefix](const PeerRequest& request) {
        return methodMatches(method, request.method) && request.path.startsWith(prefix);
    });
}

PeerRoute& FakeHttpPeer::onMatch(PeerRoute::Matcher matcher)
{
    m_routes.push_back(std::make_unique<PeerRoute>(std::move(matcher)));
    return *m_routes.back();
}

PeerRoute& FakeHttpPeer::fallback()
{
    return m_fallback;
}

void FakeHttpPeer::clearRoutes()
{
    m_routes.clear();
}

QList<PeerRequest> FakeHttpPeer::requestsTo(const QString& path) const
{
    QList<PeerRequest> found;
    for (const PeerRequest& request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

PeerRequest FakeHttpPeer::lastRequest() const
{
    if (m_requests.isEmpty()) {
        ADD_FAILURE() << "FakeHttpPeer: no request has arrived";
        return {};
    }
    return m_requests.last();
}

bool FakeHttpPeer::waitForRequests(qsizetype count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Returns true at once when enough requests are already logged, even with a zero timeout;
    // otherwise events are processed in slices of at most 10 ms until the count is reached or the
    // deadline passes.
    while (m_requests.size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void FakeHttpPeer::closeConnections()
{
    for (PeerConnection* connection : findChildren<PeerConnection*>(Qt::FindDirectChildrenOnly))
        connection->close();
}

PeerReply FakeHttpPeer::dispatch(const PeerRequest& request)
{
    // Logged before any route is tried, so requests() and waitForRequests also see the requests
    // the fallback answers.
    m_requests.append(request);
    Q_EMIT requestArrived(request);
    // Newest route first: after on("GET", "/a") and then onPrefix("GET", "/"), a GET of /a is
    // answered by the prefix route.
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        if ((*route)->matches(request))
            return (*route)->answer(request);
    }
    return m_fallback.answer(request);
}

int FakeHttpPeer::openConnections() const
{
    int open = 0;
    for (const PeerConnection* connection : findChildren<PeerConnection*>(Qt::FindDirectChildrenOnly))
        open += connection->isOpen() ? 1 : 0;
    return open;
}

void FakeHttpPeer::accept()
{
    // One newConnection signal can stand for several pending sockets, so all are drained; the
    // pre-increment numbers the first connection 1, which is what connectionsAccepted reports.
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        new PeerConnection(socket, ++m_serial, this);
}

} // namespace tavix::test
