// The Windows program itself, with the real app, under wine: what only the whole program shows.
// It runs from the build's out\ folder with its peers unreachable and its own data in a fresh
// folder, and each test waits for its window.
#include <windows.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/net/Endpoints.h"

namespace {

constexpr int kTrayQuit = 2005; // the tray menu's quit command

std::wstring programPath()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.find_last_of(L'\\'));
    return folder + L"\\..\\out\\Tavix Music.exe";
}

// The environment block of this process with the program's peers unreachable and its folders
// in `home`.
std::vector<wchar_t> environmentFor(const QString& home)
{
    std::vector<std::wstring> entries;
    for (LPWCH block = GetEnvironmentStringsW(), at = block; *at; at += wcslen(at) + 1) {
        const std::wstring entry(at);
        if (entry.rfind(L"LOCALAPPDATA=", 0) != 0 && entry.rfind(L"APPDATA=", 0) != 0)
            entries.push_back(entry);
        if (!at[wcslen(at) + 1])
            FreeEnvironmentStringsW(block);
    }
    for (const Endpoint endpoint : Endpoints::all())
        entries.push_back(
            (Endpoints::variableName(endpoint) + QLatin1Char('=') + Endpoints::unreachableBase()).toStdWString());
    entries.push_back(L"LOCALAPPDATA=" + QDir::toNativeSeparators(home + QStringLiteral("/local")).toStdWString());
    entries.push_back(L"APPDATA=" + QDir::toNativeSeparators(home + QStringLiteral("/roaming")).toStdWString());
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries)
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back(L'\0');
    return block;
}

// The visible main window of process `pid`, or null.
HWND mainWindowOf(DWORD pid)
{
    HWND found = nullptr;
    for (HWND window = FindWindowW(L"TavixMusicWindow", nullptr); window;
         window = FindWindowExW(nullptr, window, L"TavixMusicWindow", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid && IsWindowVisible(window))
            found = window;
    }
    return found;
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("local"));
        QDir(home.path()).mkpath(QStringLiteral("roaming"));
        std::vector<wchar_t> environment = environmentFor(home.path());
        std::wstring commandLine = L"\"" + programPath() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
            environment.data(), nullptr, &startup, &process))
            << "cannot start " << QString::fromStdWString(programPath()).toStdString();
        // The window shows with the app's first frame.
        for (int i = 0; i < 1800 && !window; ++i) {
            if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
                break;
            window = mainWindowOf(process.dwProcessId);
        }
        ASSERT_NE(window, nullptr) << "the program's window did not show";
    }
    void TearDown() override
    {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }

    // The exit code once the process has ended, waiting at most a minute.
    std::optional<DWORD> exitCode() const
    {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    QTemporaryDir home;
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
};

TEST_F(RealProgram, QuitFromTheTrayMenuEndsTheProcess)
{
    // What choosing the tray menu's quit item sends to the window.
    ASSERT_TRUE(PostMessageW(window, WM_COMMAND, kTrayQuit, 0));
    EXPECT_EQ(exitCode(), std::optional<DWORD>(0)) << "the program is still running after Quit";
}

} // namespace
