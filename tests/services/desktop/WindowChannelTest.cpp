/*
 * Checks WindowChannel against golden byte files. Calls posted to a FakeHost must encode exactly
 * as the files. Replies fed back from the files resolve the waiting calls by id, in any order.
 * Host events are signalled, handed to the call handler and answered only once it finishes, and
 * calls made without a host fail with NoHost. The run helper turns each call into a coroutine and
 * records its value, or its error kind and code, in an Outcome.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fakes/FakeHost.h"
#include "golden/GoldenMessages.h"
#include "services/desktop/WindowChannel.h"
#include "support/Await.h"

using namespace tavix;
using channel::Value;

namespace {

// TAVIX_GOLDEN_DIR comes from the build; readGoldenFile returns the file's raw bytes.
std::vector<uint8_t> goldenBytes(const std::string& file)
{
    return golden::readGoldenFile(TAVIX_GOLDEN_DIR, file);
}

// Runs a call in the background and keeps its outcome.
struct Outcome {
    // Set only after the call has resolved or thrown a WindowChannelError; other exception types
    // are not caught.
    bool done = false;
    Value value;
    std::optional<WindowChannelError::Kind> error;
    QString code;
};

// invoke sits inside the try, so an error raised while starting the call is recorded the same way
// as one raised while awaiting it.
QCoro::Task<> run(WindowChannel& channel, QString method, Value argument, Outcome* out)
{
    try {
        auto call = channel.invoke(std::move(method), std::move(argument));
        out->value = co_await std::move(call);
    } catch (const WindowChannelError& e) {
        out->error = e.kind();
        out->code = e.code();
    }
    out->done = true;
}

} // namespace

TEST(WindowChannel, CallsAreEncodedAsTheGoldenFiles)
{
    WindowChannel channel;
    test::FakeHost host(channel);
    const auto calls = golden::goldenCalls();
    // Each post must produce exactly one message on the host side, so fromApp lines up index for
    // index with the golden calls.
    for (const auto& g : calls) {
        const auto& call = std::get<channel::MethodCall>(g.message);
        channel.post(QString::fromStdString(call.method), call.argument);
    }
    ASSERT_EQ(host.fromApp.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(host.fromApp[i], goldenBytes(calls[i].file)) << calls[i].file;
}

TEST(WindowChannel, GoldenRepliesResolveTheirCalls)
{
    WindowChannel channel;
    std::vector<std::vector<uint8_t>> sent;
    // connectHost takes a sink for outgoing bytes. They are only collected here, because the
    // replies come from the files.
    channel.connectHost([&](const uint8_t* data, size_t size) { sent.emplace_back(data, data + size); });

    // Outcomes are keyed by the golden call ids, so the test relies on invoke numbering its calls
    // as the golden files do. std::map keeps element addresses stable, so each pointer stays valid
    // as entries are added.
    std::map<uint32_t, Outcome> outcomes;
    std::vector<QCoro::Task<>> running;
    for (const auto& g : golden::goldenCalls()) {
        const auto& call = std::get<channel::MethodCall>(g.message);
        running.push_back(run(channel, QString::fromStdString(call.method), call.argument, &outcomes[call.id]));
    }
    // Answered out of order, from the files.
    for (const char* file : {"reply_visualizerBands.bin", "reply_isMaximized.bin", "reply_not_implemented.bin",
             "reply_setGlobalHotkeys.bin", "reply_error.bin", "reply_success_null.bin"})
        channel.receive(goldenBytes(file).data(), goldenBytes(file).size());
    // Only these six ids get a reply; id 2 has none and is still pending.
    ASSERT_TRUE(test::spinUntil([&] {
        return outcomes[1].done && outcomes[5].done && outcomes[9].done && outcomes[13].done && outcomes[18].done
            && outcomes[20].done;
    }));

    EXPECT_TRUE(outcomes[1].value.isNull());
    EXPECT_FALSE(outcomes[1].error);
    EXPECT_EQ(outcomes[5].value, Value(true));
    EXPECT_EQ(outcomes[13].value, Value(2));
    ASSERT_TRUE(outcomes[18].value.isFloat64List());
    EXPECT_EQ(outcomes[18].value.asFloat64List().size(), 32u);
    EXPECT_EQ(outcomes[20].error, WindowChannelError::Kind::NotImplemented);
    EXPECT_EQ(outcomes[9].error, WindowChannelError::Kind::Error);
    EXPECT_EQ(outcomes[9].code, QStringLiteral("unavailable"));
    EXPECT_FALSE(outcomes[2].done); // still waiting for its answer

    // Disconnecting fails the call still waiting with NoHost.
    channel.disconnectHost();
    EXPECT_TRUE(outcomes[2].done);
    EXPECT_EQ(outcomes[2].error, WindowChannelError::Kind::NoHost);
}

TEST(WindowChannel, TheHostsEventsAreSignalledAndAnswered)
{
    WindowChannel channel;
    test::FakeHost host(channel);
    QSignalSpy hidden(&channel, &WindowChannel::windowHidden);
    QSignalSpy media(&channel, &WindowChannel::mediaAction);
    QStringList handled;
    bool release = false;
    // The handler keeps each event busy, checking every 5 ms until release is set, so the test can
    // see that replies wait for it.
    channel.setCallHandler([&](QString method, Value) -> QCoro::Task<> {
        handled << method;
        while (!release) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await std::move(pause);
        }
    });

    host.sendRaw(goldenBytes("event_windowHidden_true.bin"));
    host.sendRaw(goldenBytes("event_media.bin"));
    ASSERT_TRUE(test::spinUntil([&] { return media.count() == 1; }));
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_TRUE(hidden.at(0).at(0).toBool());
    EXPECT_EQ(media.at(0).at(0).toString(), QStringLiteral("toggle"));
    // Both events reached the handler before either finished, so events are handled side by side,
    // not one after the other.
    EXPECT_EQ(handled, (QStringList{QStringLiteral("windowHidden"), QStringLiteral("media")}));
    EXPECT_TRUE(host.fromApp.empty()); // answered only once the handler has finished

    release = true;
    ASSERT_TRUE(test::spinUntil([&] { return host.fromApp.size() == 2; }));
    EXPECT_EQ(host.fromApp[0], goldenBytes("event_reply.bin"));

    // An event of a method the app does not know is answered with an empty result too.
    channel.setCallHandler({});
    host.sendEvent("somethingNew", Value(1));
    ASSERT_TRUE(test::spinUntil([&] { return host.eventReplies.size() == 1; }));
    EXPECT_EQ(host.eventReplies[0].kind, channel::Reply::Kind::Success);
    EXPECT_TRUE(host.eventReplies[0].result.isNull());
}

TEST(WindowChannel, WithoutAHostCallsFail)
{
    WindowChannel channel;
    Outcome out;
    // With no host the call fails with NoHost, and a post with nothing to send to returns quietly.
    test::await(run(channel, QStringLiteral("isMaximized"), {}, &out));
    EXPECT_EQ(out.error, WindowChannelError::Kind::NoHost);
    channel.post(QStringLiteral("minimize")); // nothing to send to, nothing thrown

    test::FakeHost host(channel);
    host.answerNotImplemented("visualizerBands");
    host.answer("isMaximized", true);
    Outcome bands, maximized;
    test::await(run(channel, QStringLiteral("visualizerBands"), {}, &bands));
    test::await(run(channel, QStringLiteral("isMaximized"), {}, &maximized));
    EXPECT_EQ(bands.error, WindowChannelError::Kind::NotImplemented);
    EXPECT_EQ(maximized.value, Value(true));
    // Only calls made after the host connected are recorded, so the earlier minimize post is not
    // among them.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].method, "isMaximized");
}
