/*
 * Keeps a lyrics pane in step with a player. When the current song's id changes, load clears all
 * state, bumps a serial number and starts the lookUp coroutine, which keeps its answer only if the
 * serial and song id still match. relayout turns each lyric line into a top and a height in
 * content coordinates, and setOffset clamps the scroll offset to that content. For synced lyrics,
 * each progress signal maps the position plus a look-ahead to a line index, and a new index
 * restarts the colour fade and schedules an eased scroll. Painting reuses a cached layer until
 * redraw marks it stale or the size changes, and nothing follows the player until the first show
 * event.
 */
#include "widgets/player/lyrics/LyricsView.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/media/LyricsService.h"
#include "services/playback/PlayerService.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/OwnDirection.h"
#include "widgets/player/PlayerParts.h"

namespace {

// Plain lyrics are drawn at 0.75 of the font size, e.g. a size of 20 gives lround(15) = 15.
constexpr double plainShare = 0.75;
// A blank lyric line gets this share of the font size as its whole height, e.g. 20 gives 16 px,
// with no padding.
constexpr double emptyShare = 0.8;
// Padding above and below each non-blank line, so it is added twice to the line's height; relayout
// and paintEvent must pick the same one.
constexpr int timedPad = 8;
constexpr int plainPad = 3;

} // namespace

// The scroll animation drives setOffset, so animated moves are clamped like any other. The colour
// animation runs from 0 to 1 and only forces a repaint, since lineColor reads its current value.
// m_started is still false here, so setPlayer connects but loads nothing before the first show.
LyricsView::LyricsView(PlayerService* player, LyricsService* lyrics, double fontSize, QMargins inset, QWidget* parent)
    : QWidget(parent), m_lyricsService(lyrics), m_fontSize(fontSize), m_inset(inset)
{
    setObjectName(QStringLiteral("lyricsView"));
    setMouseTracking(true);
    m_spinner = new BusySpinner(28, this);
    m_spinner->hide();
    m_scroll.setDuration(scrollMs);
    m_scroll.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
    m_colour.setDuration(colourMs);
    m_colour.setStartValue(0.0);
    m_colour.setEndValue(1.0);
    connect(&m_colour, &QVariantAnimation::valueChanged, this, [this] { redraw(); });
    setPlayer(player);
}

// The old progress connection is dropped before the new one is made, so the view never follows two
// players. Once the view has been shown, it syncs at once, which reloads if the new player's song
// differs from m_loadedId.
void LyricsView::setPlayer(PlayerService* player)
{
    if (m_player == player)
        return;
    disconnect(m_listening);
    m_player = player;
    if (player)
        m_listening = connect(player, &PlayerService::progress, this, &LyricsView::onPlayer);
    if (m_started)
        onPlayer();
}

qint64 LyricsView::now() const
{
    // A clock set through setClock replaces wall time for every pause check.
    return m_now ? m_now() : QDateTime::currentMSecsSinceEpoch();
}

// No lookup started gives noSong, a lookup not yet answered gives loading, and an answer gives
// lyrics or none, depending on whether anything was found.
LyricsView::Showing LyricsView::showing() const
{
    if (!m_hasLookup)
        return Showing::noSong;
    if (!m_lookupDone)
        return Showing::loading;
    return m_lyrics ? Showing::lyrics : Showing::none;
}

void LyricsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts following the player, so a view built while hidden does no lookup
    // until it is seen.
    if (!m_started) {
        m_started = true;
        onPlayer();
    }
}

void LyricsView::onPlayer()
{
    if (!m_player)
        return;
    const std::optional<Song>& song = m_player->currentSong();
    const std::optional<QString> id = song ? std::optional<QString>(song->id) : std::nullopt;
    // Reloads when the id differs from the loaded one (including a switch to or from no song), or
    // when a song plays but no lookup was ever begun.
    if (id != m_loadedId || (song && !m_hasLookup)) {
        load();
        return;
    }
    if (!m_lyrics || !m_lyrics->synced())
        return;
    const auto position = std::chrono::duration_cast<std::chrono::milliseconds>(m_player->position());
    // The line is taken 300 ms ahead of playback, e.g. at 9.8 s it asks for the line at 10.1 s.
    const int index = m_lyrics->indexAt(position + std::chrono::milliseconds(lookAheadMs));
    // Only a change of index restarts the fade and the scroll, so position updates within one line
    // cost nothing.
    if (index != m_current) {
        // The old index is kept so lineColor can blend from it while the 250 ms fade runs; stop
        // before start makes the fade begin again at 0.
        m_previous = m_current;
        m_current = index;
        m_colour.stop();
        m_colour.start();
        redraw();
        scrollTo(index);
    }
}

