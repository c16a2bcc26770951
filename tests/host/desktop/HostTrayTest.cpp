#include <QDBusMessage>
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

    auto reply = host.call("setCloseToTray", Value::map({{"enabled", true}, {"pause", "Duraklat"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, channel::Reply::Kind::Success);
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.owners.isEmpty(); }));
    const QString item = watcher.owners.first();

    // Without a track only show and quit are available.
    std::vector<test::DBusMenuEntry> menu;
    ASSERT_TRUE(test::spinUntil([&] {
        menu = test::readTrayMenu(watcher.bus(), item);
        return menu.size() == 7;
    })) << describe(menu);
    EXPECT_EQ(describe(menu), "Show Tavix Music | Previous(off) Play(off) Next(off) | Quit ");

    host.call("setPlayback", Value::map({{"playing", true}, {"title", "Band - Song"}}));
    EXPECT_TRUE(test::spinUntil([&] {
        menu = test::readTrayMenu(watcher.bus(), item);
        return describe(menu) == "Show Tavix Music | Previous Duraklat Next | Quit ";
    })) << describe(menu);

    // Close hides the window to the tray and says so.
    size_t mark = host.fromHost.size();
    host.call("close");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    EXPECT_EQ(p->state(), QProcess::Running);

    mark = host.fromHost.size();
    ASSERT_TRUE(test::clickTrayMenu(watcher.bus(), item, QStringLiteral("Previous")));
    EXPECT_TRUE(host.waitForEvent("media", Value("prev"), mark));
    ASSERT_TRUE(test::clickTrayMenu(watcher.bus(), item, QStringLiteral("Duraklat")));
    EXPECT_TRUE(host.waitForEvent("media", Value("toggle"), mark));

    // A click on the icon brings the window back.
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    activate << 10 << 10;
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

    host.call("setCloseToTray", Value::map({{"enabled", true}}));
    const size_t mark = host.fromHost.size();
    host.call("close");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    EXPECT_EQ(p->state(), QProcess::Running);

    // Turned off, the next close ends the program.
    host.call("setCloseToTray", Value::map({{"enabled", false}}));
    host.call("close");
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
}
