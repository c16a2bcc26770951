// The playlist page's views: the top bar and its menu, the header, the rows and the empty view.
#include "screens/library/PlaylistDetailScreen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/PopupMenu.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/pages/LibraryTopBar.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/library/SongTile.h"

// The header's cover: the playlist's image, or a gradient square with a heart or a playlist icon.
class PlaylistCoverButton : public QAbstractButton {
public:
    // m_liked selects the liked-songs look: a heart on an accent gradient instead of the playlist
    // icon on a dark gradient.
    PlaylistCoverButton(bool liked, QWidget* parent) : QAbstractButton(parent), m_liked(liked)
    {
        setFixedSize(LibraryStyle::playlistCover, LibraryStyle::playlistCover);
    }

    void setImage(const std::optional<QString>& path)
    {
        // The image is cleared first, so a missing or unreadable path paints the gradient.
        m_image = QImage();
        if (path) {
            QImageReader reader(*path);
            // Auto-transform applies the rotation stored in the image's metadata.
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // The image is decoded at a fixed width, keeping its aspect ratio and a height of at
            // least 1. Example: with a decode width of 600, a 3000×2000 image decodes at 600×400.
            // If the size is unknown, the image is read at full size.
            if (size.isValid() && size.width() > 0)
                reader.setScaledSize(QSize(LibraryStyle::playlistCoverDecode,
                    std::max(1, size.height() * LibraryStyle::playlistCoverDecode / size.width())));
            m_image = reader.read();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The rounded clip applies to the image and the gradient alike.
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        p.setClipPath(clip);
        if (!m_image.isNull()) {
            // Expanding fills the square, and the centred offset crops the overflow evenly.
            // Example: 600×400 in a 200×200 button scales to 300×200 and is drawn at x = -50.
            const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            return;
        }
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        const QColor accent = Kit::accent(this);
        if (m_liked) {
            gradient.setColorAt(0, accent);
            // The gradient ends at the accent mixed with opaque black by a factor of 0.55.
            gradient.setColorAt(1, QColor::fromRgba(ThemeController::blend(accent.rgba(), 0xFF000000, 0.55)));
        } else {
            gradient.setColorAt(0, QColor::fromRgba(LibraryStyle::darkTile));
            gradient.setColorAt(1, QColor::fromRgba(LibraryStyle::darkTileEnd));
        }
        p.fillRect(rect(), gradient);
        // The icon is two fifths of the button's width, centred.
        const int glyph = width() * 2 / 5;
        Icons::paint(p, QRectF((width() - glyph) / 2.0, (height() - glyph) / 2.0, glyph, glyph),
            m_liked ? Icons::favorite : Icons::queueMusic,
            m_liked ? QColor(Qt::white) : QColor::fromRgba(KitStyle::secondaryColor));
    }

private:
    bool m_liked;
    QImage m_image;
};

void PlaylistDetailScreen::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both pages get the add button; only a playlist gets the menu button.
    m_topBar = new LibraryTopBar(true, this);
    m_addButton = new IconButton(Icons::add, m_topBar);
    m_addButton->setObjectName(QStringLiteral("addSongs"));
    m_addButton->setFixedSize(44, 44);
    m_topBar->addAction(m_addButton);
    connect(m_addButton, &IconButton::clicked, this, [this] { Guard::start(addSongs()); });
    if (m_playlistId) {
        m_menuButton = new IconButton(Icons::moreVert, m_topBar);
        m_menuButton->setObjectName(QStringLiteral("playlistMenu"));
        m_menuButton->setFixedSize(44, 44);
        m_topBar->addAction(m_menuButton);
        connect(m_menuButton, &IconButton::clicked, this, &PlaylistDetailScreen::openMenu);
    }
    layout->addWidget(m_topBar);

    // The page order here is fixed: 0 loading, 1 empty, 2 the list. refreshView switches between
    // them by these indexes.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(40, 0, 40, 0);
    emptyLayout->setSpacing(16);
    emptyLayout->addStretch(1);
    m_emptyText = Kit::label(QString(), 15, QColor::fromRgba(KitStyle::secondaryColor), 400, empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyLayout->addWidget(m_emptyText);
    m_emptyAdd = Kit::filledButton(QString(), Kit::accent(this), empty);
    m_emptyAdd->setObjectName(QStringLiteral("emptyAddSongs"));
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { Guard::start(addSongs()); });
    emptyLayout->addWidget(m_emptyAdd, 0, Qt::AlignCenter);
    emptyLayout->addStretch(2);
    m_body->addWidget(empty);

