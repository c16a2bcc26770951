#pragma once

#include <cstdint>
#include <optional>

namespace tavix::host {

// The keyboard's four media keys.
enum class MediaKey { Next, Previous, Stop, PlayPause };

// "next", "prev", "pause" (stop) and "toggle".
const char* mediaKeyAction(MediaKey key);

// The buttons of the system media controls, by the codes the Windows controls use.
enum class MediaButton : int32_t { Play = 0, Pause = 1, Stop = 2, Next = 6, Previous = 7 };

// "play", "pause" (pause and stop), "next" and "prev"; null for any other code.
const char* mediaButtonAction(int32_t code);

// A media key that the host saw itself is often reported a moment later by the system media
// controls too; the gate drops such a button press within 700 ms of the last key. Before the
// first key it drops nothing. Times are milliseconds of a steady clock.
class MediaKeyGate {
public:
    static constexpr int64_t kWindowMs = 700;

    void noteKey(int64_t nowMs) { m_lastKeyMs = nowMs; }
    bool allowsButton(int64_t nowMs) const { return !m_lastKeyMs || nowMs - *m_lastKeyMs > kWindowMs; }

private:
    std::optional<int64_t> m_lastKeyMs;
};

} // namespace tavix::host
