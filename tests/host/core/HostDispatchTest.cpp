/*
 * Most tests here encode a call, feed the bytes to a HostChannel, and check two things: the single
 * encoded answer the channel passes to its send callback, and what the recording double was asked
 * to do. RecordingActions stands in for the window commands and the system half of HostFeatures,
 * turning each request into a string in log or effects. Harness builds the method table from that
 * double and wraps the channel around it. Golden files pin the wire bytes of calls, replies and
 * events, so the encoding is checked along with the dispatch. The HostFeatureRules tests call the
 * shared feature rules (tray, hotkeys, media keys, teardown) directly on the double, using calls
 * only to set switches.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "channel/Codec.h"
#include "golden/GoldenMessages.h"
#include "host/core/HostChannel.h"
#include "host/core/WindowActions.h"
#include "host/core/desktop/HostFeatures.h"

using namespace tavix;
using namespace tavix::host;
using channel::MethodCall;
using channel::Reply;
using channel::Value;

namespace {

// Records what the dispatch asked for: the window's commands, and the features through the
// table and the rules that every host's features share.
struct RecordingActions : WindowActions, HostFeatures {
    // State read back through isMaximized, inMiniMode and windowVisible; tests set these fields to
    // steer the checks the dispatch and the feature rules make.
    bool maximized = false;
    bool mini = false;
    bool visible = true;
    // When set, startDrag and startResize park their completion in moves instead of running it, so
    // a test can end the move later and watch when the answer is sent.
    bool holdMoves = false;
    // Window commands and the switches (media keys, hotkeys, limits) in call order, one string
    // each; tests compare the whole vector, so order and count matter.
    std::vector<std::string> log;
    std::vector<std::string> effects; // the tray's, the window's and the events
    // Completions held while holdMoves is set; calling one ends that move.
    std::vector<Done> moves;
    // How many hotkeys applyHotkeys reports as failed when switched on; the dispatch sends this
    // count back as the reply, so 5 here comes back as Value(5).
    int32_t hotkeyFailures = 0;
    // The last media info and presence the dispatch delivered; presenceEnds counts endPresence
    // calls, so a clear that never reached the double leaves it at 0.
    window::MediaInfo media;
    std::optional<window::Discord> presence;
    int presenceEnds = 0;
    // Run from quit() after logging, which lets a test close the channel in the middle of handling
    // a quit call.
    std::function<void()> onQuit;

    using HostFeatures::closesToTray;
    using HostFeatures::labels;
    using HostFeatures::playing;
    using HostFeatures::title;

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
        // Either parks the completion or finishes the move at once; finishing at once makes the
        // channel answer before receive returns.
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

    // The system's part of the features.
    bool windowVisible() const override { return visible; }
    void hideWindow() override { effects.push_back("hideWindow"); }
    void bringBack() override { effects.push_back("bringBack"); }
    void quitProgram() override { effects.push_back("quitProgram"); }
    void sendMedia(const char* action) override { effects.push_back(std::string("media ") + action); }
    void addTrayIcon() override { effects.push_back("addTrayIcon"); }
    void removeTrayIcon() override { effects.push_back("removeTrayIcon"); }
    void refreshTray() override {}
    void switchMediaKeys(bool on) override { log.push_back(std::string("setMediaKeys ") + (on ? "on" : "off")); }
    int32_t applyHotkeys(bool on) override
    {
        log.push_back(std::string("setGlobalHotkeys ") + (on ? "on" : "off"));
        // Switching off always reports zero failures, whatever hotkeyFailures holds, which is why
        // the enabled false call expects Value(0).
        return on ? hotkeyFailures : 0;
    }
    void applyLimits(int32_t ramMb, int32_t cpuPercent) override
    {
        log.push_back("limits " + std::to_string(ramMb) + " " + std::to_string(cpuPercent));
    }
    void trimMemory() override {}
    void startVisualizer() override {}
    void stopVisualizer() override {}
    BandLevels visualizerBands() const override
    {
        BandLevels bands{};
        // A fixed ramp of i/31 per band, so the reply to visualizerBands is predictable and can be
        // compared with the golden reply byte for byte.
        for (size_t i = 0; i < bands.size(); ++i)
            bands[i] = static_cast<double>(i) / 31.0;
        return bands;
    }
    void showMediaInfo(const window::MediaInfo& call) override { media = call; }
    void setPresence(const window::Discord& call) override { presence = call; }
    void endPresence() override
    {
        presence.reset();
        ++presenceEnds;
    }
    void stopFeatures() override { effects.push_back("stopFeatures"); }

    // Window commands are always registered; the feature methods are added only when withFeatures
    // is true, which is how a host without the features is modelled.
    MethodTable table(bool withFeatures)
    {
        MethodTable methods;
        answerWindowCommands(methods, *this);
        if (withFeatures)
            answerOn(methods);
        return methods;
    }
};

// The host's channel with the app's side played by a list of bytes.
struct Harness {
    explicit Harness(bool withFeatures = true) : features(withFeatures) {}

    bool features;
    RecordingActions actions;
    std::vector<std::vector<uint8_t>> sent;
    // Declared after features and actions, so both exist when the table is built here; member
    // order decides this. Every outgoing message is appended to sent.
    HostChannel channel{actions.table(features), [this](const std::vector<uint8_t>& b) { sent.push_back(b); }};

    // Encodes a call with the fixed id 77, delivers it, and insists on exactly one new outgoing
    // message; std::get throws if that message decodes as something other than a Reply.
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

// Non-finite doubles, used to show that number rules turn them into 0.
const Value kNaN(std::numeric_limits<double>::quiet_NaN());
const Value kInf(std::numeric_limits<double>::infinity());

} // namespace

TEST(HostDispatch, GoldenCallsReachTheActionsWithTheirArguments)
{
    Harness h;
    // Labels unlike the defaults, so that the golden ones are seen to arrive.
    h.call("setCloseToTray", Value::map({{"show", "-"}, {"prev", "-"}, {"quit", "-"}}));
    // Drops the answer to the setCloseToTray call above, so sent counts only the answers to the
    // golden calls.
    h.sent.clear();
    const auto calls = golden::goldenCalls();
    for (const auto& g : calls) {
        const auto bytes = golden::readGoldenFile(TAVIX_GOLDEN_DIR, g.file);
        h.channel.receive(bytes.data(), bytes.size());
    }
    ASSERT_EQ(h.sent.size(), calls.size()); // one answer each
    // The expected strings carry the arguments stored in the golden calls, for example edge 17,
    // deltas 12 and -4, and limits 512 and 50.
    EXPECT_EQ(h.actions.log,
        (std::vector<std::string>{"minimize", "maximize", "close", "quit", "startDrag", "startResize 17",
            "resizeBy 12 -4", "setMiniMode on", "setMediaKeys off", "setGlobalHotkeys on", "limits 512 50"}));
    EXPECT_TRUE(h.actions.closesToTray());
    EXPECT_EQ(h.actions.labels().show, u"Show Tavix Music");
    EXPECT_EQ(h.actions.labels().prev, u"Previous");
    EXPECT_EQ(h.actions.labels().quit, u"Quit");
    EXPECT_TRUE(h.actions.playing());
    EXPECT_EQ(h.actions.title(), u"Sezen Aksu - G\u00FCl\u00FCmse");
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

    // A golden mediaInfo that does not clear, with position and duration in milliseconds and a
    // thumbnail path.
    const auto media = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "call_mediaInfo.bin");
    h.channel.receive(media.data(), media.size());
    EXPECT_FALSE(h.actions.media.clears());
    EXPECT_EQ(h.actions.media.positionMs, 61000);
    EXPECT_EQ(h.actions.media.durationMs, 215000);
    EXPECT_EQ(h.actions.media.thumbnail, "/tmp/tavix_cover_2166136261.img");
    const auto presence = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "call_discord.bin");
    h.channel.receive(presence.data(), presence.size());
    // The presence times arrive as 64-bit millisecond values, beyond the int32 range.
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
    // Only a real bool is read. A missing argument or key takes the method's default (on for
    // setMediaKeys and setGlobalHotkeys, off for setMiniMode). Ints such as 0 or 1, the string
    // "false", or a bare bool instead of a map count as absent.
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
        // A fresh harness per case, so the log holds exactly the one switch this call made.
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
    // 2^40, far outside int32, to show an out-of-range integer delta becomes 0.
    const Value big(int64_t{1} << 40);
    // Edges must be plain ints in range (9 and 18 are refused, as are 13.0 and exactInt64 13), and
    // nothing runs when one is refused. Limits take only plain ints and read anything else as 0.
    // Resize deltas accept doubles, truncated toward zero (12.9 gives 12, -3.7 gives -3), and
    // exactInt64; NaN, infinity, out-of-range values and strings become 0.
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
        // Even a refused or defaulted call is answered with Success and a null result.
        EXPECT_EQ(r.kind, Reply::Kind::Success);
        EXPECT_TRUE(r.result.isNull());
        const std::string got = h.actions.log.empty() ? "" : h.actions.log[0];
        EXPECT_EQ(got, c.expected) << c.method << " " << c.argument.debugString();
    }

    // Media positions: doubles truncated, non-finite or too large as 0.
    Harness h;
    // 1500.7 truncates to 1500, and a NaN duration becomes 0.
    h.call("mediaInfo", Value::map({{"title", "t"}, {"positionMs", 1500.7}, {"durationMs", kNaN}}));
    EXPECT_EQ(h.actions.media.positionMs, 1500);
    EXPECT_EQ(h.actions.media.durationMs, 0);
    // -2.5 truncates toward zero to -2, and 1e300 is too large and becomes 0.
    h.call("mediaInfo", Value::map({{"title", "t"}, {"positionMs", -2.5}, {"durationMs", 1e300}}));
    EXPECT_EQ(h.actions.media.positionMs, -2);
    EXPECT_EQ(h.actions.media.durationMs, 0);
    // An empty title makes a clearing call even when a position is given; so does no argument at
    // all.
    h.call("mediaInfo", Value::map({{"title", ""}, {"positionMs", 5}}));
    EXPECT_TRUE(h.actions.media.clears());
    h.call("mediaInfo");
    EXPECT_TRUE(h.actions.media.clears());
    h.call("discord", Value::map({{"clientId", "1"}}));
    ASSERT_TRUE(h.actions.presence.has_value());
    // A discord call without an argument ends the presence, counted once in presenceEnds.
    h.call("discord");
    EXPECT_FALSE(h.actions.presence.has_value());
    EXPECT_EQ(h.actions.presenceEnds, 1);
    // A map whose values are of the wrong kinds is a call with the defaults; no map at all
    // leaves the state as it was.
    h.call("setPlayback", Value::map({{"playing", true}, {"title", "x"}}));
    // A map with wrong kinds resets playing to false and the title to empty, undoing the call
    // before it.
    h.call("setPlayback", Value::map({{"playing", "yes"}, {"title", 3}}));
    EXPECT_FALSE(h.actions.playing());
    EXPECT_EQ(h.actions.title(), u"");
    h.call("setPlayback", Value::map({{"playing", true}, {"title", "x"}}));
    // A bool instead of a map changes nothing, so the previous playing state and title stay.
    h.call("setPlayback", Value(true));
    EXPECT_TRUE(h.actions.playing());
    EXPECT_EQ(h.actions.title(), u"x");
    h.call("setCloseToTray", Value::map({{"show", "A"}, {"enabled", true}}));
    // enabled 1 is not a bool, so close-to-tray stays on from the call before; show, absent here,
    // keeps A while prev is replaced.
    h.call("setCloseToTray", Value::map({{"prev", "Geri"}, {"enabled", 1}}));
    EXPECT_TRUE(h.actions.closesToTray()); // not a bool: left as it was
    EXPECT_EQ(h.actions.labels().prev, u"Geri");
    EXPECT_EQ(h.actions.labels().show, u"A"); // absent: left as it was
}

TEST(HostDispatch, ResizeIsRefusedMaximisedOrInMiniMode)
{
    Harness h;
    // Maximised refuses the resize, and mini mode refuses it too; the empty log shows startResize
    // was never reached.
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
    // Without features only the window commands are registered, so every feature method, like an
    // unknown name, answers NotImplemented.
    Harness h(false); // a host without the features
    EXPECT_EQ(h.call("foo").kind, Reply::Kind::NotImplemented);
    // Lookup is by exact name, so a capitalised name is unknown.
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
    // The drag's answer is withheld until the move ends.
    h.channel.receive(drag.data(), drag.size());
    EXPECT_TRUE(h.sent.empty());
    ASSERT_EQ(h.actions.moves.size(), 1u);
    h.actions.moves[0]();
    // The completion is called twice, but only one reply with id 1 goes out.
    h.actions.moves[0](); // a second end sends nothing more
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(std::get<Reply>(channel::decodeMessage(h.sent[0])).id, 1u);

    // quit closes the channel while it runs, so no answer for call 2 is sent afterwards.
    h.actions.onQuit = [&] { h.channel.close(); };
    const auto quit = channel::encodeMessage(MethodCall{2, "quit", {}});
    h.channel.receive(quit.data(), quit.size());
    EXPECT_EQ(h.sent.size(), 1u);
}

TEST(HostDispatch, WindowHiddenIsSentOnlyOnChange)
{
    Harness h;
    // The tracked last value starts false, so sending false first produces nothing and the
    // repeated true is dropped.
    h.channel.notifyWindowHidden(false); // the last value sent starts false
    h.channel.notifyWindowHidden(true);
    h.channel.notifyWindowHidden(true);
    h.channel.notifyWindowHidden(false);
    h.channel.notifyMediaAction("toggle");
    // Three messages: hidden true, hidden false, and the media action.
    ASSERT_EQ(h.sent.size(), 3u);
    EXPECT_EQ(h.sent[0], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_windowHidden_true.bin"));
    EXPECT_EQ(h.sent[1], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_windowHidden_false.bin"));
    EXPECT_EQ(h.sent[2], golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_media.bin"));
    // The app's answer to an event is taken and dropped.
    const auto answer = golden::readGoldenFile(TAVIX_GOLDEN_DIR, "event_reply.bin");
    // An incoming reply to an event is consumed without producing any output.
    h.channel.receive(answer.data(), answer.size());
    EXPECT_EQ(h.sent.size(), 3u);

    // After close, events are neither sent nor recorded; lastWindowHiddenSent stays false even
    // though true was asked for.
    h.channel.close();
    h.channel.notifyWindowHidden(true);
    h.channel.notifyMediaAction("next");
    EXPECT_EQ(h.sent.size(), 3u);
    EXPECT_FALSE(h.channel.lastWindowHiddenSent());
}

TEST(HostDispatch, EveryMethodOfTheContractIsAnswered)
{
    Harness h;
    // Walks every method type of the window contract, encodes a default-constructed argument for
    // it, and expects Success from the full host.
    window::Methods::forEach([&](auto method) {
        using Method = typename decltype(method)::type;
        const Reply r = h.call(std::string(Method::name), window::encodeArgument(Method{}));
        EXPECT_EQ(r.kind, Reply::Kind::Success) << Method::name;
    });
}

TEST(HostFeatureRules, CloseToTrayKeepsTheIconWhileOnOrWhileTheWindowIsHidden)
{
    Harness h;
    RecordingActions& f = h.actions;
    // Close-to-tray starts off; once enabled, a plain close hides the window, while a quit (the
    // true argument) is never turned into a hide.
    EXPECT_FALSE(f.closeHidesWindow(false));
    h.call("setCloseToTray", Value::map({{"enabled", true}}));
    EXPECT_TRUE(f.closeHidesWindow(false));
    EXPECT_FALSE(f.closeHidesWindow(true)); // a quit is never turned into a hide
    // Enabling added the tray icon; hideToTray adds it again and hides the window. showFromTray
    // brings the window back and keeps the icon because the switch is on.
    f.hideToTray();
    f.visible = false;
    f.showFromTray(); // on: the icon stays
    f.visible = true;
    EXPECT_EQ(f.effects, (std::vector<std::string>{"addTrayIcon", "addTrayIcon", "hideWindow", "bringBack"}));

    f.effects.clear();
    f.visible = false;
    // Turning the switch off while hidden keeps the icon; showing from the tray then brings the
    // window back and removes the icon. A later label-only call while shown and off removes it
    // once more.
    h.call("setCloseToTray", Value::map({{"enabled", false}})); // hidden: keeps its icon
    f.showFromTray();
    f.visible = true;
    h.call("setCloseToTray", Value::map({{"show", "Aç"}})); // shown and off: no icon
    EXPECT_EQ(f.effects, (std::vector<std::string>{"bringBack", "removeTrayIcon", "removeTrayIcon"}));
}

TEST(HostFeatureRules, TrayCommandsHotkeysAndMediaKeysBecomeActions)
{
    struct Case {
        int32_t id;
        bool taken;
        const char* effect; // "" = none
    };
    // Tray menu and thumbnail button ids map to media or window effects and report being taken;
    // unknown ids such as 0 and 9999 are not taken and do nothing.
    const std::vector<Case> cases = {
        {kTrayShow, true, "bringBack"},
        {kTrayQuit, true, "quitProgram"},
        {kTrayPrevious, true, "media prev"},
        {kTrayPlayPause, true, "media toggle"},
        {kTrayNext, true, "media next"},
        {kThumbPrevious, true, "media prev"},
        {kThumbPlayPause, true, "media toggle"},
        {kThumbNext, true, "media next"},
        {0, false, ""},
        {9999, false, ""},
    };
    for (const Case& c : cases) {
        Harness h;
        // Enabled so that bringBack is the only effect; with the switch off, showing would also
        // remove the icon.
        h.call("setCloseToTray", Value::map({{"enabled", true}})); // "show" keeps the icon
        h.actions.effects.clear();
        EXPECT_EQ(h.actions.runTrayCommand(c.id), c.taken) << c.id;
        EXPECT_EQ(h.actions.effects, c.effect[0] ? std::vector<std::string>{c.effect} : std::vector<std::string>{})
            << c.id;
    }

    Harness h;
    RecordingActions& f = h.actions;
    // Hotkey id 4 becomes the volumeUp media action; an id not in the table does nothing.
    f.hotkeyPressed(4);
    f.hotkeyPressed(42);                  // unknown: nothing
    // With no track, a media key sends nothing; once playing, Stop is sent as pause, and once
    // media keys are switched off, keys send nothing.
    f.mediaKeyPressed(MediaKey::Next, 0); // no track
    h.call("setPlayback", Value::map({{"playing", true}, {"title", "a - b"}}));
    f.mediaKeyPressed(MediaKey::Stop, 10'000);
    h.call("setMediaKeys", Value::map({{"enabled", false}}));
    f.mediaKeyPressed(MediaKey::Next, 20'000); // switched off
    EXPECT_EQ(f.effects, (std::vector<std::string>{"media volumeUp", "media pause"}));
}

TEST(HostFeatureRules, AMediaButtonRightAfterAKeyTheHostCaughtIsDropped)
{
    struct Case {
        int64_t afterKeyMs; // < 0: no key before
        bool switchOn;
        bool passes;
    };
    // A button that comes within kWindowMs of a key the host caught, inclusive, is dropped, and
    // one arriving later passes. With no key before it, a button passes whatever the switch says;
    // a key noted while the switch is off still blocks a button 100 ms later.
    const std::vector<Case> cases = {
        {-1, true, true},
        {-1, false, true}, // the switch is for the key grab only
        {0, true, false},
        {MediaKeyGate::kWindowMs, true, false},
        {MediaKeyGate::kWindowMs + 1, true, true},
        {100, false, false},
    };
    for (const Case& c : cases) {
        Harness h;
        RecordingActions& f = h.actions;
        h.call("setMediaKeys", Value::map({{"enabled", c.switchOn}}));
        const int64_t start = 50'000;
        if (c.afterKeyMs >= 0)
            f.mediaKeyPressed(MediaKey::PlayPause, start); // no track: noted, not sent
        f.mediaButtonPressed("play", start + std::max<int64_t>(c.afterKeyMs, 0));
        // Null and empty button names are ignored, even 100 seconds later when the window has long
        // passed.
        f.mediaButtonPressed(nullptr, start + 100'000); // an unknown button: nothing
        f.mediaButtonPressed("", start + 100'000);
        EXPECT_EQ(f.effects, c.passes ? std::vector<std::string>{"media play"} : std::vector<std::string>{})
            << c.afterKeyMs << " " << c.switchOn;
    }
}

TEST(HostFeatureRules, AfterTeardownNothingStartsAgain)
{
    Harness h;
    RecordingActions& f = h.actions;
    // Teardown is idempotent: a second call does not stop the features again.
    f.teardown();
    f.teardown();
    EXPECT_EQ(f.effects, (std::vector<std::string>{"stopFeatures"}));
    // After teardown, switches no longer reach the system, hotkeys report 0 failures, and media
    // and presence calls are dropped, so presence is never set and never ended.
    h.call("setMediaKeys", Value::map({{"enabled", false}}));
    EXPECT_EQ(h.call("setGlobalHotkeys", Value::map({{"enabled", true}})).result, Value(0));
    h.call("mediaInfo", Value::map({{"title", "t"}}));
    h.call("discord", Value::map({{"clientId", "1"}}));
    h.call("discord");
    EXPECT_TRUE(f.log.empty());
    EXPECT_TRUE(f.media.clears());
    EXPECT_FALSE(f.presence.has_value());
    EXPECT_EQ(f.presenceEnds, 0);
}
