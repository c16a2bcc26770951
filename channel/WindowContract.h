#pragma once

// The contract of the window channel `tavix/window`: every method the app calls on the host,
// with its argument and its reply, and the host's two events. Both sides write and read these
// messages only through the types below, so a method's name and its keys are spelled here
// alone. Plain C++: the Windows host builds it too.
//
// An argument is a map of its fields, in the order listed (a method without fields sends null,
// an event sends its one value bare). Reading takes a field only from a map and only when the
// value has the field's kind; otherwise the field keeps its default:
//   bool, text   only a bool, only a text
//   int32        only a 32-bit integer (a 64-bit one or a double counts as absent)
//   int64        either integer width, or a finite double in range, truncated toward zero
//   double       a finite double, or an integer converted
// An optional field is left out while empty; a field with a condition only while it holds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "channel/Value.h"

namespace tavix::window {

// The reply of a method that answers success without a value.
struct Empty {
    bool operator==(const Empty&) const = default;
};

// One field of a message: its key, its member, and when it is sent only in some states, the test.
template <class Message, class T>
struct Field {
    const char* key;
    T Message::*member;
    bool (Message::*sentWhen)() const = nullptr;
};

template <class Message, class T>
constexpr Field<Message, T> field(const char* key, T Message::*member, bool (Message::*sentWhen)() const = nullptr)
{
    return {key, member, sentWhen};
}

// A message whose whole argument is this one value instead of a map.
template <class Message, class T>
struct Whole {
    T Message::*member;
};

template <class Message, class T>
constexpr Whole<Message, T> whole(T Message::*member)
{
    return {member};
}

struct NoFields {
    static constexpr auto fields() { return std::tuple<>{}; }
};

// --- the window

struct Minimize : NoFields {
    static constexpr std::string_view name = "minimize";
    using Reply = Empty;
};

// Maximises the window, or restores it when maximised (never in mini mode).
struct Maximize : NoFields {
    static constexpr std::string_view name = "maximize";
    using Reply = Empty;
};

// Closes the window as its close button does (to the tray when "close to tray" is on).
struct Close : NoFields {
    static constexpr std::string_view name = "close";
    using Reply = Empty;
};

// Ends the program; the answer is dropped when the host has already closed the channel.
struct Quit : NoFields {
    static constexpr std::string_view name = "quit";
    using Reply = Empty;
};

struct IsMaximized : NoFields {
    static constexpr std::string_view name = "isMaximized";
    using Reply = bool;
};

// The system's move of the window; answered when the move has ended.
struct StartDrag : NoFields {
    static constexpr std::string_view name = "startDrag";
    using Reply = Empty;
};

// The system's resize from an edge (10..17, left, right, top, top-left, top-right, bottom,
// bottom-left, bottom-right); answered when it has ended. Ignored outside that range, in mini
// mode and while maximised.
struct StartResize {
    static constexpr std::string_view name = "startResize";
    using Reply = Empty;
    int32_t edge = 0;
    static constexpr auto fields() { return std::tuple{field("edge", &StartResize::edge)}; }
};

// Physical pixels added to the outer width and height (whole pixels count); the position stays.
struct ResizeBy {
    static constexpr std::string_view name = "resizeBy";
    using Reply = Empty;
    double dx = 0.0;
    double dy = 0.0;
    static constexpr auto fields() { return std::tuple{field("dx", &ResizeBy::dx), field("dy", &ResizeBy::dy)}; }
};

struct SetMiniMode {
    static constexpr std::string_view name = "setMiniMode";
    using Reply = Empty;
    bool enabled = false;
    static constexpr auto fields() { return std::tuple{field("enabled", &SetMiniMode::enabled)}; }
};

// --- the desktop features (a host without one answers "not implemented")

// The switch and the labels of the tray menu and taskbar buttons; an absent one stays as it was.
struct SetCloseToTray {
    static constexpr std::string_view name = "setCloseToTray";
    using Reply = Empty;
    std::optional<bool> enabled;
    std::optional<std::string> show, prev, play, pause, next, quit;
    static constexpr auto fields()
    {
        using M = SetCloseToTray;
        return std::tuple{field("enabled", &M::enabled), field("show", &M::show), field("prev", &M::prev),
            field("play", &M::play), field("pause", &M::pause), field("next", &M::next), field("quit", &M::quit)};
    }
};

// The tray's tip and the taskbar buttons; a call without a map only refreshes them.
struct SetPlayback {
    static constexpr std::string_view name = "setPlayback";
    using Reply = Empty;
    bool playing = false;
    std::string title; // "Artist - Title", or "" without a song
    static constexpr auto fields()
    {
        return std::tuple{field("playing", &SetPlayback::playing), field("title", &SetPlayback::title)};
    }
};

struct SetMediaKeys {
    static constexpr std::string_view name = "setMediaKeys";
    using Reply = Empty;
    bool enabled = true;
    static constexpr auto fields() { return std::tuple{field("enabled", &SetMediaKeys::enabled)}; }
};

// Replies with the number of hotkeys the system refused.
struct SetGlobalHotkeys {
    static constexpr std::string_view name = "setGlobalHotkeys";
    using Reply = int32_t;
    bool enabled = true;
    static constexpr auto fields() { return std::tuple{field("enabled", &SetGlobalHotkeys::enabled)}; }
};

// 0 lifts a limit.
struct SetPerformanceLimits {
    static constexpr std::string_view name = "setPerformanceLimits";
    using Reply = Empty;
    int32_t ramMb = 0;
    int32_t cpuPercent = 0;
    static constexpr auto fields()
    {
        using M = SetPerformanceLimits;
        return std::tuple{field("ramMb", &M::ramMb), field("cpuPercent", &M::cpuPercent)};
    }
};

struct TrimMemory : NoFields {
    static constexpr std::string_view name = "trimMemory";
    using Reply = Empty;
};

struct VisualizerStart : NoFields {
    static constexpr std::string_view name = "visualizerStart";
    using Reply = Empty;
};

struct VisualizerStop : NoFields {
    static constexpr std::string_view name = "visualizerStop";
    using Reply = Empty;
};

// Replies with the levels of the sound the system plays, one a band, 0..1.
struct VisualizerBands : NoFields {
    static constexpr std::string_view name = "visualizerBands";
    using Reply = std::vector<double>;
};

// The system media controls' song; an empty title clears them and is sent alone.
struct MediaInfo {
    static constexpr std::string_view name = "mediaInfo";
    using Reply = Empty;
    std::string title;
    std::string artist;
    std::string album;
    bool playing = false;
    int64_t positionMs = 0;
    int64_t durationMs = 0;
    std::string thumbnail; // a picture file, or ""

