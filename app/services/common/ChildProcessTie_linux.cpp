#include "services/common/ChildProcessTie.h"

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void tieToProgram(QProcess& process, void (*alsoInChild)())
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, alsoInChild] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have gone before the signal was asked for: then nothing sends it.
        if (::getppid() != parent)
            ::_exit(127);
        if (alsoInChild)
            alsoInChild();
    });
}
