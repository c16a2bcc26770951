// A stand-in for the app library in the host's tests: a byte pipe between the host's
// messenger and a local socket that the test opens (TAVIX_FAKE_APP_BRIDGE). Frames both ways
// are a type byte, a uint32 length and the bytes: 'H' hello (the entry's arguments as a
// channel list), 'M' one channel message, 'S' the host called shutdown, 'N' a note of what the app
// did (text); from the test, 'P' and 'D' start a child process (a channel list: program,
// arguments), kept or detached, and 'F' runs a modal file dialog over the root view, as the app's
// dialogs run: on the stack, in a loop of its own.

#include <QByteArray>
#include <QFileDialog>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <vector>
#include <QtEndian>

#include "channel/Codec.h"
#include "channel/tavix_channel.h"
#include "services/common/ChildProcessTie.h"

namespace {

struct FakeApp {
    const TavixHostMessenger* messenger = nullptr;
    QLocalSocket socket;
    QByteArray buffer;
    QPointer<QWidget> root;
    std::vector<QProcess*> children;

    void spawn(const QByteArray& body, bool detached)
    {
        const auto value = tavix::channel::decodeValue(
            reinterpret_cast<const uint8_t*>(body.constData()), static_cast<size_t>(body.size()));
        QStringList words;
        for (const auto& v : value.asList())
            words << QString::fromStdString(v.asString());
        if (words.isEmpty())
            return;
        const QString program = words.takeFirst();
        if (detached) {
            QProcess::startDetached(program, words);
            return;
        }
        auto* child = new QProcess; // kept for the life of the app, like a download tool
        tieToProgram(*child);
        child->start(program, words);
        children.push_back(child);
    }

    void runDialog()
    {
        QFileDialog dialog(root.data());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        write('N', "dialog shown");
        dialog.exec();
        write('N', "dialog ended");
    }

    void write(char type, const QByteArray& bytes)
    {
        QByteArray frame(1, type);
        const quint32 n = qToLittleEndian(static_cast<quint32>(bytes.size()));
        frame.append(reinterpret_cast<const char*>(&n), 4);
        frame.append(bytes);
        socket.write(frame);
        socket.flush();
    }

    void read()
    {
        buffer += socket.readAll();
        while (buffer.size() >= 5) {
            const quint32 n = qFromLittleEndian<quint32>(buffer.constData() + 1);
            if (static_cast<quint32>(buffer.size()) < 5 + n)
                return;
            const QByteArray body = buffer.mid(5, static_cast<qsizetype>(n));
            const char type = buffer[0];
            buffer.remove(0, static_cast<qsizetype>(5 + n));
            if (type == 'P' || type == 'D')
                spawn(body, type == 'D');
            else if (type == 'F') // later: the socket's signal does not come again inside its own handler
                QTimer::singleShot(0, root.data(), [this] { runDialog(); });
            else if (type == 'M' && messenger)
                messenger->send_to_host(messenger->host_context, reinterpret_cast<const uint8_t*>(body.constData()),
                    static_cast<size_t>(body.size()));
        }
    }
};

FakeApp* g_app = nullptr;

void receive(void*, const uint8_t* data, size_t size)
{
    g_app->write('M', QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

void shutdown(void*)
{
    g_app->write('S', {});
    g_app->socket.waitForBytesWritten(2000);
    g_app->messenger = nullptr;
    delete g_app->root.data();
}

} // namespace

extern "C" Q_DECL_EXPORT int32_t tavix_app_main(const TavixAppEntryArgs* args, TavixAppConnection* connection)
{
    if (qgetenv("TAVIX_FAKE_APP_FAIL") == "1")
        return 1;
    g_app = new FakeApp;
    g_app->messenger = args->messenger;
    g_app->socket.connectToServer(qEnvironmentVariable("TAVIX_FAKE_APP_BRIDGE"));
    if (!g_app->socket.waitForConnected(5000))
        return 2;
    QObject::connect(&g_app->socket, &QLocalSocket::readyRead, [] { g_app->read(); });

    tavix::channel::Value::List list;
    for (int i = 0; i < args->argc; ++i)
        list.emplace_back(std::string(args->argv[i]));
    const auto hello = tavix::channel::encodeValue(tavix::channel::Value(std::move(list)));
    g_app->write('H', QByteArray(reinterpret_cast<const char*>(hello.data()), static_cast<qsizetype>(hello.size())));

    g_app->root = new QWidget;
    g_app->root->setObjectName(QStringLiteral("tavixRootView"));

    connection->version = TAVIX_CHANNEL_VERSION;
    connection->receive = &receive;
    connection->shutdown = &shutdown;
    return 0;
}
