/*
 * Three IconButton subclasses share one pattern. A click opens an option sheet through
 * Guard::start if the service still exists. The service's change signal and each locale change
 * call refresh, which colours the glyph with the accent while active() is true and with the idle
 * colour otherwise. Services are held in QPointers, so once a service is destroyed, clicks do
 * nothing and active() returns false.
 */
#include "widgets/player/controls/PlaybackOptionButtons.h"

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/media/LyricsService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/sheets/PlaybackOptionSheets.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/sheets/SleepTimer.h"

PlaybackOptionsButton::PlaybackOptionsButton(PlayerService* player, EqualizerService* equalizer, LyricsService* lyrics,
    QColor idle, int iconSize, QWidget* parent)
    : IconButton(Icons::tune, parent), m_player(player), m_equalizer(equalizer), m_lyrics(lyrics),
      m_idle(std::move(idle))
{
    setObjectName(QStringLiteral("playbackOptionsButton"));
    setGlyphSize(iconSize);
    // Only the player is checked here. The equalizer and lyrics pointers go to the sheet as they
    // are, which may be null.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(showPlaybackOptionsSheet(this, m_player, m_equalizer, m_lyrics));
    });
    // Only PlayerService::changed is followed, which is enough because active() reads nothing but
    // the player's speed and normalisation.
    if (player)
        connect(player, &PlayerService::changed, this, &PlaybackOptionsButton::refresh);
    LocaleBinding::attach(this, [this] {
        const QString tip = L::of(this, Texts::playback_options);
        PlainText::setToolTip(this, tip);
        setAccessibleName(tip);
        refresh();
    });
}

bool PlaybackOptionsButton::active() const
{
    // The comparison with 1.0 is exact, so any speed other than exactly 1 counts as active.
    return m_player && (m_player->speed() != 1.0 || m_player->normalize());
}

void PlaybackOptionsButton::refresh()
{
    setIconColor(active() ? Kit::accent(this) : m_idle);
}

EqualizerButton::EqualizerButton(EqualizerService* equalizer, QColor idle, int iconSize, QWidget* parent)
    : IconButton(Icons::equalizer, parent), m_equalizer(equalizer), m_idle(std::move(idle))
{
    setObjectName(QStringLiteral("equalizerButton"));
    setGlyphSize(iconSize);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_equalizer)
            Guard::start(showEqualizerSheet(this, m_equalizer));
    });
    if (equalizer)
        connect(equalizer, &EqualizerService::changed, this, &EqualizerButton::refresh);
    LocaleBinding::attach(this, [this] {
        const QString tip = L::of(this, Texts::equalizer);
        PlainText::setToolTip(this, tip);
        setAccessibleName(tip);
        refresh();
    });
}

bool EqualizerButton::active() const
{
    return m_equalizer && m_equalizer->enabled();
}

void EqualizerButton::refresh()
{
    setIconColor(active() ? Kit::accent(this) : m_idle);
}

SleepTimerButton::SleepTimerButton(PlayerService* player, QColor idle, int iconSize, QWidget* parent)
    : IconButton(PlayerStyle::iconMoonOutline, parent), m_player(player), m_idle(std::move(idle))
{
    setObjectName(QStringLiteral("sleepTimerButton"));
    setGlyphSize(iconSize);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(showSleepTimerSheet(this, m_player));
    });
    if (player)
        connect(player, &PlayerService::changed, this, &SleepTimerButton::refresh);
    // Here the locale hook only calls refresh, which also rebuilds the translated tooltip and the
    // accessible name.
    LocaleBinding::attach(this, [this] { refresh(); });
}

bool SleepTimerButton::active() const
{
    return m_player && (m_player->sleepEndsAt().has_value() || m_player->sleepAtEndOfSong());
}

void SleepTimerButton::refresh()
{
    const bool on = active();
    // Unlike the other two buttons, this one also swaps between an outline moon and a filled moon
    // while active.
    setIconName(on ? PlayerStyle::iconMoonFilled : PlayerStyle::iconMoonOutline);
    setIconColor(on ? Kit::accent(this) : m_idle);
    const QString title = L::of(this, Texts::sleep_timer);
    // The tooltip is the title alone, or "title: label" when sleepTimerLabel returns text for the
    // player's current timer.
    const std::optional<QString> label = sleepTimerLabel(this, m_player);
    const QString tip = label ? title + QStringLiteral(": ") + *label : title;
    // Comparing against the converted form first avoids resetting an unchanged tooltip on every
    // PlayerService::changed.
    if (toolTip() != PlainText::toolTipOf(tip))
        PlainText::setToolTip(this, tip);
    setAccessibleName(tip);
}
