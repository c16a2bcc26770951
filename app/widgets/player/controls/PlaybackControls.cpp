/*
 * Builds the transport row with every size scaled by `scale` and rounded to whole pixels, and
 * centres it between two stretches. Each button is bound to its action through TransportButtons.
 * refresh() runs on each PlayerService::changed and on locale changes. It recolours shuffle and
 * repeat with the accent or a dim white, and swaps the play glyph between play and pause.
 */
#include "widgets/player/controls/PlaybackControls.h"

#include <QHBoxLayout>

#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/controls/TransportButtons.h"

PlaybackControls::PlaybackControls(PlayerService* player, double scale, QWidget* parent)
    : QWidget(parent), m_player(player), m_scale(scale)
{
    setObjectName(QStringLiteral("playbackControls"));
    // Rounds to the nearest pixel. At scale 0.62, a 40-pixel glyph becomes 25 and a 26-pixel glyph
    // becomes 16.
    const auto s = [scale](double v) { return int(std::lround(v * scale)); };
    QHBoxLayout* row = TransportButtons::row(this);
    // The side margin never drops below 2 pixels. s(6) at 0.62 is 4, but any scale below 0.25
    // would round it to 1 or 0.
    const int pad = std::max(2, s(6));
    // A button's square is its glyph plus `margin` on each side.
    const auto button = [this](const QString& icon, int glyph, int margin) {
        return TransportButtons::make(icon, glyph, glyph + 2 * margin, this);
    };
    m_shuffle = button(Icons::shuffle, s(26), pad);
    m_shuffle->setObjectName(QStringLiteral("shuffle"));
    m_previous = button(Icons::skipPrevious, s(40), pad);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_previous->setIconColor(Qt::white);
    // Play gets a wider margin of s(14), leaving room around its glyph for the white circle set
    // below. At scale 1 its square is 40 + 2×14 = 68 pixels, against 52 for previous and next.
    m_play = button(Icons::playArrow, s(40), s(14));
    m_play->setObjectName(QStringLiteral("playPause"));
    m_play->setCircle(QColor(Qt::white));
    m_play->setIconColor(Qt::black);
    m_next = button(Icons::skipNext, s(40), pad);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setIconColor(Qt::white);
    m_repeat = button(Icons::repeat, s(26), pad);
    m_repeat->setObjectName(QStringLiteral("repeat"));

    // The stretches on both sides take equal shares of the spare width, so the button group stays
    // centred.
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

    TransportButtons::bind(m_shuffle, player, TransportAction::shuffle);
    TransportButtons::bind(m_previous, player, TransportAction::previous);
    TransportButtons::bind(m_play, player, TransportAction::togglePlay);
    TransportButtons::bind(m_next, player, TransportAction::next);
    TransportButtons::bind(m_repeat, player, TransportAction::repeat);
    if (player)
        connect(player, &PlayerService::changed, this, &PlaybackControls::refresh);
    LocaleBinding::attach(this, [this] {
        PlainText::setToolTip(m_previous, L::of(this, Texts::previous));
        PlainText::setToolTip(m_next, L::of(this, Texts::next));
        refresh();
    });
}

void PlaybackControls::refresh()
{
    // With no player, or once the QPointer has gone null, the buttons keep whatever they showed
    // last.
    if (!m_player)
        return;
    const QColor accent = Kit::accent(this);
    const QColor dim(255, 255, 255, 153); // white at 60 %
    TransportButtons::showShuffle(m_shuffle, m_player->shuffle(), accent, dim);
    TransportButtons::showRepeat(m_repeat, m_player->repeat(), accent, dim);

    TransportButtons::growIn(m_play, m_player->playing() ? Icons::pause : Icons::playArrow, QEasingCurve::OutCubic);
}
