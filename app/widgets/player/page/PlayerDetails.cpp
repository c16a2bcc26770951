/*
 * Builds the player details column from top to bottom: title and artist beside the add and like
 * buttons, the seek slider, the elapsed and total times, the transport controls and a volume row.
 * The seek slider's shown position drives the elapsed label. show and showPosition refresh the
 * title, artist, like state, total time and volume. Volume moves go to the player through
 * Guard::start, while like and add clicks are only passed on as signals.
 */
#include "widgets/player/page/PlayerDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/controls/PlaybackControls.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/PlayerTime.h"
#include "widgets/player/controls/SeekSlider.h"

PlayerDetails::PlayerDetails(PlayerService* player, QWidget* parent) : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("playerDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Two lines at most, the second cut with an ellipsis at whatever width the column gives.
    m_title = new ElidedText(22, 700, Qt::white, this);
    m_title->setObjectName(QStringLiteral("playerTitle"));
    m_title->setMaxLines(2);
    // An ignored horizontal policy keeps a long title from widening the column; it wraps and
    // elides instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_artist = new ElidedText(15, 400, QColor::fromRgba(PlayerStyle::secondaryText), this);
    m_artist->setFontHeight(true);
    // The artist line lets clicks go through to what lies under it.
    m_artist->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_artist->setObjectName(QStringLiteral("playerArtist"));
    texts->addWidget(m_title);
    texts->addWidget(m_artist);
    head->addLayout(texts, 1);
    m_add = new IconButton(Icons::playlistAdd, this);
    m_add->setObjectName(QStringLiteral("playerAddToPlaylist"));
    m_like = new IconButton(PlayerStyle::iconFavoriteBorder, this);
    m_like->setObjectName(QStringLiteral("playerLike"));
    head->addWidget(m_add, 0, Qt::AlignVCenter);
    head->addWidget(m_like, 0, Qt::AlignVCenter);
    column->addLayout(head);
    column->addSpacing(14);

    m_seek = new SeekSlider(player, this);
    m_seek->setLook({4, 7, QColor(Qt::white), QColor(255, 255, 255, 0x3D), QColor(Qt::white)});
    column->addWidget(m_seek);
    column->addSpacing(8);
    auto* timeRow = new QWidget(this);
    // Fixed left to right, so elapsed stays left and total right even in a right-to-left layout.
    timeRow->setLayoutDirection(Qt::LeftToRight);
    auto* times = new QHBoxLayout(timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    m_elapsed = Kit::label(QStringLiteral("0:00"), 12, QColor::fromRgba(PlayerStyle::secondaryText), 500, this);
    m_elapsed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_elapsed->setObjectName(QStringLiteral("playerElapsed"));
    m_total = Kit::label(QStringLiteral("0:00"), 12, QColor::fromRgba(PlayerStyle::secondaryText), 500, this);
    m_total->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_total->setObjectName(QStringLiteral("playerTotal"));
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_total);
    column->addWidget(timeRow);
    column->addSpacing(10);
    m_controls = new PlaybackControls(player, 1, this);
    column->addWidget(m_controls);
    column->addSpacing(14);

    auto* volumeLine = new QWidget(this);
    // Fixed left to right like the time row, so the quieter icon stays on the left.
    volumeLine->setLayoutDirection(Qt::LeftToRight);
    auto* volumeRow = new QHBoxLayout(volumeLine);
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->setSpacing(8);
    auto* down = new QLabel(this);
    down->setPixmap(
        Icons::pixmap(Icons::volumeDown, 20, QColor::fromRgba(PlayerStyle::secondaryText), devicePixelRatioF()));
    auto* up = new QLabel(this);
    up->setPixmap(
        Icons::pixmap(Icons::volumeUp, 20, QColor::fromRgba(PlayerStyle::secondaryText), devicePixelRatioF()));
    m_volume = new ValueSlider(this);
    m_volume->setObjectName(QStringLiteral("playerVolume"));
    m_volume->setLook({3, 6, QColor(Qt::white), QColor(255, 255, 255, 0x3D), QColor(Qt::white)});
    // The range tops out at 1, matching the 0..1 clamp that show applies to the player's volume.
    m_volume->setMaximum(1);
    volumeRow->addWidget(down);
    volumeRow->addWidget(m_volume, 1);
    volumeRow->addWidget(up);
    column->addWidget(volumeLine);

    // The elapsed label follows what the slider shows rather than the player.
    connect(m_seek, &SeekSlider::shownChanged, this,
        [this] { PlainText::set(m_elapsed, fmt(std::chrono::milliseconds(m_seek->shownMs()))); });
    connect(m_volume, &ValueSlider::moved, this, [this](double v) {
        // m_player is a QPointer, so moves after the player is gone are dropped.
        if (m_player)
            Guard::start(m_player->setVolume(v));
    });
    connect(m_like, &QAbstractButton::clicked, this, &PlayerDetails::likePressed);
    connect(m_add, &QAbstractButton::clicked, this, &PlayerDetails::addPressed);
}

void PlayerDetails::show(const std::optional<Song>& song, bool liked)
{
    // With no song, the previous title and artist stay in place.
    if (song) {
        m_title->setText(song->title);
        m_artist->setText(song->artist);
    }
    const QColor accent = Kit::accent(this);
    // The icon, its colour and both tooltips are set on every call, so accent or language changes
    // appear at the next show.
    m_like->setIconName(liked ? Icons::favorite : PlayerStyle::iconFavoriteBorder);
    m_like->setIconColor(liked ? accent : QColor(Qt::white));
    PlainText::setToolTip(m_like, L::of(this, liked ? Texts::favorite_remove : Texts::favorite_add));
    PlainText::setToolTip(m_add, L::of(this, Texts::add_to_playlist));
    showPosition();
    if (m_player) {
        // The volume is not overwritten while the user drags it, so the slider does not jump under
        // the pointer.
        if (!m_volume->dragging())
            m_volume->setValue(std::clamp(m_player->volume(), 0.0, 1.0));
    }
}

void PlayerDetails::showPosition()
{
    // The seek slider is refreshed first; the total then comes from the player's current duration,
    // or stays as it is without a player.
    m_seek->refresh();
    if (m_player)
        PlainText::set(m_total, fmt(m_player->duration()));
}
