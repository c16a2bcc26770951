/*
 * Maps keyboard media keys and the system media controls' button codes to the action words sent to
 * the app. An unmatched value gives null, which `notifyMedia` drops.
 */
#include "host/core/desktop/MediaKeys.h"

namespace tavix::host {

const char* mediaKeyAction(MediaKey key)
{
    switch (key) {
    case MediaKey::Next: return "next";
    case MediaKey::Previous: return "prev";
    case MediaKey::Stop: return "pause";
    case MediaKey::PlayPause: return "toggle";
    }
    return nullptr;
}

const char* mediaButtonAction(int32_t code)
{
    // Codes without an enumerator, such as 3 to 5, match no case and reach the null return.
    switch (static_cast<MediaButton>(code)) {
    case MediaButton::Play: return "play";
    case MediaButton::Pause:
    case MediaButton::Stop: return "pause";
    case MediaButton::Next: return "next";
    case MediaButton::Previous: return "prev";
    }
    return nullptr;
}

} // namespace tavix::host
