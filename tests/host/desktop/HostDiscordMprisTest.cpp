/*
 * Starts the host on a private desktop and checks two integrations. The first is rich presence
 * sent over a Unix socket in the host's runtime directory; the second is MPRIS media controls,
 * observed through playerctl and gdbus. FakeDiscord listens on a socket path, keeps the bytes of
 * its newest connection only, and splits them into frames with little-endian opcode and length
 * headers. A stale socket file at the first slot makes the host pass over it to reach the listener
 * at slot 2. The MPRIS test feeds mediaInfo calls, compares what the tools report, and checks that
 * each button becomes a "media" event.
 */
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "HostProcess.h"
#include "PrivateDesktop.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;
using test::HostProcess;

namespace {

// A Discord client's socket: keeps the frames of its one connection.
struct FakeDiscord {
    QLocalServer server;
    QLocalSocket* client = nullptr;
    QByteArray bytes;
    int connections = 0;

    bool listen(const QString& path)
    {
        // Deletes any socket file left at the path, so the path can be listened on again after
        // close().
        QLocalServer::removeServer(path);
        if (!server.listen(path))
            return false;
        // Each new connection replaces client and clears bytes, so frames() shows only the newest
        // connection. The s == client check drops reads from older sockets.
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) {
                client = s;
                ++connections;
                bytes.clear();
                QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
                    if (s == client)
                        bytes += s->readAll();
                });
            }
        });
        return true;
    }

    // The payloads of the frames so far as "opcode:payload".
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out;
        qsizetype at = 0;
        // A frame is an 8-byte header (opcode, then payload length n) followed by n bytes; a
        // partial frame ends the loop. For example, opcode 1 with length 2 and "{}" becomes
        // "1:{}".
        while (bytes.size() - at >= 8) {
            const qint32 op = qFromLittleEndian<qint32>(bytes.constData() + at);
            const qint32 n = qFromLittleEndian<qint32>(bytes.constData() + at + 4);
            if (bytes.size() - at - 8 < n)
                break;
            out.push_back(std::to_string(op) + ":" + bytes.mid(at + 8, n).toStdString());
            at += 8 + n;
        }
        return out;
    }
};

// A socket file nobody listens on any more, as a crashed client leaves it.
void makeStaleSocket(const QString& path)
{
    // The socket is bound but never listened on, then closed. The file stays behind, and
    // connecting to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = path.toUtf8();
    // sun_path was zeroed by a{}, so copying the bytes without a terminator still leaves the path
    // terminated.
    std::memcpy(a.sun_path, p.constData(), static_cast<size_t>(p.size()));
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
}

} // namespace

