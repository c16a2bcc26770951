#include "WindowStateFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

QString WindowStateFile::path()
{
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                            .filePath(QStringLiteral("Tavix Music"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("window_state.txt"));
}

std::optional<tavix::host::Size> WindowStateFile::read()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(63);
    if (head.isEmpty())
        return std::nullopt;
    return tavix::host::parseWindowState(std::string_view(head.constData(), static_cast<size_t>(head.size())));
}

void WindowStateFile::save(tavix::host::Size size)
{
    const std::string text = tavix::host::formatWindowState(size);
    if (text.empty())
        return;
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.commit();
}
