/*
 * Adds songs to a playlist. showAddSongsToPlaylistSheet reads the playlists, shows playlistSheet
 * as a bottom sheet and awaits the value the sheet closes with. An index picks an existing
 * playlist, and newPlaylistChoice leads to askPlaylistName and createPlaylist. After adding, the
 * playlists are read again to choose the message. A PageGuard is checked after each step that can
 * outlive the page, so nothing more happens once the context page is gone. PickerRow paints each
 * sheet row itself and mirrors its layout for right-to-left.
 */
#include "widgets/library/PlaylistPicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/style/RowHover.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/text/OwnDirection.h"
#include "services/store/PreferencesStore.h"

namespace {

// Negative, so it can never clash with a playlist index, which starts at 0 in playlistSheet's
// loop.
constexpr int newPlaylistChoice = -1;

// One entry of the sheet: an optional leading icon, a name, an optional subtitle and a check.
class PickerRow : public QAbstractButton {
public:
    // `checked` draws the trailing check mark. `titleColor` is the accent for the new-playlist row
    // and white for playlist rows.
    PickerRow(QString icon, QString title, QString subtitle, bool checked, QColor titleColor, QWidget* parent)
        : QAbstractButton(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
          m_checked(checked), m_titleColor(std::move(titleColor))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(LibraryStyle::sheetRowHeight);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(m_title);
    }

    QSize sizeHint() const override { return {320, LibraryStyle::sheetRowHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Kit::paintRowHover(p, this);
        const QColor accent = Kit::accent(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The text area starts as the row minus the dialog padding. A 24 px icon then takes 40 px
        // on the leading side and a 24 px check takes 36 px on the trailing side. Under
        // right-to-left the leading side is the right edge.
        QRect area = rect().adjusted(KitStyle::dialogPadding, 0, -KitStyle::dialogPadding, 0);
        if (!m_icon.isEmpty()) {
            const QRect icon = rtl ? QRect(area.right() - 24, area.center().y() - 12, 24, 24)
                                   : QRect(area.left(), area.center().y() - 12, 24, 24);
            Icons::paint(p, icon, m_icon, accent);
            area = rtl ? area.adjusted(0, 0, -40, 0) : area.adjusted(40, 0, 0, 0);
        }
        if (m_checked) {
            const QRect check = rtl ? QRect(area.left(), area.center().y() - 12, 24, 24)
                                    : QRect(area.right() - 24, area.center().y() - 12, 24, 24);
            Icons::paint(p, check, Icons::check, accent);
            area = rtl ? area.adjusted(36, 0, 0, 0) : area.adjusted(0, 0, -36, 0);
        }
        // AlignAbsolute stops Qt from flipping left and right again, since `rtl` has already
        // picked the side.
        const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // Rows with an icon (the new-playlist row) get weight 600. Plain playlist names get 400.
        p.setFont(Fonts::text(15, m_icon.isEmpty() ? 400 : 600));
        const QFontMetrics titleMetrics(p.font());
        if (m_subtitle.isEmpty()) {
            p.setPen(m_titleColor);
            p.drawText(area, int(align) | Kit::ownDirection(m_title),
                titleMetrics.elidedText(m_title, Qt::ElideRight, area.width()));
            return;
        }
        // With a subtitle the area is split into two bands. For a 64 px area the title band starts
        // 8 px down and is 26 px tall. The subtitle band starts 2 px below the centre line (y 33)
        // and is 22 px tall.
        const QRect top(area.left(), area.top() + 8, area.width(), area.height() / 2 - 6);
        const QRect bottom(area.left(), area.center().y() + 2, area.width(), area.height() / 2 - 10);
        p.setPen(m_titleColor);
        p.drawText(top, int(align) | Kit::ownDirection(m_title),
            titleMetrics.elidedText(m_title, Qt::ElideRight, area.width()));
        p.setFont(Fonts::text(13));
        p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
        p.drawText(bottom, int(align) | Kit::ownDirection(m_subtitle),
            QFontMetrics(p.font()).elidedText(m_subtitle, Qt::ElideRight, area.width()));
    }

private:
    QString m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_checked;
    QColor m_titleColor;
};

// The sheet's content: closes with the chosen playlist's index, or newPlaylistChoice.
QWidget* playlistSheet(QWidget* context, const QList<Playlist>& playlists, const QStringList& songIds)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("playlistPickerSheet"));
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 4, 0, 16);
    outer->setSpacing(4);
    QLabel* title = Kit::label(L::of(context, Texts::add_to_playlist), 18, Qt::white, 600, sheet);
    title->setContentsMargins(KitStyle::dialogPadding, 0, KitStyle::dialogPadding, 8);
    outer->addWidget(title);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QColor accent = Kit::accent(context);
    auto* create = new PickerRow(Icons::add, L::of(context, Texts::new_playlist), QString(), false, accent, list);
    create->setObjectName(QStringLiteral("newPlaylist"));
    QObject::connect(create, &QAbstractButton::clicked, sheet, [sheet] { Overlays::close(sheet, newPlaylistChoice); });
    rows->addWidget(create);
    for (int i = 0; i < playlists.size(); ++i) {
        const Playlist& playlist = playlists[i];
        // `all` is true only when every given song is already in this playlist. The isEmpty test
        // keeps an empty list from showing a check, because std::all_of on an empty range returns
        // true.
        const bool all = !songIds.isEmpty() && std::all_of(songIds.begin(), songIds.end(), [&](const QString& id) {
            return playlist.songIds.contains(id);
        });
        const QString count =
            L::of(context, Texts::songs_count, {{QStringLiteral("count"), QString::number(playlist.songIds.size())}});
        auto* row = new PickerRow(QString(), playlist.name, count, all, Qt::white, list);
        row->setObjectName(QStringLiteral("playlist_") + QString::number(i));
        row->setProperty("allIn", all);
        // The index is captured by value and refers to the `playlists` list, which the caller
        // keeps and indexes again.
        QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, i] { Overlays::close(sheet, i); });
        rows->addWidget(row);
    }
    rows->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // With no window, an 800 px height is assumed. `wanted` fits every playlist row plus the
    // new-playlist row, and `limit` is a share of the window minus 60 px. For example, 56 px rows,
    // 3 playlists and a 0.6 share of 800 give min(224, 420) = 224. The outer max keeps at least
    // one row visible.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    const int wanted = LibraryStyle::sheetRowHeight * int(playlists.size() + 1);
    const int limit = int(windowHeight * LibraryStyle::sheetHeightShare) - 60;
    scroll->setFixedHeight(std::max(LibraryStyle::sheetRowHeight, std::min(wanted, limit)));
    outer->addWidget(scroll);
    return sheet;
}

} // namespace