    bool clears() const { return title.empty(); }
    bool showsSong() const { return !clears(); }
    static constexpr auto fields()
    {
        using M = MediaInfo;
        const auto song = &M::showsSong;
        return std::tuple{field("title", &M::title), field("artist", &M::artist, song), field("album", &M::album, song),
            field("playing", &M::playing, song), field("positionMs", &M::positionMs, song),
            field("durationMs", &M::durationMs, song), field("thumbnail", &M::thumbnail, song)};
    }
};

// The Discord presence (epoch milliseconds; endMs 0 for none); an empty client id ends it and
// goes with an empty title alone. A call without a map ends it too.
struct Discord {
    static constexpr std::string_view name = "discord";
    using Reply = Empty;
    std::string clientId;
    std::string title;
    std::string artist;
    int64_t startMs = 0;
    int64_t endMs = 0;

    bool showsActivity() const { return !clientId.empty(); }
    static constexpr auto fields()
    {
        using M = Discord;
        const auto active = &M::showsActivity;
        return std::tuple{field("clientId", &M::clientId), field("title", &M::title),
            field("artist", &M::artist, active), field("startMs", &M::startMs, active),
            field("endMs", &M::endMs, active)};
    }
};

// --- the host's events (calls of the host; the app answers each with an empty result)

// The window went out of sight (minimised or hidden in the tray) or came back.
struct WindowHidden {
    static constexpr std::string_view name = "windowHidden";
    using Reply = Empty;
    bool hidden = false;
    static constexpr auto fields() { return std::tuple{whole(&WindowHidden::hidden)}; }
};

// A media key, hotkey, tray item or media-control button: "toggle", "play", "pause", "next",
// "prev", "volumeUp" or "volumeDown".
struct Media {
    static constexpr std::string_view name = "media";
    using Reply = Empty;
    std::string action;
    static constexpr auto fields() { return std::tuple{whole(&Media::action)}; }
};

template <class... Messages>
struct MessageList {
    static constexpr size_t size = sizeof...(Messages);
    // Calls `f(std::type_identity<Message>{})` for each, in order.
    template <class F>
    static void forEach(F&& f)
    {
        (f(std::type_identity<Messages>{}), ...);
    }
};

// Every method, in the order the golden files number them; a new one goes at the end.
using Methods = MessageList<Minimize, Maximize, Close, Quit, IsMaximized, StartDrag, StartResize, ResizeBy,
    SetCloseToTray, SetPlayback, SetMiniMode, SetMediaKeys, SetGlobalHotkeys, SetPerformanceLimits, TrimMemory,
    VisualizerStart, VisualizerStop, VisualizerBands, MediaInfo, Discord>;

using Events = MessageList<WindowHidden, Media>;

// --- reading and writing

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsWhole : std::false_type {};
template <class Message, class T>
struct IsWhole<Whole<Message, T>> : std::true_type {};

// Whether a message's fields are one whole value.
template <class Fields>
constexpr bool isWhole()
{
    if constexpr (std::tuple_size_v<Fields> == 0)
        return false;
    else
        return IsWhole<std::remove_cv_t<std::tuple_element_t<0, Fields>>>::value;
}

// Each answers whether it took the value.
inline bool read(const channel::Value& v, bool& target)
{
    if (!v.isBool())
        return false;
    target = v.asBool();
    return true;
}

inline bool read(const channel::Value& v, std::string& target)
{
    if (!v.isString())
        return false;
    target = v.asString();
    return true;
}

inline bool read(const channel::Value& v, int32_t& target)
{
    if (!v.isInt32())
        return false;
    target = v.asInt32();
    return true;
}

inline bool read(const channel::Value& v, int64_t& target)
{
    if (v.isInteger()) {
        target = v.asInteger();
        return true;
    }
    if (!v.isFloat64())
        return false;
    const double d = std::trunc(v.asFloat64());
    // 2^63 itself is out of range; -2^63 is representable.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    target = static_cast<int64_t>(d);
    return true;
}

inline bool read(const channel::Value& v, double& target)
{
    if (v.isFloat64() && std::isfinite(v.asFloat64())) {
        target = v.asFloat64();
        return true;
    }
    if (!v.isInteger())
        return false;
    target = static_cast<double>(v.asInteger());
    return true;
}

template <class T>
bool read(const channel::Value& v, std::optional<T>& target)
{
    T value{};
    if (!read(v, value))
        return false;
    target = std::move(value);
    return true;
}

template <class Message, class T>
void write(channel::Value& map, const Message& message, const Field<Message, T>& f)
{
    if (f.sentWhen && !(message.*f.sentWhen)())
        return;
    const T& value = message.*f.member;
    if constexpr (IsOptional<T>::value) {
        if (value)
            map.set(f.key, channel::Value(*value));
    } else {
        map.set(f.key, channel::Value(value));
    }
}

} // namespace detail

