#pragma once
// One blocking request on a fresh loopback connection, for the benchmarks that time a server of
// ours from threads of their own (plain sockets: no event loop of the program under test).
#include <QtGlobal>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// The milliseconds until the server on `port` has answered `request` and closed the connection;
// -1 when it refused it or answered nothing. A positive `receiveLimitSeconds` counts an answer
// that never comes as none rather than holding the caller.
inline double loopbackRequestMs(quint16 port, const std::string& request, int receiveLimitSeconds = 0)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveLimitSeconds > 0) {
        const timeval limit{receiveLimitSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, request.data(), request.size(), 0);
    char buffer[4096];
    size_t total = 0;
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        total += size_t(n);
    ::close(fd);
    return total == 0 ? -1 : std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace bench
