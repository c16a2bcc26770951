#pragma once

#include <windows.h>

#include <string>

#include "host/core/discord/DiscordPresence.h"

namespace tavix::win32 {

// The Discord client's local pipes "\\.\pipe\discord-ipc-0" to "-9". I/O is overlapped and
// bounded: a client that stops reading or answering costs the UI thread at most
// `kOperationTimeoutMs` per operation, after which the operation is cancelled and fails.
class DiscordPipe final : public host::DiscordTransport {
public:
    static constexpr DWORD kOperationTimeoutMs = 500;

    DiscordPipe();
    ~DiscordPipe() override;
    DiscordPipe(const DiscordPipe&) = delete;
    DiscordPipe& operator=(const DiscordPipe&) = delete;

    int candidateCount() const override { return 10; }
    bool open(int index) override;
    bool isOpen() const override { return m_pipe != INVALID_HANDLE_VALUE; }
    void drain() override;
    bool write(const std::string& bytes) override;
    void close() override;
    int64_t processId() const override { return GetCurrentProcessId(); }

private:
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
};

} // namespace tavix::win32
