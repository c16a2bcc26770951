#include "services/downloads/SpotdlRunner.h"

QString SpotdlRunner::executableName(const QString& name)
{
    return name + QStringLiteral(".exe");
}

SpotdlRunner::Platform SpotdlRunner::hostPlatform()
{
    return Platform::Windows;
}

std::optional<QString> SpotdlRunner::unsafeReason(const QString&)
{
    return std::nullopt;
}

void SpotdlRunner::prepareChild(QProcess&)
{}

void SpotdlRunner::endChild(QProcess& process)
{
    process.kill();
}
