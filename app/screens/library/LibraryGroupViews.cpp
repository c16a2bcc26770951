/*
 * Builds the Library tab's artist rows and the lines of the album grid. ArtistGroupRow is a
 * clickable row with a round cover on the start side, a chevron on the end side, and the name
 * drawn above the song count; every position is mirrored for right-to-left layouts. AlbumGridRow
 * holds a pool of AlbumTile buttons and places them using its static shape functions. setTiles
 * reuses existing tiles, adds tiles until there are as many as columns, hides the spare ones, and
 * wires each click to the Open callback with that tile's group index. A tile's height comes from
 * rowHeightFor, so tile height and row height always agree.
 */
#include "screens/library/LibraryGroupViews.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "services/locale/L.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/style/RowHover.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/text/OwnDirection.h"

namespace {

// Empty space at the left and right outer edges of each album line.
constexpr int gridPadding = 16;
// Horizontal gap between tiles. It is also the space below each line: rowHeightFor adds it and
// AlbumTile subtracts it again.
constexpr int gridGap = 12;
// Height under the cover for the two text lines. The name box starts at side+6 and is 20 tall; the
// artist box starts at side+26 and is 18 tall, so the text ends at side+44.
constexpr int textBlock = 44;

// One album tile of the grid.
class AlbumTile : public QAbstractButton {
public:
    explicit AlbumTile(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        m_cover = new Artwork(std::nullopt, std::nullopt, 120, 12, this);
        // Lets clicks on the cover pass through to the tile button.
        m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setGroup(const SongGroup& group, int width)
    {
        m_name = group.name;
        m_artist = group.subtitle;
        setAccessibleName(m_name);
        // The cover is taken from the group's first song. An empty group gets no source.
        m_cover->setSource(
            group.songs.isEmpty() ? std::nullopt : std::optional<QString>(group.songs.first().path), std::nullopt);
        m_cover->setSide(width);
        m_cover->move(0, 0);
        // For a tile width of 150, rowHeightFor gives max(lround(150 / aspect), 194) + 12.
        // Subtracting the gap makes the tile max(..., 194) tall, and the gap remains below it
        // inside the line.
        setFixedSize(width, AlbumGridRow::rowHeightFor(width) - gridGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int side = m_cover->side();
        // AlignAbsolute together with an explicit left or right edge keeps Qt from flipping the
        // alignment a second time in right-to-left layouts.
        const Qt::Alignment align = Qt::AlignAbsolute
            | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        p.setFont(Fonts::text(14, 600));
        p.setPen(Qt::white);
        p.drawText(QRect(2, side + 6, width() - 4, 20), int(align) | Kit::ownDirection(m_name),
            p.fontMetrics().elidedText(m_name, Qt::ElideRight, width() - 4));
        p.setFont(Fonts::text(12));
        p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
        p.drawText(QRect(2, side + 26, width() - 4, 18), int(align) | Kit::ownDirection(m_artist),
            p.fontMetrics().elidedText(m_artist, Qt::ElideRight, width() - 4));
    }

private:
    Artwork* m_cover;
    QString m_name;
    QString m_artist;
};

} // namespace

ArtistGroupRow::ArtistGroupRow(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(LibraryStyle::rowHeight);
    m_cover = new Artwork(std::nullopt, std::nullopt, LibraryStyle::coverSide, LibraryStyle::coverSide / 2.0, this);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ArtistGroupRow::sizeHint() const
{
    return {360, LibraryStyle::rowHeight};
}

void ArtistGroupRow::setGroup(const SongGroup& group)
{
    m_name = group.name;
    // The count is filled into a localized template through its "count" placeholder.
    m_count = L::of(this, Texts::songs_count, {{QStringLiteral("count"), QString::number(group.songs.size())}});
    setAccessibleName(m_name);
    m_cover->setSource(
        group.songs.isEmpty() ? std::nullopt : std::optional<QString>(group.songs.first().path), std::nullopt);
    update();
}

void ArtistGroupRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Kit::paintRowHover(p, this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = LibraryStyle::rowPaddingH;
    const int side = LibraryStyle::coverSide;
    const int coverX = rtl ? width() - pad - side : pad;
    // The cover is moved during painting so it follows resizes and layout-direction changes.
    m_cover->move(coverX, (height() - side) / 2);
    const int arrow = 24;
    const QRect arrowBox(rtl ? pad : width() - pad - arrow, (height() - arrow) / 2, arrow, arrow);
    Icons::paint(
        p, arrowBox, rtl ? Icons::chevronLeft : Icons::chevronRight, QColor::fromRgba(KitStyle::secondaryColor));
    // Text runs between the cover (plus coverGap) and the arrow (plus 8 px). Both ends swap in
    // right-to-left layouts.
    const int textLeft = rtl ? pad + arrow + 8 : pad + side + LibraryStyle::coverGap;
    const int textRight = rtl ? width() - pad - side - LibraryStyle::coverGap : width() - pad - arrow - 8;
    // Clamping to 0 keeps the text box from getting a negative width on a very narrow row.
    const QRect text(textLeft, 0, std::max(0, textRight - textLeft), height());
    const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(Fonts::text(LibraryStyle::titlePx));
    p.setPen(Qt::white);
    // The name box ends just below the middle and is bottom-aligned. The count box starts 3 px
    // below the middle and is top-aligned. Together the two lines sit around the row's centre.
    p.drawText(QRect(text.left(), 0, text.width(), height() / 2 + 1),
        int(align | Qt::AlignBottom) | Kit::ownDirection(m_name),
        p.fontMetrics().elidedText(m_name, Qt::ElideRight, text.width()));
    p.setFont(Fonts::text(LibraryStyle::subtitlePx));
    p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
    p.drawText(QRect(text.left(), height() / 2 + 3, text.width(), height() / 2 - 3),
        int(align | Qt::AlignTop) | Kit::ownDirection(m_count),
        p.fontMetrics().elidedText(m_count, Qt::ElideRight, text.width()));
}

AlbumGridRow::AlbumGridRow(QWidget* parent) : QWidget(parent)
{}

int AlbumGridRow::columnsFor(int width)
{
    // n tiles need n-1 gaps, so one gap is added back before dividing by (max tile width + gap).
    // With width 400 and a max width of 180: usable = 400-32+12 = 380, and 380/192 = 1.98, which
    // rounds up to 2 columns. The ceiling picks the fewest columns whose tiles do not exceed the
    // max width.
    const int usable = std::max(1, width - 2 * gridPadding + gridGap);
    return std::max(1, int(std::ceil(double(usable) / (LibraryStyle::albumTileMaxWidth + gridGap))));
}

int AlbumGridRow::tileWidthFor(int width, int columns)
{
    const int usable = std::max(1, width - 2 * gridPadding - (columns - 1) * gridGap);
    // Continuing the example, (400-32-12)/2 = 178. The result is always kept between 40 and
    // albumTileMaxWidth.
    return std::max(40, std::min(LibraryStyle::albumTileMaxWidth, usable / columns));
}

int AlbumGridRow::rowHeightFor(int tileWidth)
{
    // Takes the taller of the aspect-ratio height and the cover plus text block, then adds the gap
    // that sits below the line.
    return std::max(int(std::lround(tileWidth / LibraryStyle::albumTileAspect)), tileWidth + textBlock) + gridGap;
}

int AlbumGridRow::tileCount() const
{
    int n = 0;
    // Counts every child widget that is not hidden, which includes the tiles shown by the last
    // setTiles.
    for (QObject* child : children()) {
        if (auto* tile = qobject_cast<QWidget*>(child); tile && !tile->isHidden())
            ++n;
    }
    return n;
}

void AlbumGridRow::setTiles(const QList<SongGroup>& groups, int first, int columns, int tileWidth, Open open)
{
    QList<AlbumTile*> tiles;
    // Collects existing tiles in child order. The pool grows to the column count but never
    // shrinks; extra tiles are only hidden.
    for (QObject* child : children()) {
        if (auto* tile = dynamic_cast<AlbumTile*>(child))
            tiles.append(tile);
    }
    while (tiles.size() < columns)
        tiles.append(new AlbumTile(this));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int c = 0; c < tiles.size(); ++c) {
        AlbumTile* tile = tiles[c];
        const int index = first + c;
        // Drops the tile's earlier click connection to this row, so a reused tile cannot open the
        // index it showed before.
        tile->disconnect(this);
        // Tiles past the column count, or past the end of groups on the last line, are hidden.
        if (c >= columns || index >= groups.size()) {
            tile->hide();
            continue;
        }
        tile->setGroup(groups[index], tileWidth);
        const int x = gridPadding + c * (tileWidth + gridGap);
        // Right-to-left layouts mirror x, so the first group sits at the right edge.
        tile->move(rtl ? width() - x - tileWidth : x, 0);
        // The index is captured by value. An empty Open is allowed and makes the click do nothing.
        connect(tile, &QAbstractButton::clicked, this, [open, index] {
            if (open)
                open(index);
        });
        tile->show();
    }
}
