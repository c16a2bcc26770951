#include "widgets/library/PlaylistFolderDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/kit/Fonts.h"
#include "widgets/kit/Overlays.h"
#include "widgets/library/LibraryParts.h"

namespace {

// Chips that wrap onto as many lines as they need.
class ChipFlow : public QWidget {
public:
    explicit ChipFlow(QWidget* parent) : QWidget(parent) {}

    void add(QPushButton* chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return { 320, heightForWidth(320) }; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool move) const
    {
        constexpr int gap = 8;
        int x = 0;
        int y = 0;
        int line = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (QPushButton* chip : m_chips) {
            const QSize size = chip->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + gap;
                line = 0;
            }
            if (move)
                chip->setGeometry(rtl ? width - x - size.width() : x, y, size.width(), size.height());
            x += size.width() + gap;
            line = std::max(line, size.height());
        }
        return m_chips.isEmpty() ? 0 : y + line;
    }

    QList<QPushButton*> m_chips;
};

} // namespace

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
