#pragma once

#include <QStringList>
#include <chrono>

#include "host/core/discord/DiscordPresence.h"

// The Discord client's IPC sockets: "discord-ipc-0" to "-9" in the runtime folder (else TMPDIR
// or the temporary folder), then in its Flatpak and Snap subfolders. A socket is used only when
// its peer runs as our user; I/O is non-blocking and bounded, and never raises SIGPIPE.
class DiscordSocket : public tavix::host::DiscordTransport {
public:
    static constexpr std::chrono::milliseconds kIoLimit{500};

    DiscordSocket();
    ~DiscordSocket() override;

    // The candidate socket paths in the order they are tried.
    static QStringList candidatePaths();

    int candidateCount() const override { return static_cast<int>(m_paths.size()); }
    bool open(int index) override;
    bool isOpen() const override { return m_fd >= 0; }
    void drain() override;
    bool write(const std::string& bytes) override;
    void close() override;
    int64_t processId() const override;

private:
    QStringList m_paths;
    int m_fd = -1;
};
