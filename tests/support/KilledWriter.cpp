/*
 * Measures how far a writer got before a hard kill. A forked child runs the writes and reports
 * each number through a pipe; the parent kills it mid-stream and keeps the last number reported.
 */
#include "support/KilledWriter.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tavix::test {

int runKilledWriter(int firstWrite, int acksBeforeKill, int extraMicros, const std::function<void(int)>& write)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -2;
    const pid_t child = fork();
    if (child < 0)
        return -2;
    if (child == 0) {
        close(fds[0]);
        for (int n = firstWrite;; ++n) {
            write(n);
            if (::write(fds[1], &n, sizeof n) != sizeof n)
                _exit(1);
        }
    }
    // Closing the parent's write end lets the drain loop below see end of file once the killed
    // child's end is gone.
    close(fds[1]);
    int last = -1;
    int value = 0;
    for (int seen = 0; seen < acksBeforeKill && read(fds[0], &value, sizeof value) == sizeof value; ++seen)
        last = value;
    if (extraMicros > 0)
        usleep(useconds_t(extraMicros));
    kill(child, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value)
        last = value;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? last : -2;
}

} // namespace tavix::test
