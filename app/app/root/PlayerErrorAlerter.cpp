/*
 * Wraps one child with no margins and turns the player's pending error into a MessageBar text.
 * setPlayer connects the change signal and checks at once, so an error raised before the
 * connection is still shown. show consumes the error, so each error is shown once.
 */
#include "app/root/PlayerErrorAlerter.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "services/engine/AudioEngine.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/kit/overlays/MessageBar.h"

PlayerErrorAlerter::PlayerErrorAlerter(QWidget* child, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("playerErrorAlerter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void PlayerErrorAlerter::setPlayer(PlayerService* player)
{
    // Drops the old player's connections so only the current player triggers show.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (!player)
        return;
    connect(player, &PlayerService::changed, this, &PlayerErrorAlerter::show);
    show();
}

void PlayerErrorAlerter::show()
{
    if (!m_player)
        return;
    const std::optional<PlayerError> error = m_player->playerError();
    if (!error)
        return;
    // Taken before the text is built, so a later change signal finds no error and shows nothing
    // again.
    m_player->consumePlayerError();
    // After the next frame, and only while the alert still exists.
    // Without an audio output or the audio library nothing can play: that is said in words, not
    // in mpv's.
    const std::optional<QString> missingLibrary = AudioEngine::missingLibraryIn(error->detail);
    // Picked in order: a missing audio library named in the detail, a lost output, a failed
    // output, and otherwise the generic text carrying the error's own text.
    const QString text = missingLibrary
        ? L::of(this, Texts::audio_library_missing, {{QStringLiteral("name"), *missingLibrary}})
        : error->kind == PlayerErrorKind::outputLost ? L::of(this, Texts::audio_output_lost)
        : error->kind == PlayerErrorKind::output
        ? L::of(this, Texts::audio_output_failed)
        : L::of(this, Texts::playback_error, {{QStringLiteral("error"), error->text()}});
    // The guarded pointer lets the zero-delay call skip the bar when this widget is gone by the
    // time it runs.
    QPointer<PlayerErrorAlerter> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            MessageBar::show(self, text);
    });
}
