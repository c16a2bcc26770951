#pragma once

namespace tavix::win32 {

// A console of its own for a program run under a debugger without a parent console.
void openDebugConsole();

} // namespace tavix::win32
