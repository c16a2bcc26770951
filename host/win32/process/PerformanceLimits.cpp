/*
 * Applies a memory budget and a processor share to the current process through ProcessLimitCalls.
 * apply either sets a hard working-set maximum or lifts both limits. On the first positive
 * cpuPercent it creates a job and moves the process into it, keeps that job in m_job for later
 * calls, and sets or clears its hard rate cap. closeJob, which the destructor also runs, closes
 * the handle and forgets it, so a later apply makes a new job.
 */
#include "host/win32/process/PerformanceLimits.h"

namespace tavix::win32 {

void SystemProcessLimitCalls::setWorkingSet(SIZE_T minimum, SIZE_T maximum, DWORD flags)
{
    SetProcessWorkingSetSizeEx(GetCurrentProcess(), minimum, maximum, flags);
}

void SystemProcessLimitCalls::trimWorkingSet()
{
    // Passing -1 for both sizes asks the system to remove as many pages as it can from the working
    // set.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

HANDLE SystemProcessLimitCalls::createJob()
{
    return CreateJobObjectW(nullptr, nullptr);
}

bool SystemProcessLimitCalls::assignToJob(HANDLE job)
{
    return AssignProcessToJobObject(job, GetCurrentProcess()) != FALSE;
}

void SystemProcessLimitCalls::setCpuRate(HANDLE job, DWORD controlFlags, DWORD rate)
{
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION info{};
    info.ControlFlags = controlFlags;
    info.CpuRate = rate;
    SetInformationJobObject(job, JobObjectCpuRateControlInformation, &info, sizeof(info));
}

void SystemProcessLimitCalls::closeJob(HANDLE job)
{
    CloseHandle(job);
}

void PerformanceLimits::apply(int32_t ramMb, int32_t cpuPercent)
{
    if (ramMb >= 1) {
        // Widened to 64 bits before multiplying: 4096 MB is 4294967296 bytes, which overflows a
        // 32-bit int.
        const auto maximum = static_cast<SIZE_T>(static_cast<uint64_t>(ramMb) * 1024 * 1024);
        m_calls.setWorkingSet(
            kMinimumWorkingSet, maximum, QUOTA_LIMITS_HARDWS_MIN_DISABLE | QUOTA_LIMITS_HARDWS_MAX_ENABLE);
    } else {
        // Both -1 with the hard maximum disabled lift the limit set by an earlier call.
        m_calls.setWorkingSet(static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1),
            QUOTA_LIMITS_HARDWS_MIN_DISABLE | QUOTA_LIMITS_HARDWS_MAX_DISABLE);
    }

    // The rate is in hundredths of a percent: 25 becomes 2500 below.
    if (cpuPercent >= 1) {
        if (!m_job) {
            HANDLE job = m_calls.createJob();
            if (!job)
                return;
            // A job the process could not join is closed at once; m_job stays null, so the next
            // apply tries again.
            if (!m_calls.assignToJob(job)) {
                m_calls.closeJob(job);
                return;
            }
            m_job = job;
        }
        // Above 100 the rate leaves the system's range and is refused: the previous cap stays.
        m_calls.setCpuRate(m_job, kHardCap, static_cast<DWORD>(cpuPercent) * 100);
    } else if (m_job) {
        // Zero flags turn off rate control but keep the job, which still holds the process.
        m_calls.setCpuRate(m_job, 0, 0);
    }
}

void PerformanceLimits::closeJob()
{
    if (m_job)
        m_calls.closeJob(m_job);
    m_job = nullptr;
}

} // namespace tavix::win32
