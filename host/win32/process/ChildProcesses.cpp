#include "host/win32/process/ChildProcesses.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "host/core/desktop/DescendantWalk.h"

namespace tavix::win32 {

namespace {

// The creation time in 100 ns units, 0 when the process cannot be asked.
int64_t creationTime(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    int64_t result = 0;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
        result = (static_cast<int64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    CloseHandle(process);
    return result;
}

} // namespace

void terminateChildProcesses()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    std::vector<host::ProcessEntry> entries;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        entries.push_back({entry.th32ProcessID, entry.th32ParentProcessID, 0});
    CloseHandle(snapshot);

    // A stale parent id reused by one of ours must not make an older, unrelated program ours:
    // the creation times tell them apart.
    const int64_t self = GetCurrentProcessId();
    for (host::ProcessEntry& e : entries) {
        if (e.parentPid != 0)
            e.startTime = creationTime(static_cast<DWORD>(e.pid));
    }
    for (const int64_t pid : host::descendantTargets(self, entries)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        if (!process)
            continue;
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
}

bool holdChildrenInJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))
        || !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        return false;
    }
    // The handle stays open for the rest of the process: closing it would end the host too.
    return true;
}

} // namespace tavix::win32
