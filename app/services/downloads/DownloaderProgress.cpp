#include "services/downloads/DownloaderProgress.h"

void DownloaderProgress::update(bool busy, std::optional<double> fraction)
{
    const DownloaderStatus next{busy, busy ? fraction : std::nullopt};
    if (next == m_status)
        return;
    m_status = next;
    Q_EMIT changed();
}

QMetaObject::Connection DownloaderProgress::listen(QObject* context, std::function<void(DownloaderStatus)> reader)
{
    reader(status());
    return connect(this, &DownloaderProgress::changed, context, [this, reader] { reader(status()); });
}
