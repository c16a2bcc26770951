#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "channel/Codec.h"
#include "golden/GoldenMessages.h"
#include "host/core/HostChannel.h"
#include "host/core/WindowActions.h"

using namespace tavix;
using namespace tavix::host;
using channel::MethodCall;
using channel::Reply;
using channel::Value;

namespace {

// Records what the dispatch asked for.
struct RecordingActions : WindowActions {
    bool maximized = false;
    bool mini = false;
    bool holdMoves = false;
    std::vector<std::string> log;
    std::vector<Done> moves;
    int32_t hotkeyFailures = 0;
    window::SetCloseToTray closeToTray;
    std::optional<window::SetPlayback> playback;
    window::MediaInfo media;
    std::optional<window::Discord> presence;
    std::function<void()> onQuit;

    void minimize() override { log.push_back("minimize"); }
    void toggleMaximize() override { log.push_back("maximize"); }
    void requestClose() override { log.push_back("close"); }
    void quit() override
    {
        log.push_back("quit");
        if (onQuit)
            onQuit();
    }
    bool isMaximized() override { return maximized; }
    bool inMiniMode() override { return mini; }
    void startDrag(Done done) override
    {
        log.push_back("startDrag");
        holdMoves ? moves.push_back(done) : done();
    }
    void startResize(int32_t edge, Done done) override
    {
        log.push_back("startResize " + std::to_string(edge));
        holdMoves ? moves.push_back(done) : done();
    }
    void resizeBy(int32_t dx, int32_t dy) override
    {
        log.push_back("resizeBy " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void setMiniMode(bool on) override { log.push_back(std::string("setMiniMode ") + (on ? "on" : "off")); }

    // The features, as a host enters them into its table.
    void answerFeatures(MethodTable& table)
    {
        using namespace window;
        table.on<SetCloseToTray>([this](const SetCloseToTray& a) { closeToTray = a; });
        table.on<SetPlayback>([this](const std::optional<SetPlayback>& a) { playback = a; });
        table.on<SetMediaKeys>([this](const SetMediaKeys& a) {
            log.push_back(std::string("setMediaKeys ") + (a.enabled ? "on" : "off"));
        });
        table.on<SetGlobalHotkeys>([this](const SetGlobalHotkeys& a) {
            log.push_back(std::string("setGlobalHotkeys ") + (a.enabled ? "on" : "off"));
            return a.enabled ? hotkeyFailures : 0;
        });
        table.on<SetPerformanceLimits>([this](const SetPerformanceLimits& a) {
            log.push_back("limits " + std::to_string(a.ramMb) + " " + std::to_string(a.cpuPercent));
        });
        table.on<TrimMemory>([](const TrimMemory&) {});
        table.on<VisualizerStart>([](const VisualizerStart&) {});
        table.on<VisualizerStop>([](const VisualizerStop&) {});
        table.on<VisualizerBands>([](const VisualizerBands&) {
            std::vector<double> bands;
            for (int i = 0; i < 32; ++i)
                bands.push_back(i / 31.0);
            return bands;
        });
        table.on<MediaInfo>([this](const MediaInfo& a) { media = a; });
        table.on<Discord>([this](const std::optional<Discord>& a) { presence = a; });
    }

    MethodTable table(bool withFeatures)
    {
        MethodTable methods;
        answerWindowCommands(methods, *this);
        if (withFeatures)
            answerFeatures(methods);
        return methods;
    }
};

// The host's channel with the app's side played by a list of bytes.
struct Harness {
    explicit Harness(bool withFeatures = true) : features(withFeatures) {}

    bool features;
    RecordingActions actions;
    std::vector<std::vector<uint8_t>> sent;
    HostChannel channel{actions.table(features), [this](const std::vector<uint8_t>& b) { sent.push_back(b); }};

    Reply call(const std::string& method, Value argument = {})
    {
        const size_t before = sent.size();
        const auto bytes = channel::encodeMessage(MethodCall{77, method, std::move(argument)});
        channel.receive(bytes.data(), bytes.size());
        if (sent.size() != before + 1)
            throw std::runtime_error("expected exactly one answer to " + method);
        return std::get<Reply>(channel::decodeMessage(sent.back()));
    }
};

const Value kNaN(std::numeric_limits<double>::quiet_NaN());
const Value kInf(std::numeric_limits<double>::infinity());

} // namespace

TEST(HostDispatch, GoldenCallsReachTheActionsWithTheirArguments)
{
    Harness h;
    const auto calls = golden::goldenCalls();
    for (const auto& g : calls) {
        const auto bytes = golden::readGoldenFile(TAVIX_GOLDEN_DIR, g.file);
        h.channel.receive(bytes.data(), bytes.size());
    }
    ASSERT_EQ(h.sent.size(), calls.size()); // one answer each
    EXPECT_EQ(h.actions.log,
        (std::vector<std::string>{"minimize", "maximize", "close", "quit", "startDrag", "startResize 17",
            "resizeBy 12 -4", "setMiniMode on", "setMediaKeys off", "setGlobalHotkeys on", "limits 512 50"}));
    EXPECT_EQ(h.actions.closeToTray.enabled, true);
    EXPECT_EQ(h.actions.closeToTray.show, "Show Tavix Music");
    EXPECT_TRUE(h.actions.playback->playing);
    EXPECT_EQ(h.actions.playback->title, "Sezen Aksu - G\xC3\xBCl\xC3\xBCmse");
    // The last mediaInfo and discord are the clearing forms.
    EXPECT_TRUE(h.actions.media.clears());
    EXPECT_TRUE(h.actions.presence.has_value());
    EXPECT_EQ(h.actions.presence->clientId, "");

    // The answers to isMaximized, setGlobalHotkeys and visualizerBands are the golden replies.
    h.actions.hotkeyFailures = 2;
    h.actions.maximized = true;
    h.sent.clear();
    for (const char* file :
        {"call_minimize.bin", "call_isMaximized.bin", "call_setGlobalHotkeys.bin", "call_visualizerBands.bin"}) {
        const auto bytes = golden::readGoldenFile(TAVIX_GOLDEN_DIR, file);
        h.channel.receive(bytes.data(), bytes.size());
    }
    ASSERT_EQ(h.sent.size(), 4u);
    EXPECT_EQ(h.sent[0], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "reply_success_null.bin"));
    EXPECT_EQ(h.sent[1], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "reply_isMaximized.bin"));
    EXPECT_EQ(h.sent[2], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "reply_setGlobalHotkeys.bin"));
    EXPECT_EQ(h.sent[3], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "reply_visualizerBands.bin"));

    const auto media = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "call_mediaInfo.bin");
    h.channel.receive(media.data(), media.size());
    EXPECT_FALSE(h.actions.media.clears());
    EXPECT_EQ(h.actions.media.positionMs, 61000);
    EXPECT_EQ(h.actions.media.durationMs, 215000);
    EXPECT_EQ(h.actions.media.thumbnail, "/tmp/tavix_cover_2166136261.img");
    const auto presence = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "call_discord.bin");
    h.channel.receive(presence.data(), presence.size());
    EXPECT_EQ(h.actions.presence->startMs, 1700000000000);
    EXPECT_EQ(h.actions.presence->endMs, 1700000215000);
}

