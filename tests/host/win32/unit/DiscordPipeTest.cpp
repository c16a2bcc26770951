// The Discord pipe against a client of the test that connects and then never reads: the host's
// writes stop failing fast instead of blocking the window.
#include <gtest/gtest.h>

#include "host/win32/discord/DiscordPipe.h"

namespace tavix::win32test {

TEST(DiscordPipe, AClientThatNeverReadsMakesAWriteFailInsteadOfBlocking)
{
    HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\discord-ipc-4", PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    OVERLAPPED connect{};
    connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ConnectNamedPipe(server, &connect);

    win32::DiscordPipe pipe;
    EXPECT_FALSE(pipe.open(3)) << "nothing listens there";
    ASSERT_TRUE(pipe.open(4));
    const std::string frame(64 * 1024, 'x');
    int written = 0;
    while (written < 64 && pipe.write(frame))
        ++written;
    EXPECT_LT(written, 64) << "the pipe's buffer never filled";
    pipe.drain(); // nothing to read: returns at once
    pipe.close();
    EXPECT_FALSE(pipe.isOpen());
    CloseHandle(connect.hEvent);
    CloseHandle(server);
}

} // namespace tavix::win32test
