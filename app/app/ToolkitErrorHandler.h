#pragma once

// Qt's critical and fatal messages are the toolkit's errors: each goes to crash.log and, unless
// it comes from image loading ("qt.gui.imageio"), to the crash reporter; then the handler that
// was installed before presents it as usual. Messages before `install` take Qt's own path.
class ToolkitErrorHandler {
public:
    static void install();
    // Puts the previous handler back (tests).
    static void uninstall();
    static bool isImageLoading(const char* category);
};