TEST(HostDiscordMpris, DiscordPresenceReachesTheClientsSocketAndReconnects)
{
    test::PrivateDesktop desktop;
    HostProcess host;
    makeStaleSocket(host.runtimeDir() + QStringLiteral("/discord-ipc-0"));
    FakeDiscord discord;
    ASSERT_TRUE(discord.listen(host.runtimeDir() + QStringLiteral("/discord-ipc-2")));
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());
    // The host's pid is expected inside the SET_ACTIVITY frame.
    const std::string pid = std::to_string(p->processId());

    host.call("discord",
        Value::map({{"clientId", "1234567890123456789"}, {"title", "Song \"One\""}, {"artist", "Band"},
            {"startMs", int64_t{1700000000000}}, {"endMs", int64_t{1700000180000}}}));
    // The first call must produce exactly two frames on the new connection: a handshake, then the
    // activity.
    ASSERT_TRUE(test::spinUntil([&] { return discord.frames().size() == 2; })) << discord.bytes.toStdString();
    // Opcode 0 carries the handshake. Opcode 1 carries the command, with the title's quotes
    // escaped, the millisecond timestamps and nonce "1".
    EXPECT_EQ(discord.frames()[0], "0:{\"v\":1,\"client_id\":\"1234567890123456789\"}");
    EXPECT_EQ(discord.frames()[1],
        "1:{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + pid
            + ",\"activity\":{\"type\":2,\"details\":\"Song \\\"One\\\"\",\"state\":\"Band\",\"timestamps\":"
              "{\"start\":1700000000000,\"end\":1700000180000},\"assets\":{\"large_image\":\"logo\","
              "\"large_text\":\"Tavix Music\"}}},\"nonce\":\"1\"}");

    // The client answers (drained unread); an empty title clears the activity on the same connection.
    discord.client->write(QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00{}", 10));
    discord.client->flush();
    // An empty title is sent as a clear on the existing connection, so the connection count stays
    // 1.
    host.call("discord", Value::map({{"clientId", "1234567890123456789"}, {"title", ""}}));
    ASSERT_TRUE(test::spinUntil([&] { return discord.frames().size() == 3; }));
    EXPECT_NE(discord.frames()[2].find("\"activity\":null"), std::string::npos);
    EXPECT_EQ(discord.connections, 1);

    // The client quits: the call fails quietly; once it is back, the next call connects anew.
    discord.client->abort();
    // With the server closed, the host cannot connect, yet its reply to the call is still Success.
    discord.server.close();
    auto r = host.call("discord", Value::map({{"clientId", "1234567890123456789"}, {"title", "Later"}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, channel::Reply::Kind::Success);
    // Listening again on the same slot; the reconnect clears bytes, so frames start over from 0.
    ASSERT_TRUE(discord.listen(host.runtimeDir() + QStringLiteral("/discord-ipc-2")));
    host.call("discord", Value::map({{"clientId", "1234567890123456789"}, {"title", "Again"}}));
    ASSERT_TRUE(test::spinUntil([&] { return discord.frames().size() == 2; }));
    EXPECT_EQ(discord.connections, 2);
    // A fresh connection begins with a handshake frame.
    EXPECT_EQ(discord.frames()[0].substr(0, 2), "0:");

    // An empty id ends the presence by closing the connection.
    QLocalSocket* last = discord.client;
    host.call("discord", Value::map({{"clientId", ""}, {"title", ""}}));
    EXPECT_TRUE(test::spinUntil([&] { return last->state() == QLocalSocket::UnconnectedState; }));
    // Closing sends no further frame.
    EXPECT_EQ(discord.frames().size(), 2u);

    // Without X11 no hotkey can be grabbed.
    auto hotkeys = host.call("setGlobalHotkeys", Value::map({{"enabled", true}}));
    ASSERT_TRUE(hotkeys);
    EXPECT_EQ(hotkeys->result, Value(int32_t{5}));
}

TEST(HostDiscordMpris, TheMediaControlsShowTheSongAndTheirButtonsBecomeMediaEvents)
{
    test::PrivateDesktop desktop;
    // The MPRIS service needs the private session bus to be running.
    ASSERT_TRUE(desktop.startBus());
    HostProcess host;
    host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());
    // Every command targets the host's player by name, so any other player on the bus is ignored.
    const auto ctl = [&](QStringList args) {
        args.prepend(QStringLiteral("--player=tavixmusic"));
        return desktop.run(QStringLiteral("playerctl"), args);
    };

    // Nothing on the bus before the first "mediaInfo".
    EXPECT_EQ(
        desktop.run(QStringLiteral("playerctl"), {QStringLiteral("--list-all")}).contains(QStringLiteral("tavixmusic")),
        false);
    host.call("mediaInfo",
        Value::map({{"title", "Song"}, {"artist", "Band"}, {"album", "Album"}, {"playing", true}, {"positionMs", 61000},
            {"durationMs", 180000}, {"thumbnail", "/tmp/tavix cover.img"}}));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Playing"));
    EXPECT_EQ(
        ctl({QStringLiteral("metadata"), QStringLiteral("--format"),
            QStringLiteral("{{title}}|{{artist}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}|{{mpris:trackid}}")}),
        QStringLiteral("Song|Band|Album|180000000|file:///tmp/tavix%20cover.img|'/org/tavixmusic/track/1'"));
    // The position is at least 61 s because it keeps advancing while playing.
    EXPECT_GE(ctl({QStringLiteral("position")}).toDouble(), 61.0); // runs on while playing

    // The channel carries neither the volume nor repeat and shuffle, so none is claimed; seeking
    // is not offered.
    const auto properties = [&] {
        return desktop.run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("org.mpris.MediaPlayer2.tavixmusic"), QStringLiteral("--object-path"),
                QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"),
                QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                QStringLiteral("org.mpris.MediaPlayer2.Player")});
    };
    const QString all = properties();
    EXPECT_TRUE(all.contains(QStringLiteral("'PlaybackStatus'"))) << all.toStdString();
    for (const char* absent : {"'Volume'", "'LoopStatus'", "'Shuffle'"})
        EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent << " in " << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'CanSeek': <false>"))) << all.toStdString();
    int volumeExit = 0;
    // Asking for the volume prints nothing and exits non-zero.
    EXPECT_EQ(desktop.run(QStringLiteral("playerctl"),
                  {QStringLiteral("--player=tavixmusic"), QStringLiteral("volume")}, &volumeExit),
        QString());
    EXPECT_NE(volumeExit, 0);
    // Nor can the desktop set one.
    int setExit = 0;
    desktop.run(QStringLiteral("playerctl"),
        {QStringLiteral("--player=tavixmusic"), QStringLiteral("volume"), QStringLiteral("0.5")}, &setExit);
    EXPECT_NE(setExit, 0);
    EXPECT_FALSE(properties().contains(QStringLiteral("'Volume'")));

    // Each playerctl command is paired with the action the host must send; stop is sent as pause.
    const std::vector<std::pair<QString, std::string>> buttons = {{QStringLiteral("play-pause"), "toggle"},
        {QStringLiteral("next"), "next"}, {QStringLiteral("previous"), "prev"}, {QStringLiteral("stop"), "pause"},
        {QStringLiteral("pause"), "pause"}, {QStringLiteral("play"), "play"}};
    for (const auto& [command, action] : buttons) {
        // The mark restricts waitForEvent to events that arrive after this button press.
        const size_t mark = host.fromHost.size();
        ctl({command});
        EXPECT_TRUE(host.waitForEvent("media", Value(action), mark)) << command.toStdString();
    }

    // Paused, without a length: no length in the metadata; then cleared.
    host.call("mediaInfo",
        Value::map({{"title", "Stream"}, {"artist", ""}, {"album", ""}, {"playing", false}, {"positionMs", -5},
            {"durationMs", 0}, {"thumbnail", ""}}));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    EXPECT_EQ(
        ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{title}}|{{mpris:length}}")}),
        QStringLiteral("Stream|"));
    EXPECT_EQ(ctl({QStringLiteral("position")}).toDouble(), 0.0);
    // An empty title stops the player.
    host.call("mediaInfo", Value::map({{"title", ""}}));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
}
