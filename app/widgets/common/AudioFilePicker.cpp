/*
 * Returns a DownloadService picker that awaits the shared audio-file dialog with no parent widget
 * and turns each chosen path into a local-file URL; a cancel passes through as none.
 */
#include "widgets/common/AudioFilePicker.h"

#include "widgets/common/FileDialogs.h"

DownloadService::FilePicker AudioFilePicker::dialog()
{
    return [](const QStringList& extensions) -> QCoro::Task<std::optional<QList<QUrl>>> {
        auto picking = FileDialogs::pickAudioFiles(nullptr, extensions);
        const std::optional<QStringList> picked = co_await std::move(picking);
        if (!picked)
            co_return std::nullopt;
        QList<QUrl> urls;
        for (const QString& path : *picked)
            urls.append(QUrl::fromLocalFile(path));
        co_return urls;
    };
}
