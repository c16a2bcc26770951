/*
 * Builds the downloader's dialogs on DialogContent and shows them through Overlays. Each dialog is
 * a coroutine that awaits the overlay's Completion and turns its QVariant answer into the caller's
 * result. Every button closes the overlay with a value: disclaimer and limit close with bools,
 * collection with the strings "cancel", "only" or "with". One helper moves the title label into a
 * row behind an icon, and another makes the wrapping body text.
 */
#include "screens/downloader/DownloaderDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/downloader/DownloaderStyle.h"
#include "services/locale/L.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/text/Label.h"

namespace {

// Looks up a localized text through L, resolved relative to the given widget.
QString t(const QWidget* context, TextKey key)
{
    return L::of(context, key);
}

// A dialog whose title row starts with an icon.
DialogContent* dialogWithIcon(const QWidget* opener, const QString& icon, const QColor& iconColor, const QString& title)
{
    auto* dialog = new DialogContent(title);
    QLabel* titleLabel = dialog->titleLabel();
    auto* glyph = new QLabel(dialog);
    glyph->setPixmap(Icons::pixmap(icon, 26, iconColor));
    glyph->setFixedSize(30, 30);
    glyph->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Expects the dialog's layout to be a QVBoxLayout that holds the title label. The label is
    // taken out and reinserted, now inside a row with the icon, at the same index, so the title
    // keeps its place above the body.
    auto* outer = static_cast<QVBoxLayout*>(dialog->layout());
    const int at = outer->indexOf(titleLabel);
    outer->removeWidget(titleLabel);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addWidget(titleLabel, 1);
    outer->insertLayout(at, row);
    // The opener plays no part in building the dialog.
    Q_UNUSED(opener);
    return dialog;
}

QLabel* bodyText(const QString& text, QWidget* parent)
{
    QLabel* label = Kit::label(text, DownloaderStyle::textPx, QColor(0xE0, 0xE0, 0xE0), 400, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

namespace DownloaderDialogs {

QCoro::Task<bool> disclaimer(QWidget* opener, QColor accent, bool requireAccept)
{
    DialogContent* dialog = dialogWithIcon(
        opener, Icons::gavel, QColor::fromRgba(DownloaderStyle::amber), t(opener, Texts::dl_disclaimer_title));
    dialog->setObjectName(requireAccept ? QStringLiteral("disclaimerAccept") : QStringLiteral("disclaimerInfo"));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent. The scroll area's setWidget below takes ownership of it.
    QLabel* body = bodyText(t(opener, Texts::dl_disclaimer_body), nullptr);
    // The right margin keeps the text clear of the vertical scroll bar.
    body->setContentsMargins(0, 0, 14, 0);
    scroll->setWidget(body);
    scroll->setMinimumHeight(220);
    scroll->setMaximumHeight(340);
    dialog->body()->addWidget(scroll);
    if (requireAccept) {
        QPushButton* cancel = dialog->addButton(t(opener, Texts::cancel));
        QPushButton* accept = dialog->addButton(t(opener, Texts::dl_disclaimer_accept), true, accent);
        accept->setObjectName(QStringLiteral("accept"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, false); });
        QObject::connect(accept, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    } else {
        QPushButton* close = dialog->addButton(t(opener, Texts::close), true, accent);
        QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    }
    // Only the informational form can be dismissed. The acceptance form has to end through one of
    // its two buttons.
    Completion closed = Overlays::dialog(opener, dialog, {.dismissible = !requireAccept});
    const QVariant answer = co_await closed;
    // A dismissal counts as false, and so does Cancel's false. Only a button that closes with true
    // yields true.
    co_return !Overlays::dismissed(answer) && answer.toBool();
}

QCoro::Task<std::optional<bool>> collection(QWidget* opener, QColor accent, QString name, QString kind)
{
    // Any kind other than "album" gets the playlist title.
    const TextKey title = kind == QLatin1String("album") ? Texts::dl_pl_album_title : Texts::dl_pl_playlist_title;
    DialogContent* dialog = dialogWithIcon(opener, Icons::playlistAdd, accent, t(opener, title));
    dialog->setObjectName(QStringLiteral("collectionDialog"));
    if (!name.isEmpty()) {
        QLabel* nameLabel = Kit::label(name, DownloaderStyle::textPx + 1, accent, 700, dialog);
        nameLabel->setWordWrap(true);
        // Caps the name at three lines of its own font's spacing plus 2 pixels.
        nameLabel->setMaximumHeight(nameLabel->fontMetrics().lineSpacing() * 3 + 2);
        nameLabel->setObjectName(QStringLiteral("collectionName"));
        dialog->body()->addWidget(nameLabel);
    }
    dialog->body()->addWidget(bodyText(t(opener, Texts::dl_pl_body), dialog));
    QPushButton* cancel = dialog->addButton(t(opener, Texts::cancel));
    QPushButton* only = dialog->addButton(t(opener, Texts::dl_pl_only_download));
    // An outlined button in the accent colour. Its border and text take accent.name(), the colour
    // in hex RGB form, and it gets a faint white fill on hover.
    only->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: 1px solid %1;"
        " padding: 9px 16px; border-radius: 18px; } QPushButton:hover { background: rgba(255,255,255,20); }")
                            .arg(accent.name()));
    QPushButton* with = dialog->addButton(t(opener, Texts::dl_pl_with_playlist), true, accent);
    only->setObjectName(QStringLiteral("onlyDownload"));
    with->setObjectName(QStringLiteral("withPlaylist"));
    QObject::connect(
        cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, QStringLiteral("cancel")); });
    QObject::connect(
        only, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, QStringLiteral("only")); });
    QObject::connect(
        with, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, QStringLiteral("with")); });
    Completion closed = Overlays::dialog(opener, dialog, {.dismissible = false});
    const QVariant answer = co_await closed;
    const QString choice = answer.toString();
    if (choice == QLatin1String("with"))
        co_return true;
    if (choice == QLatin1String("only"))
        co_return false;
    // Every answer other than "with" or "only", including "cancel", gives no choice.
    co_return std::nullopt;
}

QCoro::Task<bool> limit(QWidget* opener, QColor accent, bool collections)
{
    DialogContent* dialog = dialogWithIcon(opener, collections ? Icons::libraryMusic : Icons::hourglassEmpty, accent,
        t(opener, collections ? Texts::dl_collection_title : Texts::dl_limit_title));
    dialog->setObjectName(
        collections ? QStringLiteral("collectionsPremiumDialog") : QStringLiteral("dailyLimitDialog"));
    dialog->body()->addWidget(
        bodyText(t(opener, collections ? Texts::dl_collection_body : Texts::dl_limit_body), dialog));
    QPushButton* close = dialog->addButton(t(opener, Texts::close));
    QPushButton* premium = dialog->addButton(t(opener, Texts::dl_go_premium), true, accent);
    premium->setIcon(Icons::icon(Icons::workspacePremium, Kit::onAccent(accent), 18));
    premium->setObjectName(QStringLiteral("goPremium"));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, false); });
    QObject::connect(premium, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    // Default overlay options are used here, unlike the other two dialogs, which set dismissible
    // explicitly.
    Completion closed = Overlays::dialog(opener, dialog);
    const QVariant answer = co_await closed;
    // Same mapping as disclaimer: a dismissal or Close gives false, and Go Premium gives true.
    co_return !Overlays::dismissed(answer) && answer.toBool();
}

} // namespace DownloaderDialogs
