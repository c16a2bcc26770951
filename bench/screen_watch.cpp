// Times a program's start the way a user sees it: launches the command and reads its window back
// from the X screen whenever the server reports drawing in it (the DAMAGE extension; at least
// every 100 ms), looking for the window every 5 ms. Prints one line:
//
//     <mapped ms> <first painted ms> <settled ms> <resident KiB> <content ms> <blank ms>
//
// mapped: the program's largest window is viewable; first painted: more than half of that
// window's pixels differ from what the screen showed there before the launch (a mapped window
// without paint still shows the screen behind it); settled: the last change of the window's
// pixels, place or size within the watch; resident: the process's resident set at its end;
// content: the first frame that is not of one colour (a window showing only its background is
// blank); blank: how long a blank frame of the window was on the screen before that.
// A figure never reached is -1. With --frames DIR every changed frame is written there as
// NNN-<ms>.ppm (to look at what pops in after the first paint).
//
//     bench_screen_watch [--frames DIR] SECONDS COMMAND [ARGS...]
//
// Plain xcb, no toolkit: the watcher must not share the start-up costs it measures; and it reads
// the screen only after drawing, so the server it shares with the program stays free.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
    xcb_window_t window = XCB_NONE;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A frame as the server gives it: 32-bit pixels, rows `width` long.
struct Frame {
    Rect rect;
    std::vector<uint32_t> pixels;
};

class Screen {
public:
    Screen()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_clientList = atom("_NET_CLIENT_LIST");
        m_pidAtom = atom("_NET_WM_PID");
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage && damage->present) {
            m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
            auto version = xcb_damage_query_version(m_connection, 1, 1);
            std::free(xcb_damage_query_version_reply(m_connection, version, nullptr));
        }
    }
    ~Screen()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool ok() const { return m_screen != nullptr && m_damageEvent != 0; }

    // Reports drawing in `window` from now on (one window at a time).
    void watchDrawing(xcb_window_t window)
    {
        if (m_damage != XCB_NONE)
            xcb_damage_destroy(m_connection, m_damage);
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
    }

    // True when the watched window was drawn in since the last call; the report starts afresh.
    bool drawnSince()
    {
        bool drawn = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            drawn = drawn || (event->response_type & 0x7F) == m_damageEvent;
            std::free(event);
        }
        if (drawn && m_damage != XCB_NONE) {
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
            xcb_flush(m_connection);
        }
        return drawn;
    }
    Rect bounds() const { return {XCB_NONE, 0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels}; }

    // The screen's pixels in `rect` (clipped to the screen), read from the root window.
    Frame grab(Rect rect) const
    {
        const Rect all = bounds();
        const int left = std::max(rect.x, all.x);
        const int top = std::max(rect.y, all.y);
        const int right = std::min(rect.x + rect.width, all.width);
        const int bottom = std::min(rect.y + rect.height, all.height);
        Frame frame{{rect.window, left, top, right - left, bottom - top}, {}};
        if (frame.rect.empty())
            return frame;
        auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, int16_t(frame.rect.x),
            int16_t(frame.rect.y), uint16_t(frame.rect.width), uint16_t(frame.rect.height), ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
        const size_t count = size_t(frame.rect.width) * size_t(frame.rect.height);
        if (!reply || size_t(xcb_get_image_data_length(reply.get())) < count * 4) {
            frame.rect = {};
            return frame;
        }
        frame.pixels.resize(count);
        std::memcpy(frame.pixels.data(), xcb_get_image_data(reply.get()), count * 4);
        for (uint32_t& pixel : frame.pixels)
            pixel &= 0xFFFFFFu;
        return frame;
    }

    // The largest viewable client window of `pid` or of one of its descendants, in root
    // coordinates; empty when there is none yet.
    Rect windowOf(pid_t pid) const
    {
        Rect best;
        for (xcb_window_t window : clients()) {
            if (!belongsTo(windowPid(window), pid))
                continue;
            Rect rect = viewableRect(window);
            if (rect.width * rect.height > best.width * best.height)
                best = rect;
        }
        return best;
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::vector<xcb_window_t> clients() const
    {
        auto cookie = xcb_get_property(m_connection, 0, m_screen->root, m_clientList, XCB_ATOM_WINDOW, 0, 4096);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        return std::vector<xcb_window_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    pid_t windowPid(xcb_window_t window) const
    {
        auto cookie = xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
    }

    static bool belongsTo(pid_t candidate, pid_t ancestor)
    {
        for (int depth = 0; candidate > 1 && depth < 16; ++depth) {
            if (candidate == ancestor)
                return true;
            std::ifstream stat("/proc/" + std::to_string(candidate) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                return false;
            char state = 0;
            int parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2)
                return false;
            candidate = parent;
        }
        return false;
    }

    Rect viewableRect(xcb_window_t window) const
    {
        auto attributes = xcb_get_window_attributes(m_connection, window);
        auto geometry = xcb_get_geometry(m_connection, window);
        auto origin = xcb_translate_coordinates(m_connection, window, m_screen->root, 0, 0);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(m_connection, attributes, nullptr), &std::free);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(m_connection, geometry, nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> o(
            xcb_translate_coordinates_reply(m_connection, origin, nullptr), &std::free);
        if (!a || !g || !o || a->map_state != XCB_MAP_STATE_VIEWABLE)
            return {};
        return {window, o->dst_x, o->dst_y, g->width, g->height};
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    uint8_t m_damageEvent = 0;
    xcb_damage_damage_t m_damage = XCB_NONE;
};

// The share of `frame`'s pixels that differ from the same place in `screen` (a full-screen frame).
double changedShare(const Frame& frame, const Frame& screen)
{
    if (frame.pixels.empty())
        return 0;
    size_t changed = 0;
    for (int y = 0; y < frame.rect.height; ++y) {
        const uint32_t* row = frame.pixels.data() + size_t(y) * size_t(frame.rect.width);
        const uint32_t* under =
            screen.pixels.data() + size_t(frame.rect.y + y) * size_t(screen.rect.width) + size_t(frame.rect.x);
        for (int x = 0; x < frame.rect.width; ++x)
            changed += row[x] != under[x];
    }
    return double(changed) / double(frame.pixels.size());
}

// Whether all but a few of the frame's pixels are the colour of its middle (within 2 a channel).
bool blank(const Frame& frame)
{
    if (frame.pixels.empty())
        return true;
    const uint32_t middle = frame.pixels[frame.pixels.size() / 2 + size_t(frame.rect.width) / 2];
    const auto near = [middle](uint32_t p) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = int((p >> shift) & 0xff);
            const int b = int((middle >> shift) & 0xff);
            if (std::abs(a - b) > 2)
                return false;
        }
        return true;
    };
    const size_t same = size_t(std::count_if(frame.pixels.begin(), frame.pixels.end(), near));
    return double(same) >= 0.995 * double(frame.pixels.size());
}

