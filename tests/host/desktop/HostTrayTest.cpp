/*
 * Drives the host's tray support over a private D-Bus session and X server. The first two tests
 * use FakeTrayWatcher to read and click the tray item's menu, and to see what closing the window
 * does with and without a notification area. The last test starts the system's
 * status-notifier-watcher, registers this test as its host, and checks with xdotool that the
 * window is really unmapped. Before each call the tests take the size of fromHost as a mark, so
 * waitForEvent only matches messages sent after it.
 */
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "FakeTrayWatcher.h"
#include "HostProcess.h"
#include "PrivateDesktop.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;
using test::HostProcess;

namespace {

bool finishes(QProcess* p, int timeoutMs = 10000)
{
    // True once Qt sees the process stopped, false if the timeout passes first.
    return test::spinUntil([p] { return p->state() == QProcess::NotRunning; }, timeoutMs);
}

std::string describe(const std::vector<test::DBusMenuEntry>& menu)
{
    std::string out;
    for (const auto& e : menu)
        out += e.separator ? "| " : e.label.toStdString() + (e.enabled ? "" : "(off)") + " ";
    return out;
}

} // namespace

TEST(HostTray, ClosingHidesToTheTrayWhoseMenuFollowsPlaybackAndQuits)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startBus());
    ASSERT_TRUE(desktop.startX());
    test::FakeTrayWatcher watcher(desktop.busAddress());
    ASSERT_TRUE(watcher.isUp());

    HostProcess host;
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());

    // The pause text given here becomes the play item's label while playing, which is why the menu
    // later shows "Duraklat".
    auto reply = host.call("setCloseToTray", Value::map({{"enabled", true}, {"pause", "Duraklat"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, channel::Reply::Kind::Success);
    // The item's bus name is taken from the first owner the watcher recorded.
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.owners.isEmpty(); }));
    const QString item = watcher.owners.first();

    // Without a track only show and quit are available.
    std::vector<test::DBusMenuEntry> menu;
    ASSERT_TRUE(test::spinUntil([&] {
        menu = test::readTrayMenu(watcher.bus(), item);
        // Seven entries: show, separator, previous, play, next, separator, quit. The poll waits
        // until all of them are present.
        return menu.size() == 7;
    })) << describe(menu);
    EXPECT_EQ(describe(menu), "Show Tavix Music | Previous(off) Play(off) Next(off) | Quit ");

    host.call("setPlayback", Value::map({{"playing", true}, {"title", "Band - Song"}}));
    EXPECT_TRUE(test::spinUntil([&] {
        menu = test::readTrayMenu(watcher.bus(), item);
        // Polled until the labels reflect the playing state sent above.
        return describe(menu) == "Show Tavix Music | Previous Duraklat Next | Quit ";
    })) << describe(menu);

    // Close hides the window to the tray and says so.
    size_t mark = host.fromHost.size();
    host.call("close");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    EXPECT_EQ(p->state(), QProcess::Running);

    mark = host.fromHost.size();
    ASSERT_TRUE(test::clickTrayMenu(watcher.bus(), item, QStringLiteral("Previous")));
    // Both clicks share one mark, and each wait looks for its own value among the messages after
    // it.
    EXPECT_TRUE(host.waitForEvent("media", Value("prev"), mark));
    ASSERT_TRUE(test::clickTrayMenu(watcher.bus(), item, QStringLiteral("Duraklat")));
    EXPECT_TRUE(host.waitForEvent("media", Value("toggle"), mark));

    // A click on the icon brings the window back.
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    // Activate takes two integer coordinates as its arguments.
    activate << 10 << 10;
    // Blocks for up to 3000 ms for the reply before the wait for the window event begins.
    watcher.bus().call(activate, QDBus::Block, 3000);
    EXPECT_TRUE(host.waitForEvent("windowHidden", Value(false), mark));

    // Quit ends the program even with close to tray on.
    ASSERT_TRUE(test::clickTrayMenu(watcher.bus(), item, QStringLiteral("Quit")));
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(host.shutdownSeen);
}

TEST(HostTray, WithoutANotificationAreaClosingMinimisesInstead)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startBus());
    ASSERT_TRUE(desktop.startX());
    HostProcess host;
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());

    // No watcher runs on this bus, so no tray can show the item. Closing must still hide the
    // window rather than end the program.
    host.call("setCloseToTray", Value::map({{"enabled", true}}));
    const size_t mark = host.fromHost.size();
    host.call("close");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    EXPECT_EQ(p->state(), QProcess::Running);

    // Turned off, the next close ends the program.
    host.call("setCloseToTray", Value::map({{"enabled", false}}));
    // With the setting off, close is a plain close and the host exits with 0.
    host.call("close");
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
}

