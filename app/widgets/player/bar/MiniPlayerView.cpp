/*
 * Builds the mini-mode window content: the cover inside a drag area, a column with title and
 * artist (also a drag area) above previous, play/pause and next, a side column with back-to-full
 * and close, and a progress line laid over the bottom edge. Both drag areas send a drag to the
 * desktop integration's window channel and a double click to leaving mini mode. Player progress
 * notifications run refresh, which sets the cover source only when the song's identity changes but
 * rewrites the texts, play icon, tooltip and progress on every call. Locale changes run
 * retranslate, which resets the tooltips and forces a refresh.
 */
#include "widgets/player/bar/MiniPlayerView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "services/common/Guard.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/controls/TransportButtons.h"
#include "widgets/player/bar/ProgressLine.h"

namespace {

const QString iconPlayCircle = QStringLiteral("play_circle_filled");
const QString iconPauseCircle = QStringLiteral("pause_circle_filled");
const QString iconOpenInFull = QStringLiteral("open_in_full");

// Takes every pointer event over its area: a drag hands the window move to the host, a double
// tap calls back.
class DragArea : public QWidget {
public:
    // WA_NoMousePropagation keeps mouse events from passing on to the view behind the area.
    DragArea(std::function<void()> onDrag, std::function<void()> onDoubleTap, QWidget* parent)
        : QWidget(parent), m_onDrag(std::move(onDrag)), m_onDoubleTap(std::move(onDoubleTap))
    {
        setCursor(Qt::SizeAllCursor);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    // Only a left press arms a drag; other buttons are accepted but record nothing, so they can
    // never start one.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressAt = event->position().toPoint();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag starts once the pointer has moved at least the platform drag distance, measured
        // as Manhattan length. With a distance of 10, a move of (6, 5) starts it and (4, 5) does
        // not. The press is cleared before the callback, so one press starts at most one drag
        // however many move events follow.
        if (m_pressAt && (event->buttons() & Qt::LeftButton)
            && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressAt.reset();
            if (m_onDrag)
                m_onDrag();
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Disarms on release so a later move with no new left press cannot start a drag.
        m_pressAt.reset();
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Clears any armed press, so moving after the double click cannot also start a drag.
        m_pressAt.reset();
        event->accept();
        if (m_onDoubleTap)
            m_onDoubleTap();
    }

private:
    std::function<void()> m_onDrag;
    std::function<void()> m_onDoubleTap;
    std::optional<QPoint> m_pressAt;
};

// The button box is 10 px larger than the glyph, e.g. a 26 px glyph gets a 36 px box; the object
// name lets the button be found by name.
IconButton* miniButton(const QString& icon, int size, QWidget* parent, const QString& name)
{
    IconButton* button = TransportButtons::make(icon, size, size + 10, parent);
    button->setObjectName(name);
    button->setIconColor(Qt::white);
    return button;
}

} // namespace

MiniPlayerView::MiniPlayerView(PlayerService* player, DesktopIntegration* desktop, QWidget* parent)
    : QWidget(parent), m_player(player), m_desktop(desktop)
{
    setObjectName(QStringLiteral("miniPlayerView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 12);
    row->setSpacing(0);

    // Both drag areas share the same two callbacks. The cover inside is transparent to the mouse,
    // so presses on it reach the area.
    m_coverArea = new DragArea([this] { startDrag(); }, [this] { leaveMini(); }, this);
    m_coverArea->setObjectName(QStringLiteral("miniCoverArea"));
    m_coverArea->setFixedSize(PlayerStyle::miniCover, PlayerStyle::miniCover);
    // The cover has no sources until refresh sets them from the current song.
    m_cover = new Artwork(std::nullopt, std::nullopt, PlayerStyle::miniCover, 10, m_coverArea);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_coverArea, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_textArea = new DragArea([this] { startDrag(); }, [this] { leaveMini(); }, this);
    m_textArea->setObjectName(QStringLiteral("miniTextArea"));
    auto* texts = new QVBoxLayout(m_textArea);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_title = new ElidedText(14, 700, Qt::white, m_textArea);
    m_title->setFontHeight(true);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(QStringLiteral("miniTitle"));
    m_artist = new ElidedText(12, 400, QColor::fromRgba(PlayerStyle::secondaryText), m_textArea);
    m_artist->setFontHeight(true);
    m_artist->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_artist->setObjectName(QStringLiteral("miniArtist"));
    texts->addWidget(m_title);
    texts->addWidget(m_artist);
    // The stretches above and below centre the text block and the transport row vertically in the
    // column.
    column->addStretch(1);
    column->addWidget(m_textArea);
    column->addSpacing(4);
    auto* transport = new QWidget(this);
    QHBoxLayout* buttons = TransportButtons::row(transport);
    m_previous = miniButton(Icons::skipPrevious, 26, this, QStringLiteral("miniPrevious"));
    m_play = miniButton(iconPlayCircle, 34, this, QStringLiteral("miniPlay"));
    m_next = miniButton(Icons::skipNext, 26, this, QStringLiteral("miniNext"));
    buttons->addWidget(m_previous);
    buttons->addWidget(m_play);
    buttons->addWidget(m_next);
    auto* transportRow = new QHBoxLayout;
    transportRow->addWidget(transport);
    // The trailing stretch keeps the transport buttons at the start of the row instead of
    // spreading them out.
    transportRow->addStretch(1);
    column->addLayout(transportRow);
    column->addStretch(1);
    row->addLayout(column, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(0);
    m_exit = miniButton(iconOpenInFull, 18, this, QStringLiteral("miniExit"));
    m_close = miniButton(Icons::close, 18, this, QStringLiteral("miniClose"));
    side->addWidget(m_exit);
    // The stretch pushes the close button to the bottom and keeps the back-to-full button at the
    // top.
    side->addStretch(1);
    side->addWidget(m_close);
    row->addLayout(side);

    // The progress line is not in any layout; resizeEvent positions it over the bottom edge.
    m_progress = new ProgressLine(QColor::fromRgba(PlayerStyle::miniProgressTrack), this);

    TransportButtons::bind(m_previous, player, TransportAction::previous);
    TransportButtons::bind(m_play, player, TransportAction::togglePlay);
    TransportButtons::bind(m_next, player, TransportAction::next);
    connect(m_exit, &QAbstractButton::clicked, this, [this] { leaveMini(); });
    // The static coroutine gets the desktop pointer rather than this view, because the view may be
    // destroyed once mini mode ends.
    connect(m_close, &QAbstractButton::clicked, this, [this] { Guard::start(closeFromMini(m_desktop)); });
    // Without a player no progress notification arrives, and refresh returns early, so the widgets
    // keep their initial content.
    if (player)
        connect(player, &PlayerService::progress, this, &MiniPlayerView::refresh);
    LocaleBinding::attach(this, [this] { retranslate(); });
}

QCoro::Task<> MiniPlayerView::closeFromMini(QPointer<DesktopIntegration> desktop)
{
    // An integration that is already gone leaves nothing to do.
    if (!desktop)
        co_return;
    // The channel outlives the integration, which may be gone once mini mode has ended.
    WindowChannel& channel = desktop->channel();
    // From here on the QPointer is not read again; the close goes through the channel taken above.
    auto leaving = desktop->setMiniMode(false);
    co_await std::move(leaving);
    auto closing = DesktopIntegration::closeWindow(channel);
    co_await std::move(closing);
}

void MiniPlayerView::startDrag()
{
    // Without an integration, a drag gesture does nothing.
    if (m_desktop)
        Guard::start(DesktopIntegration::startDrag(m_desktop->channel()));
}

void MiniPlayerView::leaveMini()
{
    if (m_desktop)
        Guard::start(m_desktop->setMiniMode(false));
}

void MiniPlayerView::retranslate()
{
    PlainText::setToolTip(m_previous, L::of(this, Texts::previous));
    PlainText::setToolTip(m_next, L::of(this, Texts::next));
    PlainText::setToolTip(m_exit, L::of(this, Texts::mini_exit));
    PlainText::setToolTip(m_close, L::of(this, Texts::close));
    // Changing the shown id makes the id comparison in the next refresh see a new song, so the
    // cover source is set again.
    m_shownId = QStringLiteral("\x01"); // texts again
    refresh();
}

void MiniPlayerView::refresh()
{
    if (!m_player)
        return;
    const std::optional<Song>& song = m_player->currentSong();
    const QString id = song ? song->id : QString();
    // The has_value test catches a switch between no song and a song with an empty id, which the
    // id comparison alone misses because both give an empty id.
    if (id != m_shownId || song.has_value() != m_hadSong) {
        m_shownId = id;
        m_hadSong = song.has_value();
        if (song)
            m_cover->setSource(song->streamUrl, song->coverUrl);
        else
            m_cover->setSource(std::nullopt, std::nullopt);
    }
    // A title keeps its own direction; the empty queue's text is the program's own.
    m_title->setInterfaceDirection(!song);
    m_title->setText(song ? song->title : L::of(this, Texts::queue_empty));
    m_artist->setText(song ? song->artist : QString());
    const bool playing = m_player->playing();
    m_play->setIconName(playing ? iconPauseCircle : iconPlayCircle);
    PlainText::setToolTip(m_play, L::of(this, playing ? Texts::media_pause : Texts::media_play));
    // The progress fraction is derived from the player's position and duration on each
    // notification.
    m_progress->setFraction(ProgressLine::fraction(m_player->position(), m_player->duration()));
}

void MiniPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The line is 3 px tall and spans the full width at the bottom edge; it must be placed on each
    // resize because no layout manages it.
    m_progress->setGeometry(0, height() - 3, width(), 3);
}

void MiniPlayerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor top = Kit::accent(this);
    // The top colour is the accent at 40% per channel, e.g. an accent of (1.0, 0.5, 0.0) gives
    // (0.4, 0.2, 0.0), fading diagonally to near-black.
    top = QColor::fromRgbF(top.redF() * 0.4, top.greenF() * 0.4, top.blueF() * 0.4);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, QColor::fromRgba(PlayerStyle::nearBlack));
    p.fillRect(rect(), gradient);
    p.setPen(QColor::fromRgba(PlayerStyle::miniBorder));
    // The rectangle is shrunk by 1 on the right and bottom so that the 1 px border is drawn inside
    // the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
