/*
 * A slider from 0 to maxSeconds and a fixed-width label show the player's crossfade length. When
 * the user moves the slider, the value goes to the player through setFadeSeconds. The player's
 * fadeSecondsChanged signal, or a locale change, calls refresh, which reads the value back without
 * sending it out again.
 */
#include "widgets/player/controls/CrossfadeSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/common/SliderDirection.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"

QString CrossfadeSlider::valueText(const QObject* context, int seconds)
{
    // A value of 0 is shown as the localized "off" text, not as zero seconds.
    if (seconds == 0)
        return L::of(context, Texts::off);
    return L::of(context, Texts::n_seconds, {{QStringLiteral("n"), QString::number(seconds)}});
}

CrossfadeSlider::CrossfadeSlider(PlayerService* player, QWidget* parent) : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("crossfadeSlider"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_slider = new QSlider(Qt::Horizontal, this);
    SliderDirection::follow(m_slider);
    m_slider->setRange(0, maxSeconds);
    m_slider->setSingleStep(1);
    // With a page step of 1, clicking the groove or pressing Page Up or Page Down moves a single
    // second, like the arrow keys.
    m_slider->setPageStep(1);
    m_slider->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_slider, 1);
    m_value = Kit::label(QString(), 13, Qt::white, 500, this);
    m_value->setFixedWidth(PlayerStyle::crossfadeTextWidth);
    m_value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(m_value);
    connect(m_slider, &QSlider::valueChanged, this, [this](int seconds) {
        const QString text = valueText(this, seconds);
        PlainText::set(m_value, text);
        PlainText::setToolTip(m_slider, text);
        if (m_player)
            Guard::start(m_player->setFadeSeconds(seconds));
    });
    if (player)
        connect(player, &PlayerService::fadeSecondsChanged, this, &CrossfadeSlider::refresh);
    LocaleBinding::attach(this, [this] { refresh(); });
}

void CrossfadeSlider::refresh()
{
    // With no player, the slider keeps its own value, so a locale change still rewrites the label
    // in the new language.
    const int seconds = m_player ? m_player->fadeSeconds() : m_slider->value();
    {
        // Blocking signals keeps this programmatic change out of the valueChanged lambda, which
        // would otherwise send the value back to the player.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(seconds);
    }
    const QString text = valueText(this, seconds);
    PlainText::set(m_value, text);
    PlainText::setToolTip(m_slider, text);
}
