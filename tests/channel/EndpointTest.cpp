/*
 * Tests Endpoint's call bookkeeping over an in-memory link. Pair joins two endpoints through byte
 * queues that move only when pump runs, so a test can hold replies, reorder them or tamper with
 * bytes in flight. The tests cover reply matching by id, exactly-once answers, events without
 * replies, close failing pending calls, and responders that outlive their endpoint.
 */
#include <deque>
#include <optional>

#include <gtest/gtest.h>

#include "channel/Codec.h"
#include "channel/Endpoint.h"

using namespace tavix::channel;

namespace {

// Two endpoints joined by queues; messages move only when `pump` runs, as over an event loop.
struct Pair {
    std::deque<std::vector<uint8_t>> toB, toA;
    Endpoint a{[this](const std::vector<uint8_t>& bytes) { toB.push_back(bytes); }};
    Endpoint b{[this](const std::vector<uint8_t>& bytes) { toA.push_back(bytes); }};

    void pump()
    {
        // Moves one message each way per pass until both queues are empty. Receiving a message can
        // enqueue an answer, which a later pass delivers.
        while (!toA.empty() || !toB.empty()) {
            if (!toB.empty()) {
                auto bytes = std::move(toB.front());
                toB.pop_front();
                b.receive(bytes);
            }
            if (!toA.empty()) {
                auto bytes = std::move(toA.front());
                toA.pop_front();
                a.receive(bytes);
            }
        }
    }
};

} // namespace

TEST(ChannelEndpoint, RepliesFindTheirCallsInAnyOrder)
{
    Pair p;
    std::vector<Responder> held;
    std::vector<std::string> arrived;
    p.b.setCallHandler([&](const MethodCall& call, Responder r) {
        arrived.push_back(call.method);
        held.push_back(std::move(r));
    });
    std::vector<std::string> results;
    p.a.call("first", Value(1), [&](const Reply& r) { results.push_back("first:" + r.result.debugString()); });
    p.a.call("second", Value(2), [&](const Reply& r) { results.push_back("second:" + r.result.debugString()); });
    p.pump();
    EXPECT_EQ(arrived, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(held.size(), 2u);
    // The answers are given in reverse order, and the caller still routes each one to its own
    // callback by call id.
    held[1].success("b");
    held[0].success("a");
    // The results below hold only two entries, so a Responder sends its first answer and ignores
    // later ones.
    held[0].success("again"); // a second answer is not sent
    p.pump();
    EXPECT_EQ(results, (std::vector<std::string>{"second:\"b\"", "first:\"a\""}));
    EXPECT_EQ(p.a.pendingCalls(), 0u);
}

TEST(ChannelEndpoint, EveryCallIsAnsweredExactlyOnce)
{
    Pair p;
    std::vector<Reply> replies;
    auto record = [&](const Reply& r) { replies.push_back(r); };

    // No handler: not implemented.
    p.a.call("foo", {}, record);
    p.pump();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].kind, Reply::Kind::NotImplemented);

    // A handler that drops its responder: the caller still hears back.
    p.b.setCallHandler([](const MethodCall&, Responder) {});
    // The handler lets its Responder go unanswered, and the caller still gets an Error carrying
    // kErrorUnanswered.
    p.a.call("dropped", {}, record);
    p.pump();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].kind, Reply::Kind::Error);
    EXPECT_EQ(replies[1].errorCode, kErrorUnanswered);

    // A call whose body is broken but whose id is readable gets an error back.
    p.b.setCallHandler({});
    const uint32_t id = p.a.call("ok", {}, record);
    // The real call is discarded and replaced by the same call's encoding minus its last byte, so
    // the id is readable but the body is not.
    p.toB.clear();
    auto broken = encodeMessage(MethodCall{id, "ok", Value()});
    broken.pop_back();
    p.toB.push_back(broken);
    p.pump();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].errorCode, kErrorBadMessage);
}

TEST(ChannelEndpoint, EventsDropTheirRepliesAndCloseFailsWhatIsPending)
{
    Pair p;
    int handled = 0;
    p.b.setCallHandler([&](const MethodCall&, Responder r) {
        ++handled;
        r.success();
    });
    // Passing no callback makes this an event: the handler runs, but no entry waits for a reply.
    p.a.call("windowHidden", Value(true));
    p.pump();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(p.a.pendingCalls(), 0u);

    std::vector<Reply> replies;
    p.a.call("slow", {}, [&](const Reply& r) { replies.push_back(r); });
    // close answers the pending call at once, before any pump, with kErrorChannelClosed.
    p.a.close();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].errorCode, kErrorChannelClosed);
    p.pump(); // the late answer finds nobody
    EXPECT_EQ(replies.size(), 1u);
    p.a.call("after", {}, [&](const Reply& r) { replies.push_back(r); });
    EXPECT_EQ(replies.back().errorCode, kErrorChannelClosed);
    // A call made after close fails immediately and sends nothing.
    EXPECT_TRUE(p.toB.empty());
}

TEST(ChannelEndpoint, AnAnswerAfterTheEndpointIsGoneIsDropped)
{
    std::vector<std::vector<uint8_t>> sent;
    std::optional<Responder> kept;
    {
        Endpoint e([&](const std::vector<uint8_t>& bytes) { sent.push_back(bytes); });
        e.setCallHandler([&](const MethodCall&, Responder r) { kept.emplace(std::move(r)); });
        e.receive(encodeMessage(MethodCall{4, "startDrag", {}}));
    }
    ASSERT_TRUE(kept);
    kept->success();
    kept.reset();
    // The endpoint was destroyed before the answer, and its send function was never called, not
    // even for the late success.
    EXPECT_TRUE(sent.empty());
}
