#include "services/common/ChildProcessTie.h"

void tieToProgram(QProcess&, void (*)())
{
    // The host's job, which every process started from the program joins, ends it.
}
