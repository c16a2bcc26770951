#pragma once

#include <QVariant>

#include "services/common/Completion.h"

class QWidget;

// Sheets and dialogs inside the window: a dark barrier over everything, the panel on top,
// input below blocked, focus moved in and given back, Escape and a tap on the barrier close
// the top one (unless it cannot be dismissed). Overlays stack: the newest is on top.
//
// The opener awaits the result; it resumes exactly once, from the event loop:
//
//     Completion closed = Overlays::sheet(this, new QueueSheet(...));
//     QVariant result = co_await closed;
//     if (Overlays::dismissed(result) || !guard)
//         co_return;
//
// The content closes itself with Overlays::close(this, value). Escape, the barrier, the drag
// handle, the opener going away or the window going away give the dismissed (invalid) value.
struct OverlayOptions {
    // False: the barrier and Escape do nothing; only close() ends the overlay.
    bool dismissible = true;
};

class Overlays {
public:
    using Options = OverlayOptions;

    // A sheet rising from the bottom (0xFF1E1E1E, rounded top corners, a drag handle).
    static Completion sheet(QWidget* opener, QWidget* content, Options options = {});
    // A dialog in the middle of the window (0xFF242424, rounded corners).
    static Completion dialog(QWidget* opener, QWidget* content, Options options = {});

    // Closes the overlay that holds `content` with `result`; false when none holds it.
    static bool close(QWidget* content, QVariant result = {});
    // Closes the top overlay of the window of `widget` as dismissed; false when there is none.
    static bool dismissTop(QWidget* widget);

    static bool dismissed(const QVariant& result) { return !result.isValid(); }
    // Open overlays over the window of `widget`, bottom first.
    static int count(const QWidget* widget);
    // The content of the top overlay over the window of `widget`, or null.
    static QWidget* topContent(const QWidget* widget);
};
