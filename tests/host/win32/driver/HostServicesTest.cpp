// Discord presence, the visualizer, the limits and the ending of descendants under wine.
#include "tests/host/win32/driver/WineHostFixture.h"

#include <tlhelp32.h>

#include <string>

namespace tavix::win32test {

namespace {

// One instance of a Discord client's pipe, served by the test.
class FakeDiscordPipe {
public:
    // One instance with `bufferSize` bytes each way. The overlapped connect starts here, so the
    // pipe listens without blocking the test. Its completion signals the same manual-reset event
    // the reads use.
    explicit FakeDiscordPipe(DWORD bufferSize)
    {
        m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_pipe = CreateNamedPipeW(L"\\\\.\\pipe\\discord-ipc-2", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, bufferSize, bufferSize, 0, nullptr);
        m_connect.hEvent = m_event;
        ConnectNamedPipe(m_pipe, &m_connect);
    }
    ~FakeDiscordPipe()
    {
        // Cancelling first ends a connect or read still in flight before the handle closes;
        // closing the only instance frees the name for the next pipe.
        CancelIo(m_pipe);
        CloseHandle(m_pipe);
        CloseHandle(m_event);
    }
    bool valid() const { return m_pipe != INVALID_HANDLE_VALUE; }

    // Reads until `size` bytes have come (or 10 s have passed).
    std::string read(size_t size)
    {
        std::string data;
        const DWORD start = GetTickCount();
        // Stops at `size` bytes, on a failed read or wait, or 10 s after the start. Whatever has
        // come is returned, so a short result shows as a mismatch in the caller. The unsigned tick
        // difference stays right across a tick-count wrap.
        while (data.size() < size && GetTickCount() - start < 10000) {
            char buffer[4096];
            OVERLAPPED overlapped{};
            overlapped.hEvent = m_event;
            // The event is shared with the connect, which may have left it signalled; resetting it
            // makes the wait below track this read only.
            ResetEvent(m_event);
            DWORD got = 0;
            // Asks for no more than the bytes still missing, so nothing past `size` is taken from
            // the pipe.
            const DWORD want = static_cast<DWORD>(std::min(sizeof(buffer), size - data.size()));
            if (!ReadFile(m_pipe, buffer, want, &got, &overlapped) && GetLastError() != ERROR_IO_PENDING)
                break;
            // A read still pending after 10 s is cancelled and ends the loop.
            if (WaitForSingleObject(m_event, 10000) != WAIT_OBJECT_0) {
                CancelIo(m_pipe);
                break;
            }
            if (!GetOverlappedResult(m_pipe, &overlapped, &got, FALSE))
                break;
            data.append(buffer, got);
        }
        return data;
    }

private:
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    OVERLAPPED m_connect{};
};

// Builds a frame as the host is expected to write it: the opcode, then the payload length, each as
// four little-endian bytes, then the payload. For example, opcode 1 with a 2-byte payload gives 01
// 00 00 00 02 00 00 00 followed by the payload.
std::string frame(int32_t opcode, const std::string& payload)
{
    std::string bytes(8, '\0');
    const auto length = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((static_cast<uint32_t>(opcode) >> (8 * i)) & 0xFF);
        bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return bytes + payload;
}

// The "discord" call's argument. Artist and times (1000 to 5000) are fixed, so only the id and
// title change between calls.
channel::Value presence(const std::string& clientId, const std::string& title)
{
    return channel::Value::map({{"clientId", clientId}, {"title", title}, {"artist", "Band"},
        {"startMs", int64_t{1000}}, {"endMs", int64_t{5000}}});
}

bool isNullSuccess(const std::optional<channel::Reply>& reply)
{
    return reply && reply->kind == channel::Reply::Kind::Success && reply->result.isNull();
}

// The parent process id the system records for `pid`; 0 when it is not found.
DWORD parentOf(DWORD pid)
{
    // Scans every process in one snapshot; a failed snapshot gives 0.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid)
            parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

} // namespace

TEST_F(WineHostTest, DiscordFramesGoToTheFirstListeningPipeAndAStalledClientNeverStopsTheHost)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // The host's process id is spliced into the expected activity frames.
    const std::string pid = std::to_string(host->pid());
    {
        // Scoped so this pipe closes before the next pipe of the same name is made.
        FakeDiscordPipe client(65536); // only the third pipe listens
        ASSERT_TRUE(client.valid());
        ASSERT_TRUE(isNullSuccess(call("discord", presence("42", "Song"))));
        // An empty title clears the activity. The expected stream is the handshake for id 42, the
        // activity with nonce 1, then a null activity with nonce 2.
        ASSERT_TRUE(isNullSuccess(call("discord", presence("42", ""))));
        const std::string expected = frame(0, R"({"v":1,"client_id":"42"})")
            + frame(1,
                R"({"cmd":"SET_ACTIVITY","args":{"pid":)" + pid
                    + R"(,"activity":{"type":2,"details":"Song","state":"Band","timestamps":{"start":1000,"end":5000},)"
                    + R"("assets":{"large_image":"logo","large_text":"Tavix Music"}}},"nonce":"1"})")
            + frame(1, R"({"cmd":"SET_ACTIVITY","args":{"pid":)" + pid + R"(,"activity":null},"nonce":"2"})");
        EXPECT_EQ(client.read(expected.size()), expected);
    }
    {
        // A new id reconnects; then the client stops reading while the calls go on.
        FakeDiscordPipe stalled(256);
        ASSERT_TRUE(stalled.valid());
        // Each activity frame with a 200-character title is larger than the 256-byte pipe buffer,
        // so the host's writes back up after the handshake; every call must still be answered with
        // null.
        const std::string title(200, 'x');
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(isNullSuccess(call("discord", presence("43", title)))) << i;
        const std::string handshake = frame(0, R"({"v":1,"client_id":"43"})");
        // Only the handshake for the new id is read; the activity frames stay unread in the pipe.
        EXPECT_EQ(stalled.read(handshake.size()), handshake);
    }
    // Once the pipe has closed, a call with no argument still answers null.
    EXPECT_TRUE(isNullSuccess(call("discord")));
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, MediaInfoVisualizerLimitsAndTrimAnswerNullUnderWine)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // The media controls may be missing: every call is answered and the next one tries again.
    const channel::Value track =
        channel::Value::map({{"title", "Song"}, {"artist", "Band"}, {"album", "Album"}, {"playing", true},
            {"positionMs", int64_t{-5}}, {"durationMs", int64_t{180000}}, {"thumbnail", "C:\\missing.jpg"}});
    // The same track is sent twice, with a negative position and a thumbnail that does not exist,
    // then an empty title, then no argument; each gets a null answer.
    EXPECT_TRUE(isNullSuccess(call("mediaInfo", track)));
    EXPECT_TRUE(isNullSuccess(call("mediaInfo", track)));
    EXPECT_TRUE(isNullSuccess(call("mediaInfo", channel::Value::map({{"title", ""}}))));
    EXPECT_TRUE(isNullSuccess(call("mediaInfo")));

