#include "services/downloads/SpotdlRunner.h"

#include <QDir>
#include <QFileInfo>

#include "services/common/AppPaths.h"

namespace {
std::optional<QString>& replacedFolder()
{
    static std::optional<QString> folder;
    return folder;
}
} // namespace

QString SpotdlRunner::toolsFolder()
{
    if (replacedFolder())
        return *replacedFolder();
    return QDir(AppPaths::programDir()).filePath(QStringLiteral("spotdl"));
}

void SpotdlRunner::setToolsFolder(const std::optional<QString>& folder)
{
    replacedFolder() = folder;
}

QString SpotdlRunner::tool(const QString& name)
{
    return QDir(toolsFolder()).absoluteFilePath(executableName(name));
}

bool SpotdlRunner::available()
{
    return QFileInfo(tool(QStringLiteral("spotdl"))).isFile();
}
