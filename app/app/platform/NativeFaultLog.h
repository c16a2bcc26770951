#pragma once

#include <QString>

// A fault of the process that nothing handles (an access violation, a stack overflow, an illegal
// instruction) ends it without any of our error paths running: on Windows it is written to
// crash.log first, in the log's entry format, with the fault's code, its address as module and
// offset and the frames below it; then the handling that was in place before goes on (the
// system's error report, a debugger). Nothing on other systems.
class NativeFaultLog {
public:
    // `logPath` is the crash log's full path; installing again only changes the path.
    static void install(const QString& logPath);
    // Puts the handling from before back.
    static void uninstall();
};
