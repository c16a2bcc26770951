/*
 * Builds the page for one artist or album. The constructor sorts the group's songs once into
 * m_sorted, counts distinct albums for an artist page, and takes a snapshot of the favourite ids.
 * It then lays out a top bar and a recycling list whose header holds the cover, texts and play
 * buttons. Every row, the list count, playFrom and shuffleAll index into m_sorted, so they all
 * depend on that one ordering. Liking a song writes to the store, reloads m_liked and rebinds the
 * rows, and any change the player reports also rebinds them.
 */
#include "screens/library/SongGroupScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/pages/LibraryTopBar.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/kit/pages/ProfileBound.h"

SongGroupScreen::SongGroupScreen(
    SongGroup group, PlayerService* player, SettingsService settings, bool isAlbum, QWidget* parent)
    : QWidget(parent), m_group(std::move(group)), m_player(player), m_settings(settings), m_isAlbum(isAlbum)
{
    setObjectName(isAlbum ? QStringLiteral("albumPage") : QStringLiteral("artistPage"));
    ProfileBound::closeOnProfileChange(this, m_settings.store());
    // m_sorted has to be set before makeHeader and setCount run: the header takes its cover from
    // the first sorted song and its info line from the list's size.
    m_sorted = sortForPage(m_group.songs, isAlbum);
    // An album page never shows an album count, so the scan is skipped there and m_albums stays 0.
    m_albums = isAlbum ? 0 : countAlbums(m_sorted);
    // A snapshot of the favourite ids. Only toggleFavorite refreshes it, so rows read liked state
    // from here and not from the store.
    m_liked = m_settings.collections().getFavoriteIdsSet();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LibraryTopBar(true, this));
    m_list = new RecyclingList(this);
    m_list->setRowHeight(LibraryStyle::rowHeight);
    m_list->setHeader(makeHeader());
    // Tiles are recycled, so the bind callback must set every field of a tile for the given index.
    // The factory only ever makes LocalSongTile, which is what bindRow casts to.
    m_list->setRows([](int) { return new LocalSongTile; }, [this](QWidget* row, int index) { bindRow(row, index); });
    m_list->setCount(int(m_sorted.size()));
    layout->addWidget(m_list, 1);
    // The player may be absent. Then rows never rebind on playback changes and both play actions
    // do nothing.
    if (m_player)
        connect(m_player, &PlayerService::changed, this, [this] { m_list->rebind(); });
}

QList<LocalSong> SongGroupScreen::sortForPage(const QList<LocalSong>& songs, bool isAlbum)
{
    // The sort works on a copy, so the group's own list keeps its order. stable_sort keeps songs
    // with equal keys in their input order.
    QList<LocalSong> out = songs;
    std::stable_sort(out.begin(), out.end(), [isAlbum](const LocalSong& a, const LocalSong& b) {
        if (!isAlbum) {
            // On an artist page the album key comes first. Example: (album "B", title "a") and
            // (album "A", title "z") sort A/z first here, but B/a first on an album page, where
            // only titles count.
            const int c = QString::compare(SongGroup::norm(a.album), SongGroup::norm(b.album), Qt::CaseSensitive);
            if (c != 0)
                return c < 0;
        }
        // Normalised keys are compared by code unit and case-sensitively. This is the tie-break on
        // artist pages and the only key on album pages.
        return QString::compare(SongGroup::norm(a.title), SongGroup::norm(b.title), Qt::CaseSensitive) < 0;
    });
    return out;
}

int SongGroupScreen::countAlbums(const QList<LocalSong>& songs)
{
    QSet<QString> albums;
    for (const LocalSong& song : songs) {
        // Blank or whitespace-only albums are not counted. Distinctness is exact text after
        // trimming, so "Live" and "live" count as two albums.
        const QString album = song.album.trimmed();
        if (!album.isEmpty())
            albums.insert(album);
    }
    return int(albums.size());
}

QString SongGroupScreen::infoLine() const
{
    QStringList parts;
    // An empty subtitle is left out, so the line then starts with the song count.
    if (!m_group.subtitle.isEmpty())
        parts.append(m_group.subtitle);
    parts.append(L::of(this, Texts::songs_count, {{QStringLiteral("count"), QString::number(m_sorted.size())}}));
    // The album count appears only on artist pages and only when it is nonzero. An artist whose
    // songs all lack an album shows just the song count.
    if (!m_isAlbum && m_albums > 0)
        parts.append(L::of(this, Texts::albums_count, {{QStringLiteral("count"), QString::number(m_albums)}}));
    return parts.join(QStringLiteral(" · "));
}

