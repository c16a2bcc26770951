// libmpv alone, as the player layer drives it: the same libmpv-2.dll loaded by its path with
// its own folder searched for its imports, the player's options, the default (WASAPI) output,
// the output devices observed from the start, one file loaded paused and unpaused once open.
// bench/wine_playback runs it under wine beside the program.
// Usage: bench_bare_mpv LIBMPV_DLL FILE SECONDS. With FILE "-" it loads libmpv and plays
// nothing: what wine and the library cost with no sound.
// Prints "play MS" (the Unix time in milliseconds when the file was asked for), "event ID MS" for
// the file's load, the audio's reconfiguration and the playback's start, and "ao NAME".
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mpv/client.h>

#include "services/engine/MpvOptions.h"

namespace {

struct Mpv {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_set_option_string) setOption = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_set_property_string) setProperty = nullptr;
    decltype(&mpv_get_property_string) getProperty = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_observe_property) observe = nullptr;
    decltype(&mpv_terminate_destroy) destroy = nullptr;
};

template <typename F>
bool resolve(HMODULE module, F& entry, const char* name)
{
    entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

long long unixMilliseconds()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100 ns ticks since 1601.
    return static_cast<long long>(ticks / 10000ULL) - 11644473600000LL;
}

// UTF-8, as mpv takes its command words on Windows.
bool utf8(const wchar_t* text, char* out, int size)
{
    return WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, nullptr, nullptr) > 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_bare_mpv LIBMPV_DLL FILE SECONDS\n");
        return 2;
    }
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    Mpv mpv;
    if (!module || !resolve(module, mpv.create, "mpv_create") || !resolve(module, mpv.initialize, "mpv_initialize")
        || !resolve(module, mpv.setOption, "mpv_set_option_string") || !resolve(module, mpv.command, "mpv_command")
        || !resolve(module, mpv.setProperty, "mpv_set_property_string")
        || !resolve(module, mpv.getProperty, "mpv_get_property_string") || !resolve(module, mpv.free, "mpv_free")
        || !resolve(module, mpv.waitEvent, "mpv_wait_event") || !resolve(module, mpv.observe, "mpv_observe_property")
        || !resolve(module, mpv.destroy, "mpv_terminate_destroy")) {
        std::fprintf(stderr, "bench_bare_mpv: libmpv could not be loaded (%lu)\n", GetLastError());
        return 1;
    }
    const double seconds = std::wcstod(argv[3], nullptr);
    const bool silent = std::wcscmp(argv[2], L"-") == 0;
    char file[4 * MAX_PATH];
    if (!silent && !utf8(argv[2], file, sizeof file))
        return 2;

    mpv_handle* handle = mpv.create();
    if (!handle)
        return 1;
    for (const MpvOption& option : mpvOptions)
        mpv.setOption(handle, option.name, option.value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", mpvLargeBufferBytes);
    mpv.setOption(handle, "demuxer-max-bytes", buffer);
    if (mpv.initialize(handle) < 0) {
        std::fprintf(stderr, "bench_bare_mpv: mpv did not start\n");
        return 1;
    }
    // The player layer watches the output devices from its start, which has mpv list WASAPI's
    // endpoints before anything plays: the file is asked for once they are listed, as there.
    mpv.observe(handle, 1, "audio-device", MPV_FORMAT_STRING);
    mpv.observe(handle, 2, "audio-device-list", MPV_FORMAT_NODE);
    for (const ULONGLONG listing = GetTickCount64() + 10000; GetTickCount64() < listing;) {
        const mpv_event* event = mpv.waitEvent(handle, 1.0);
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == 2
            && static_cast<const mpv_event_property*>(event->data)->format == MPV_FORMAT_NODE)
            break;
    }
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    std::printf("play %lld\n", unixMilliseconds());
    std::fflush(stdout);
    // Loaded paused and unpaused once mpv has opened it, as the player layer plays a song.
    if (!silent) {
        const char* load[] = {"loadfile", file, "replace", nullptr};
        mpv.command(handle, load);
    }
    bool unpaused = silent;
    bool told = false;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const mpv_event* event = mpv.waitEvent(handle, static_cast<double>(end - now) / 1000.0);
        if (event->event_id == MPV_EVENT_FILE_LOADED || event->event_id == MPV_EVENT_AUDIO_RECONFIG
            || event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
            std::printf("event %d %lld\n", static_cast<int>(event->event_id), unixMilliseconds());
            std::fflush(stdout);
        }
        if (event->event_id == MPV_EVENT_FILE_LOADED && !unpaused) {
            unpaused = true;
            mpv.setProperty(handle, "pause", "no");
        }
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART && !told) {
            told = true;
            char* ao = mpv.getProperty(handle, "current-ao");
            std::printf("ao %s\n", ao ? ao : "none");
            std::fflush(stdout);
            mpv.free(ao);
        }
    }
    mpv.destroy(handle);
    return 0;
}
