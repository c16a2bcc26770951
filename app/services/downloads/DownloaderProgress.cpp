#include "services/downloads/DownloaderProgress.h"

DownloaderProgress& DownloaderProgress::instance()
{
    static DownloaderProgress progress;
    return progress;
}

DownloaderStatus DownloaderProgress::status()
{
    return instance().m_status;
}

void DownloaderProgress::update(bool busy, std::optional<double> fraction)
{
    const DownloaderStatus next { busy, busy ? fraction : std::nullopt };
    DownloaderProgress& self = instance();
    if (next == self.m_status)
        return;
    self.m_status = next;
    Q_EMIT self.changed();
}

QMetaObject::Connection DownloaderProgress::listen(QObject* context, std::function<void(DownloaderStatus)> reader)
{
    reader(status());
    return connect(&instance(), &DownloaderProgress::changed, context, [reader] { reader(status()); });
}

void DownloaderProgress::reset()
{
    instance().m_status = DownloaderStatus();
}
