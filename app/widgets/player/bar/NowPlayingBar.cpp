/*
 * Builds the strip shown in narrow windows: a glass panel holding the cover, a title row that gets
 * an equalizer icon while playing, the artist, a volume icon and slider, play/pause and next, and
 * a progress line placed over the panel. Each player progress notification assembles a State from
 * the player and passes it to setState, which updates the widgets in place. When the presence of a
 * song changes, setState calls grow, which animates the bar's height between zero and full and
 * emits heightChanged at each new height. place keeps the panel at full height, anchored to the
 * bar's bottom edge. An event filter on the panel turns a left release inside it into the open
 * callback.
 */
#include "widgets/player/bar/NowPlayingBar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/backdrop/GlassPanel.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/bar/EqualizerIcon.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/bar/ProgressLine.h"
#include "widgets/player/controls/TransportButtons.h"
#include "widgets/player/controls/ValueSlider.h"

NowPlayingBar::NowPlayingBar(
    PlayerService* player, PerformanceService& performance, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), m_player(player), m_performance(performance), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("nowPlayingBar"));
    // The bar starts at zero height and opens through grow once a song arrives.
    setFixedHeight(0);
    m_panel = new GlassPanel(m_performance, this);
    m_panel->setRadius(PlayerStyle::nowPlayingRadius);
    m_panel->setBlur(PlayerStyle::nowPlayingBlur);
    m_panel->setCursor(Qt::PointingHandCursor);
    // The filter on the panel handles taps; see eventFilter.
    m_panel->installEventFilter(this);
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(10, 10, 8, 18);
    row->setSpacing(0);

    m_cover = new Artwork(std::nullopt, std::nullopt, PlayerStyle::nowPlayingCover, 10, m_panel);
    m_cover->setObjectName(QStringLiteral("now-playing-art"));
    m_cover->setSharedTag(PlayerStyle::coverTag);
    // The cover and the title row ignore the mouse, so clicks land on the panel and go through its
    // filter.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_cover);
    row->addSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_titleRow = new QWidget(m_panel);
    m_titleRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    m_title = new ElidedText(14, 700, Qt::white, m_titleRow);
    m_title->setFontHeight(true);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(QStringLiteral("nowPlayingTitle"));
    titleRow->addWidget(m_title, 1);
    m_artist = new ElidedText(12, 400, QColor(0xBD, 0xBD, 0xBD), m_panel);
    m_artist->setFontHeight(true);
    m_artist->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_artist->setObjectName(QStringLiteral("nowPlayingArtist"));
    column->addStretch(1);
    column->addWidget(m_titleRow);
    column->addWidget(m_artist);
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_volumeIcon = new QLabel(m_panel);
    m_volumeIcon->setObjectName(QStringLiteral("nowPlayingVolumeIcon"));
    m_volumeIcon->setFixedSize(20, 20);
    row->addWidget(m_volumeIcon);
    m_volume = new ValueSlider(m_panel);
    m_volume->setObjectName(QStringLiteral("nowPlayingVolume"));
    m_volume->setLook({3, 6, QColor(), QColor(255, 255, 255, 0x3D), QColor()});
    // Volume runs from 0 to 1, the same range setState clamps to.
    m_volume->setMaximum(1);
    m_volume->setFixedWidth(PlayerStyle::nowPlayingVolume);
    row->addWidget(m_volume);
    row->addSpacing(6);

    m_play = TransportButtons::make(Icons::playArrow, 24, 38, m_panel);
    m_play->setObjectName(QStringLiteral("nowPlayingPlay"));
    m_play->setCircle(QColor(Qt::white));
    m_play->setIconColor(Qt::black);
    row->addWidget(m_play);
    m_next = TransportButtons::make(Icons::skipNext, 28, 40, m_panel);
    m_next->setObjectName(QStringLiteral("nowPlayingNext"));
    row->addWidget(m_next);

    m_progress = new ProgressLine(QColor::fromRgba(PlayerStyle::progressTrack), m_panel);

    // Slider moves go straight to the player; setState leaves the slider alone while it is being
    // dragged, so the player's echo cannot pull the handle back.
    connect(m_volume, &ValueSlider::moved, this, [this](double v) {
        if (m_player)
            Guard::start(m_player->setVolume(v));
    });
    TransportButtons::bind(m_play, player, TransportAction::togglePlay);
    TransportButtons::bind(m_next, player, TransportAction::next);
    if (player) {
        connect(player, &PlayerService::progress, this, [this] {
            if (m_player)
                setState({m_player->currentSong(), m_player->playing(), m_player->position(), m_player->duration(),
                    m_player->volume()});
        });
    }
    LocaleBinding::attach(this, [this] { retranslate(); });
    // The bar is filled from the player at once instead of waiting for the first progress
    // notification.
    if (player)
        setState({player->currentSong(), player->playing(), player->position(), player->duration(), player->volume()});
}

