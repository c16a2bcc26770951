#pragma once

// Every message of the window channel's contract with typical arguments, and the file in this
// folder that holds its encoded bytes. The app's tests and every host's tests check their
// encoder and decoder against these same files. Plain C++: the Windows host's tests use it too.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/Codec.h"

namespace tavix::golden {

struct GoldenMessage {
    std::string file;
    channel::Message message;
};

inline channel::MethodCall goldenCall(uint32_t id, const char* method, channel::Value argument = {})
{
    return channel::MethodCall{id, method, std::move(argument)};
}

// Calls from the app to the host: ids 1 to 22.
inline std::vector<GoldenMessage> goldenCalls()
{
    using channel::Value;
    return {
        {"call_minimize.bin", goldenCall(1, "minimize")},
        {"call_maximize.bin", goldenCall(2, "maximize")},
        {"call_close.bin", goldenCall(3, "close")},
        {"call_quit.bin", goldenCall(4, "quit")},
        {"call_isMaximized.bin", goldenCall(5, "isMaximized")},
        {"call_startDrag.bin", goldenCall(6, "startDrag")},
        {"call_startResize.bin", goldenCall(7, "startResize", Value::map({{"edge", 17}}))},
        {"call_resizeBy.bin", goldenCall(8, "resizeBy", Value::map({{"dx", 12.5}, {"dy", -4.0}}))},
        {"call_setCloseToTray.bin",
            goldenCall(9, "setCloseToTray",
                Value::map({{"enabled", true}, {"show", "Show Tavix Music"}, {"prev", "Previous"}, {"play", "Play"},
                    {"pause", "Pause"}, {"next", "Next"}, {"quit", "Quit"}}))},
        {"call_setPlayback.bin",
            goldenCall(
                10, "setPlayback", Value::map({{"playing", true}, {"title", "Sezen Aksu - G\xC3\xBCl\xC3\xBCmse"}}))},
        {"call_setMiniMode.bin", goldenCall(11, "setMiniMode", Value::map({{"enabled", true}}))},
        {"call_setMediaKeys.bin", goldenCall(12, "setMediaKeys", Value::map({{"enabled", false}}))},
        {"call_setGlobalHotkeys.bin", goldenCall(13, "setGlobalHotkeys", Value::map({{"enabled", true}}))},
        {"call_setPerformanceLimits.bin",
            goldenCall(14, "setPerformanceLimits", Value::map({{"ramMb", 512}, {"cpuPercent", 50}}))},
        {"call_trimMemory.bin", goldenCall(15, "trimMemory")},
        {"call_visualizerStart.bin", goldenCall(16, "visualizerStart")},
        {"call_visualizerStop.bin", goldenCall(17, "visualizerStop")},
        {"call_visualizerBands.bin", goldenCall(18, "visualizerBands")},
        {"call_mediaInfo.bin",
            goldenCall(19, "mediaInfo",
                Value::map({{"title", "G\xC3\xBCl\xC3\xBCmse"}, {"artist", "Sezen Aksu"}, {"album", "Deliveren"},
                    {"playing", true}, {"positionMs", 61000}, {"durationMs", 215000},
                    {"thumbnail", "/tmp/tavix_cover_2166136261.img"}}))},
        {"call_discord.bin",
            goldenCall(20, "discord",
                Value::map(
                    {{"clientId", "1234567890123456789"}, {"title", "G\xC3\xBCl\xC3\xBCmse"}, {"artist", "Sezen Aksu"},
                        {"startMs", int64_t{1700000000000}}, {"endMs", int64_t{1700000215000}}}))},
        {"call_mediaInfo_clear.bin", goldenCall(21, "mediaInfo", Value::map({{"title", ""}}))},
        {"call_discord_end.bin", goldenCall(22, "discord", Value::map({{"clientId", ""}, {"title", ""}}))},
    };
}

// Replies of the host to the calls above (same ids).
inline std::vector<GoldenMessage> goldenReplies()
{
    using channel::Reply;
    using channel::Value;
    std::vector<double> bands;
    for (int i = 0; i < 32; ++i)
        bands.push_back(i / 31.0);
    return {
        {"reply_success_null.bin", Reply::success(1)},
        {"reply_isMaximized.bin", Reply::success(5, true)},
        {"reply_setGlobalHotkeys.bin", Reply::success(13, 2)},
        {"reply_visualizerBands.bin", Reply::success(18, Value::float64List(bands))},
        {"reply_not_implemented.bin", Reply::notImplemented(20)},
        {"reply_error.bin", Reply::error(9, "unavailable", "the notification area is missing")},
    };
}

// The host's two events (calls with the host's own ids) and the app's answer to the first.
inline std::vector<GoldenMessage> goldenEvents()
{
    using channel::Reply;
    return {
        {"event_windowHidden_true.bin", goldenCall(1, "windowHidden", true)},
        {"event_windowHidden_false.bin", goldenCall(2, "windowHidden", false)},
        {"event_media.bin", goldenCall(3, "media", "toggle")},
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