TEST(HostDispatch, SwitchesFollowTheirDefaults)
{
    struct Case {
        const char* method;
        Value argument;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"setMediaKeys", Value(), "setMediaKeys on"},
        {"setMediaKeys", Value::map({{"enabled", false}}), "setMediaKeys off"},
        {"setMediaKeys", Value::map({{"enabled", 0}}), "setMediaKeys on"},
        {"setMediaKeys", Value::map({{"enabled", "false"}}), "setMediaKeys on"},
        {"setGlobalHotkeys", Value::map(), "setGlobalHotkeys on"},
        {"setGlobalHotkeys", Value::map({{"enabled", false}}), "setGlobalHotkeys off"},
        {"setMiniMode", Value(), "setMiniMode off"}, {"setMiniMode", Value::map({{"enabled", 1}}), "setMiniMode off"},
        {"setMiniMode", Value::map({{"enabled", true}}), "setMiniMode on"},
        {"setMiniMode", Value(true), "setMiniMode off"}, // not a map
    };
    for (const Case& c : cases) {
        Harness h;
        const Reply r = h.call(c.method, c.argument);
        EXPECT_EQ(r.kind, Reply::Kind::Success) << c.method;
        ASSERT_EQ(h.actions.log.size(), 1u) << c.method;
        EXPECT_EQ(h.actions.log[0], c.expected) << c.method << " " << c.argument.debugString();
    }
    Harness h;
    h.actions.hotkeyFailures = 5;
    EXPECT_EQ(h.call("setGlobalHotkeys", Value::map({{"enabled", true}})).result, Value(5));
    EXPECT_EQ(h.call("setGlobalHotkeys", Value::map({{"enabled", false}})).result, Value(0));
}

