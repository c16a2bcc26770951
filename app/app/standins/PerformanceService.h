#pragma once

#include <QCoroTask>
#include <QObject>

#include "models/PerfQuality.h"

// Stand-in until the performance service is built: the defaults, nothing stored or sent.
class PerformanceService : public QObject {
    Q_OBJECT
public:
    static PerformanceService& instance()
    {
        static PerformanceService service;
        return service;
    }
    QCoro::Task<> load() { co_return; }
    PerfQuality quality() const { return PerfQuality::balanced; }
    int ramMb() const { return 0; }
    int cpuPercent() const { return 0; }

Q_SIGNALS:
    void changed();

private:
    PerformanceService() = default;
};
