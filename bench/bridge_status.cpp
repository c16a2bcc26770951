// The game bridge under a steady game-client load: 200 requests a second of "/status" for
// 10 s over loopback, each on a new connection as the bridge answers one request per
// connection. Reports p50 and p99 latency against a bare QTcpServer that answers every
// request with a fixed 300-byte reply, in the same run.
//
//     bench_bridge_status [seconds]

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackRequest.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/media/CoverArt.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double p50 = 0, p99 = 0;
    int failed = 0, count = 0;
};

// Paces requests at `perSecond` from a client thread while the server's event loop runs here.
Result measure(quint16 port, int seconds, int perSecond)
{
    const std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1:47820\r\nUser-Agent: bench\r\n\r\n";
    std::vector<double> times;
    std::atomic<bool> done = false;
    int failed = 0;
    std::thread client([&] {
        const auto step = std::chrono::microseconds(1000000 / perSecond);
        auto next = Clock::now();
        for (int i = 0; i < seconds * perSecond; ++i) {
            std::this_thread::sleep_until(next);
            next += step;
            const double ms = bench::loopbackRequestMs(port, request);
            if (ms < 0)
                ++failed;
            else
                times.push_back(ms);
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    client.join();
    Result r;
    r.failed = failed;
    r.count = int(times.size());
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        r.p50 = times[times.size() / 2];
        r.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    constexpr int perSecond = 200;

    // The reference: accept, read the head, answer 300 bytes, close.
    QTcpServer bare;
    bare.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: ";
    QByteArray fixed = head + "000\r\n\r\n";
    const QByteArray body(300 - fixed.size(), 'x');
    fixed = head + QByteArray::number(body.size()).rightJustified(3, '0') + "\r\n\r\n" + body;
    QObject::connect(&bare, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = bare.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &fixed] {
                // The request fits one segment on loopback.
                socket->readAll();
                socket->write(fixed);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    // No player attached: the store and the covers are never read, but the bridge takes them.
    QTemporaryDir home;
    PreferencesStore store(home.filePath(QStringLiteral("preferences.db")));
    LibraryChanges changes;
    CoverArt covers;
    MinecraftBridge bridgeService(nullptr, nullptr, nullptr, SettingsService(store, changes), covers);
    const quint16 bridgePort = bridgeService.listen(0);
    if (bridgePort == 0) {
        std::fprintf(stderr, "bridge did not bind\n");
        return 1;
    }
    const Result reference = measure(bare.serverPort(), seconds, perSecond);
    const Result bridge = measure(bridgePort, seconds, perSecond);
    std::printf("%d requests/s of /status for %d s, one connection each (no player attached)\n", perSecond, seconds);
    std::printf("bare 300-byte server: p50 %.3f ms  p99 %.3f ms  (%d answered, %d failed)\n", reference.p50,
        reference.p99, reference.count, reference.failed);
    std::printf("bridge /status:       p50 %.3f ms  p99 %.3f ms  (%d answered, %d failed)\n", bridge.p50, bridge.p99,
        bridge.count, bridge.failed);
    if (reference.p50 > 0 && reference.p99 > 0)
        std::printf(
            "ratio bridge/bare:    p50 %.2f  p99 %.2f\n", bridge.p50 / reference.p50, bridge.p99 / reference.p99);
    return bridge.failed == 0 ? 0 : 1;
}
