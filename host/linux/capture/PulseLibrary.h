#pragma once

#include <pulse/pulseaudio.h>

namespace tavix::host {

// The PulseAudio client library, loaded at the first capture instead of at launch: it and the
// codec libraries it needs are a dozen mappings that a window playing nothing has no use for.
struct PulseLibrary {
    decltype(&::pa_context_connect) context_connect;
    decltype(&::pa_context_disconnect) context_disconnect;
    decltype(&::pa_context_get_server_info) context_get_server_info;
    decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name;
    decltype(&::pa_context_get_state) context_get_state;
    decltype(&::pa_context_new) context_new;
    decltype(&::pa_context_set_state_callback) context_set_state_callback;
    decltype(&::pa_context_set_subscribe_callback) context_set_subscribe_callback;
    decltype(&::pa_context_subscribe) context_subscribe;
    decltype(&::pa_context_unref) context_unref;
    decltype(&::pa_frame_size) frame_size;
    decltype(&::pa_mainloop_dispatch) mainloop_dispatch;
    decltype(&::pa_mainloop_free) mainloop_free;
    decltype(&::pa_mainloop_get_api) mainloop_get_api;
    decltype(&::pa_mainloop_iterate) mainloop_iterate;
    decltype(&::pa_mainloop_new) mainloop_new;
    decltype(&::pa_mainloop_poll) mainloop_poll;
    decltype(&::pa_mainloop_prepare) mainloop_prepare;
    decltype(&::pa_operation_unref) operation_unref;
    decltype(&::pa_sample_spec_valid) sample_spec_valid;
    decltype(&::pa_stream_connect_record) stream_connect_record;
    decltype(&::pa_stream_disconnect) stream_disconnect;
    decltype(&::pa_stream_drop) stream_drop;
    decltype(&::pa_stream_get_state) stream_get_state;
    decltype(&::pa_stream_new) stream_new;
    decltype(&::pa_stream_peek) stream_peek;
    decltype(&::pa_stream_set_buffer_attr) stream_set_buffer_attr;
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&::pa_stream_unref) stream_unref;
    decltype(&::pa_usec_to_bytes) usec_to_bytes;

    // The loaded library with every function found, or null when it is missing or incomplete
    // (then there is no capture, as without a sound server). Loaded once, from any thread.
    static const PulseLibrary* get();
};

} // namespace tavix::host
