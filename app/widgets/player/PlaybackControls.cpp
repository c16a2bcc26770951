/*
 * Builds a centred row of five scaled buttons that send clicks to the player service as guarded
 * tasks. Each button is repainted from the service state by refresh. refresh runs on every change
 * signal from the service and from the locale callback. The play button also grows its glyph from
 * half to full size whenever the play state it shows flips.
 */
#include "widgets/player/PlaybackControls.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/AnimationGate.h"
#include "widgets/kit/IconButton.h"
#include "widgets/kit/Icons.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"

namespace {

// A glyph button whose whole square is the glyph plus `pad` on each side.
IconButton* glyphButton(const QString& icon, int glyph, int pad, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setGlyphSize(glyph);
    button->setFixedSize(glyph + 2 * pad, glyph + 2 * pad);
    return button;
}

QString repeatKey(PlayRepeat mode)
{
    switch (mode) {
    case PlayRepeat::all:
        return QStringLiteral("repeat_all");
    case PlayRepeat::one:
        return QStringLiteral("repeat_one");
    default:
        return QStringLiteral("repeat_off");
    }
}

} // namespace

PlaybackControls::PlaybackControls(PlayerService* player, double scale, QWidget* parent)
    : QWidget(parent), m_player(player), m_scale(scale)
{
    setObjectName(QStringLiteral("playbackControls"));
    // Media controls keep their order in right-to-left languages.
    setLayoutDirection(Qt::LeftToRight);
    // Rounds a design size times the scale to whole pixels; for example, 40 at scale 0.62 is 24.8,
    // which rounds to 25.
    const auto s = [scale](double v) { return int(std::lround(v * scale)); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Side padding never drops below 2 px; for example, at scale 0.2, s(6) rounds 1.2 down to 1,
    // so 2 is used instead.
    const int pad = std::max(2, s(6));
    m_shuffle = glyphButton(Icons::shuffle, s(26), pad, this);
    m_shuffle->setObjectName(QStringLiteral("shuffle"));
    m_previous = glyphButton(Icons::skipPrevious, s(40), pad, this);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_previous->setIconColor(Qt::white);
    // The play button gets a wider pad of s(14), so its square is 68 design pixels, with a white
    // disc behind a black glyph.
    m_play = glyphButton(Icons::playArrow, s(40), s(14), this);
    m_play->setObjectName(QStringLiteral("playPause"));
    m_play->setCircle(QColor(Qt::white));
    m_play->setIconColor(Qt::black);
    m_next = glyphButton(Icons::skipNext, s(40), pad, this);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setIconColor(Qt::white);
    m_repeat = glyphButton(Icons::repeat, s(26), pad, this);
    m_repeat->setObjectName(QStringLiteral("repeat"));

    // The equal stretches on both ends keep the group centred at any width the row receives.
    row->addStretch(1);
    row->addWidget(m_shuffle, 0, Qt::AlignVCenter);
    row->addSpacing(s(10));
    row->addWidget(m_previous, 0, Qt::AlignVCenter);
    row->addSpacing(s(18));
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addSpacing(s(18));
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    row->addSpacing(s(10));
    row->addWidget(m_repeat, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // Every handler checks m_player first, because the constructor accepts a null service; the
    // task the service returns is handed to Guard::start.
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->setShuffle(!m_player->shuffle()));
    });
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->previous());
    });
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->togglePlay());
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->next());
    });
    connect(m_repeat, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->cycleRepeat());
    });
    // Without a player, no change signal is connected, and refresh returns early, so the buttons
    // keep their initial icons.
    if (player)
        connect(player, &PlayerService::changed, this, &PlaybackControls::refresh);
    // The locale callback also calls refresh, because the shuffle and repeat tooltips are
    // translated there from the current state.
    LocaleBinding::attach(this, [this] {
        PlainText::setToolTip(m_previous, L::of(this, QStringLiteral("previous")));
        PlainText::setToolTip(m_next, L::of(this, QStringLiteral("next")));
        refresh();
    });
}

void PlaybackControls::refresh()
{
    if (!m_player)
        return;
    const QColor accent = PlayerParts::accent(this);
    const QColor dim(255, 255, 255, 153); // white at 60 %
    const bool shuffle = m_player->shuffle();
    m_shuffle->setIconColor(shuffle ? accent : dim);
    PlainText::setToolTip(m_shuffle, L::of(this, shuffle ? QStringLiteral("shuffle_on") : QStringLiteral("shuffle_off")));
    const PlayRepeat repeat = m_player->repeat();
    // The repeat-one mode swaps in its own glyph. Any mode other than off is drawn in the accent
    // colour.
    m_repeat->setIconName(repeat == PlayRepeat::one ? Icons::repeatOne : Icons::repeat);
    m_repeat->setIconColor(repeat == PlayRepeat::off ? dim : accent);
    PlainText::setToolTip(m_repeat, L::of(this, repeatKey(repeat)));

    const bool playing = m_player->playing();
    m_play->setIconName(playing ? Icons::pause : Icons::playArrow);
    // m_shownPlaying keeps the last state shown, so the grow animation runs only on a real flip,
    // not on every change signal.
    if (playing != m_shownPlaying) {
        m_shownPlaying = playing;
        // The new icon scales in.
        if (AnimationGate::allows(this)) {
            // full matches the 40-design-pixel glyph set in the constructor, so the animation ends
            // at the button's normal glyph size.
            const int full = int(std::lround(40 * m_scale));
            // The animation is parented to the play button and deletes itself when it stops. Each
            // frame sets the glyph to full times a value easing from 0.5 to 1.0 over 180 ms; at
            // scale 1 the glyph grows from 20 px to 40 px.
            auto* grow = new QVariantAnimation(m_play);
            grow->setStartValue(0.5);
            grow->setEndValue(1.0);
            grow->setDuration(180);
            grow->setEasingCurve(QEasingCurve::OutCubic);
            connect(grow, &QVariantAnimation::valueChanged, m_play,
                [button = m_play, full](const QVariant& v) { button->setGlyphSize(int(full * v.toDouble())); });
            grow->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}
