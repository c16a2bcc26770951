#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <optional>

#include "fakes/PeerReply.h"

namespace tavix::test {

class FakeHttpPeer;

// One accepted TCP connection of the fake peer: reads HTTP/1.1 requests one after another
// (keep-alive, pipelining) and writes each reply as it is shaped.
class PeerConnection : public QObject {
    Q_OBJECT
public:
    PeerConnection(QTcpSocket* socket, int serial, FakeHttpPeer* peer);

    int serial() const { return m_serial; }
    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    void close();

private:
    enum class State { Reading, Answering, Stalled, Closing };

    void readMore();
    // Takes one complete request off the buffer; none while it is still incomplete.
    std::optional<PeerRequest> takeRequest(bool& keepAlive);
    void send(const PeerReply& reply, bool headOnly, bool keepAlive);
    void fail(int status);
    // Writes the next pieces of a streamed body while the system takes them.
    void streamMore();
    // After the last byte of an answer: closes, or reads the next request.
    void answered(bool closing);

    struct Stream {
        qint64 left = 0;
        bool chunked = false;
        bool closing = false;
    };

    QTcpSocket* m_socket;
    int m_serial;
    FakeHttpPeer* m_peer;
    QByteArray m_buffer;
    State m_state = State::Reading;
    bool m_continueSent = false;
    std::optional<Stream> m_stream;
};

} // namespace tavix::test