void LyricsView::load()
{
    const std::optional<Song> song = m_player ? m_player->currentSong() : std::nullopt;
    m_loadedId = song ? std::optional<QString>(song->id) : std::nullopt;
    m_lyrics.reset();
    // -2 means no state at all: lineColor treats an m_previous below -1 as having nothing to fade
    // from, so the first highlight after a load appears without a fade.
    m_current = -2;
    m_previous = -2;
    m_lines.clear();
    m_scroll.stop();
    // Bumping the serial makes any lookup still in flight drop its answer.
    ++m_serial;
    m_hasLookup = song.has_value();
    m_lookupDone = false;
    m_spinner->setVisible(m_hasLookup);
    relayout();
    redraw();
    if (!song)
        return;
    std::optional<std::chrono::milliseconds> hint;
    // A duration is sent as a hint only when the player reports at least one microsecond; a zero
    // duration sends none.
    if (m_player->duration() >= std::chrono::microseconds(1))
        hint = std::chrono::duration_cast<std::chrono::milliseconds>(m_player->duration());
    Guard::start(lookUp(*song, hint, m_serial));
}

// The song is taken by value so it outlives the suspension. With no lyrics service the result
// stays an empty optional, which shows as none.
QCoro::Task<> LyricsView::lookUp(Song song, std::optional<std::chrono::milliseconds> hint, quint64 serial)
{
    QPointer<LyricsView> self(this);
    std::optional<Lyrics> found;
    if (m_lyricsService) {
        auto finding = m_lyricsService->forSong(song, hint);
        found = co_await std::move(finding);
    }
    // An answer for an earlier song is dropped.
    if (!self || serial != m_serial || m_loadedId != song.id)
        co_return;
    // Once accepted, the lines are laid out anew, the offset goes back to the top, and onPlayer
    // picks the current line at once instead of waiting for the next progress tick.
    m_lyrics = std::move(found);
    m_lookupDone = true;
    m_spinner->hide();
    relayout();
    setOffset(0);
    redraw();
    onPlayer();
}

QFont LyricsView::lineFont() const
{
    const bool synced = m_lyrics && m_lyrics->synced();
    QFont font = Fonts::text(int(std::lround(synced ? m_fontSize : m_fontSize * plainShare)), synced ? 800 : 500);
    if (synced)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

void LyricsView::relayout()
{
    m_lines.clear();
    // Recentres the spinner on every layout, so it stays centred after a resize.
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    if (!m_lyrics) {
        m_contentHeight = 0;
        return;
    }
    const bool synced = m_lyrics->synced();
    const QFontMetrics metrics(lineFont());
    const int pad = synced ? timedPad : plainPad;
    // The wrap width is the inset area less 16 px, matching the 8 px side trims in paintEvent,
    // with a floor of 40. For example, width 400 with insets of 20 and 20 wraps at 344 px, and a
    // synced line whose text is 30 px tall gets 30 + 16 = 46.
    const int textWidth = std::max(40, width() - m_inset.left() - m_inset.right() - 16);
    int y = m_inset.top();
    for (const LyricLine& line : m_lyrics->lines()) {
        Line placed;
        placed.top = y;
        if (line.text.trimmed().isEmpty()) {
            placed.height = int(std::lround(m_fontSize * emptyShare));
        } else {
            const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, line.text);
            placed.height = bounds.height() + 2 * pad;
        }
        y += placed.height;
        m_lines.append(placed);
    }
    // The tail space and bottom inset let the last lines scroll up toward the anchor.
    m_contentHeight = y + tailSpace + m_inset.bottom();
    // Re-clamps the current offset, since the content may have shrunk.
    setOffset(m_offset);
}

double LyricsView::maxOffset() const
{
    // For example, content 900 in a view of 500 gives 400; content shorter than the view gives 0,
    // so it cannot scroll.
    return std::max(0, m_contentHeight - height());
}