void NowPlayingBar::retranslate()
{
    PlainText::setToolTip(m_next, L::of(this, Texts::next));
}

void NowPlayingBar::setState(const State& state)
{
    // Read before m_state is overwritten, so a return from no song forces the cover to load even
    // if the id matches.
    const bool hadSong = m_state.song.has_value();
    m_state = state;
    if (state.song) {
        const Song& song = *state.song;
        // The cover source is set only for a new id or after a stretch with no song. Without a
        // song the old texts stay in place while the bar shrinks away.
        if (song.id != m_shownId || !hadSong) {
            m_shownId = song.id;
            m_cover->setSource(song.streamUrl, song.coverUrl);
        }
        m_title->setText(song.title);
        m_artist->setText(song.artist);
    }
    // The playing icon lives only while the song plays.
    if (state.playing && state.song && !m_eq) {
        // The icon is created with the current accent and put at index 0, before the title. It is
        // deleted rather than hidden when playback stops, so each start of playback gets a fresh
        // icon.
        m_eq = new EqualizerIcon(Kit::accent(this), m_performance, m_titleRow);
        static_cast<QHBoxLayout*>(m_titleRow->layout())->insertWidget(0, m_eq);
        m_eq->show();
    } else if ((!state.playing || !state.song) && m_eq) {
        delete m_eq;
        m_eq = nullptr;
    }
    const bool muted = state.volume == 0;
    const QString volumeIcon = muted ? Icons::volumeOff : Icons::volumeUp;
    // The icon name is stored as a dynamic property, so the pixmap is rendered only when the muted
    // state flips.
    if (m_volumeIcon->property("icon").toString() != volumeIcon) {
        m_volumeIcon->setProperty("icon", volumeIcon);
        m_volumeIcon->setPixmap(Icons::pixmap(volumeIcon, 20, Qt::white, devicePixelRatioF()));
    }
    if (!m_volume->dragging())
        m_volume->setValue(std::clamp(state.volume, 0.0, 1.0));
    const QString playIcon = state.playing ? Icons::pause : Icons::playArrow;
    TransportButtons::growIn(m_play, playIcon, QEasingCurve::Linear);
    m_progress->setFraction(ProgressLine::fraction(state.position, state.duration));
    // grow runs only when a song appears or disappears, not on every update.
    if (state.song.has_value() != m_open)
        grow(state.song.has_value());
}

void NowPlayingBar::grow(bool open)
{
    // m_open is set first, so further setState calls with the same song presence do not start grow
    // again.
    m_open = open;
    // A reversal mid-way stops the running animation; the new one starts from the current
    // openness, so the bar continues from where it is.
    if (m_animation)
        m_animation->stop();
    const double target = open ? 1.0 : 0.0;
    const auto apply = [this](double openness) {
        m_openness = openness;
        // The height is openness times the full height, rounded, e.g. openness 0.5 with a full
        // height of 72 gives 36. heightChanged fires only when that rounded value changes.
        const int height = int(std::lround(openness * PlayerStyle::nowPlayingHeight));
        if (height != this->height()) {
            setFixedHeight(height);
            Q_EMIT heightChanged();
        }
        // The opacity effect exists only between the ends. At 0 and at 1 it is removed, and Qt
        // deletes it, so the panel paints without it once settled.
        if (openness > 0 && openness < 1) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(m_panel);
                m_panel->setGraphicsEffect(effect);
            }
            effect->setOpacity(openness);
        } else {
            m_panel->setGraphicsEffect(nullptr);
        }
        place();
    };
    // When animations are not allowed, the bar jumps straight to the target.
    if (!AnimationGate::allows(this)) {
        apply(target);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_openness);
    m_animation->setEndValue(target);
    m_animation->setDuration(PlayerStyle::nowPlayingMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [apply](const QVariant& v) { apply(v.toDouble()); });
    connect(m_animation, &QObject::destroyed, this, [this] { m_animation = nullptr; });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(m_animation);
}

void NowPlayingBar::place()
{
    // The panel keeps its full height and rises from the bar's bottom edge.
    const int full = PlayerStyle::nowPlayingHeight;
    // While partly open, y is negative, e.g. height 36 with a full height of 72 puts the panel at
    // -36, so its top is clipped and it appears to rise from the bottom.
    m_panel->setGeometry(0, height() - full, width(), full);
    // The progress line is 3 px tall, 6 px above the panel's bottom and inset 14 px on each side;
    // its width is clamped at 0 for very narrow bars.
    m_progress->setGeometry(14, full - 6 - 3, std::max(0, width() - 28), 3);
}

void NowPlayingBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool NowPlayingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel) {
        // The press is swallowed, so only the release decides the tap.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left release inside the panel counts, so dragging off before letting go
            // cancels; a bar without a song never opens the player.
            if (mouse->button() == Qt::LeftButton && m_panel->rect().contains(mouse->position().toPoint())
                && m_state.song && m_onOpen)
                m_onOpen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
