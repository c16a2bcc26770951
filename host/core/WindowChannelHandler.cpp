/*
 * Routes each window-channel call by its method name to `actions` and answers through `responder`,
 * after reading the arguments with the Arg helpers. Plain commands act first and then answer
 * success. Drag and resize hand the responder to a callback, so the answer waits until the
 * system's move or resize ends. Optional features answer success or not implemented, depending on
 * the flag the host returns. Any name that matches no branch falls to the final not-implemented
 * answer.
 */
#include "host/core/WindowChannelHandler.h"

#include <memory>

#include "host/core/ArgReaders.h"
#include "host/core/WindowGeometry.h"

namespace tavix::host {

namespace {

using channel::Responder;

// Only a present string value counts: a missing key and a value of any other type both give
// nullopt, so the host can tell "not sent" from an empty text.
std::optional<std::string> optionalText(const Value& args, std::string_view key)
{
    const Value* v = ArgFind(args, key);
    if (v && v->isString())
        return v->asString();
    return std::nullopt;
}

// The answer for an effect that a host may lack.
void answerFeature(Responder& responder, bool implemented)
{
    if (implemented)
        responder.success();
    else
        responder.notImplemented();
}

// The responder moves into a shared object, so every copy of the returned callback answers through
// that one responder whenever the host runs it.
HostActions::Done answerWhenDone(Responder responder)
{
    auto shared = std::make_shared<Responder>(std::move(responder));
    return [shared] { shared->success(); };
}

} // namespace

void WindowChannelHandler(HostActions& actions, const channel::MethodCall& call, Responder responder)
{
    const std::string& m = call.method;
    const Value& args = call.argument;

    if (m == "minimize") {
        actions.minimize();
        responder.success();
    } else if (m == "maximize") {
        actions.toggleMaximize();
        responder.success();
    } else if (m == "close") {
        actions.requestClose();
        responder.success();
    } else if (m == "quit") {
        actions.quit();
        responder.success(); // dropped when the quit has already closed the channel
    } else if (m == "isMaximized") {
        responder.success(actions.isMaximized());
    } else if (m == "startDrag") {
        // The responder is moved into the callback, so the answer goes out only when the host
        // reports that the drag has ended.
        actions.startDrag(answerWhenDone(std::move(responder)));
    } else if (m == "startResize") {
        const int32_t edge = ArgInt32Only(args, "edge");
        // A resize starts only for an edge code from 10 to 17, outside mini mode and while not
        // maximised. Any other case is answered success at once so the caller is not left waiting;
        // for example, edge 1 (the client area) never starts a resize.
        if (isResizeEdge(edge) && !actions.inMiniMode() && !actions.isMaximized())
            actions.startResize(edge, answerWhenDone(std::move(responder)));
        else
            responder.success();
    } else if (m == "resizeBy") {
        // The deltas arrive as doubles and reach the host only after `wholePixels` turns them into
        // integers.
        actions.resizeBy(wholePixels(ArgDouble(args, "dx")), wholePixels(ArgDouble(args, "dy")));
        responder.success();
    } else if (m == "setMiniMode") {
        actions.setMiniMode(ArgFlag(args, "enabled"));
        responder.success();
    } else if (m == "setCloseToTray") {
        CloseToTrayArgs a;
        // `enabled` is set only when the key holds a bool, so a missing or mistyped value leaves
        // it unset and the host keeps its current switch.
        if (const Value* v = ArgFind(args, "enabled"); v && v->isBool())
            a.enabled = v->asBool();
        a.show = optionalText(args, "show");
        a.prev = optionalText(args, "prev");
        a.play = optionalText(args, "play");
        a.pause = optionalText(args, "pause");
        a.next = optionalText(args, "next");
        a.quit = optionalText(args, "quit");
        answerFeature(responder, actions.setCloseToTray(a));
    } else if (m == "setPlayback") {
        PlaybackArgs a;
        // A non-map argument leaves `playing` and `title` unread; `hasMap` tells the host which
        // case it got.
        a.hasMap = args.isMap();
        if (a.hasMap) {
            a.playing = ArgFlag(args, "playing");
            a.title = ArgString(args, "title");
        }
        answerFeature(responder, actions.setPlayback(a));
    } else if (m == "setMediaKeys") {
        answerFeature(responder, actions.setMediaKeys(ArgFlagDefaultOn(args, "enabled")));
    } else if (m == "setGlobalHotkeys") {
        // A returned number means the host handled the call and becomes the answer; an empty
        // result means the host lacks the feature.
        const std::optional<int32_t> failed = actions.setGlobalHotkeys(ArgFlagDefaultOn(args, "enabled"));
        if (failed)
            responder.success(*failed);
        else
            responder.notImplemented();
    } else if (m == "setPerformanceLimits") {
        answerFeature(
            responder, actions.setPerformanceLimits(ArgInt32Only(args, "ramMb"), ArgInt32Only(args, "cpuPercent")));
    } else if (m == "trimMemory") {
        answerFeature(responder, actions.trimMemory());
    } else if (m == "visualizerStart") {
        answerFeature(responder, actions.visualizerStart());
    } else if (m == "visualizerStop") {
        answerFeature(responder, actions.visualizerStop());
    } else if (m == "visualizerBands") {
        // The host's band levels go back as a float64 list; no levels means the feature is not
        // implemented.
        std::optional<std::vector<double>> bands = actions.visualizerBands();
        if (bands)
            responder.success(Value::float64List(std::move(*bands)));
        else
            responder.notImplemented();
    } else if (m == "mediaInfo") {
        MediaInfoArgs a;
        a.title = ArgString(args, "title");
        // An argument that is not a map, or an empty title, asks the host to clear the media info.
        // In that case no other field is read and the title is forced empty.
        a.clear = !args.isMap() || a.title.empty();
        if (!a.clear) {
            a.playing = ArgFlag(args, "playing");
            a.thumbnail = ArgString(args, "thumbnail");
            a.durationMs = ArgInt64(args, "durationMs");
            a.positionMs = ArgInt64(args, "positionMs");
            a.album = ArgString(args, "album");
            a.artist = ArgString(args, "artist");
        } else {
            a.title.clear();
        }
        answerFeature(responder, actions.mediaInfo(a));
    } else if (m == "discord") {
        DiscordArgs a;
        // As with setPlayback, `hasMap` separates "no details sent" from a map whose fields may be
        // empty.
        a.hasMap = args.isMap();
        if (a.hasMap) {
            a.endMs = ArgInt64(args, "endMs");
            a.startMs = ArgInt64(args, "startMs");
            a.artist = ArgString(args, "artist");
            a.title = ArgString(args, "title");
            a.clientId = ArgString(args, "clientId");
        }
        answerFeature(responder, actions.discord(a));
    } else {
        // Unknown methods get not implemented rather than an error, as the header promises.
        responder.notImplemented();
    }
}

} // namespace tavix::host