QCoro::Task<> showAddToPlaylistSheet(QWidget* context, SettingsService settings, QString songId)
{
    // A single song goes through the same path as a one-element list.
    auto adding = showAddSongsToPlaylistSheet(context, settings, QStringList{songId});
    co_await std::move(adding);
}

QCoro::Task<> showAddSongsToPlaylistSheet(QWidget* context, SettingsService settings, QStringList songIds)
{
    PageGuard guard(context);
    const QList<Playlist> playlists = settings.collections().getPlaylists();
    // The guard is checked before anything is shown, so a page that has already gone opens no
    // sheet.
    if (!guard)
        co_return;
    Completion chosen = Overlays::sheet(context, playlistSheet(context, playlists, songIds));
    const QVariant choice = co_await chosen;
    // Dismissing the sheet, or leaving the page while it is open, ends the task with nothing
    // changed.
    if (Overlays::dismissed(choice) || !guard)
        co_return;

    Playlist target;
    const int index = choice.toInt();
    if (index == newPlaylistChoice) {
        auto asking = askPlaylistName(context);
        // The guard is checked again because the page may have gone while the name dialog was
        // open.
        const std::optional<QString> name = co_await std::move(asking);
        if (!name || !guard)
            co_return;
        try {
            // If createPlaylist throws PreferencesError, only a message is shown and no song is
            // added.
            target = settings.collections().createPlaylist(*name);
        } catch (const PreferencesError&) {
            MessageBar::show(context, L::of(context, Texts::playlist_not_created));
            co_return;
        }
    } else if (index >= 0 && index < playlists.size()) {
        target = playlists[index];
    } else {
        co_return;
    }

    // `added` counts only the calls that return true. If none do, the message says the songs were
    // already in the playlist.
    int added = 0;
    for (const QString& id : songIds) {
        if (settings.collections().addToPlaylist(target.id, id))
            ++added;
    }
    if (!guard)
        co_return;
    // The playlists are read again to find out whether the target vanished meanwhile. That case is
    // checked first and wins over the other messages.
    const QList<Playlist> now = settings.collections().getPlaylists();
    const bool gone = std::none_of(now.begin(), now.end(), [&](const Playlist& p) { return p.id == target.id; });
    QString text;
    if (gone)
        text = L::of(context, Texts::playlist_gone);
    else if (added == 0)
        text = L::of(context, Texts::already_in_playlist);
    else if (songIds.size() == 1)
        text = L::of(context, Texts::added_to_playlist, {{QStringLiteral("name"), target.name}});
    else
        text = L::of(context, Texts::n_added_to_playlist,
            {{QStringLiteral("count"), QString::number(added)}, {QStringLiteral("name"), target.name}});
    MessageBar::show(context, text);
}

QCoro::Task<std::optional<QString>> askPlaylistName(QWidget* context, QString initial)
{
    // An empty `initial` means creating a playlist, with the create button. Any text means a
    // rename, with the save button.
    const bool rename = !initial.isEmpty();
    auto* dialog = new DialogContent(L::of(context, rename ? Texts::rename : Texts::new_playlist));
    dialog->setObjectName(QStringLiteral("playlistNameDialog"));
    QLineEdit* field = Kit::field(initial, L::of(context, Texts::playlist_name_hint), dialog);
    field->setObjectName(QStringLiteral("playlistName"));
    dialog->body()->addWidget(field);
    // Pressing Return closes the dialog with the field's text as its value, without using the
    // button.
    QObject::connect(
        field, &QLineEdit::returnPressed, dialog, [dialog, field] { Overlays::close(dialog, field->text()); });
    auto asking = askText(context, dialog, field, L::of(context, rename ? Texts::save : Texts::create));
    co_return co_await std::move(asking);
}
