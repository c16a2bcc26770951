/*
 * Shared helpers for the wine host tests, the test fixture they build on, and the driver's main.
 * SetUp gives each test a fresh temporary folder that stands as LOCALAPPDATA, a random bridge
 * token and a port-file path, all set as environment variables of this process before launch
 * starts the host. launch then connects the BridgeClient through that port file and waits for the
 * host window. TearDown drops the bridge before the host and puts the system DPI back to 96. Given
 * one of two helper arguments, main runs as a helper process instead of the tests.
 */
#include "tests/host/win32/driver/WineHostFixture.h"

#include <bcrypt.h>

#include "host/win32/stubapp/Hex.h"

namespace tavix::win32test {

bool spinUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        // After the deadline the condition is tried once more, so a result reached during the last
        // sleep still counts; the unsigned subtraction keeps elapsed time right across a
        // tick-count wrap.
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        Sleep(20);
    }
}

std::string readFileText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    // One ReadFile of at most 4096 bytes: a longer file is cut off there, and the string is shrunk
    // to the bytes actually read.
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

bool writeFileText(const std::wstring& path, const std::string& text)
{
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps other openers out while it is
    // written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // Success needs both the call and every byte written.
    return ok && written == text.size();
}

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    // The running program's folder, without a trailing backslash.
    return text.substr(0, text.find_last_of(L'\\'));
}

void WineHostTest::SetUp()
{
    unsigned char random[16];
    // The 16 random bytes become the hex token that both the host's environment and the bridge
    // connection use.
    ASSERT_TRUE(BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof(random), BCRYPT_USE_SYSTEM_PREFERRED_RNG)));
    m_token = stubapp::toHex(std::vector<uint8_t>(random, random + sizeof(random)));

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Anything but a letter or digit becomes '_', so the suite and test name fit in a folder name;
    // the tick count appended keeps repeated runs apart.
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    m_folder = std::wstring(temp) + L"tavix-" + std::wstring(name.begin(), name.end()) + L"-"
        + std::to_wstring(GetTickCount());
    ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
    CreateDirectoryW((m_folder + L"\\local").c_str(), nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", (m_folder + L"\\local").c_str());
    SetEnvironmentVariableW(L"TAVIX_TEST_BRIDGE_TOKEN", std::wstring(m_token.begin(), m_token.end()).c_str());
    SetEnvironmentVariableW(L"TAVIX_TEST_BRIDGE_PORT_FILE", (m_folder + L"\\bridge_port.txt").c_str());
    // Each test starts at 96 DPI unless it sets its own before launch.
    setSystemDpi(96);
}

void WineHostTest::TearDown()
{
    // The bridge is dropped before the host process.
    bridge.reset();
    host.reset(); // ends a host that a failed test left running
    setSystemDpi(96);
}

void WineHostTest::launch(const std::vector<std::wstring>& arguments)
{
    // Removed first so that a port file left by an earlier launch in the same test is not read for
    // this one.
    DeleteFileW((m_folder + L"\\bridge_port.txt").c_str());
    bridge = std::make_unique<BridgeClient>();
    host = std::make_unique<HostProcess>();
    ASSERT_TRUE(host->start(hostProgram(), arguments));
    // Up to 30 seconds for the bridge, then up to 30 more for a visible window.
    ASSERT_TRUE(bridge->connect(m_folder + L"\\bridge_port.txt", m_token, 30000)) << "the stub app's bridge";
    window = host->waitVisibleWindow(30000);
    ASSERT_NE(window, nullptr) << "the host window appears";
}

void WineHostTest::quitAndExpectCleanExit()
{
    bridge->send("quit");
    const std::optional<DWORD> code = host->waitExit(30000);
    ASSERT_TRUE(code.has_value()) << "the host ends after quit";
    EXPECT_EQ(*code, 0u);
}

RECT WineHostTest::windowRect() const
{
    RECT rc{};
    GetWindowRect(window, &rc);
    return rc;
}

RECT WineHostTest::workArea() const
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The work area of the monitor nearest (10, 10), where the window opens at 96 DPI.
    GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

void WineHostTest::setSystemDpi(DWORD dpi)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
}

} // namespace tavix::win32test

namespace {

// The driver doubles as the helper processes of the descendant tests: "--tavix-helper=FILE"
// starts a "--tavix-leaf=FILE" child, each writes its id to FILE.helper or FILE.leaf, and both
// wait until they are ended.
int runHelper(const std::string& argument)
{
    using namespace tavix::win32test;
    const std::string helper = "--tavix-helper=";
    const std::string leaf = "--tavix-leaf=";
    // rfind with position 0 tests only whether the argument starts with the prefix.
    const bool isLeaf = argument.rfind(leaf, 0) == 0;
    const std::string file = argument.substr(isLeaf ? leaf.size() : helper.size());
    const std::wstring wideFile(file.begin(), file.end());
    if (!isLeaf) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        // The helper starts this same program again as its leaf and closes the handles at once,
        // without waiting for it.
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --tavix-leaf=" + wideFile;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return 3;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    writeFileText(wideFile + (isLeaf ? L".leaf" : L".helper"), std::to_string(GetCurrentProcessId()));
    // Both processes stay until something outside ends them.
    Sleep(INFINITE);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument with either prefix makes this a helper; anything else runs the tests.
    if (argc == 2
        && (std::string(argv[1]).rfind("--tavix-helper=", 0) == 0
            || std::string(argv[1]).rfind("--tavix-leaf=", 0) == 0))
        return runHelper(argv[1]);
    // Coordinates of other processes' windows in physical pixels.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
