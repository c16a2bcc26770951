/*
 * Draws the Home page's cards: a sideways strip, a square card with a picture or an icon on a
 * gradient, and the song cards of a carousel, each with a title and a subtitle under it. HomeStrip
 * packs cards into a row that ends in a stretch, and HomeCarousel fills it with one CarouselCard
 * per song up to a limit. Each card's fixed size comes from its cover side plus the two text
 * lines, and drawTwoLines paints those lines for both card kinds. A carousel's playing marks
 * change only through follow, which sets each card's badge and title colour.
 */
#include "screens/home/HomeCards.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include "screens/home/HomeLayout.h"
#include "services/locale/Texts.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/text/OwnDirection.h"

const QList<HomeActionCard>& homeActionCards()
{
    // Built once on first call; the section id decides which carousel each card stands above.
    static const QList<HomeActionCard> cards{
        {HomeLayout::most, QStringLiteral("summary"), Icons::insights, Texts::summary_card, Texts::summary_card_sub,
            &Route::summary},
    };
    return cards;
}

namespace {

// Card height is the cover plus this gap and both text lines, e.g. 150 + 8 + 20 + 18 = 196 for a
// Home card.
constexpr int textGap = 8;
constexpr int titleLine = 20;
constexpr int subtitleLine = 18;

// The title is 14 px at weight 600 in the first 20 px row, and the subtitle is 12 px in the
// secondary colour in the 18 px row under it. Both are elided at the right to the area's width,
// and each line also takes Kit::ownDirection's flags for its own text.
void drawTwoLines(QPainter& p, const QRect& area, const QString& title, const QColor& titleColor,
    const QString& subtitle, Qt::LayoutDirection direction)
{
    // AlignAbsolute keeps AlignLeft or AlignRight literal, so the side is chosen only by the
    // direction passed in.
    const Qt::Alignment side = Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(Fonts::text(14, 600));
    p.setPen(titleColor);
    const QRect first(area.x(), area.y(), area.width(), titleLine);
    p.drawText(first, int(side | Qt::AlignVCenter) | Kit::ownDirection(title),
        p.fontMetrics().elidedText(title, Qt::ElideRight, area.width()));
    p.setFont(Fonts::text(12));
    p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
    const QRect second(area.x(), area.y() + titleLine, area.width(), subtitleLine);
    p.drawText(second, int(side | Qt::AlignVCenter) | Kit::ownDirection(subtitle),
        p.fontMetrics().elidedText(subtitle, Qt::ElideRight, area.width()));
}

// The round badge on a carousel cover: a play mark, or an equaliser while the song plays.
class CoverBadge : public QWidget {
public:
    explicit CoverBadge(QWidget* parent) : QWidget(parent)
    {
        // Clicks go through the badge to the card under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(HomeStyle::badgeSide, HomeStyle::badgeSide);
    }
    void setPlaying(bool playing)
    {
        m_playing = playing;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Kit::accent(this);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QRectF(rect()));
        // The icon is inset by 5 px on each side, so a 30 px badge holds a 20 px mark.
        Icons::paint(p, QRectF(rect()).adjusted(5, 5, -5, -5), m_playing ? Icons::equalizer : Icons::playArrow,
            Kit::onAccent(accent));
    }

private:
    bool m_playing = false;
};

} // namespace

HomeStrip::HomeStrip(int height, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(height);
    auto* row = new QWidget;
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(HomeStyle::pagePadding, 0, HomeStyle::pagePadding, 0);
    m_row->setSpacing(HomeStyle::stripGap);
    // The trailing stretch keeps cards packed at the start of the row when they don't fill it.
    m_row->addStretch(1);
    setWidget(row);
    // See-through without a style sheet, which would restyle every card of the strip.
    row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void HomeStrip::add(QWidget* card)
{
    // Inserting at count() - 1 puts each card just before the stretch, e.g. with two cards the
    // count is 3 and the new card goes at index 2.
    m_row->insertWidget(m_row->count() - 1, card, 0, Qt::AlignTop);
    m_cards.append(card);
}

void HomeStrip::wheelEvent(QWheelEvent* event)
{
    // A sideways strip inside a vertical page: only sideways wheels move it.
    if (event->angleDelta().x() != 0) {
        // The sideways delta is subtracted from the scroll position, so a positive delta moves the
        // strip back towards its start.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - event->angleDelta().x());
        event->accept();
        return;
    }
    // Ignored vertical wheels pass up to the page, so the page still scrolls over a strip.
    event->ignore();
}

HomeCard::HomeCard(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Fixed at 150 by 196, so layouts never stretch the card.
    setFixedSize(sizeHint());
    m_top = QColor::fromRgba(LibraryStyle::darkTile);
    m_bottom = QColor::fromRgba(LibraryStyle::darkTileEnd);
}

QSize HomeCard::sizeHint() const
{
    return {HomeStyle::cardWidth, HomeStyle::cardCover + textGap + titleLine + subtitleLine};
}

void HomeCard::setTexts(const QString& title, const QString& subtitle)
{
    m_title = title;
    m_subtitle = subtitle;
    setAccessibleName(title);
    update();
}

void HomeCard::setPicture(const std::optional<QString>& path)
{
    // Cleared first, so a missing or unreadable file leaves the card on its gradient and icon.
    m_picture = QImage();
    if (path && QFile::exists(*path)) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly))
            m_picture = Artwork::decode(file.readAll(), LibraryStyle::playlistCoverDecode);
    }
    update();
}

