#pragma once

#include <cstdint>

#include "host/core/MethodTable.h"

namespace tavix::host {

// The window's commands, which every host has.
class WindowActions {
public:
    using Done = MethodTable::Done;

    virtual ~WindowActions() = default;

    virtual void minimize() = 0;
    virtual void toggleMaximize() = 0;
    virtual void requestClose() = 0;
    virtual void quit() = 0;
    virtual bool isMaximized() = 0;
    virtual bool inMiniMode() = 0;
    // `done` runs once, when the system's move or resize has ended (or at once when none began).
    virtual void startDrag(Done done) = 0;
    // Only called for an edge 10..17, outside mini mode and while not maximised.
    virtual void startResize(int32_t edge, Done done) = 0;
    // Physical pixels added to the outer width and height; the position stays.
    virtual void resizeBy(int32_t dx, int32_t dy) = 0;
    virtual void setMiniMode(bool enabled) = 0;
};

// Enters the window's methods into `table`, acting on `actions` by the rules both hosts share.
void answerWindowCommands(MethodTable& table, WindowActions& actions);

} // namespace tavix::host
