// Stands for the setup program the player downloads and starts: once the player's window is
// gone (the player ends right after starting it), it writes "installed.txt" beside itself with
// the arguments it was given, one a line.
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    // Up to a minute for the player to end.
    for (int i = 0; i < 600 && FindWindowW(NULL, L"Tavix Music"); ++i)
        Sleep(100);
    if (FindWindowW(NULL, L"Tavix Music"))
        return 2;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash || (slash - path) + 16 >= MAX_PATH)
        return 1;
    wcscpy(slash + 1, L"installed.txt");
    FILE* out = _wfopen(path, L"w");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%ls\n", argv[i]);
    fclose(out);
    return 0;
}