    m_list = new RecyclingList;
    m_list->setObjectName(QStringLiteral("playlistRows"));
    m_list->setHeader(buildHeader());
    // Kind 1 makes a SongTile for streamed rows and kind 0 a LocalSongTile. bindRow's casts depend
    // on this matching the kind function below.
    m_list->setRows(
        [](int kind) -> QWidget* {
            if (kind == 1)
                return new SongTile;
            return new LocalSongTile;
        },
        [this](QWidget* row, int index) { bindRow(row, index); },
        [this](int index) { return index < m_entries.size() && !m_entries[index].local ? 1 : 0; });
    // The list reports the dragged row and the gap it was dropped in; reorder turns the gap into
    // an index.
    m_list->setMoveHandler([this](int from, int slot) { reorder(from, slot); });
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    // retranslate runs again on every locale change.
    LocaleBinding::attach(this, [this] { retranslate(); });
}

QWidget* PlaylistDetailScreen::buildHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 8, 24, 16);
    layout->setSpacing(24);
    // With no playlist id the cover takes the liked look and cannot be clicked; only a playlist
    // cover opens the image picker.
    m_cover = new PlaylistCoverButton(!m_playlistId, header);
    m_cover->setObjectName(QStringLiteral("playlistCover"));
    if (m_playlistId) {
        m_cover->setCursor(Qt::PointingHandCursor);
        connect(m_cover, &QAbstractButton::clicked, this, [this] { Guard::start(pickCover()); });
    }
    layout->addWidget(m_cover, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    m_headerTitle = Kit::label(QString(), 28, Qt::white, 700, header);
    m_headerTitle->setWordWrap(true);
    // The title is limited to two lines of text plus 4 pixels.
    m_headerTitle->setMaximumHeight(m_headerTitle->fontMetrics().lineSpacing() * 2 + 4);
    m_headerCount = Kit::label(QString(), 14, QColor::fromRgba(0xFFBDBDBD), 400, header);
    m_headerHint = Kit::label(QString(), 12, QColor::fromRgba(KitStyle::dimmedColor), 400, header);
    m_headerHint->setWordWrap(true);
    text->addWidget(m_headerTitle);
    text->addWidget(m_headerCount);
    text->addWidget(m_headerHint);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const QColor accent = Kit::accent(this);
    m_playAll = Kit::filledButton(QString(), accent, header);
    m_playAll->setObjectName(QStringLiteral("playAll"));
    m_playAll->setIcon(Icons::icon(Icons::playArrow, Kit::onAccent(accent), 20));
    m_shuffle = new IconButton(Icons::shuffle, header);
    m_shuffle->setObjectName(QStringLiteral("shuffleAll"));
    m_shuffle->setFixedSize(44, 44);
    m_headerAdd = Kit::textButton(QString(), accent, header);
    m_headerAdd->setObjectName(QStringLiteral("headerAddSongs"));
    buttons->addWidget(m_playAll);
    buttons->addWidget(m_shuffle);
    buttons->addWidget(m_headerAdd);
    buttons->addStretch(1);
    text->addSpacing(6);
    text->addLayout(buttons);
    text->addStretch(1);
    layout->addLayout(text, 1);
    connect(m_playAll, &QPushButton::clicked, this, [this] { play(0); });
    // play ignores the index when shuffling, so the 0 passed here does not matter.
    connect(m_shuffle, &IconButton::clicked, this, [this] { play(0, true); });
    connect(m_headerAdd, &QPushButton::clicked, this, [this] { Guard::start(addSongs()); });
    return header;
}