TEST(HostDispatch, NumbersAreReadByTheirRules)
{
    struct Case {
        const char* method;
        Value argument;
        const char* expected; // "" = no action
    };
    const Value big(int64_t{1} << 40);
    const std::vector<Case> cases = {
        {"startResize", Value::map({{"edge", 13}}), "startResize 13"},
        {"startResize", Value::map({{"edge", 9}}), ""},
        {"startResize", Value::map({{"edge", 18}}), ""},
        {"startResize", Value::map({{"edge", 13.0}}), ""},
        {"startResize", Value::map({{"edge", Value::exactInt64(13)}}), ""},
        {"startResize", Value(), ""},
        {"setPerformanceLimits", Value::map({{"ramMb", 512}, {"cpuPercent", 25}}), "limits 512 25"},
        {"setPerformanceLimits", Value::map({{"ramMb", 512.0}, {"cpuPercent", Value::exactInt64(25)}}), "limits 0 0"},
        {"setPerformanceLimits", Value::map({{"ramMb", "512"}}), "limits 0 0"},
        {"resizeBy", Value::map({{"dx", 12.9}, {"dy", -3.7}}), "resizeBy 12 -3"},
        {"resizeBy", Value::map({{"dx", 5}, {"dy", Value::exactInt64(-6)}}), "resizeBy 5 -6"},
        {"resizeBy", Value::map({{"dx", kNaN}, {"dy", kInf}}), "resizeBy 0 0"},
        {"resizeBy", Value::map({{"dx", 1e12}, {"dy", big}}), "resizeBy 0 0"},
        {"resizeBy", Value::map({{"dx", "7"}}), "resizeBy 0 0"},
        {"resizeBy", Value(), "resizeBy 0 0"},
    };
    for (const Case& c : cases) {
        Harness h;
        const Reply r = h.call(c.method, c.argument);
        EXPECT_EQ(r.kind, Reply::Kind::Success);
        EXPECT_TRUE(r.result.isNull());
        const std::string got = h.actions.log.empty() ? "" : h.actions.log[0];
        EXPECT_EQ(got, c.expected) << c.method << " " << c.argument.debugString();
    }

    // Media positions: doubles truncated, non-finite or too large as 0.
    Harness h;
    h.call("mediaInfo", Value::map({{"title", "t"}, {"positionMs", 1500.7}, {"durationMs", kNaN}}));
    EXPECT_EQ(h.actions.media.positionMs, 1500);
    EXPECT_EQ(h.actions.media.durationMs, 0);
    h.call("mediaInfo", Value::map({{"title", "t"}, {"positionMs", -2.5}, {"durationMs", 1e300}}));
    EXPECT_EQ(h.actions.media.positionMs, -2);
    EXPECT_EQ(h.actions.media.durationMs, 0);
    h.call("mediaInfo", Value::map({{"title", ""}, {"positionMs", 5}}));
    EXPECT_TRUE(h.actions.media.clears());
    h.call("mediaInfo");
    EXPECT_TRUE(h.actions.media.clears());
    h.call("discord");
    EXPECT_FALSE(h.actions.presence.has_value());
    h.call("setPlayback", Value::map({{"playing", "yes"}, {"title", 3}}));
    EXPECT_TRUE(h.actions.playback.has_value());
    EXPECT_FALSE(h.actions.playback->playing);
    EXPECT_EQ(h.actions.playback->title, "");
    h.call("setCloseToTray", Value::map({{"prev", "Geri"}, {"enabled", 1}}));
    EXPECT_FALSE(h.actions.closeToTray.enabled.has_value());
    EXPECT_EQ(h.actions.closeToTray.prev, "Geri");
    EXPECT_FALSE(h.actions.closeToTray.show.has_value());
}

