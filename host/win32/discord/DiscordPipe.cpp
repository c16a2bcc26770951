/*
 * Talks to a numbered local named pipe with overlapped I/O, each operation bounded by a timeout.
 * One manual-reset event, made in the constructor, is reset and reused by every read and write,
 * and open fails without it. drain discards whatever is waiting, and write sends a whole buffer. A
 * timed-out operation is cancelled and awaited before the function returns.
 */
#include "host/win32/discord/DiscordPipe.h"

namespace tavix::win32 {

DiscordPipe::DiscordPipe() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{}

DiscordPipe::~DiscordPipe()
{
    close();
    if (m_event)
        CloseHandle(m_event);
}

bool DiscordPipe::open(int index)
{
    // Any earlier pipe is closed first, so one object holds at most one pipe.
    close();
    if (!m_event)
        return false;
    const std::wstring name = L"\\\\.\\pipe\\discord-ipc-" + std::to_wstring(index);
    // Identification only: a pipe that another user made first must not act as us.
    m_pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    return isOpen();
}

void DiscordPipe::close()
{
    if (m_pipe != INVALID_HANDLE_VALUE)
        CloseHandle(m_pipe);
    m_pipe = INVALID_HANDLE_VALUE;
}

void DiscordPipe::drain()
{
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        // PeekNamedPipe checks for waiting bytes without blocking, so ReadFile is issued only when
        // data is there; the bytes read are discarded in 4096-byte chunks.
        if (!isOpen() || !PeekNamedPipe(m_pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return;
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_event;
        ResetEvent(m_event);
        DWORD read = 0;
        const BOOL started = ReadFile(m_pipe, buffer, sizeof(buffer), &read, &overlapped);
        if (!started && GetLastError() != ERROR_IO_PENDING)
            return;
        if (WaitForSingleObject(m_event, kOperationTimeoutMs) != WAIT_OBJECT_0) {
            CancelIo(m_pipe);
            // Waits for the cancelled read to finish, so the system no longer writes into the
            // stack buffer and OVERLAPPED after the return.
            GetOverlappedResult(m_pipe, &overlapped, &read, TRUE);
            return;
        }
        if (!GetOverlappedResult(m_pipe, &overlapped, &read, FALSE) || read == 0)
            return;
    }
}

bool DiscordPipe::write(const std::string& bytes)
{
    if (!isOpen())
        return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_event;
    ResetEvent(m_event);
    DWORD written = 0;
    const BOOL started = WriteFile(m_pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(m_event, kOperationTimeoutMs) != WAIT_OBJECT_0) {
        // A client that stopped reading: give up the frame rather than the window.
        CancelIo(m_pipe);
        GetOverlappedResult(m_pipe, &overlapped, &written, TRUE);
        return false;
    }
    // Success needs every byte written: 100 bytes with 60 written gives false.
    return GetOverlappedResult(m_pipe, &overlapped, &written, FALSE) && written == bytes.size();
}

} // namespace tavix::win32
