#include "services/engine/MpvPhase.h"

MpvPhase MpvPhases::after(MpvPhase phase, MpvStep step)
{
    using enum MpvPhase;
    // Halted, mpv runs on through its playlist until the stop arrives: only a resume or a new
    // failure is of the entry the player shows.
    if (phase == halted)
        return step == MpvStep::resumed ? idle : halted;
    switch (step) {
    case MpvStep::started: return loading;
    case MpvStep::loaded: return phase == loading ? ready : phase;
    // An entry that ends before it loaded leaves the player at it until mpv moves on.
    case MpvStep::ended: return phase == loading ? ready : phase;
    case MpvStep::atEnd: return phase == ready ? completed : phase;
    case MpvStep::offEnd: return phase == completed ? ready : phase;
    case MpvStep::engineIdle: return idle;
    case MpvStep::failed: return halted;
    case MpvStep::resumed: return phase;
    }
    return phase;
}