TEST(HostDispatch, ResizeIsRefusedMaximisedOrInMiniMode)
{
    Harness h;
    h.actions.maximized = true;
    h.call("startResize", Value::map({{"edge", 17}}));
    h.actions.maximized = false;
    h.actions.mini = true;
    h.call("startResize", Value::map({{"edge", 17}}));
    EXPECT_TRUE(h.actions.log.empty());
    // resizeBy has no such check.
    h.call("resizeBy", Value::map({{"dx", 1}, {"dy", 1}}));
    EXPECT_EQ(h.actions.log, (std::vector<std::string>{"resizeBy 1 1"}));
}

TEST(HostDispatch, UnknownMethodsAndMissingFeaturesAreNotImplemented)
{
    Harness h(false); // a host without the features
    EXPECT_EQ(h.call("foo").kind, Reply::Kind::NotImplemented);
    EXPECT_EQ(h.call("Minimize").kind, Reply::Kind::NotImplemented); // names are case-sensitive
    for (const char* m : {"setCloseToTray", "setPlayback", "setMediaKeys", "setGlobalHotkeys", "setPerformanceLimits",
             "trimMemory", "visualizerStart", "visualizerStop", "visualizerBands", "mediaInfo", "discord"})
        EXPECT_EQ(h.call(m, Value::map()).kind, Reply::Kind::NotImplemented) << m;
    for (const char* m : {"minimize", "maximize", "close", "isMaximized", "startDrag", "setMiniMode", "resizeBy"})
        EXPECT_EQ(h.call(m).kind, Reply::Kind::Success) << m;
}

TEST(HostDispatch, MovesAreAnsweredWhenTheyEndAndQuitAnswersNothingAfterClosing)
{
    Harness h;
    h.actions.holdMoves = true;
    const auto drag = channel::encodeMessage(MethodCall{1, "startDrag", {}});
    h.channel.receive(drag.data(), drag.size());
    EXPECT_TRUE(h.sent.empty());
    ASSERT_EQ(h.actions.moves.size(), 1u);
    h.actions.moves[0]();
    h.actions.moves[0](); // a second end sends nothing more
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(std::get<Reply>(channel::decodeMessage(h.sent[0])).id, 1u);

    h.actions.onQuit = [&] { h.channel.close(); };
    const auto quit = channel::encodeMessage(MethodCall{2, "quit", {}});
    h.channel.receive(quit.data(), quit.size());
    EXPECT_EQ(h.sent.size(), 1u);
}

TEST(HostDispatch, WindowHiddenIsSentOnlyOnChange)
{
    Harness h;
    h.channel.NotifyWindowHidden(false); // the last value sent starts false
    h.channel.NotifyWindowHidden(true);
    h.channel.NotifyWindowHidden(true);
    h.channel.NotifyWindowHidden(false);
    h.channel.NotifyMediaAction("toggle");
    ASSERT_EQ(h.sent.size(), 3u);
    EXPECT_EQ(h.sent[0], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_windowHidden_true.bin"));
    EXPECT_EQ(h.sent[1], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_windowHidden_false.bin"));
    EXPECT_EQ(h.sent[2], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_media.bin"));
    // The app's answer to an event is taken and dropped.
    const auto answer = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_reply.bin");
    h.channel.receive(answer.data(), answer.size());
    EXPECT_EQ(h.sent.size(), 3u);

    h.channel.close();
    h.channel.NotifyWindowHidden(true);
    h.channel.NotifyMediaAction("next");
    EXPECT_EQ(h.sent.size(), 3u);
    EXPECT_FALSE(h.channel.lastWindowHiddenSent());
}