QWidget* SongGroupScreen::makeHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->setSpacing(24);
    const int side = LibraryStyle::headerCover;
    // The cover is read from the first sorted song's file, or there is none for an empty group.
    // Albums get the fixed corner radius; artists get side/2, which makes a circle.
    auto* cover = new Artwork(m_sorted.isEmpty() ? std::nullopt : std::optional<QString>(m_sorted.first().path),
        std::nullopt, side, m_isAlbum ? LibraryStyle::albumCoverRadius : side / 2.0, header);
    cover->setObjectName(QStringLiteral("groupCover"));
    layout->addWidget(cover, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    // The caption is created empty. The locale binding below fills it, along with the button text,
    // the tooltip and the info line.
    QLabel* caption = Kit::label(QString(), 12, QColor::fromRgba(KitStyle::secondaryColor), 700, header);
    QLabel* name = Kit::label(m_group.name, 30, Qt::white, 700, header);
    name->setObjectName(QStringLiteral("groupName"));
    name->setWordWrap(true);
    // Long names wrap but are capped at two lines plus 4 px.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    // Kept as a member so the locale callback can reset it through infoLine.
    m_info = Kit::label(QString(), 14, QColor::fromRgba(0xFFBDBDBD), 400, header);
    m_info->setWordWrap(true);
    text->addStretch(1);
    text->addWidget(caption);
    text->addWidget(name);
    text->addWidget(m_info);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const QColor accent = Kit::accent(this);
    QPushButton* playAll = Kit::filledButton(QString(), accent, header);
    playAll->setObjectName(QStringLiteral("playAll"));
    playAll->setIcon(Icons::icon(Icons::playArrow, Kit::onAccent(accent), 20));
    auto* shuffle = new IconButton(Icons::shuffle, header);
    shuffle->setObjectName(QStringLiteral("shuffleAll"));
    shuffle->setFixedSize(44, 44);
    buttons->addWidget(playAll);
    buttons->addWidget(shuffle);
    buttons->addStretch(1);
    text->addSpacing(8);
    text->addLayout(buttons);
    text->addStretch(1);
    layout->addLayout(text, 1);

    // Play all starts at the first song of the page order, not at the group's original order.
    connect(playAll, &QPushButton::clicked, this, [this] { playFrom(0); });
    connect(shuffle, &IconButton::clicked, this, &SongGroupScreen::shuffleAll);
    // The callback reads m_isAlbum and calls infoLine, so it relies on m_sorted and m_albums,
    // which the constructor sets before building the header.
    LocaleBinding::attach(header, [this, caption, playAll, shuffle] {
        caption->setText(L::of(this, m_isAlbum ? Texts::album : Texts::artist).toUpper());
        playAll->setText(L::of(this, Texts::play_all));
        shuffle->setToolTip(L::of(this, Texts::shuffle_all).toHtmlEscaped());
        m_info->setText(infoLine());
    });
    return header;
}

void SongGroupScreen::bindRow(QWidget* row, int index)
{
    // index comes from the list, whose count is m_sorted's size, so it stays in range.
    const LocalSong& song = m_sorted[index];
    LocalSongTile::Fields fields = LocalSongTile::playableFields(song, m_player);
    fields.favorite = m_liked.contains(song.id);
    fields.onTap = [this, index] { playFrom(index); };
    // The id is copied into the callbacks so they do not keep a reference into m_sorted.
    const QString id = song.id;
    fields.onFavorite = [this, id] { toggleFavorite(id); };
    fields.onAddToPlaylist = [this, id] {
        // The playlist sheet runs as a task handed to Guard; nothing here waits for it.
        auto adding = showAddToPlaylistSheet(this, m_settings, id);
        Guard::start(std::move(adding));
    };
    static_cast<LocalSongTile*>(row)->set(std::move(fields));
}

void SongGroupScreen::playFrom(int index)
{
    // With no player or no songs, nothing is played and nothing is started.
    if (!m_player || m_sorted.isEmpty())
        return;
    // The whole page list goes to the player together with the start index, so playback goes on in
    // page order after the tapped song.
    auto playing = m_player->playLocalSongs(m_sorted, index);
    Guard::start(std::move(playing));
}

void SongGroupScreen::shuffleAll()
{
    if (!m_player || m_sorted.isEmpty())
        return;
    QList<LocalSong> shuffled = m_sorted;
    // The copy is shuffled with a fresh seed on each call. m_sorted keeps its order, so row
    // indices and playFrom are unaffected.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(std::random_device{}()));
    auto playing = m_player->playLocalSongs(shuffled, 0);
    Guard::start(std::move(playing));
}

void SongGroupScreen::toggleFavorite(const QString& id)
{
    // The new value is the inverse of the snapshot. The set is then reloaded from the store rather
    // than edited here, so m_liked matches whatever the store actually kept.
    m_settings.collections().setFavorite(id, !m_liked.contains(id));
    m_liked = m_settings.collections().getFavoriteIdsSet();
    m_list->rebind();
}
