#include "widgets/library/PlaylistFolderDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/common/ChipFlow.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/library/LibraryParts.h"

QCoro::Task<std::optional<QString>> askPlaylistFolder(QWidget* context, QString current, QStringList folders)
{
    auto* dialog = new LibraryDialog(L::of(context, QStringLiteral("playlist_folder")));
    dialog->setObjectName(QStringLiteral("playlistFolderDialog"));
    QLineEdit* field = LibraryParts::field(current, L::of(context, QStringLiteral("playlist_folder_hint")), dialog);
    field->setObjectName(QStringLiteral("folderName"));
    dialog->body()->addWidget(field);
    if (!folders.isEmpty()) {
        auto* chips = new ChipFlow(dialog);
        for (const QString& name : folders) {
            auto* chip = new QPushButton(name);
            chip->setFont(Fonts::text(13));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,22);"
                                               " border: 1px solid rgba(255,255,255,30); border-radius: 14px; padding: 5px 12px; }"
                                               "QPushButton:hover { background: rgba(255,255,255,40); }"));
            QObject::connect(chip, &QPushButton::clicked, field, [field, name] { field->setText(name); });
            chips->add(chip);
        }
        dialog->body()->addWidget(chips);
    }
    QPushButton* cancel = dialog->addButton(L::of(context, QStringLiteral("cancel")));
    QPushButton* save = dialog->addButton(L::of(context, QStringLiteral("save")), false, LibraryParts::accent(context));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field] { Overlays::close(dialog, field->text()); });
    Completion closed = Overlays::dialog(context, dialog);
    field->setFocus();
    const QVariant answer = co_await closed;
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toString();
}
