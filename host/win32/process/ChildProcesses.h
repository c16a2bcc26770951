#pragma once

namespace tavix::win32 {

// Ends every process that descends from this one (children first), without waiting for them.
// A process that cannot be opened (another user's, a protected one) is skipped.
void terminateChildProcesses();

} // namespace tavix::win32
