#pragma once

#include <windows.h>

#include <cstdint>

namespace tavix::win32 {

// The process calls behind the performance limits; the system's by default, a recording fake
// in tests (several of them have no visible effect under wine).
class ProcessLimitCalls {
public:
    virtual ~ProcessLimitCalls() = default;
    virtual void setWorkingSet(SIZE_T minimum, SIZE_T maximum, DWORD flags) = 0;
    virtual void trimWorkingSet() = 0;
    virtual HANDLE createJob() = 0;
    virtual bool assignToJob(HANDLE job) = 0;
    virtual void setCpuRate(HANDLE job, DWORD controlFlags, DWORD rate) = 0;
    virtual void closeJob(HANDLE job) = 0;
};

class SystemProcessLimitCalls final : public ProcessLimitCalls {
public:
    void setWorkingSet(SIZE_T minimum, SIZE_T maximum, DWORD flags) override;
    void trimWorkingSet() override;
    HANDLE createJob() override;
    bool assignToJob(HANDLE job) override;
    void setCpuRate(HANDLE job, DWORD controlFlags, DWORD rate) override;
    void closeJob(HANDLE job) override;
};

// The app's memory budget as a hard working-set maximum, its processor share as a hard rate cap
// on a job that holds the host (and everything it starts later). Every failure is ignored; a
// later call tries again.
class PerformanceLimits {
public:
    static constexpr SIZE_T kMinimumWorkingSet = 16u * 1024 * 1024;
    static constexpr DWORD kHardCap = 0x1 | 0x4; // rate control enabled, hard cap

    explicit PerformanceLimits(ProcessLimitCalls& calls) : m_calls(calls) {}
    ~PerformanceLimits() { closeJob(); }
    PerformanceLimits(const PerformanceLimits&) = delete;
    PerformanceLimits& operator=(const PerformanceLimits&) = delete;

    void apply(int32_t ramMb, int32_t cpuPercent);
    // Empties the working set without changing the limits.
    void trimMemory() { m_calls.trimWorkingSet(); }
    void closeJob();
    bool hasJob() const { return m_job != nullptr; }

private:
    ProcessLimitCalls& m_calls;
    HANDLE m_job = nullptr;
};

} // namespace tavix::win32
