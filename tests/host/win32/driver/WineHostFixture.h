#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/win32/driver/BridgeClient.h"
#include "tests/host/win32/driver/HostProcess.h"

namespace tavix::win32test {

// Polls `condition` until it holds or `timeoutMs` has passed; answers the last result.
bool spinUntil(const std::function<bool()>& condition, DWORD timeoutMs);
std::string readFileText(const std::wstring& path);
bool writeFileText(const std::wstring& path, const std::string& text);
std::wstring programFolder();

// One test: a fresh folder for LOCALAPPDATA and the bridge's port file, a random bridge token,
// and the host program run from the build's output folder.
class WineHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the host with the bridge and waits until it shows its window.
    void launch(const std::vector<std::wstring>& arguments = {});
    // Sends "quit" (its answer is dropped by design) and expects the program to end with 0.
    void quitAndExpectCleanExit();

    std::optional<channel::Reply> call(const std::string& method, channel::Value argument = {})
    {
        return bridge->call(method, std::move(argument));
    }
    RECT windowRect() const;
    RECT workArea() const;
    std::string stateFile() const { return readFileText(stateFilePath()); }
    std::wstring stateFilePath() const { return m_folder + L"\\local\\Tavix Music\\window_state.txt"; }
    static std::wstring hostProgram() { return programFolder() + L"\\..\\out\\Tavix Music.exe"; }
    // The system DPI the next host starts with (LogPixels in the registry).
    static void setSystemDpi(DWORD dpi);

    const std::wstring& folder() const { return m_folder; }

    std::unique_ptr<HostProcess> host;
    std::unique_ptr<BridgeClient> bridge;
    HWND window = nullptr;

private:
    std::wstring m_folder;
    std::string m_token;
};

} // namespace tavix::win32test
