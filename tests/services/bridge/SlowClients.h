#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

// Clients that hold the bridge's connections on a thread of their own: each sends a request
// head one byte a second and connects again at once whenever it is closed.
class SlowClients : public QObject {
public:
    SlowClients(quint16 port, int count) : m_port(port), m_count(count) {}

    // Starts the clients on `thread` (moves this object there).
    void startOn(QThread& thread)
    {
        moveToThread(&thread);
        QMetaObject::invokeMethod(this, [this] {
            auto* tick = new QTimer(this);
            connect(tick, &QTimer::timeout, this, [this] {
                for (QTcpSocket* s : findChildren<QTcpSocket*>()) {
                    if (s->state() == QAbstractSocket::ConnectedState) {
                        const int sent = s->property("sent").toInt();
                        s->write(head.mid(sent % head.size(), 1));
                        s->setProperty("sent", sent + 1);
                    }
                }
            });
            tick->start(1000);
            for (int i = 0; i < m_count; ++i)
                open();
        });
    }
    // Ends the clients and deletes this object on its thread.
    void stop()
    {
        QMetaObject::invokeMethod(
            this, [this] { delete this; }, Qt::BlockingQueuedConnection);
    }

    std::atomic<int> connections{0};

private:
    void open()
    {
        auto* socket = new QTcpSocket(this);
        const auto again = [this, socket] {
            if (socket->property("gone").toBool())
                return;
            socket->setProperty("gone", true);
            socket->deleteLater();
            open();
        };
        connect(socket, &QTcpSocket::connected, this, [this] { ++connections; });
        connect(socket, &QTcpSocket::disconnected, this, again);
        connect(socket, &QTcpSocket::errorOccurred, this, again);
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    }

    const QByteArray head = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    quint16 m_port;
    int m_count;
};
