#pragma once

// Every message of the window channel's contract (channel/WindowContract.h) with typical
// arguments, and the file in this folder that holds its encoded bytes. The app's tests and every
// host's tests check their encoder and decoder against these same files. Plain C++: the Windows
// host's tests use it too.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/Codec.h"
#include "channel/WindowContract.h"

namespace tavix::golden {

struct GoldenMessage {
    std::string file;
    channel::Message message;
};

template <class Message>
channel::MethodCall goldenCall(uint32_t id, const Message& message)
{
    return channel::MethodCall{id, std::string(Message::name), window::encodeArgument(message)};
}

// The arguments of a method's golden call; a method not named here sends its defaults.
template <class Method>
Method goldenArgument()
{
    return Method{};
}

template <>
inline window::StartResize goldenArgument()
{
    return {.edge = 17};
}

template <>
inline window::ResizeBy goldenArgument()
{
    return {.dx = 12.5, .dy = -4.0};
}

template <>
inline window::SetCloseToTray goldenArgument()
{
    return {.enabled = true,
        .show = "Show Tavix Music",
        .prev = "Previous",
        .play = "Play",
        .pause = "Pause",
        .next = "Next",
        .quit = "Quit"};
}

template <>
inline window::SetPlayback goldenArgument()
{
    return {.playing = true, .title = "Sezen Aksu - G\xC3\xBCl\xC3\xBCmse"};
}

template <>
inline window::SetMiniMode goldenArgument()
{
    return {.enabled = true};
}

template <>
inline window::SetMediaKeys goldenArgument()
{
    return {.enabled = false};
}

template <>
inline window::SetPerformanceLimits goldenArgument()
{
    return {.ramMb = 512, .cpuPercent = 50};
}

template <>
inline window::MediaInfo goldenArgument()
{
    return {.title = "G\xC3\xBCl\xC3\xBCmse",
        .artist = "Sezen Aksu",
        .album = "Deliveren",
        .playing = true,
        .positionMs = 61000,
        .durationMs = 215000,
        .thumbnail = "/tmp/tavix_cover_2166136261.img"};
}

template <>
inline window::Discord goldenArgument()
{
    return {.clientId = "1234567890123456789",
        .title = "G\xC3\xBCl\xC3\xBCmse",
        .artist = "Sezen Aksu",
        .startMs = 1700000000000,
        .endMs = 1700000215000};
}

// The clearing forms were recorded after the first twenty methods: later methods follow them,
// so that no recorded id moves.
inline constexpr size_t kMethodsBeforeClearingForms = 20;

// Calls from the app to the host, numbered from 1: one for each method of the contract, in its
// order, in call_<method>.bin, and the two clearing forms.
inline std::vector<GoldenMessage> goldenCalls()
{
    std::vector<GoldenMessage> calls;
    const auto add = [&calls](std::string file, channel::MethodCall call) {
        call.id = static_cast<uint32_t>(calls.size() + 1);
        calls.push_back({std::move(file), std::move(call)});
    };
    size_t methods = 0;
    window::Methods::forEach([&](auto method) {
        using Method = typename decltype(method)::type;
        add("call_" + std::string(Method::name) + ".bin", goldenCall(0, goldenArgument<Method>()));
        if (++methods == kMethodsBeforeClearingForms) {
            add("call_mediaInfo_clear.bin", goldenCall(0, window::MediaInfo{}));
            add("call_discord_end.bin", goldenCall(0, window::Discord{}));
        }
    });
    return calls;
}

// Replies of the host to the calls above (same ids).
inline std::vector<GoldenMessage> goldenReplies()
{
    using channel::Reply;
    std::vector<double> bands;
    for (int i = 0; i < 32; ++i)
        bands.push_back(i / 31.0);
    return {
        {"reply_success_null.bin", Reply::success(1, window::encodeReply(window::Empty{}))},
        {"reply_isMaximized.bin", Reply::success(5, window::encodeReply(true))},
        {"reply_setGlobalHotkeys.bin", Reply::success(13, window::encodeReply(int32_t{2}))},
        {"reply_visualizerBands.bin", Reply::success(18, window::encodeReply(std::move(bands)))},
        {"reply_not_implemented.bin", Reply::notImplemented(20)},
        {"reply_error.bin", Reply::error(9, "unavailable", "the notification area is missing")},
    };
}

// The host's two events (calls with the host's own ids) and the app's answer to the first.
inline std::vector<GoldenMessage> goldenEvents()
{
    using channel::Reply;
    return {
        {"event_windowHidden_true.bin", goldenCall(1, window::WindowHidden{.hidden = true})},
        {"event_windowHidden_false.bin", goldenCall(2, window::WindowHidden{.hidden = false})},
        {"event_media.bin", goldenCall(3, window::Media{.action = "toggle"})},
        {"event_reply.bin", Reply::success(1)},
    };
}

inline std::vector<GoldenMessage> allGoldenMessages()
{
    std::vector<GoldenMessage> all = goldenCalls();
    for (auto& m : goldenReplies())
        all.push_back(std::move(m));
    for (auto& m : goldenEvents())
        all.push_back(std::move(m));
    return all;
}

inline std::vector<uint8_t> readGoldenFile(const std::string& dir, const std::string& file)
{
    std::ifstream in(dir + "/" + file, std::ios::binary);
    if (!in)
        throw std::runtime_error("golden file missing: " + file);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const GoldenMessage& goldenByFile(const std::vector<GoldenMessage>& all, const std::string& file)
{
    for (const auto& m : all) {
        if (m.file == file)
            return m;
    }
    throw std::runtime_error("no golden message " + file);
}

} // namespace tavix::golden
