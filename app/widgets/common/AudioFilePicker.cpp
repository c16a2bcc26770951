#include "widgets/common/AudioFilePicker.h"

#include <QFileDialog>

#include "services/library/MusicFolderService.h"

void AudioFilePicker::install()
{
    MusicFolderService::setFilePicker([](const QStringList& extensions) -> QCoro::Task<std::optional<QList<QUrl>>> {
        QStringList patterns;
        for (const QString& ext : extensions)
            patterns.append(QStringLiteral("*.") + ext);
        const QList<QUrl> picked =
            QFileDialog::getOpenFileUrls(nullptr, QString(), QUrl(), patterns.join(QLatin1Char(' ')));
        if (picked.isEmpty())
            co_return std::nullopt;
        co_return picked;
    });
}
