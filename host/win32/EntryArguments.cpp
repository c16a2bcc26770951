/*
 * Splits the process's command line the Windows way, skips the program path, converts each
 * argument to UTF-8, and frees the array the shell allocated.
 */
#include "host/win32/EntryArguments.h"

#include <windows.h>
#include <shellapi.h>

#include "host/win32/WideText.h"

namespace tavix::win32 {

std::vector<std::string> entryArguments()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(wideToUtf8(argv[i]));
    LocalFree(argv);
    return arguments;
}

} // namespace tavix::win32
