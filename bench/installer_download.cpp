// Memory growth while the update downloads a 100 MiB installer, against the installer's size:
// the download streams to disk through the digest, so the growth must stay a small fraction.
// A loopback server makes its bytes as it sends them (no buffer of the installer).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QCoroTask>
#include <cstdio>
#include <sys/resource.h>

#include "BenchSupport.h"
#include "services/updates/InstallerDownload.h"

namespace {

// Gives a fixed byte for each position. This lets the server make any range on demand and lets
// main compute the expected digest without holding the installer.
char byteAt(qint64 i)
{
    return char((i * 131 + (i >> 10)) & 0xff);
}

// Returns n bytes starting at offset from, matching the bytes the server sends there.
QByteArray piece(qint64 from, qint64 n)
{
    QByteArray out(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        out[i] = byteAt(from + i);
    return out;
}

class InstallerServer : public QObject {
public:
    // Binds any free loopback port. The URL below reads the chosen port.
    explicit InstallerServer(qint64 size) : m_size(size)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/TavixMusic_Setup.exe").arg(m_server.serverPort());
    }

private:
    // One counter is shared by both handlers. It is -1 until the response head is sent and
    // afterwards holds the offset of the next byte to send.
    void serve(QTcpSocket* socket)
    {
        auto next = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, next] {
            socket->readAll();
            // Only the first request sends the head. Later reads are drained and ignored.
            if (*next >= 0)
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(m_size) + "\r\n\r\n");
            *next = 0;
            pump(socket, next);
        });
        // Each time written bytes leave the socket, the queue is topped up again.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, next] { pump(socket, next); });
    }
    void pump(QTcpSocket* socket, const std::shared_ptr<qint64>& next)
    {
        // Adds 128 KiB pieces while less than 512 KiB is queued, so the server holds at most about
        // 640 KiB. The last piece is shorter. 100 MiB is sent as 800 pieces.
        while (*next >= 0 && *next < m_size && socket->bytesToWrite() < 512 * 1024) {
            const qint64 n = qMin<qint64>(128 * 1024, m_size - *next);
            socket->write(piece(*next, n));
            *next += n;
        }
    }

    QTcpServer m_server;
    qint64 m_size;
};

using bench::peakKiB;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // The directory is created before TMPDIR is changed. Qt's temporary path on Unix then points
    // inside it.
    qputenv("TMPDIR", tmp.path().toUtf8());
    // 100 << 20 is 104,857,600 bytes.
    const qint64 size = 100LL << 20;

    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes in 1 MiB pieces, 100 of them, so the expected digest is computed without the whole
    // installer in memory.
    for (qint64 at = 0; at < size; at += 1 << 20)
        hash.addData(piece(at, qMin<qint64>(1 << 20, size - at)));
    const QString digest = QString::fromLatin1(hash.result().toHex());

    InstallerServer server(size);
    // Read after hashing and server setup, so neither counts toward the download's growth.
    const long before = peakKiB();
    QEventLoop loop;
    QString path;
    QString failure;
    // Records either the downloaded path or the exception's text, then ends the loop in both
    // cases.
    auto body = [&]() -> QCoro::Task<> {
        try {
            auto fetching =
                InstallerDownload::fetch(UpdateNetwork(), QUrl(server.url()), QStringLiteral("9.9.9"), digest, {});
            path = co_await std::move(fetching);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        loop.quit();
    };
    auto running = body();
    // If the coroutine already finished before reaching here, its quit came before exec. Entering
    // the loop then would never return.
    if (path.isEmpty() && failure.isEmpty())
        loop.exec();
    const long after = peakKiB();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("installer %lld MiB, written %lld MiB, digest checked\n", size >> 20, QFileInfo(path).size() >> 20);
    std::printf("peak resident before %ld KiB, after %ld KiB: growth %ld KiB = %.2f %% of the installer\n", before,
        after, after - before, 100.0 * double(after - before) * 1024.0 / double(size));
    // Removes the folder that holds the downloaded installer.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    return 0;
}
