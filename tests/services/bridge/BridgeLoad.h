#pragma once

#include <QElapsedTimer>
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

// `clients` clients connect at once, then send their requests; the status each was answered
// with (0: none, or reset).
inline std::vector<int> simultaneousStatuses(quint16 port, int clients, const QByteArray& request)
{
    std::vector<int> statuses(size_t(clients), 0);
    std::atomic<bool> done{false};
    std::thread thread([&] {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        }
        for (auto& socket : sockets)
            socket->waitForConnected(10000);
        for (auto& socket : sockets) {
            socket->write(request);
            socket->waitForBytesWritten(10000);
        }
        for (int i = 0; i < clients; ++i) {
            QTcpSocket& socket = *sockets[size_t(i)];
            QByteArray raw;
            while (socket.waitForReadyRead(10000))
                raw += socket.readAll();
            raw += socket.readAll();
            statuses[size_t(i)] = parseAnswer(raw).status;
        }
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