void HomeCard::setIconName(const QString& icon)
{
    m_icon = icon;
    update();
}

void HomeCard::setGradient(const QColor& top, const QColor& bottom)
{
    m_top = top;
    m_bottom = bottom;
    update();
}

void HomeCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF cover(0, 0, HomeStyle::cardCover, HomeStyle::cardCover);
    QPainterPath path;
    path.addRoundedRect(cover, HomeStyle::cardRadius, HomeStyle::cardRadius);
    p.save();
    p.setClipPath(path);
    if (!m_picture.isNull()) {
        // Expanding fills the whole square, and the rounded clip crops the overflow. For example,
        // a 300×200 image scales to 225×150 and is drawn from x = (150 − 225) / 2 = −37.5, so it
        // stays centred.
        const QSize scaled = m_picture.size().scaled(cover.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((cover.width() - scaled.width()) / 2, (cover.height() - scaled.height()) / 2,
            scaled.width(), scaled.height());
        p.drawImage(target, m_picture);
    } else {
        QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        p.fillPath(path, gradient);
        // A 56 px icon centred on the cover: the centre is at 75, so the icon spans 47 to 103 on
        // each axis.
        if (!m_icon.isEmpty())
            Icons::paint(p, QRectF(cover.center().x() - 28, cover.center().y() - 28, 56, 56), m_icon,
                QColor(255, 255, 255, 220));
    }
    if (underMouse())
        p.fillPath(path, QColor(255, 255, 255, 18));
    // The clip is dropped here, so the texts below the cover are not cut away.
    p.restore();
    drawTwoLines(p, QRect(0, HomeStyle::cardCover + textGap, width(), titleLine + subtitleLine), m_title, Qt::white,
        m_subtitle, layoutDirection());
}

CarouselCard::CarouselCard(const LocalSong& song, QWidget* parent) : QAbstractButton(parent), m_song(song)
{
    setObjectName(QStringLiteral("carouselCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(song.title);
    setFixedSize(sizeHint());
    // The cover fills the top square and lets clicks through to the button.
    m_cover = new Artwork(song.path, std::nullopt, HomeStyle::carouselCard, HomeStyle::carouselRadius, this);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->move(0, 0);
    m_badge = new CoverBadge(this);
    placeBadge();
}

void CarouselCard::placeBadge()
{
    const int side = HomeStyle::badgeSide;
    // The badge sits 8 px in from the bottom corner on the trailing side, e.g. at x = 140 − 30 − 8
    // = 102 left to right and at x = 8 right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? 8 : HomeStyle::carouselCard - side - 8;
    m_badge->move(x, HomeStyle::carouselCard - side - 8);
    // Raised so it paints above the cover, which was created before it.
    m_badge->raise();
}

void CarouselCard::changeEvent(QEvent* event)
{
    // The badge is moved to the other corner when the direction flips after construction.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBadge();
    QAbstractButton::changeEvent(event);
}

QSize CarouselCard::sizeHint() const
{
    return {HomeStyle::carouselCard, HomeStyle::carouselCard + textGap + titleLine + subtitleLine};
}

void CarouselCard::setPlaying(bool playing)
{
    // An unchanged state skips the badge update and the repaint.
    if (playing == m_playing)
        return;
    m_playing = playing;
    // m_badge is only ever the CoverBadge made in the constructor.
    static_cast<CoverBadge*>(m_badge)->setPlaying(playing);
    update();
}

void CarouselCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Kit::accent(this);
    // The playing song's title is drawn in the accent colour, and other titles in white.
    drawTwoLines(p, QRect(0, HomeStyle::carouselCard + textGap, width(), titleLine + subtitleLine), m_song.title,
        m_playing ? accent : QColor(Qt::white), m_song.artist, layoutDirection());
}

// The strip height is the card height plus 4: 140 + 8 + 20 + 18 + 4 = 190.
HomeCarousel::HomeCarousel(QList<LocalSong> list, Play play, QWidget* parent)
    : HomeStrip(HomeStyle::carouselCard + textGap + titleLine + subtitleLine + 4, parent), m_list(std::move(list))
{
    setObjectName(QStringLiteral("carousel"));
    // At most carouselShown cards are made, and fewer when the list is shorter.
    const int shown = std::min<int>(HomeStyle::carouselShown, int(m_list.size()));
    for (int i = 0; i < shown; ++i) {
        auto* card = new CarouselCard(m_list[i]);
        // A tap hands over the whole stored list, including songs without a card, with the tapped
        // card's index.
        connect(card, &QAbstractButton::clicked, this, [this, play, i] { play(m_list, i); });
        add(card);
    }
}

QList<CarouselCard*> HomeCarousel::songCards() const
{
    QList<CarouselCard*> out;
    // Each card is cast to CarouselCard, the only kind the constructor adds.
    for (QWidget* w : cards())
        out.append(static_cast<CarouselCard*>(w));
    return out;
}

void HomeCarousel::follow(const QString& currentId, bool playing)
{
    // Only the card whose song id matches is marked, and only while playing; a paused player
    // clears every mark.
    for (CarouselCard* card : songCards())
        card->setPlaying(playing && card->song().id == currentId);
}
