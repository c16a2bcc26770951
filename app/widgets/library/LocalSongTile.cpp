/*
 * Draws a local song as a list row and maps its Fields to what shows: the cover mark, the
 * highlight, the heart, the menu button and the selection circle. The set callbacks decide which
 * menu entries exist: menuValues lists them, buildMenu turns them into widget actions, and choose
 * runs the picked one. Selection mode is on whenever Fields::selected holds a value; it hides the
 * heart and the menu and shows the circle.
 */
#include "widgets/library/LocalSongTile.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidgetAction>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/overlays/PopupMenu.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryParts.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/library/SongInfoEditor.h"

namespace {

// The mark over the cover: a check while selected, an equaliser while playing.
class CoverMark : public QWidget {
public:
    explicit CoverMark(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through the mark to what lies beneath, so taps on the cover still
        // reach the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(LibraryStyle::coverSide, LibraryStyle::coverSide);
    }

    void setMark(bool selected, bool playing)
    {
        m_selected = selected;
        m_playing = playing;
        setVisible(selected || playing);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), LibraryStyle::coverRadius, LibraryStyle::coverRadius);
        const QColor accent = Kit::accent(this);
        // The glyph is the cover inset by 12 px on each side: 24 px inside a 48 px cover.
        const QRectF glyph(rect().adjusted(12, 12, -12, -12));
        // Selected wins over playing; set() never asks for both at once, and this order keeps it
        // so.
        if (m_selected) {
            QColor fill = accent;
            fill.setAlphaF(LibraryStyle::checkOverlayOpacity);
            p.fillPath(box, fill);
            Icons::paint(p, glyph, Icons::check, Qt::white);
        } else if (m_playing) {
            // The 0.54 opacity gives alpha 137 (255 × 0.54 = 137.7, truncated).
            p.fillPath(box, QColor(0, 0, 0, int(255 * LibraryStyle::playingOverlayOpacity)));
            Icons::paint(p, glyph, Icons::equalizer, accent);
        }
    }

private:
    bool m_selected = false;
    bool m_playing = false;
};

// The selection circle at the end of a row in selection mode.
class SelectionCircle : public QWidget {
public:
    explicit SelectionCircle(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(LibraryStyle::trailingButton, LibraryStyle::trailingButton);
    }
    void setSelected(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An 8 px inset on each side gives a 24 px glyph inside the 40 px square.
        const QRectF glyph(QRectF(rect()).adjusted(8, 8, -8, -8));
        if (m_on) {
            Icons::paint(p, glyph, Icons::checkCircle, Kit::accent(this));
            return;
        }
        p.setPen(QPen(QColor::fromRgba(KitStyle::secondaryColor), 2));
        // The unselected ring sits 2 px further in, 20 px across, drawn with a 2 px pen.
        p.drawEllipse(glyph.adjusted(2, 2, -2, -2));
    }

private:
    bool m_on = false;
};

// One entry of the row menu: a 20 px icon, a 12 px gap and the label, in the entry's colour.
class MenuRow : public QWidget {
public:
    MenuRow(const QString& icon, const QString& label, const QColor& color, QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(LibraryStyle::menuEntryHeight);
        setMinimumWidth(200);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 0, 20, 0);
        layout->setSpacing(LibraryStyle::menuGap);
        auto* glyph = new QLabel(this);
        glyph->setPixmap(Icons::pixmap(icon, LibraryStyle::menuIcon, color, devicePixelRatioF()));
        glyph->setFixedSize(LibraryStyle::menuIcon, LibraryStyle::menuIcon);
        layout->addWidget(glyph);
        layout->addWidget(Kit::label(label, 14, color, 400, this), 1);
        // WA_Hover makes the widget repaint when the mouse enters or leaves, so the hover fill
        // follows the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), QColor::fromRgba(KitStyle::hoverFill));
        }
    }
};

struct Entry {
    QString value;
    TextKey key;
    QString icon;
    bool danger;
};

} // namespace

LocalSongTile::Fields LocalSongTile::playableFields(const LocalSong& song, PlayerService* player)
{
    const std::optional<Song>& current = player ? player->currentSong() : std::nullopt;
    Fields fields;
    fields.song = song;
    fields.player = player;
    // Playing holds only while the player is playing and its current song has this song's id; a
    // paused current song shows no equaliser.
    fields.playing = player && player->playing() && current && current->id == song.id;
    return fields;
}

LocalSongTile::LocalSongTile(QWidget* parent) : LocalSongTile(Fields{}, parent)
{}

LocalSongTile::LocalSongTile(Fields fields, QWidget* parent) : SongRow(parent)
{
    m_overlay = new CoverMark(artwork());
    m_overlay->hide();
    m_heart = makeButton(Icons::favorite, QString());
    m_heart->setObjectName(QStringLiteral("heart"));
    connect(m_heart, &IconButton::clicked, this, [this] {
        if (m_fields.onFavorite) {
            // The callback is copied before the call, because it may rebind the row and replace
            // m_fields.
            const Action run = m_fields.onFavorite;
            run();
        }
    });
    m_menu = makeButton(Icons::moreVert, QString());
    m_menu->setObjectName(QStringLiteral("menu"));
    connect(m_menu, &IconButton::clicked, this, &LocalSongTile::openMenu);
    m_circle = new SelectionCircle(this);
    trailing()->addWidget(m_circle);
    set(std::move(fields));
}