    // True only for a list of exactly 32 doubles, all zero.
    const auto zeros = [](const std::optional<channel::Reply>& reply) {
        return reply && reply->result.isFloat64List() && reply->result.asFloat64List() == std::vector<double>(32, 0.0);
    };
    EXPECT_TRUE(zeros(call("visualizerBands")));
    EXPECT_TRUE(isNullSuccess(call("visualizerStop"))); // without a start only zeroes
    EXPECT_TRUE(isNullSuccess(call("visualizerStart")));
    EXPECT_TRUE(isNullSuccess(call("visualizerStart")));
    // Wine's loopback capture cannot start: the levels stay at zero.
    EXPECT_TRUE(zeros(call("visualizerBands")));
    EXPECT_TRUE(isNullSuccess(call("visualizerStop")));
    EXPECT_TRUE(zeros(call("visualizerBands")));

    EXPECT_TRUE(isNullSuccess(call("setPerformanceLimits", channel::Value::map({{"ramMb", 256}, {"cpuPercent", 50}}))));
    // A double for ramMb with no cpuPercent, and then no argument at all, are both answered with
    // null.
    EXPECT_TRUE(isNullSuccess(call("setPerformanceLimits", channel::Value::map({{"ramMb", 512.0}}))));
    EXPECT_TRUE(isNullSuccess(call("setPerformanceLimits")));
    EXPECT_TRUE(isNullSuccess(call("trimMemory")));
    quitAndExpectCleanExit();
}

TEST_F(WineHostTest, QuitEndsTheAppsChildAndGrandchild)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::wstring base = folder() + L"\\proc";
    // The helper is given a base path; the ids of it and its child appear in base.helper and
    // base.leaf once both run.
    bridge->spawn(L"\"" + programFolder() + L"\\win32host_tests.exe\" --tavix-helper=" + base);
    std::string helperPid, leafPid;
    ASSERT_TRUE(spinUntil(
        [&] {
            helperPid = readFileText(base + L".helper");
            leafPid = readFileText(base + L".leaf");
            return !helperPid.empty() && !leafPid.empty();
        },
        30000))
        << "both helpers run";
    // The handles are opened before the quit, so the processes can still be waited on and their
    // exit codes read after they end.
    HANDLE helper = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, std::stoul(helperPid));
    HANDLE leaf = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, std::stoul(leafPid));
    ASSERT_NE(helper, nullptr);
    ASSERT_NE(leaf, nullptr);
    quitAndExpectCleanExit();
    for (HANDLE process : {helper, leaf}) {
        EXPECT_EQ(WaitForSingleObject(process, 15000), WAIT_OBJECT_0);
        // Starts at 1 so that a failed GetExitCodeProcess does not pass as 0.
        DWORD code = 1;
        GetExitCodeProcess(process, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(process);
    }
}

