#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "services/bridge/BridgeClient.h"
#include "services/bridge/SlowClients.h"
#include "support/Await.h"

// Game clients that load the bridge as other processes would, each on a thread of its own while
// this thread runs the event loop (the bridge may live on it).

// One exchange by a client that sends its whole request as soon as it is connected; `tookMs`
// gets the time from the connect to the last byte of the answer.
inline BridgeAnswer exchangeFromAnotherThread(quint16 port, const QByteArray& request, qint64* tookMs = nullptr)
{
    BridgeAnswer answer;
    std::atomic<bool> done{false};
    std::thread client([&] {
        QElapsedTimer clock;
        clock.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (socket.waitForConnected(10000)) {
            socket.write(request);
            socket.waitForBytesWritten(10000);
            QByteArray raw;
            while (socket.waitForReadyRead(10000))
                raw += socket.readAll();
            raw += socket.readAll();
            answer = parseAnswer(raw);
        }
        if (tookMs)
            *tookMs = clock.elapsed();
        done = true;
    });
    tavix::test::spinUntil([&] { return done.load(); }, 40000);
    client.join();
    return answer;
}

// `clients` clients connect at once, each sending its request the moment it is connected, as a
// quick game client does; the status each was answered with (0: none, or reset). They run on an
// event loop of their own, so a client's request never waits behind the others' connects (a
// client that holds its request back is a slow one, and the head deadline rightly drops it).
inline std::vector<int> simultaneousStatuses(quint16 port, int clients, const QByteArray& request)
{
    std::vector<int> statuses(size_t(clients), 0);
    std::atomic<bool> done{false};
    std::thread thread([&] {
        QEventLoop loop;
        std::vector<QByteArray> answers(static_cast<size_t>(clients));
        int open = clients;
        const auto closed = [&] {
            if (--open == 0)
                loop.quit();
        };
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* s = socket.get();
            QObject::connect(s, &QTcpSocket::connected, s, [s, &request] { s->write(request); });
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &answers, i] { answers[size_t(i)] += s->readAll(); });
            // Either signal may come first or alone; each client counts once.
            const auto end = [s, &closed] {
                if (s->property("ended").toBool())
                    return;
                s->setProperty("ended", true);
                closed();
            };
            QObject::connect(s, &QTcpSocket::disconnected, s, end);
            QObject::connect(s, &QTcpSocket::errorOccurred, s, end);
            s->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            sockets.push_back(std::move(socket));
        }
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(40000);
        loop.exec();
        for (int i = 0; i < clients; ++i)
            statuses[size_t(i)] = parseAnswer(answers[size_t(i)] + sockets[size_t(i)]->readAll()).status;
        done = true;
    });
    tavix::test::spinUntil([&] { return done.load(); }, 60000);
    thread.join();
    return statuses;
}

// Quick requests made one after another while `slowClients` clients trickle their heads a byte
// a second and come back whenever they are closed.
struct QuickProbes {
    bool slowOnesIn = false; // the slow clients got in and were churning before the first probe
    QList<int> statuses;
    QList<qint64> tookMs;

    int quickerThan(qint64 ms) const
    {
        int n = 0;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            n += statuses[i] == 200 && tookMs[i] <= ms ? 1 : 0;
        return n;
    }
    QString times() const
    {
        QStringList out;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            out.append(QStringLiteral("%1 in %2 ms").arg(statuses[i]).arg(tookMs[i]));
        return out.join(QStringLiteral(", "));
    }
};

inline QuickProbes probeBesideSlowClients(quint16 port, int slowClients, int probes, const QByteArray& request)
{
    QuickProbes result;
    QThread thread;
    thread.start();
    auto* slow = new SlowClients(port, slowClients);
    slow->startOn(thread);
    // Past the first round of the head deadline: the slow ones are in and churning.
    result.slowOnesIn = tavix::test::spinUntil([&] { return slow->connections.load() >= slowClients * 3 / 2; }, 20000);
    for (int i = 0; result.slowOnesIn && i < probes; ++i) {
        qint64 ms = 0;
        result.statuses.append(exchangeFromAnotherThread(port, request, &ms).status);
        result.tookMs.append(ms);
    }
    slow->stop();
    thread.quit();
    thread.wait();
    return result;
}
