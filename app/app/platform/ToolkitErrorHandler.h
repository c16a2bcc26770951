#pragma once

#include <QtGlobal>

// Routes the toolkit's messages: a fatal message, and a critical one of our own categories
// ("tavix" and below), is an error: it goes to crash.log and, unless it comes from image loading
// ("qt.gui.imageio"), to the crash reporter. Qt's own critical messages (a failed system call it
// reports, a platform feature it cannot use) are diagnostics, not errors: like every other
// message they only go on to the handler that was installed before, which presents them as
// usual. Messages before `install` take Qt's own path.
class ToolkitErrorHandler {
public:
    static void install();
    // Puts the previous handler back (tests).
    static void uninstall();
    static bool isImageLoading(const char* category);
    // Whether a message of this type and category counts as an error.
    static bool isError(QtMsgType type, const char* category);
};