TEST_F(WineHostTest, QuitEndsTheAppsToolsButNotWhatItHandedToTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::wstring tool = folder() + L"\\tool";
    const std::wstring installer = folder() + L"\\installer";
    const std::wstring helper = L"\"" + programFolder() + L"\\win32host_tests.exe\" --tavix-helper=";
    bridge->spawn(helper + tool);
    // spawn starts the tool as a child of the host; handOff gives the installer's command line to
    // the desktop.
    bridge->handOff(helper + installer);
    std::string toolPid, handedPid, handedLeafPid;
    ASSERT_TRUE(spinUntil(
        [&] {
            toolPid = readFileText(tool + L".helper");
            handedPid = readFileText(installer + L".helper");
            handedLeafPid = readFileText(installer + L".leaf");
            return !toolPid.empty() && !handedPid.empty() && !handedLeafPid.empty();
        },
        30000))
        << "the tool and the handed-off program run";
    const DWORD handed = std::stoul(handedPid);
    // The desktop's shell is its parent: the host's walk of its descendants never reaches it.
    EXPECT_NE(parentOf(handed), host->pid());
    HANDLE toolProcess = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(toolPid));
    // PROCESS_TERMINATE lets the test end the handed-off processes itself once they have been
    // checked.
    HANDLE handedProcesses[] = {OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, handed),
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(handedLeafPid))};
    ASSERT_NE(toolProcess, nullptr);
    ASSERT_NE(handedProcesses[0], nullptr);
    ASSERT_NE(handedProcesses[1], nullptr);

    quitAndExpectCleanExit();
    // The tool went in the same walk that would have taken the handed-off program.
    EXPECT_EQ(WaitForSingleObject(toolProcess, 15000), WAIT_OBJECT_0);
    CloseHandle(toolProcess);
    for (HANDLE process : handedProcesses) {
        // A zero-time wait that times out means the process still runs after the host quit.
        EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the handed-off program was ended";
        // Ended here so that nothing outlives the test.
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
}

// Ended from outside (End task, a crash), the host has no tear-down: the app's tools and theirs
// end with it all the same, and what it handed to the desktop runs on.
TEST_F(WineHostTest, AKilledHostLeavesNoChildButWhatItHandedOff)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::wstring tool = folder() + L"\\tool";
    const std::wstring installer = folder() + L"\\installer";
    const std::wstring helper = L"\"" + programFolder() + L"\\win32host_tests.exe\" --tavix-helper=";
    bridge->spawn(helper + tool);
    bridge->handOff(helper + installer);
    std::string toolPid, leafPid, handedPid;
    ASSERT_TRUE(spinUntil(
        [&] {
            toolPid = readFileText(tool + L".helper");
            leafPid = readFileText(tool + L".leaf");
            handedPid = readFileText(installer + L".helper");
            return !toolPid.empty() && !leafPid.empty() && !handedPid.empty();
        },
        30000))
        << "the tool, its child and the handed-off program run";
    HANDLE tools[] = {
        OpenProcess(SYNCHRONIZE, FALSE, std::stoul(toolPid)), OpenProcess(SYNCHRONIZE, FALSE, std::stoul(leafPid))};
    HANDLE handed = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(handedPid));
    ASSERT_NE(tools[0], nullptr);
    ASSERT_NE(tools[1], nullptr);
    ASSERT_NE(handed, nullptr);

    // Ends the host from outside with exit code 99, so its own tear-down never runs.
    host->kill();
    for (HANDLE process : tools) {
        EXPECT_EQ(WaitForSingleObject(process, 15000), WAIT_OBJECT_0) << "a tool outlived the killed host";
        CloseHandle(process);
    }
    EXPECT_EQ(WaitForSingleObject(handed, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the handed-off program was ended";
    TerminateProcess(handed, 0);
    CloseHandle(handed);
    // The handed-off program's child is ended too if its id was written; OpenProcess gives null
    // when it has already gone.
    const std::string handedLeaf = readFileText(installer + L".leaf");
    if (!handedLeaf.empty()) {
        if (HANDLE leaf = OpenProcess(PROCESS_TERMINATE, FALSE, std::stoul(handedLeaf))) {
            TerminateProcess(leaf, 0);
            CloseHandle(leaf);
        }
    }
}

} // namespace tavix::win32test