void LyricsView::setOffset(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    // An equal value skips the redraw, so animation frames pinned at a clamp edge repaint nothing.
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    redraw();
}

QRect LyricsView::lineRect(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return {};
    // Content tops become view coordinates by subtracting the rounded offset.
    return QRect(m_inset.left(), m_lines[index].top - int(std::lround(m_offset)),
        width() - m_inset.left() - m_inset.right(), m_lines[index].height);
}

void LyricsView::scrollTo(int index)
{
    if (index < 0 || index >= m_lines.size() || now() < m_pauseUntil)
        return;
    // After the next frame, when the new highlight has been laid out.
    QPointer<LyricsView> self(this);
    QTimer::singleShot(0, this, [self, index] {
        // A user scroll since the line changed keeps the view where the user put it.
        if (!self || index >= self->m_lines.size() || self->now() < self->m_pauseUntil)
            return;
        const Line& line = self->m_lines[index];
        // Puts the line's middle at 0.4 of the height, e.g. top 600, height 40 and view 500 give
        // 620 - 200 = 420 before clamping. The animation starts from the current offset, so a line
        // change during a scroll carries on smoothly.
        const double target = line.top + line.height / 2.0 - self->height() * anchorShare;
        self->m_scroll.stop();
        self->m_scroll.setStartValue(self->m_offset);
        self->m_scroll.setEndValue(std::clamp(target, 0.0, self->maxOffset()));
        self->m_scroll.start();
    });
}

void LyricsView::userScroll(double dy)
{
    m_scroll.stop();
    // Any manual scroll stops the auto-scroll and holds it off for 4 s from now; a positive dy
    // moves the content up.
    m_pauseUntil = now() + userPauseMs;
    setOffset(m_offset + dy);
}

void LyricsView::tapLine(int index)
{
    if (!m_lyrics || !m_lyrics->synced() || index < 0 || index >= m_lyrics->lines().size() || !m_player)
        return;
    const std::optional<std::chrono::milliseconds> time = m_lyrics->lines()[index].time;
    if (!time)
        return;
    // Clearing the pause lets the auto-scroll follow the seek without waiting out a previous user
    // scroll.
    m_pauseUntil = 0;
    Guard::start(m_player->seek(std::chrono::duration_cast<std::chrono::microseconds>(*time)));
}

int LyricsView::lineAt(QPoint point) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (lineRect(i).contains(point))
            return i;
    }
    // -1 means no line is under the point, which tapLine rejects.
    return -1;
}

