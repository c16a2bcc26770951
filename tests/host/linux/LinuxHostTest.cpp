/*
 * End-to-end tests of the Linux host, driven through HostProcess: each test starts one or more
 * copies, waits for the app library to connect over the bridge, then sends channel calls and
 * checks replies, events, app notes, exit codes and the window-state file. Most tests record
 * fromHost.size() before an action so that only what followed it is counted. The helpers turn a
 * process end, a golden file and a file read into values the assertions compare.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "HostProcess.h"
#include "channel/WindowContract.h"
#include "golden/GoldenMessages.h"
#include "support/Await.h"
#include "support/FullDisk.h"

using namespace tavix;
using channel::Reply;
using channel::Value;
using test::HostProcess;

namespace {

// True once the process has stopped within timeoutMs, whatever its exit code or status.
bool finishes(QProcess* p, int timeoutMs = 10000)
{
    return test::spinUntil([p] { return p->state() == QProcess::NotRunning; }, timeoutMs);
}

std::vector<uint8_t> goldenBytes(const std::string& file)
{
    return golden::readGoldenFile(TAVIX_GOLDEN_DIR, file);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so comparisons fail rather than throw.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LinuxHost, WithoutTheAppLibraryOrWhenItFailsTheProgramExitsWithOne)
{
    // With no data/libapp.so the program must end normally with exit code 1.
    HostProcess noData(HostProcess::App::None);
    QProcess* p = noData.start();
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);

    HostProcess failing;
    QProcessEnvironment fail;
    fail.insert(QStringLiteral("TAVIX_FAKE_APP_FAIL"), QStringLiteral("1"));
    // The library's entry returns 1 before connecting to the bridge, so there is no waitForApp
    // here.
    QProcess* q = failing.start({}, fail);
    ASSERT_TRUE(finishes(q));
    EXPECT_EQ(q->exitCode(), 1);
}

TEST(LinuxHost, AnswersTheChannelAndEndsInOrder)
{
    HostProcess host;
    // The argument with ü must arrive in the hello as its UTF-8 bytes C3 BC.
    QProcess* p = host.start({QStringLiteral("--flag"), QStringLiteral("G\u00FCl")});
    ASSERT_TRUE(host.waitForApp());
    EXPECT_EQ(host.helloArguments, (std::vector<std::string>{"--flag", "G\xC3\xBCl"}));

    // The golden calls get the golden answers.
    const size_t before = host.rawFromHost.size();
    host.sendRaw(goldenBytes("call_minimize.bin"));
    host.sendRaw(goldenBytes("call_discord.bin"));
    // Only replies after before are counted; events the host sends meanwhile are skipped.
    ASSERT_TRUE(test::spinUntil([&] {
        size_t replies = 0;
        for (size_t i = before; i < host.fromHost.size(); ++i)
            replies += std::holds_alternative<Reply>(host.fromHost[i]);
        return replies == 2;
    }));
    std::vector<QByteArray> replies;
    // The raw bytes are taken at the same index as the decoded reply, since onData appends one
    // entry to each vector per message.
    for (size_t i = before; i < host.fromHost.size(); ++i) {
        if (std::holds_alternative<Reply>(host.fromHost[i]))
            replies.push_back(host.rawFromHost[i]);
    }
    const auto toBytes = [](const std::vector<uint8_t>& v) {
        return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    };
    // The minimize reply must match the golden file byte for byte; the discord reply is only
    // decoded and checked for success.
    EXPECT_EQ(replies[0], toBytes(goldenBytes("reply_success_null.bin")));
    const auto discordReply = channel::decodeMessage(
        reinterpret_cast<const uint8_t*>(replies[1].constData()), static_cast<size_t>(replies[1].size()));
    ASSERT_TRUE(std::holds_alternative<Reply>(discordReply));
    EXPECT_EQ(std::get<Reply>(discordReply).kind, Reply::Kind::Success);

    // An unknown method still gets a reply, of kind NotImplemented.
    auto foo = host.call("foo");
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->kind, Reply::Kind::NotImplemented);
    // Every feature answers; the bands are 32 zeros while nothing is captured.
    for (const char* feature :
        {"setCloseToTray", "setPlayback", "setMediaKeys", "trimMemory", "visualizerStop", "mediaInfo", "discord"}) {
        auto r = host.call(feature, Value::map());
        ASSERT_TRUE(r) << feature;
        EXPECT_EQ(r->kind, Reply::Kind::Success) << feature;
    }
    auto bands = host.call("visualizerBands");
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->result, Value::float64List(std::vector<double>(32, 0.0)));
    auto maximized = host.call("isMaximized");
    ASSERT_TRUE(maximized);
    // Only the type is checked, as the window's state is not fixed here.
    EXPECT_EQ(maximized->result.type(), Value::Type::Bool);

    // "close" lets the app finish before the program ends.
    host.call("close");
    ASSERT_TRUE(finishes(p));
    EXPECT_TRUE(host.shutdownSeen);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
}

// Every method of the window channel has an entry in the host's own table: a method the host
// forgot would answer "not implemented".
TEST(LinuxHost, AnswersEveryMethodOfTheContract)
{
    HostProcess host;
    QProcess* p = host.start();
    ASSERT_TRUE(host.waitForApp());
    bool sawClose = false;
    bool sawQuit = false;
    // Each method arrives as a type tag whose ::type is the contract's method type with its name
    // and argument encoding.
    window::Methods::forEach([&](auto method) {
        using Method = typename decltype(method)::type;
        const std::string name(Method::name);
        // These two end the window: they come last.
        sawClose |= name == window::Close::name;
        sawQuit |= name == window::Quit::name;
        if (name == window::Close::name || name == window::Quit::name)
            return;
        // The argument is the encoding of a default-constructed method value.
        const auto reply = host.call(name, window::encodeArgument(Method{}));
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->kind, Reply::Kind::Success) << name;
    });
    // Both ending methods must still be in the contract, otherwise the closing checks below would
    // test nothing.
    ASSERT_TRUE(sawClose && sawQuit);

    // With close to tray on, "close" keeps the program; "quit" ends it and the closed channel
    // drops its answer.
    ASSERT_TRUE(host.call("setCloseToTray", Value::map({{"enabled", true}})));
    const auto close = host.call(std::string(window::Close::name));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->kind, Reply::Kind::Success);
    const size_t before = host.fromHost.size();
    // Sent raw with id 1 instead of through call, as the program ends and its reply may never
    // come.
    host.sendRaw(channel::encodeMessage(channel::MethodCall{1, std::string(window::Quit::name), Value()}));
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(p->exitCode(), 0);
    // Any reply that did arrive after the mark must not be NotImplemented.
    for (size_t i = before; i < host.fromHost.size(); ++i) {
        if (const auto* r = std::get_if<Reply>(&host.fromHost[i])) {
            EXPECT_NE(r->kind, Reply::Kind::NotImplemented);
        }
    }
}

// The app's dialogs run on its stack in loops of their own: a quit asked meanwhile (by the app,
// the tray or a signal) ends the dialog first, and the app afterwards.
TEST(LinuxHost, QuitWhileTheAppRunsAModalDialogEndsTheDialogBeforeTheApp)
{
    HostProcess host;
    QProcess* p = host.start();
    ASSERT_TRUE(host.waitForApp());
    host.runDialog();
    // The first note, "dialog shown", is written just before the dialog's own loop starts.
    ASSERT_TRUE(test::spinUntil([&] { return !host.appNotes.empty(); }));

    host.sendRaw(channel::encodeMessage(channel::MethodCall{1, "quit", Value()}));
    ASSERT_TRUE(finishes(p));
    // The order proves the dialog ended before the host's shutdown reached the app.
    EXPECT_EQ(host.appNotes, (std::vector<std::string>{"dialog shown", "dialog ended", "shutdown"}));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
}

TEST(LinuxHost, ASecondStartShowsTheRunningWindowAndExitsWithZero)
{
    HostProcess host;
    QProcess* first = host.start();
    ASSERT_TRUE(host.waitForApp());

    const size_t mark = host.fromHost.size();
    host.call("minimize");
    // Minimizing is reported as windowHidden true after the mark.
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));

    // A second copy must hand over to the first and exit with 0, and the first window comes back
    // (windowHidden false).
    QProcess* second = host.start();
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(host.waitForEvent("windowHidden", Value(false), mark));
    EXPECT_EQ(first->state(), QProcess::Running);

    // Each change is sent once.
    size_t hiddenEvents = 0;
    // The second loop only builds a message listing every event, for when the count fails.
    for (size_t i = mark; i < host.fromHost.size(); ++i) {
        if (const auto* c = std::get_if<channel::MethodCall>(&host.fromHost[i]); c && c->method == "windowHidden")
            ++hiddenEvents;
    }
    std::string seen;
    for (size_t i = mark; i < host.fromHost.size(); ++i) {
        if (const auto* c = std::get_if<channel::MethodCall>(&host.fromHost[i]))
            seen += c->method + "=" + c->argument.debugString() + " ";
    }
    // Exactly two: true from the minimize and false from the second start; a repeat of either
    // makes it three or more.
    EXPECT_EQ(hiddenEvents, 2u) << seen;
}

TEST(LinuxHost, AWindowMinimisedWhileMaximisedComesBackMaximised)
{
    HostProcess host;
    host.start();
    ASSERT_TRUE(host.waitForApp());
    // Asks the host each time, so the spin sees the current state.
    const auto maximized = [&] {
        auto r = host.call("isMaximized");
        return r && r->result == Value(true);
    };
    host.call("maximize");
    ASSERT_TRUE(test::spinUntil(maximized));

    const size_t mark = host.fromHost.size();
    host.call("minimize");
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(true), mark));
    QProcess* second = host.start();
    ASSERT_TRUE(finishes(second));
    ASSERT_TRUE(host.waitForEvent("windowHidden", Value(false), mark));
    // Polled, because the maximized state may be reported after the windowHidden false event.
    EXPECT_TRUE(test::spinUntil(maximized));
}

TEST(LinuxHost, ACopyThatWasKilledLeavesNoLockBehind)
{
    HostProcess host;
    QProcess* first = host.start();
    ASSERT_TRUE(host.waitForApp());
    // A killed copy gets no chance to clean up after itself.
    first->kill();
    ASSERT_TRUE(finishes(first));

    // This copy connects as the app, as the killed copy's socket is no longer connected.
    QProcess* next = host.start();
    EXPECT_TRUE(host.waitForApp());
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST(LinuxHost, TheStateFileFollowsTheRestoredSize)
{
    HostProcess host;
    QDir().mkpath(QFileInfo(host.stateFile()).path());
    {
        QFile f(host.stateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Width then height, separated by one space.
        f.write("1000 700");
    }
    QProcess* p = host.start();
    ASSERT_TRUE(host.waitForApp());

    host.call("resizeBy", Value::map({{"dx", 100.0}, {"dy", 50.0}}));
    ASSERT_TRUE(test::spinUntil([&] { return readFile(host.stateFile()) != "1000 700"; }));
    const QList<QByteArray> first = readFile(host.stateFile()).split(' ');
    ASSERT_EQ(first.size(), 2);
    const int w = first[0].toInt(), h = first[1].toInt();
    // Lower bounds only, not exactly 1100 by 750.
    EXPECT_GE(w, 900);
    EXPECT_GE(h, 600);

    // dx is an int and dy a fraction: from a height of 750 the expected one is 730, the fraction
    // dropped.
    host.call("resizeBy", Value::map({{"dx", -40}, {"dy", -20.9}}));
    const QByteArray expected = QByteArray::number(w - 40) + ' ' + QByteArray::number(h - 20);
    ASSERT_TRUE(test::spinUntil([&] { return readFile(host.stateFile()) == expected; }))
        << readFile(host.stateFile()).toStdString() << " instead of " << expected.toStdString();

    // A maximised window's size is never written, not even when it closes.
    host.call("maximize");
    ASSERT_TRUE(test::spinUntil([&] {
        auto r = host.call("isMaximized");
        return r && r->result == Value(true);
    }));
    host.call("close");
    ASSERT_TRUE(finishes(p));
    // Still the last restored size, though the window was maximized at close.
    EXPECT_EQ(readFile(host.stateFile()), expected);
}

// On a full disk the remembered size stays as it was: never a cut file, no temporary left.
TEST(LinuxHost, AFullDiskLeavesTheStateFileAsItWas)
{
    HostProcess host;
    QDir().mkpath(QFileInfo(host.stateFile()).path());
    {
        QFile f(host.stateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1000 700");
    }
    QProcess* p = nullptr;
    {
        // The host inherits the limit; this process gets its disk back at once.
        const test::FullDisk full(0);
        // Started inside the scope so that the limit applies when the host is launched.
        p = host.start();
    }
    ASSERT_TRUE(host.waitForApp());
    host.call("resizeBy", Value::map({{"dx", 100.0}, {"dy", 50.0}}));
    host.call("resizeBy", Value::map({{"dx", -40}, {"dy", -20}}));
    host.call("close");
    ASSERT_TRUE(finishes(p));
    EXPECT_EQ(readFile(host.stateFile()), "1000 700");
    const QFileInfo state(host.stateFile());
    // No file named window_state.txt.* may be left in the folder.
    EXPECT_EQ(QDir(state.path()).entryList({state.fileName() + QStringLiteral(".*")}, QDir::Files), QStringList());
}

TEST(LinuxHost, TheRealAppStartsInsideTheWindow)
{
    HostProcess host(HostProcess::App::Real);
    // Loads the real app library instead of the test one; there is no bridge hello to wait for.
    QProcess* first = host.start();
    // Still running a moment later: the entry took the messenger and gave its root view.
    EXPECT_FALSE(test::spinUntil([first] { return first->state() == QProcess::NotRunning; }, 1500));
    // A second copy exits with 0 while the first keeps running.
    QProcess* second = host.start();
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}
