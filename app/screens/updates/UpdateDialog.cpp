/*
 * Lays out an update offer: a title naming the newest version, a fixed body text, then either the
 * per-version change list or a single short note, and a row of three buttons. Each button closes
 * the overlay with its own choice string, which the caller reads back from the dialog's
 * completion. All texts are looked up by the given language code, while the accent colour comes
 * from the parent.
 */
#include "screens/updates/UpdateDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/updates/ReleaseNoteParts.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

UpdateDialog::UpdateDialog(const UpdateInfo& info, const QString& language, QWidget* parent) : QWidget(parent)
{
    const QColor accent = Kit::accent(parent);
    auto* layout = new QVBoxLayout(this);
    const int pad = KitStyle::dialogPadding;
    layout->setContentsMargins(pad, pad, pad, pad - 8);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(ReleaseNoteParts::iconLabel(Icons::update, 26, accent, this), 0, Qt::AlignTop);
    QLabel* title = Kit::label(L::byCode(language, Texts::upd_title, {{QStringLiteral("v"), info.latest}}),
        KitStyle::dialogTitlePx, Qt::white, 600, this);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("title"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    QLabel* body =
        Kit::label(L::byCode(language, Texts::upd_body), 15, QColor::fromRgba(ReleaseNoteParts::bodyColor), 400, this);
    body->setWordWrap(true);
    layout->addWidget(body);

    const std::optional<QString> note = noteFor(info, language);
    // The change list takes precedence; the note shows only when there are no changes and the note
    // found is non-empty.
    if (!info.changes.isEmpty()) {
        layout->addWidget(changesBox(info, language));
    } else if (note && !note->isEmpty()) {
        QLabel* shown =
            Kit::label(*note, ReleaseNoteParts::bodyPx, QColor::fromRgba(ReleaseNoteParts::dimColor), 400, this);
        shown->setWordWrap(true);
        shown->setObjectName(QStringLiteral("note"));
        layout->addWidget(shown);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // Skip sits alone on the left, and the stretch pushes Later and the filled Update button to
    // the right edge.
    addChoice(buttons, L::byCode(language, Texts::upd_skip), skipChoice, false);
    buttons->addStretch(1);
    addChoice(buttons, L::byCode(language, Texts::upd_later), laterChoice, false);
    addChoice(buttons, L::byCode(language, Texts::upd_now), updateChoice, true);
    layout->addLayout(buttons);
    // At least changesMaxWidth plus the padding on both sides, so the changes box is never
    // squeezed below its own width cap.
    setMinimumWidth(changesMaxWidth + 2 * pad);
}

std::optional<QString> UpdateDialog::noteFor(const UpdateInfo& info, const QString& language)
{
    // Tries the exact language first, then English. For example, notes holding only "en" give the
    // English note for "de". An empty string stored under a key is still returned, and the
    // constructor then skips it.
    if (info.notes.contains(language))
        return info.notes.value(language);
    if (info.notes.contains(QStringLiteral("en")))
        return info.notes.value(QStringLiteral("en"));
    return std::nullopt;
}

QWidget* UpdateDialog::changesBox(const UpdateInfo& info, const QString& language)
{
    auto* area = new ReleaseNoteParts::FitScrollArea(changesMaxWidth, changesMaxHeight, this);
    area->setObjectName(QStringLiteral("changes"));
    auto* column = new QWidget;
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(4);
    for (const ReleaseNotes& entry : info.changes) {
        QLabel* heading =
            Kit::label(L::byCode(language, Texts::version_n, {{QStringLiteral("version"), entry.version}}),
                ReleaseNoteParts::headingPx, Qt::white, 700, column);
        heading->setObjectName(QStringLiteral("versionHeading"));
        // Adds 8 pixels only between version groups: count is 0 before the first heading, so the
        // first heading gets none.
        list->addSpacing(list->count() ? 8 : 0);
        list->addWidget(heading);
        for (const QString& line : entry.linesFor(language))
            list->addWidget(ReleaseNoteParts::textBullet(line, column));
    }
    list->addStretch(1);
    area->setWidget(column);
    return area;
}

QPushButton* UpdateDialog::addChoice(QHBoxLayout* row, const QString& text, const QString& choice, bool filled)
{
    // The filled style uses the parent's accent, the same source the constructor used for the
    // icon.
    QPushButton* button =
        filled ? Kit::filledButton(text, Kit::accent(parentWidget()), this) : Kit::textButton(text, Qt::white, this);
    button->setObjectName(choice);
    // choice is captured by value, so each button closes with its own string, which is also its
    // object name.
    connect(button, &QPushButton::clicked, this, [this, choice] { Overlays::close(this, choice); });
    row->addWidget(button);
    return button;
}
