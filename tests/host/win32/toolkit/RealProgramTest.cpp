// The Windows program itself, with the real app, under wine: what only the whole program shows.
// It runs from the build's out\ folder with its peers unreachable and its own data in a fresh
// folder, and each test waits for its window.
#include <windows.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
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
        // The window shows with the app's first frame; looked for often, so a test sees its first
        // frames as they come.
        for (int i = 0; i < 36000 && !window; ++i) {
            if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0)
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

// Whether all but a few of the pixels the screen shows of the window are of one colour (within 2
// a channel): a window that shows only its background. Read from the screen, as the user sees it
// (the window's own surface holds what it has drawn before the screen shows it). False when the
// window cannot be read.
bool showsOneColour(HWND window, uint32_t* colour = nullptr)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool read = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    bool oneColour = false;
    if (read && bits) {
        const auto* pixels = static_cast<const uint32_t*>(bits);
        const size_t count = size_t(width) * size_t(height);
        const uint32_t middle = pixels[size_t(height / 2) * size_t(width) + size_t(width / 2)];
        size_t same = 0;
        for (size_t i = 0; i < count; ++i) {
            bool alike = true;
            for (int shift = 0; shift <= 16 && alike; shift += 8)
                alike = std::abs(int((pixels[i] >> shift) & 0xff) - int((middle >> shift) & 0xff)) <= 2;
            same += alike;
        }
        oneColour = double(same) >= 0.995 * double(count);
        if (colour)
            *colour = middle & 0xffffff;
    }
    DeleteObject(bitmap);
    return oneColour;
}

TEST_F(RealProgram, TheWindowShowsNoBlankFrameBeforeTheShell)
{
    // The frames of the first second and a half after the window appeared, as often as they can
    // be read: none is the window's background colour alone.
    constexpr uint32_t background = 0x121212;
    int frames = 0;
    int blank = 0;
    std::string seen;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1500; Sleep(5)) {
        ++frames;
        uint32_t colour = 0;
        if (showsOneColour(window, &colour) && colour == background) {
            ++blank;
            char text[32];
            std::snprintf(text, sizeof text, " %lu ms #%06x", static_cast<unsigned long>(GetTickCount() - start),
                static_cast<unsigned>(colour));
            seen += text;
        }
    }
    EXPECT_EQ(blank, 0) << blank << " of the first " << frames << " frames showed only the background:" << seen;
}

TEST_F(RealProgram, QuitFromTheTrayMenuEndsTheProcess)
{
    // What choosing the tray menu's quit item sends to the window.
    ASSERT_TRUE(PostMessageW(window, WM_COMMAND, kTrayQuit, 0));
    EXPECT_EQ(exitCode(), std::optional<DWORD>(0)) << "the program is still running after Quit";
}

} // namespace
