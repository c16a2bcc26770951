/*
 * Loads libpulse by name at first use and fills the PulseLibrary table with each function found by
 * dlsym. get() keeps the outcome in a function-local static, so the load runs once and a failed
 * load stays null without being tried again.
 */
#include "capture/PulseLibrary.h"

#include <dlfcn.h>
#include <memory>

using namespace tavix::host;

namespace {

template <typename F>
bool resolve(void* handle, const char* name, F& function)
{
    // dlsym returns an untyped pointer; the cast gives it the exact signature declared for that
    // member in PulseLibrary.
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

std::unique_ptr<PulseLibrary> load()
{
    // Kept loaded for the program's life: streams may run on a thread until quit.
    void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto pa = std::make_unique<PulseLibrary>();
// Pastes the member name after "pa_", so pa->stream_peek is looked up as pa_stream_peek; the &&
// chain stops at the first name not found.
#define TAVIX_PA(name) resolve(handle, "pa_" #name, pa->name)
    const bool complete = TAVIX_PA(context_connect) && TAVIX_PA(context_disconnect) && TAVIX_PA(context_get_server_info)
        && TAVIX_PA(context_get_sink_info_by_name) && TAVIX_PA(context_get_state) && TAVIX_PA(context_new)
        && TAVIX_PA(context_set_state_callback) && TAVIX_PA(context_set_subscribe_callback)
        && TAVIX_PA(context_subscribe) && TAVIX_PA(context_unref) && TAVIX_PA(frame_size) && TAVIX_PA(mainloop_dispatch)
        && TAVIX_PA(mainloop_free) && TAVIX_PA(mainloop_get_api) && TAVIX_PA(mainloop_iterate) && TAVIX_PA(mainloop_new)
        && TAVIX_PA(mainloop_poll) && TAVIX_PA(mainloop_prepare) && TAVIX_PA(operation_unref)
        && TAVIX_PA(sample_spec_valid) && TAVIX_PA(stream_connect_record) && TAVIX_PA(stream_disconnect)
        && TAVIX_PA(stream_drop) && TAVIX_PA(stream_get_state) && TAVIX_PA(stream_new) && TAVIX_PA(stream_peek)
        && TAVIX_PA(stream_set_buffer_attr) && TAVIX_PA(stream_set_state_callback) && TAVIX_PA(stream_unref)
        && TAVIX_PA(usec_to_bytes);
#undef TAVIX_PA
    if (!complete) {
        // On success the handle is never closed, so the pointers in the table stay valid.
        dlclose(handle);
        return nullptr;
    }
    return pa;
}

} // namespace

const PulseLibrary* PulseLibrary::get()
{
    static const std::unique_ptr<PulseLibrary> library = load();
    return library.get();
}