QColor LyricsView::lineColor(int index) const
{
    const auto colourFor = [](int i, int current) {
        if (i == current)
            return QColor(255, 255, 255);
        return i < current ? QColor(255, 255, 255, 115) : QColor(255, 255, 255, 77);
    };
    const QColor to = colourFor(index, m_current);
    if (m_colour.state() != QAbstractAnimation::Running || m_previous < -1)
        return to;
    const QColor from = colourFor(index, m_previous);
    const double t = m_colour.currentValue().toDouble();
    return QColor::fromRgbF(1, 1, 1, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

void LyricsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cache key holds the text, the font and the direction; together with the size and ratio
    // checks, any change to these renders the message again.
    const auto message = [&](const QString& text) {
        // Kept as a picture: laying the text out again on every frame behind it is the cost.
        const qreal ratio = devicePixelRatioF();
        const QFont font = Fonts::text(15);
        const QString key =
            text + QLatin1Char('\n') + font.key() + QLatin1Char('\n') + QString::number(int(layoutDirection()));
        if (m_messageKey != key || m_message.size() != size() * ratio || m_message.devicePixelRatio() != ratio) {
            m_messageKey = key;
            m_message = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            m_message.setDevicePixelRatio(ratio);
            m_message.fill(Qt::transparent);
            QPainter p(&m_message);
            p.setRenderHint(QPainter::Antialiasing);
            p.setLayoutDirection(layoutDirection());
            const QRect icon(width() / 2 - 24, height() / 2 - 48, 48, 48);
            Icons::paint(p, icon, Icons::lyrics, QColor(255, 255, 255, 102));
            p.setFont(font);
            p.setPen(QColor(255, 255, 255, 153));
            p.drawText(QRect(16, icon.bottom() + 12, width() - 32, 60),
                Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        painter.drawImage(0, 0, m_message);
    };
    switch (showing()) {
    case Showing::noSong: message(L::of(this, Texts::queue_empty)); return;
    // Nothing is painted while loading; the spinner child shows instead.
    case Showing::loading: return;
    case Showing::none: message(L::of(this, Texts::lyrics_none)); return;
    case Showing::lyrics: break;
    }

    // The lines go on a layer that fades out at its top and bottom edges. It is rendered again
    // only when what it shows changed: what lies behind the view repaints it far more often.
    const qreal ratio = devicePixelRatioF();
    // Reused as long as nothing called redraw and the size and ratio are the same.
    if (!m_layerStale && m_layer.size() == size() * ratio) {
        painter.drawImage(0, 0, m_layer);
        return;
    }
    ++m_paints;
    m_layerStale = false;
    m_layer = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    {
        QPainter p(&m_layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool synced = m_lyrics->synced();
        p.setFont(lineFont());
        const int pad = synced ? timedPad : plainPad;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The hover highlight is only for synced lyrics, the only ones that can be tapped;
        // mouseMoveEvent's redraw keeps it current.
        const int hovered = synced && underMouse() ? lineAt(mapFromGlobal(QCursor::pos())) : -1;
        for (int i = 0; i < m_lines.size(); ++i) {
            const QRect r = lineRect(i);
            // Lines wholly outside the view are skipped.
            if (r.bottom() < 0 || r.top() > height())
                continue;
            const QString& text = m_lyrics->lines()[i].text;
            // Blank lines take up height but draw nothing, not even the hover.
            if (text.trimmed().isEmpty())
                continue;
            if (i == hovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 18));
                p.drawRoundedRect(r, 8, 8);
            }
            p.setPen(synced ? lineColor(i) : QColor(255, 255, 255, 230));
            p.drawText(r.adjusted(8, pad, -8, -pad),
                int(Qt::TextWordWrap | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop)
                    | Kit::ownDirection(text),
                text);
        }
        // DestinationIn keeps the layer scaled by the gradient's alpha: the lines fade in over the
        // top 8% and out over the bottom 12%.
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(0.08, Qt::black);
        fade.setColorAt(0.88, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(rect(), fade);
    }
    painter.drawImage(0, 0, m_layer);
}

void LyricsView::redraw()
{
    m_layerStale = true;
    update();
}

void LyricsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width may have changed, so the lines are wrapped again.
    relayout();
}

void LyricsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        redraw();
    QWidget::changeEvent(event);
}

void LyricsView::wheelEvent(QWheelEvent* event)
{
    // Ignored outside lyrics so the event can go on to the parent.
    if (showing() != Showing::lyrics) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used as they are; otherwise one 120-unit notch scrolls 60 px, e.g. an
    // angleDelta of -240 gives dy 120.
    const double dy = !pixels.isNull() ? -pixels.y() : -event->angleDelta().y() / 120.0 * 60.0;
    userScroll(dy);
    event->accept();
}

void LyricsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position().toPoint();
    m_dragging = false;
    // A drag is measured from the offset and point at the press.
    m_dragStartOffset = m_offset;
}

void LyricsView::mouseMoveEvent(QMouseEvent* event)
{
    // Without a press, movement only repaints synced lyrics, to move the hover highlight.
    if (!m_pressAt) {
        if (m_lyrics && m_lyrics->synced())
            redraw();
        return;
    }
    const QPoint delta = event->position().toPoint() - *m_pressAt;
    // Vertical travel past the system drag distance turns the press into a drag, which stays one
    // until release.
    if (!m_dragging && std::abs(delta.y()) >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging) {
        m_scroll.stop();
        m_pauseUntil = now() + userPauseMs;
        // The content follows the pointer, e.g. a press at offset 100 with the pointer 30 px lower
        // gives offset 70.
        setOffset(m_dragStartOffset - delta.y());
    }
}

void LyricsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton)
        return;
    // A press that never became a drag counts as a tap on the line under the release point.
    const bool tap = !m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (tap)
        tapLine(lineAt(event->position().toPoint()));
}
