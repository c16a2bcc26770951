// The window channel as the host answers it under wine.
#include "tests/host/win32/driver/WineHostFixture.h"

#include "channel/WindowContract.h"

namespace tavix::win32test {

TEST_F(WineHostTest, WindowHiddenIsSentOnceOnMinimiseAndOnceOnRestore)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(bridge->events().empty()) << "nothing is sent while the window is shown";
    ASSERT_TRUE(call("minimize"));
    ASSERT_TRUE(bridge->waitForEvents(1, 10000));
    ASSERT_TRUE(call("minimize")); // already minimised: no second event
    ShowWindow(window, SW_RESTORE);
    ASSERT_TRUE(bridge->waitForEvents(2, 10000));
    // A round trip after the restore lets any duplicate arrive before the check.
    ASSERT_TRUE(call("isMaximized"));
    EXPECT_EQ(bridge->windowHiddenValues(), (std::vector<bool>{true, false}));
    EXPECT_EQ(bridge->events().size(), 2u);
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, UnknownAndLaterMethodsAnswerNotImplemented)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    for (const char* method : {"foo", "Minimize", "setglobalhotkeys"}) {
        auto reply = call(method);
        ASSERT_TRUE(reply) << method;
        EXPECT_EQ(reply->kind, channel::Reply::Kind::NotImplemented) << method;
    }
    // Edges outside 10..17 or sent as a double do nothing and answer null.
    for (channel::Value edge : {channel::Value(9), channel::Value(13.0), channel::Value(18)}) {
        auto reply = call("startResize", channel::Value::map({{"edge", edge}}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, channel::Reply::Kind::Success);
        EXPECT_TRUE(reply->result.isNull());
    }
    auto maximized = call("isMaximized", channel::Value("not a map"));
    ASSERT_TRUE(maximized);
    EXPECT_EQ(maximized->result, channel::Value(false));
    quitAndExpectCleanExit();
}

// Every method of the window channel has an entry in the host's own table: a method the host
// forgot would answer "not implemented".
TEST_F(WineHostTest, AnswersEveryMethodOfTheContract)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    bool sawClose = false;
    bool sawQuit = false;
    window::Methods::forEach([&](auto method) {
        using Method = typename decltype(method)::type;
        const std::string name(Method::name);
        // These two end the window: they come last.
        sawClose |= name == window::Close::name;
        sawQuit |= name == window::Quit::name;
        if (name == window::Close::name || name == window::Quit::name)
            return;
        const auto reply = call(name, window::encodeArgument(Method{}));
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->kind, channel::Reply::Kind::Success) << name;
    });
    ASSERT_TRUE(sawClose && sawQuit);

    // With close to tray on, "close" keeps the program; "quit" (its answer dropped) ends it.
    ASSERT_TRUE(call("setCloseToTray", channel::Value::map({{"enabled", true}})));
    const auto close = call(std::string(window::Close::name));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->kind, channel::Reply::Kind::Success);
    quitAndExpectCleanExit();
}

} // namespace tavix::win32test
