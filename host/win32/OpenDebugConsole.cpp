#include "host/win32/OpenDebugConsole.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "host/win32/engine/Engine.h"

namespace tavix::win32 {

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        // Nothing to write to; standard error is tried all the same.
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    engine::resyncOutputStreams();
}

} // namespace tavix::win32
