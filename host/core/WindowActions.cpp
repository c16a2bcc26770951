/*
 * Registers the window commands in a MethodTable, each entry forwarding to `actions`. The entries
 * keep a reference, so `actions` must outlive the table. Drag and resize are answered only when
 * their Done runs.
 */
#include "host/core/WindowActions.h"

#include <cmath>
#include <limits>

#include "host/core/WindowGeometry.h"

namespace tavix::host {

namespace {

// A number of pixels: truncated toward zero; non-finite or outside 32 bits gives 0.
int32_t wholePixels(double value)
{
    const double d = std::trunc(value);
    if (!std::isfinite(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(d);
}

} // namespace

void answerWindowCommands(MethodTable& table, WindowActions& actions)
{
    using namespace window;
    WindowActions& w = actions;
    table.on<Minimize>([&w](const Minimize&) { w.minimize(); });
    table.on<Maximize>([&w](const Maximize&) { w.toggleMaximize(); });
    table.on<Close>([&w](const Close&) { w.requestClose(); });
    table.on<Quit>([&w](const Quit&) { w.quit(); });
    // The returned bool becomes the method's reply.
    table.on<IsMaximized>([&w](const IsMaximized&) { return w.isMaximized(); });
    table.on<StartDrag>([&w](const StartDrag&, MethodTable::Done done) { w.startDrag(std::move(done)); });
    table.on<StartResize>([&w](const StartResize& call, MethodTable::Done done) {
        // For an edge isResizeEdge rejects, in mini mode or while maximised, done runs at once, so
        // the call is answered without a resize.
        if (isResizeEdge(call.edge) && !w.inMiniMode() && !w.isMaximized())
            w.startResize(call.edge, std::move(done));
        else
            done();
    });
    // The deltas arrive as doubles: 12.7 gives 12, -3.5 gives -3, and NaN gives 0.
    table.on<ResizeBy>([&w](const ResizeBy& call) { w.resizeBy(wholePixels(call.dx), wholePixels(call.dy)); });
    table.on<SetMiniMode>([&w](const SetMiniMode& call) { w.setMiniMode(call.enabled); });
}

} // namespace tavix::host
