#include "widgets/common/AudioFilePicker.h"

#include <QFileDialog>

#include "widgets/common/FileDialogs.h"

DownloadService::FilePicker AudioFilePicker::dialog()
{
    return [](const QStringList& extensions) -> QCoro::Task<std::optional<QList<QUrl>>> {
        QStringList patterns;
        for (const QString& ext : extensions)
            patterns.append(QStringLiteral("*.") + ext);
        const QList<QUrl> picked = QFileDialog::getOpenFileUrls(nullptr, QString(),
            QUrl::fromLocalFile(FileDialogs::startFolder(QStandardPaths::DownloadLocation)),
            patterns.join(QLatin1Char(' ')));
        if (picked.isEmpty())
            co_return std::nullopt;
        co_return picked;
    };
}