void LocalSongTile::set(Fields fields)
{
    m_fields = std::move(fields);
    // An empty selected means not selecting; a value, true or false, means the list is in
    // selection mode.
    const bool selecting = m_fields.selected.has_value();
    const bool selected = m_fields.selected.value_or(false);
    artwork()->setSource(m_fields.song.path, std::nullopt);
    setTexts(m_fields.song.title, m_fields.song.artist, m_fields.playing);
    // At most one mark shows: the check when selected in selection mode, otherwise the equaliser
    // while playing.
    static_cast<CoverMark*>(m_overlay)->setMark(selecting && selected, m_fields.playing && !(selecting && selected));
    setHighlighted(selected);
    setTapAction(m_fields.onTap);
    setLongPressAction(m_fields.onLongPress);

    m_heart->setVisible(!selecting && bool(m_fields.onFavorite));
    // isVisibleTo checks the heart against this row only, so the heart is updated even while the
    // row itself is hidden.
    if (m_heart->isVisibleTo(this))
        showHeart(m_heart, m_fields.favorite);
    // A row with no player and no callbacks gets no menu button.
    m_menu->setVisible(!selecting && !menuValues().isEmpty());
    m_circle->setVisible(selecting);
    static_cast<SelectionCircle*>(m_circle)->setSelected(selected);
}

QStringList LocalSongTile::menuValues() const
{
    QStringList values;
    if (m_fields.player)
        values << QStringLiteral("next") << QStringLiteral("radio") << QStringLiteral("queue");
    if (m_fields.onAddToPlaylist)
        values << QStringLiteral("playlist");
    if (m_fields.onEdited)
        values << QStringLiteral("edit");
    if (m_fields.onRemoveFromPlaylist)
        values << QStringLiteral("unlist");
    if (m_fields.onDelete)
        values << QStringLiteral("delete");
    return values;
}

QMenu* LocalSongTile::buildMenu()
{
    // The menu follows this table's order; menuValues only decides which entries appear.
    static const Entry entries[] = {
        {QStringLiteral("next"), Texts::play_next, Icons::queuePlayNext, false},
        {QStringLiteral("radio"), Texts::song_radio, Icons::radio, false},
        {QStringLiteral("queue"), Texts::add_to_queue, Icons::queueMusic, false},
        {QStringLiteral("playlist"), Texts::add_to_playlist, Icons::playlistAdd, false},
        {QStringLiteral("edit"), Texts::edit_song_info, Icons::edit, false},
        {QStringLiteral("unlist"), Texts::remove_from_playlist, Icons::remove, false},
        {QStringLiteral("delete"), Texts::delete_, Icons::deleteIcon, true},
    };
    const QStringList shown = menuValues();
    auto* menu = new QMenu(this);
    // The menu deletes itself on close, so each opening builds a fresh one from the current
    // fields.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #2A2A2A; border: 1px solid rgba(255,255,255,25);"
                                       " border-radius: 10px; padding: 6px 0; }"));
    for (const Entry& entry : entries) {
        if (!shown.contains(entry.value))
            continue;
        const QColor color = entry.danger ? QColor::fromRgba(KitStyle::dangerColor) : QColor(Qt::white);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(new MenuRow(entry.icon, L::of(this, entry.key), color, menu));
        // The value string, not the action, tells choose which entry was picked.
        action->setData(entry.value);
        menu->addAction(action);
    }
    QPointer<LocalSongTile> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        if (self)
            self->choose(action->data().toString());
    });
    return menu;
}

void LocalSongTile::openMenu()
{
    // Nothing opens when no entry would show.
    if (menuValues().isEmpty())
        return;
    Kit::popupUnder(buildMenu(), m_menu);
}

void LocalSongTile::choose(const QString& value)
{
    const Fields fields = m_fields; // an action may rebind the row
    // Shared by the three player entries: nothing happens without a player or when localSongs
    // yields no songs. Otherwise the task starts in the background, and a short message naming the
    // song shows at once, without waiting for the task to finish.
    const auto queueEntry = [&](TextKey message, auto run) {
        PlayerService* player = fields.player;
        if (!player)
            return;
        const QList<Song> songs = PlayerService::localSongs({fields.song});
        if (songs.isEmpty())
            return;
        QCoro::Task<> task = run(player, songs);
        Guard::start(std::move(task));
        LibraryParts::showMessageFor(
            this, L::of(this, message, {{QStringLiteral("title"), fields.song.title}}), LibraryStyle::rowMessageMs);
    };
    if (value == QLatin1String("next")) {
        queueEntry(Texts::added_play_next, [](PlayerService* p, QList<Song> s) { return p->playNext(s); });
    } else if (value == QLatin1String("radio")) {
        // The radio starts from the first converted song only.
        queueEntry(Texts::radio_started, [](PlayerService* p, QList<Song> s) { return p->startRadio(s.first()); });
    } else if (value == QLatin1String("queue")) {
        queueEntry(Texts::added_to_queue, [](PlayerService* p, QList<Song> s) { return p->addToQueue(s); });
    } else if (value == QLatin1String("playlist") && fields.onAddToPlaylist) {
        fields.onAddToPlaylist();
    } else if (value == QLatin1String("edit") && fields.onEdited) {
        editSong();
    } else if (value == QLatin1String("unlist") && fields.onRemoveFromPlaylist) {
        fields.onRemoveFromPlaylist();
    } else if (value == QLatin1String("delete") && fields.onDelete) {
        fields.onDelete();
    }
}

void LocalSongTile::editSong()
{
    // The row may be rebound to another song while the editor is open: keep this one's action.
    const Action onEdited = m_fields.onEdited;
    // The editor works on the song the row holds now; the callback used afterwards is the one
    // copied above.
    auto editing = showEditSongDialog(this, m_fields.song);
    QCoro::connect(std::move(editing), this, [onEdited](bool saved) {
        // Only a saved edit calls back; a cancelled one does nothing.
        if (saved && onEdited)
            onEdited();
    });
}
