#include "services/downloads/SpotdlRunner.h"

#include <windows.h>

namespace {

const QString jobName = QStringLiteral("tavixSpotdlJob");

// The job object the tool runs in, owned by its process object: ending the job ends the tool and
// every process it started since, and closing it (the process object goes) does the same.
class ProcessJob : public QObject {
public:
    explicit ProcessJob(QProcess* process) : QObject(process), m_job(CreateJobObjectW(nullptr, nullptr))
    {
        setObjectName(jobName);
        if (!m_job)
            return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    ~ProcessJob() override
    {
        if (m_job)
            CloseHandle(m_job);
    }
    ProcessJob(const ProcessJob&) = delete;
    ProcessJob& operator=(const ProcessJob&) = delete;

    // Puts the started tool into the job, before it has started anything of its own.
    void adopt(qint64 processId)
    {
        if (!m_job || processId <= 0)
            return;
        HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId));
        if (!process)
            return;
        AssignProcessToJobObject(m_job, process);
        CloseHandle(process);
    }
    void terminate()
    {
        if (m_job)
            TerminateJobObject(m_job, 1);
    }

private:
    HANDLE m_job;
};

} // namespace

SpotdlRunner::Platform SpotdlRunner::hostPlatform()
{
    return Platform::Windows;
}

std::optional<QString> SpotdlRunner::unsafeReason(const QString&)
{
    return std::nullopt;
}

void SpotdlRunner::prepareChild(QProcess& process)
{
    auto* job = new ProcessJob(&process);
    QObject::connect(&process, &QProcess::started, job, [job, &process] { job->adopt(process.processId()); });
}

void SpotdlRunner::endChild(QProcess& process)
{
    if (auto* job = static_cast<ProcessJob*>(process.findChild<QObject*>(jobName, Qt::FindDirectChildrenOnly)))
        job->terminate();
    process.kill();
}