template <class Message>
channel::Value encodeArgument(const Message& message)
{
    constexpr auto fields = Message::fields();
    if constexpr (std::tuple_size_v<decltype(fields)> == 0) {
        return {};
    } else if constexpr (detail::isWhole<std::remove_cv_t<decltype(fields)>>()) {
        return channel::Value(message.*(std::get<0>(fields).member));
    } else {
        channel::Value map = channel::Value::map();
        std::apply([&](const auto&... f) { (detail::write(map, message, f), ...); }, fields);
        return map;
    }
}

// The message of an argument; empty when the argument is not of the message's shape (no map,
// or an event's value of another kind). A method without fields takes any argument.
template <class Message>
std::optional<Message> decodeArgument(const channel::Value& argument)
{
    constexpr auto fields = Message::fields();
    Message message{};
    if constexpr (std::tuple_size_v<decltype(fields)> == 0) {
        return message;
    } else if constexpr (detail::isWhole<std::remove_cv_t<decltype(fields)>>()) {
        if (!detail::read(argument, message.*(std::get<0>(fields).member)))
            return std::nullopt;
        return message;
    } else {
        if (!argument.isMap())
            return std::nullopt;
        const auto take = [&](const auto& f) {
            if (const channel::Value* v = argument.find(f.key))
                detail::read(*v, message.*f.member);
        };
        std::apply([&](const auto&... f) { (take(f), ...); }, fields);
        return message;
    }
}

inline channel::Value encodeReply(Empty)
{
    return {};
}

inline channel::Value encodeReply(bool reply)
{
    return channel::Value(reply);
}

inline channel::Value encodeReply(int32_t reply)
{
    return channel::Value(reply);
}

inline channel::Value encodeReply(std::vector<double> reply)
{
    return channel::Value::float64List(std::move(reply));
}

// The reply of a method from a success's value, read by the fields' rules above; empty when the
// value is not of its kind. A list of doubles may also come as a list of numbers.
template <class Method>
std::optional<typename Method::Reply> decodeReply(const channel::Value& value)
{
    using Reply = typename Method::Reply;
    if constexpr (std::is_same_v<Reply, Empty>) {
        return Empty{};
    } else if constexpr (std::is_same_v<Reply, bool>) {
        return value.isBool() ? std::optional<bool>(value.asBool()) : std::nullopt;
    } else if constexpr (std::is_same_v<Reply, int32_t>) {
        int32_t reply = 0;
        return detail::read(value, reply) ? std::optional<int32_t>(reply) : std::nullopt;
    } else {
        static_assert(std::is_same_v<Reply, std::vector<double>>);
        if (value.isFloat64List())
            return value.asFloat64List();
        if (!value.isList())
            return std::nullopt;
        std::vector<double> levels;
        for (const channel::Value& item : value.asList()) {
            if (item.isFloat64())
                levels.push_back(item.asFloat64());
            else if (item.isInteger())
                levels.push_back(static_cast<double>(item.asInteger()));
            else
                return std::nullopt;
        }
        return levels;
    }
}

} // namespace tavix::window
