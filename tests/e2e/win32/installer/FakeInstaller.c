// Stands for the setup program the player downloads and starts. It waits until no player
// process is left (the player ends right after starting it), then writes "installed.txt" in
// the temporary folder with the arguments it was given, one a line. Without the player's end
// within two minutes it writes nothing and ends with 2.
#include <stdio.h>
#include <windows.h>
#include <tlhelp32.h>

static int playerRunning(void)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    int found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = _wcsicmp(entry.szExeFile, L"Tavix Music.exe") == 0;
    CloseHandle(snapshot);
    return found;
}

int wmain(int argc, wchar_t** argv)
{
    for (int i = 0; i < 1200 && playerRunning(); ++i)
        Sleep(100);
    if (playerRunning())
        return 2;
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length + 16 >= MAX_PATH)
        return 1;
    wchar_t partial[MAX_PATH], done[MAX_PATH];
    swprintf(partial, MAX_PATH, L"%lsinstalled.part", folder);
    swprintf(done, MAX_PATH, L"%lsinstalled.txt", folder);
    // Written aside and renamed: whoever waits for the file reads it whole.
    FILE* out = _wfopen(partial, L"w");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%ls\n", argv[i]);
    if (fclose(out) != 0 || !MoveFileExW(partial, done, MOVEFILE_REPLACE_EXISTING))
        return 1;
    return 0;
}
