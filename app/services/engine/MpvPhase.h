#pragma once

// Where the player over mpv stands with the entry it shows. Every change of it goes through
// `MpvPhase::after`, the one place its rules are written.
enum class MpvPhase {
    idle,      // nothing started, or mpv went idle
    loading,   // an entry started and is not loaded yet
    ready,     // the entry is loaded (or ended before it was)
    completed, // the entry played to its end and stays there
    halted,    // stopped at a failed entry until an entry is loaded again
};

// What moves the phase: mpv's events and properties, and the player's own halt and resume.
enum class MpvStep {
    started,    // mpv started an entry
    loaded,     // mpv loaded it
    ended,      // the current entry ended
    atEnd,      // mpv says it stands at the end of the entry
    offEnd,     // mpv says it no longer does
    engineIdle, // mpv has nothing to play
    failed,     // the entry or the output failed: the player halts there
    resumed,    // an entry is loaded again after a halt
};

namespace MpvPhases {
// The phase a step leads to; a step that means nothing in a phase leaves it as it is.
MpvPhase after(MpvPhase phase, MpvStep step);
} // namespace MpvPhases