void PlaylistDetailScreen::openMenu()
{
    struct Item {
        QString value;
        TextKey key;
        QString icon;
    };
    // This table fixes the menu's order, and menuValues decides which entries appear.
    const Item items[] = {
        {QStringLiteral("rename"), Texts::rename, Icons::edit},
        {QStringLiteral("cover"), Texts::playlist_cover_pick, Icons::image},
        {QStringLiteral("nocover"), Texts::playlist_cover_remove, LibraryStyle::iconHideImage},
        {QStringLiteral("folder"), Texts::playlist_folder, Icons::driveFileMove},
        {QStringLiteral("export"), Texts::playlist_export, LibraryStyle::iconExport},
        {QStringLiteral("delete"), Texts::delete_playlist, Icons::deleteIcon},
    };
    const QStringList shown = menuValues();
    QMenu* menu = Kit::popupMenu(this, QStringLiteral("12px 28px 12px 12px"));
    for (const Item& item : items) {
        if (!shown.contains(item.value))
            continue;
        const bool danger = item.value == QLatin1String("delete");
        const QColor color = danger ? QColor::fromRgba(KitStyle::dangerColor) : QColor(Qt::white);
        QAction* action = menu->addAction(Icons::icon(item.icon, color, 20), L::of(this, item.key));
        // The value is copied into the lambda, because item only lives for this loop turn.
        const QString value = item.value;
        connect(action, &QAction::triggered, this, [this, value] {
            if (value == QLatin1String("rename"))
                Guard::start(rename());
            else if (value == QLatin1String("cover"))
                Guard::start(pickCover());
            else if (value == QLatin1String("nocover"))
                removeCover();
            else if (value == QLatin1String("folder"))
                Guard::start(moveToFolder());
            else if (value == QLatin1String("export"))
                Guard::start(exportPlaylist());
            else if (value == QLatin1String("delete"))
                Guard::start(deletePlaylist());
        });
    }
    // openMenu is connected only when m_menuButton exists, so the popup always has an anchor.
    Kit::popupUnder(menu, m_menuButton);
}

void PlaylistDetailScreen::bindRow(QWidget* row, int index)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= m_entries.size())
        return;
    const Entry& entry = m_entries[index];
    const std::optional<Song>& current = m_player ? m_player->currentSong() : std::nullopt;
    // A row is marked only while the player is playing and its current song has this row's song
    // id. Local rows carry the id Song::fromLocal gives them.
    const bool playing = m_player && m_player->playing() && current && current->id == entry.song.id;
    // The callbacks capture the index, not the entry, so they act on whatever row is at that index
    // when they run. Rebinding after each load keeps this in step.
    const auto onTap = [this, index] { play(index); };
    const auto onFavorite = [this, index] { toggleFavorite(index); };
    SongRow::Action onRemove;
    // On the liked-songs page the remove action stays empty.
    if (m_playlistId)
        onRemove = [this, index] { removeFromPlaylist(index); };
    if (entry.local) {
        LocalSongTile::Fields fields;
        fields.song = *entry.local;
        fields.player = m_player;
        fields.playing = playing;
        fields.favorite = isLiked(entry);
        fields.onTap = onTap;
        fields.onFavorite = onFavorite;
        // Editing a local song reloads the page, since its title or artist may have changed.
        fields.onEdited = [this] { load(); };
        fields.onRemoveFromPlaylist = onRemove;
        // The cast relies on the kind function: a row with a local song always gets a
        // LocalSongTile.
        static_cast<LocalSongTile*>(row)->set(std::move(fields));
    } else {
        SongTile::Fields fields;
        fields.song = entry.song;
        fields.playing = playing;
        fields.favorite = isLiked(entry);
        fields.onTap = onTap;
        fields.onFavorite = onFavorite;
        fields.onRemoveFromPlaylist = onRemove;
        static_cast<SongTile*>(row)->set(std::move(fields));
    }
}

void PlaylistDetailScreen::refreshView()
{
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_entries.isEmpty()) {
        m_body->setCurrentIndex(1);
        retranslate();
        return;
    }
    // The cover is set only when there are rows, since the header belongs to the list page.
    m_cover->setImage(m_coverPath);
    // The entrance animation plays once, the first time rows appear; later loads only update the
    // count.
    if (m_firstLoad) {
        m_firstLoad = false;
        m_list->playEntrance();
    }
    m_list->setCount(int(m_entries.size()));
    m_body->setCurrentIndex(2);
    retranslate();
}

void PlaylistDetailScreen::retranslate()
{
    // retranslate also sets the title and the song count, which is why refreshView calls it after
    // each load.
    m_topBar->setTitle(m_title);
    PlainText::setToolTip(m_addButton, L::of(this, Texts::playlist_add_songs));
    m_emptyText->setText(L::of(this, m_playlistId ? Texts::playlist_empty : Texts::no_favorites));
    m_emptyAdd->setText(L::of(this, Texts::playlist_add_songs));
    PlainText::set(m_headerTitle, m_title);
    m_headerCount->setText(
        L::of(this, Texts::songs_count, {{QStringLiteral("count"), QString::number(m_entries.size())}}));
    m_headerHint->setText(L::of(this, Texts::reorder_hint));
    m_playAll->setText(L::of(this, Texts::play_all));
    PlainText::setToolTip(m_shuffle, L::of(this, Texts::shuffle_all));
    m_headerAdd->setText(L::of(this, Texts::playlist_add_songs));
    if (m_playlistId)
        PlainText::setToolTip(m_cover, L::of(this, Texts::playlist_cover_pick));
}
