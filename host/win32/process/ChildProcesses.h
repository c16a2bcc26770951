#pragma once

namespace tavix::win32 {

// Ends every process that descends from this one (children first), without waiting for them.
// A process that cannot be opened (another user's, a protected one) is skipped.
void terminateChildProcesses();

// Puts this process into a job that ends every process in it once the job's last handle goes,
// which the system closes when this process ends, however it ends (a crash, End task). Every
// process started from here on joins the job, theirs too; what is handed to the desktop is
// started with the shell as its parent, or breaks away, and outlives the program. Called once, at
// start, before anything is started; the job is never closed by hand. False when the system
// refuses (the process is in a job that allows no other).
bool holdChildrenInJob();

} // namespace tavix::win32
