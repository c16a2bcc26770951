#pragma once

#include <string>

// Windows only, plain Win32 (the host's test app builds it too).
//
// Starts a program as a child of the desktop shell rather than of this process: what the user
// is handed (the installer that replaces the program, a browser, the file browser) is then no
// descendant of ours, so it outlives the program and the ending of descendants at its close
// passes it by; it is in none of our jobs either, so the processor cap does not follow it.
// Without a shell process that can be opened the program is started as our own child.
// `commandLine` is the whole command line, the program first, quoted as Windows programs read
// it. True when the program started.
bool StartAsShellChild(const std::wstring& commandLine);

// The command line that starts `program` with `arguments`: each part quoted where it needs it
// (blanks, tabs, quotes), backslashes before a quote doubled, as the C run-time splits it.
std::wstring CommandLineOf(const std::wstring& program, const std::wstring* arguments, size_t count);
