/*
 * Builds the folder dialog and hands it to askText, which shows it and yields the result. The
 * chips only change the field's text. Saving still goes through the dialog's save button, so a
 * chip never closes the dialog by itself.
 */
#include "widgets/library/PlaylistFolderDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/common/ChipFlow.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Fonts.h"

QCoro::Task<std::optional<QString>> askPlaylistFolder(QWidget* context, QString current, QStringList folders)
{
    auto* dialog = new DialogContent(L::of(context, Texts::playlist_folder));
    dialog->setObjectName(QStringLiteral("playlistFolderDialog"));
    QLineEdit* field = Kit::field(current, L::of(context, Texts::playlist_folder_hint), dialog);
    field->setObjectName(QStringLiteral("folderName"));
    dialog->body()->addWidget(field);
    // With no existing folders, no chip area is added, and the dialog holds only the field.
    if (!folders.isEmpty()) {
        auto* chips = new ChipFlow(dialog);
        for (const QString& name : folders) {
            auto* chip = new QPushButton(name);
            chip->setFont(Fonts::text(13));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(
                QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,22);"
                               " border: 1px solid rgba(255,255,255,30); border-radius: 14px; padding: 5px 12px; }"
                               "QPushButton:hover { background: rgba(255,255,255,40); }"));
            // Each chip captures its own name by value, so a click writes exactly that name and
            // replaces whatever was typed.
            QObject::connect(chip, &QPushButton::clicked, field, [field, name] { field->setText(name); });
            chips->add(chip);
        }
        dialog->body()->addWidget(chips);
    }
    auto asking = askText(context, dialog, field, L::of(context, Texts::save));
    co_return co_await std::move(asking);
}