void writeFrame(const std::string& folder, int index, long ms, const Frame& frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "/%03d-%05ld.ppm", index, ms);
    std::ofstream out(folder + name, std::ios::binary);
    out << "P6\n" << frame.rect.width << ' ' << frame.rect.height << "\n255\n";
    std::vector<char> row(size_t(frame.rect.width) * 3);
    for (int y = 0; y < frame.rect.height; ++y) {
        for (int x = 0; x < frame.rect.width; ++x) {
            const uint32_t pixel = frame.pixels[size_t(y) * size_t(frame.rect.width) + size_t(x)];
            row[size_t(x) * 3] = char(pixel >> 16);
            row[size_t(x) * 3 + 1] = char(pixel >> 8);
            row[size_t(x) * 3 + 2] = char(pixel);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    std::string frames;
    if (argc > 2 && std::strcmp(argv[1], "--frames") == 0) {
        frames = argv[2];
        first = 3;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--frames DIR] SECONDS COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const auto watch = std::chrono::milliseconds(long(std::atof(argv[first]) * 1000));
    Screen screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "screen_watch: no X display with the DAMAGE extension\n");
        return 1;
    }
    const Frame before = screen.grab(screen.bounds());

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        execvp(argv[first + 1], argv + first + 1);
        std::_Exit(127);
    }
    const auto msNow = [start] {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };

    long mapped = -1;
    long painted = -1;
    long settled = -1;
    long resident = -1;
    long grabbed = -1;
    long content = -1;
    long firstBlank = -1;
    int written = 0;
    Frame last;
    while (Clock::now() - start < watch) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        // The time of the look: what it finds was on the screen by then.
        const long ms = msNow();
        const Rect window = screen.windowOf(pid);
        if (!window.empty()) {
            if (mapped < 0)
                mapped = ms;
            if (window.window != last.rect.window)
                screen.watchDrawing(window.window);
            const bool drawn = screen.drawnSince();
            if (drawn || window != last.rect || grabbed < 0 || ms - grabbed >= 100) {
                grabbed = ms;
                Frame frame = screen.grab(window);
                if (painted < 0 && changedShare(frame, before) > 0.5)
                    painted = ms;
                if (painted >= 0 && content < 0) {
                    if (!blank(frame))
                        content = ms;
                    else if (firstBlank < 0)
                        firstBlank = ms;
                }
                if (painted >= 0 && (frame.rect != last.rect || frame.pixels != last.pixels)) {
                    settled = ms;
                    if (!frames.empty())
                        writeFrame(frames, written++, ms, frame);
                }
                last = std::move(frame);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        resident = residentKiB(pid);
        stop(pid);
    }
    const long blankMs = firstBlank < 0 ? 0 : (content < 0 ? msNow() : content) - firstBlank;
    std::printf("%ld %ld %ld %ld %ld %ld\n", mapped, painted, settled, resident, content, blankMs);
    return 0;
}