namespace {

// Debian's stand-alone StatusNotifierWatcher on the test's bus, with this test as the panel
// that shows the items (a host registered with it).
class RealTrayWatcher {
public:
    // Opens a named connection of its own to the test bus. It also starts the watcher with the
    // session bus address pointing there, so the watcher registers on the test bus.
    explicit RealTrayWatcher(const test::PrivateDesktop& desktop)
        : m_bus(QDBusConnection::connectToBus(desktop.busAddress(), QStringLiteral("sni-panel")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.busAddress());
        m_watcher.setProcessEnvironment(env);
        m_watcher.start(QStringLiteral("status-notifier-watcher"), {});
    }
    ~RealTrayWatcher()
    {
        // Stops the watcher, waits up to 3 s, then drops the named connection, whose name must
        // match the one opened in the constructor.
        m_watcher.terminate();
        m_watcher.waitForFinished(3000);
        QDBusConnection::disconnectFromBus(QStringLiteral("sni-panel"));
    }

    // Up on the bus, with the panel registered as its host; what went wrong otherwise.
    std::string up()
    {
        // Returns an empty string on success and the reason otherwise, so ASSERT_EQ(up(), "")
        // prints what failed.
        const bool named = test::spinUntil([&] {
            return m_bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
        });
        if (!named)
            return "the watcher did not appear: " + m_watcher.readAllStandardError().toStdString();
        const QString host = QStringLiteral("org.kde.StatusNotifierHost-tavixtest");
        // Owning this well-known name on the panel connection makes this test the host that is
        // registered below.
        if (!m_bus.registerService(host))
            return "the host name was refused";
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("RegisterStatusNotifierHost"));
        call << host;
        // The watcher takes its name a moment before it serves its object.
        QDBusMessage reply;
        // Each try blocks up to 3 s, and the reply from the last try is the one checked below.
        test::spinUntil([&] {
            reply = m_bus.call(call, QDBus::Block, 3000);
            return reply.type() == QDBusMessage::ReplyMessage;
        });
        if (reply.type() != QDBusMessage::ReplyMessage)
            return "the host registration failed: " + std::to_string(reply.type()) + " "
                + reply.errorName().toStdString() + " " + reply.errorMessage().toStdString();
        // Registration counts only once the watcher's own property reports a host.
        if (!test::spinUntil([&] { return property(QStringLiteral("IsStatusNotifierHostRegistered")).toBool(); }))
            return "the watcher has no host";
        return {};
    }

    // Bus names of the registered items, or an empty list when the property cannot be read.
    QStringList items() { return property(QStringLiteral("RegisteredStatusNotifierItems")).toStringList(); }

private:
    QVariant property(const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << name;
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 3000);
        // An error reply, or one without arguments, yields an invalid QVariant, which callers see
        // as false or an empty list.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Properties.Get wraps its answer in a D-Bus variant, which is unwrapped here to reach the
        // value.
        return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    }

    QDBusConnection m_bus;
    QProcess m_watcher;
};

} // namespace

TEST(HostTray, WithDebiansWatcherTheItemRegistersAndClosingHidesTheWindow)
{
    test::PrivateDesktop desktop;
    ASSERT_TRUE(desktop.startBus());
    ASSERT_TRUE(desktop.startX());
    RealTrayWatcher watcher(desktop);
    ASSERT_EQ(watcher.up(), "");

    HostProcess host;
    QProcess* p = host.start({}, desktop.environment());
    ASSERT_TRUE(host.waitForApp());
    const auto shownWindows = [&] {
        // xdotool prints the id of each mapped window whose name is exactly "Tavix Music"; empty
        // output means none is shown.
        return desktop.run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^Tavix Music$")});
    };
    ASSERT_TRUE(test::spinUntil([&] { return !shownWindows().isEmpty(); }));

    host.call("setCloseToTray", Value::map({{"enabled", true}}));
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.items().isEmpty(); })) << "no item registered";

    // Hidden, not minimised: the window is unmapped and only the tray brings it back.
    const size_t mark = host.fromHost.size();
    host.call("close");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    // Empty output after the close shows that the window is no longer mapped.
    EXPECT_TRUE(test::spinUntil([&] { return shownWindows().isEmpty(); }));
    EXPECT_EQ(p->state(), QProcess::Running);
    // Exactly one item shows the setting registered the item once.
    EXPECT_EQ(watcher.items().size(), 1);
}
