/*
 * Builds the player bar for wide windows as a glass panel split into three regions: the song
 * (cover, like, add to playlist, texts) or an empty-queue note on the left, the transport and seek
 * row in the centre, and tools with a volume slider on the right. Layout is manual: layoutRegions
 * splits the width 30/40/30, mirrors each rectangle for right-to-left through visual, and then
 * runs layoutLeft and layoutRight, where toolsFor decides how many optional tools fit. Player
 * progress notifications run refresh, which follows the current song, its liked state and the
 * volume. The liked set comes from the settings' collections and is reloaded when the library
 * changes or the active profile switches.
 */
#include "widgets/player/bar/PlayerBar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <cmath>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PrefKeys.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/controls/PlaybackControls.h"
#include "widgets/player/controls/PlaybackOptionButtons.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/PlayerTime.h"
#include "widgets/player/sheets/QueueSheet.h"
#include "widgets/player/controls/SeekSlider.h"
#include "widgets/player/SongActions.h"
#include "widgets/player/bar/SongTextPair.h"

namespace {

const QColor toolWhite = QColor::fromRgba(PlayerStyle::barIdleIcon);

// Each tool is a square toolWidth button in the idle icon colour, with an object name so it can be
// found.
IconButton* tool(const QString& icon, int glyph, QWidget* parent, const QString& name)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setGlyphSize(glyph);
    button->setIconColor(toolWhite);
    button->setFixedSize(PlayerStyle::toolWidth, PlayerStyle::toolWidth);
    return button;
}

QLabel* timeLabel(QWidget* parent, Qt::Alignment align, const QString& name)
{
    // Time labels start at "0:00" until refresh or the seek slider writes a time.
    QLabel* label = Kit::label(QStringLiteral("0:00"), 11, QColor::fromRgba(PlayerStyle::secondaryText), 500, parent);
    label->setObjectName(name);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

} // namespace

PlayerBar::Tools PlayerBar::toolsFor(double regionWidth)
{
    // A non-finite width falls back to 400, and 4 px are kept back. room is what remains after the
    // two fixed tools, queue and volume.
    const double w = std::isfinite(regionWidth) ? regionWidth - 4 : 400;
    const double room = w - 2 * PlayerStyle::toolWidth;
    Tools tools;
    // If the minimum slider fits, whole tools are taken from the rest, at most 4, and the slider
    // gets the leftover. With tool width 40 and slider bounds 60 to 120, a width of 304 gives room
    // 220, 4 tools and a 60 px slider. A width of 404 gives room 320, 4 tools and a leftover of
    // 160, clamped to 120.
    if (room - PlayerStyle::volumeSliderMin >= 0) {
        tools.optional =
            std::clamp(int(std::floor((room - PlayerStyle::volumeSliderMin) / PlayerStyle::toolWidth)), 0, 4);
        const double slider = PlayerStyle::volumeSliderMin
            + (room - PlayerStyle::volumeSliderMin - PlayerStyle::toolWidth * tools.optional);
        tools.sliderWidth =
            int(std::clamp(slider, double(PlayerStyle::volumeSliderMin), double(PlayerStyle::volumeSliderMax)));
    } else {
        // Without room for the slider, only whole tools are counted and sliderWidth keeps its
        // default.
        tools.optional = std::clamp(int(std::floor(room / PlayerStyle::toolWidth)), 0, 4);
    }
    return tools;
}

// settings is dereferenced here, so it must not be null.
PlayerBar::PlayerBar(PlayerService* player, EqualizerService* equalizer, SettingsService* settings,
    PerformanceService& performance, OpenPlayer onOpen, std::function<void()> onMini, QWidget* parent)
    : GlassPanel(performance, parent), m_player(player), m_equalizer(equalizer), m_settings(*settings),
      m_onOpen(std::move(onOpen)), m_onMini(std::move(onMini))
{
    setObjectName(QStringLiteral("playerBar"));
    setRadius(PlayerStyle::barRadius);
    setBlur(PlayerStyle::barBlur);
    setFixedHeight(PlayerStyle::barHeight);

    // Left: the song, or the empty note.
    m_left = new QWidget(this);
    m_songArea = new QWidget(m_left);
    m_songArea->setObjectName(QStringLiteral("barSongArea"));
    m_songArea->setCursor(Qt::PointingHandCursor);
    // The filter on the song area turns a tap into opening the player; see eventFilter.
    m_songArea->installEventFilter(this);
    m_cover = new Artwork(std::nullopt, std::nullopt, PlayerStyle::barCover, PlayerStyle::barCoverRadius, m_songArea);
    m_cover->setObjectName(QStringLiteral("now-playing-art"));
    m_cover->setSharedTag(PlayerStyle::coverTag);
    // The cover and texts ignore the mouse, so presses reach the song area's filter; the like and
    // add buttons still take their own clicks.
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_like = tool(PlayerStyle::iconFavoriteBorder, 20, m_songArea, QStringLiteral("barLike"));
    m_like->setFixedSize(32, 32);
    m_add = tool(Icons::playlistAdd, 22, m_songArea, QStringLiteral("barAddToPlaylist"));
    m_add->setFixedSize(32, 32);
    m_texts = new SongTextPair(m_songArea);
    m_texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noSong = new QWidget(m_left);
    auto* note = new QLabel(m_noSong);
    note->setPixmap(Icons::pixmap(Icons::musicNote, 28, QColor(255, 255, 255, 77), devicePixelRatioF()));
    note->setGeometry(0, 0, 28, 28);
    note->setObjectName(QStringLiteral("noSongNote"));
    m_noSongText = Kit::label(QString(), 14, QColor::fromRgba(PlayerStyle::secondaryText), 500, m_noSong);
    m_noSongText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noSongText->setObjectName(QStringLiteral("barQueueEmpty"));
    connect(m_like, &QAbstractButton::clicked, this, [this] { like(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // Adding needs a current song; without one the click does nothing.
        if (m_song)
            Guard::start(SongActions::addToPlaylist(this, m_settings, *m_song));
    });

    // Centre: the transport and the seek row.
    m_centre = new QWidget(this);
    // The centre stays left to right in every language, so the transport and the times never
    // mirror.
    m_centre->setLayoutDirection(Qt::LeftToRight);
    m_controls = new PlaybackControls(player, PlayerStyle::barControlsScale, m_centre);
    // The opacity effect is installed once here; refresh only changes its opacity to dim the
    // controls when there is no song.
    m_controls->setGraphicsEffect(new QGraphicsOpacityEffect(m_controls));
    m_elapsed = timeLabel(m_centre, Qt::AlignRight, QStringLiteral("barElapsed"));
    m_total = timeLabel(m_centre, Qt::AlignLeft, QStringLiteral("barTotal"));
    m_seek = new SeekSlider(player, m_centre);
    m_seek->setLook({3, 5, QColor(), QColor(255, 255, 255, 0x3D), QColor(Qt::white)});
    // The elapsed time follows the seek slider's shown value instead of the player, so it updates
    // whenever that value changes.
    connect(m_seek, &SeekSlider::shownChanged, this,
        [this] { PlainText::set(m_elapsed, fmt(std::chrono::milliseconds(m_seek->shownMs()))); });

    // Right: the tools.
    m_right = new QWidget(this);
    m_lyrics = tool(Icons::lyrics, 21, m_right, QStringLiteral("barLyrics"));
    m_sleep = new SleepTimerButton(player, toolWhite, PlayerStyle::barIconSize, m_right);
    m_sleep->setFixedSize(PlayerStyle::toolWidth, PlayerStyle::toolWidth);
    m_mini = tool(Icons::pictureInPictureAlt, 20, m_right, QStringLiteral("barMini"));
    m_eq = new EqualizerButton(equalizer, toolWhite, PlayerStyle::barIconSize, m_right);
    m_eq->setFixedSize(PlayerStyle::toolWidth, PlayerStyle::toolWidth);
    m_queue = tool(Icons::queueMusic, 22, m_right, QStringLiteral("barQueue"));
    m_volume = tool(Icons::volumeUp, 21, m_right, QStringLiteral("barVolume"));
    m_volumeSlider = new ValueSlider(m_right);
    m_volumeSlider->setObjectName(QStringLiteral("barVolumeSlider"));
    m_volumeSlider->setLook({3, 5, QColor(), QColor(255, 255, 255, 0x3D), QColor(Qt::white)});
    m_volumeSlider->setMaximum(1);
    // Lyrics opens the player with true; a tap on the song area opens it with false.
    connect(m_lyrics, &QAbstractButton::clicked, this, [this] {
        if (m_onOpen)
            m_onOpen(true);
    });
    connect(m_mini, &QAbstractButton::clicked, this, [this] {
        if (m_onMini)
            m_onMini();
    });
    connect(m_queue, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            showQueueSheet(this, m_player);
    });
    connect(m_volume, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->setVolume(m_player->volume() != 0 ? 0.0 : PlayerStyle::unmutedVolume));
    });
    connect(m_volumeSlider, &ValueSlider::moved, this, [this](double value) {
        if (m_player)
            Guard::start(m_player->setVolume(value));
    });

    if (player)
        connect(player, &PlayerService::progress, this, &PlayerBar::refresh);
    // The connection is kept so the destructor can drop it explicitly.
    m_libraryConnection =
        connect(&m_settings.libraryChanges(), &LibraryChanges::changed, this, [this] { loadLiked(); });
    // Another profile's library is another liked set, and other ids for the same files.
    m_settings.store().watch<QString>(PrefKeys::activeProfile, this, [this](const QString&) { loadLiked(); });
    LocaleBinding::attach(this, [this] { retranslate(); });
    // The first load also runs refresh, which fills the bar from the player.
    loadLiked();
}

PlayerBar::~PlayerBar()
{
    // The library connection is dropped at the start of destruction, so a library change can no
    // longer reach loadLiked while the bar is being torn down.
    disconnect(m_libraryConnection);
}

void PlayerBar::loadLiked()
{
    // Store failures reach the application's handler; the set stays as it was.
    Guard::run([this] {
        m_liked = m_settings.collections().getFavoriteIdsSet();
        m_likeSongId.reset(); // the song's id in this library is looked up again
        refresh();
    });
}

void PlayerBar::like()
{
    if (!m_song)
        return;
    // A copy, so the song being toggled stays fixed even if m_song is replaced while the write
    // runs; the lambda holds it by reference.
    const Song song = *m_song;
    // The current state decides the direction of the toggle; the icon itself changes only after
    // the reload refreshes the bar.
    const bool liked = SongActions::isLiked(m_liked, m_libraryId, song);
    // The write raises libraryChanges, which reloads the set.
    Guard::run([this, &song, liked] { SongActions::toggleLike(m_settings, song, liked); });
}

void PlayerBar::retranslate()
{
    PlainText::set(m_noSongText, L::of(this, Texts::queue_empty));
    const auto tip = [this](QWidget* w, TextKey key) {
        const QString text = L::of(this, key);
        PlainText::setToolTip(w, text);
        w->setAccessibleName(text);
    };
    tip(m_add, Texts::add_to_playlist);
    tip(m_lyrics, Texts::lyrics);
    tip(m_mini, Texts::mini_player);
    tip(m_queue, Texts::queue);
    tip(m_volume, Texts::volume);
    // Clearing the shown liked state makes refresh rewrite the like icon and its tooltip in the
    // new language.
    m_shownLiked.reset();
    refresh();
}

void PlayerBar::refresh()
{
    if (!m_player)
        return;
    const std::optional<Song>& song = m_player->currentSong();
    // A switch between no song and a song with an empty id counts as a change too, since the id
    // comparison alone sees empty on both sides.
    const bool songChanged =
        (song ? song->id : QString()) != (m_song ? m_song->id : QString()) || song.has_value() != m_song.has_value();
    m_song = song;
    // Exactly one of the song area and the empty note is visible.
    m_songArea->setVisible(song.has_value());
    m_noSong->setVisible(!song.has_value());
    if (song) {
        if (songChanged)
            m_cover->setSource(song->streamUrl, song->coverUrl);
        m_texts->show(song->id, song->title, song->artist);
        // The library id is looked up again after a song change or after loadLiked cleared
        // m_likeSongId. It is reset before the lookup, so a failed lookup leaves it empty instead
        // of keeping the previous song's id.
        if (songChanged || !m_likeSongId || *m_likeSongId != song->id) {
            m_likeSongId = song->id;
            m_libraryId.reset();
            Guard::run([&] { m_libraryId = SongActions::libraryId(m_settings, *song); });
        }
        const bool liked = SongActions::isLiked(m_liked, m_libraryId, *song);
        if (!m_shownLiked || *m_shownLiked != liked) {
            // Animation plays only when a state was already shown, the song is the same and
            // animations are allowed. The first display, a language change and a song change
            // switch the heart instantly.
            const bool animate = m_shownLiked.has_value() && !songChanged && AnimationGate::allows(m_like);
            m_shownLiked = liked;
            // The new heart scales in (a song change just shows it).
            const QString heart = liked ? Icons::favorite : PlayerStyle::iconFavoriteBorder;
            if (animate)
                m_like->switchIcon(heart, PlayerStyle::heartMs, QEasingCurve::OutElastic);
            else
                m_like->setIconName(heart);
            m_like->setIconColor(liked ? Kit::accent(this) : toolWhite);
            PlainText::setToolTip(m_like, L::of(this, liked ? Texts::favorite_remove : Texts::favorite_add));
        }
    }
    // Without a song the controls are dimmed, ignore the mouse and leave the tab order; with a
    // song all three are undone.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_controls->graphicsEffect()))
        effect->setOpacity(song ? 1.0 : PlayerStyle::dimmedControls);
    m_controls->setAttribute(Qt::WA_TransparentForMouseEvents, !song);
    for (QAbstractButton* b : m_controls->findChildren<QAbstractButton*>())
        b->setFocusPolicy(song ? Qt::TabFocus : Qt::NoFocus);

    m_seek->refresh();
    PlainText::set(m_total, fmt(m_player->duration()));
    m_lyrics->setEnabled(song.has_value());
    const double volume = m_player->volume();
    m_volume->setIconName(volume != 0 ? Icons::volumeUp : Icons::volumeOff);
    // The slider is not moved while the user drags it, so the player's echo cannot fight the
    // handle.
    if (!m_volumeSlider->dragging())
        m_volumeSlider->setValue(std::clamp(volume, 0.0, 1.0));
    if (songChanged)
        layoutLeft();
}

QRect PlayerBar::visual(const QRect& logical, const QRect& within) const
{
    // In left-to-right layouts the rectangle is used as is.
    if (layoutDirection() != Qt::RightToLeft)
        return logical;
    QRect r = logical;
    // Mirrors across within: the new left is within.left + within.right - logical.right. With
    // within spanning 0 to 399, a box at x 10 and width 28 (right 37) moves to x 362, again 10 px
    // from the nearer edge.
    r.moveLeft(within.left() + within.right() - logical.right());
    return r;
}

void PlayerBar::resizeEvent(QResizeEvent* event)
{
    GlassPanel::resizeEvent(event);
    layoutRegions();
}

void PlayerBar::changeEvent(QEvent* event)
{
    // A direction change mirrors every rectangle, so all regions are laid out again.
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutRegions();
    GlassPanel::changeEvent(event);
}

void PlayerBar::layoutRegions()
{
    const QRect inner = rect().adjusted(PlayerStyle::barInnerH, 0, -PlayerStyle::barInnerH, 0);
    const int iw = std::max(0, inner.width());
    // Left and right each get 30% of the inner width, rounded, and the centre gets the rest, e.g.
    // 1000 gives 300, 400 and 300, and 1001 gives 300, 401 and 300.
    const int lw = int(std::lround(iw * 0.3));
    const int rw = lw;
    const int cw = iw - lw - rw;
    // Regions are mirrored within the whole bar, so in right-to-left layouts the song sits on the
    // right and the tools on the left.
    m_regions[0] = visual(QRect(inner.left(), 0, lw, height()), rect());
    m_regions[1] = visual(QRect(inner.left() + lw, 0, cw, height()), rect());
    m_regions[2] = visual(QRect(inner.left() + lw + cw, 0, rw, height()), rect());
    m_left->setGeometry(m_regions[0]);
    m_centre->setGeometry(m_regions[1]);
    m_right->setGeometry(m_regions[2]);
    layoutLeft();

    // Centre: the transport above the seek row, centred vertically.
    const int controlsH = m_controls->sizeHint().height();
    const int seekH = 18;
    // The transport and seek row are centred as one block; top is clamped at 0 when the bar is
    // shorter than both.
    const int top = std::max(0, (height() - controlsH - seekH) / 2);
    m_controls->setGeometry(0, top, cw, controlsH);
    const QRect row(0, top + controlsH, cw, seekH);
    // The centre runs left to right in every language.
    m_elapsed->setGeometry(QRect(row.left(), row.top(), PlayerStyle::timeBox, seekH));
    // The slider sits between the two time boxes with 6 px gaps, and its width is clamped at 0
    // when the centre is too narrow.
    m_seek->setGeometry(QRect(
        row.left() + PlayerStyle::timeBox + 6, row.top(), std::max(0, cw - 2 * PlayerStyle::timeBox - 12), seekH));
    // row.right() + 1 is the row's exclusive end, so the total box ends exactly at the right edge.
    m_total->setGeometry(QRect(row.right() + 1 - PlayerStyle::timeBox, row.top(), PlayerStyle::timeBox, seekH));
    layoutRight();
}

void PlayerBar::layoutLeft()
{
    const int w = m_regions[0].width();
    const int h = height();
    // Like and add appear only when the left region is at least likesFrom wide.
    m_showLikes = w >= PlayerStyle::likesFrom;
    const QRect area(0, 0, w, h);
    m_songArea->setGeometry(area);
    m_noSong->setGeometry(area);
    // The note is found by the object name set in the constructor.
    m_noSong->findChild<QLabel*>(QStringLiteral("noSongNote"))
        ->setGeometry(visual(QRect(0, (h - 28) / 2, 28, 28), area));
    m_noSongText->setGeometry(visual(QRect(38, 0, std::max(0, w - 38), h), area));
    // The empty text is elided again on every layout, since both the width and the language may
    // have changed.
    m_noSongText->setText(
        m_noSongText->fontMetrics().elidedText(L::of(this, Texts::queue_empty), Qt::ElideRight, std::max(0, w - 38)));
    // x runs from the start: cover plus 8, then 64 for like and add when shown, then 4, and the
    // texts take what is left.
    int x = 0;
    m_cover->setGeometry(
        visual(QRect(x, (h - PlayerStyle::barCover) / 2, PlayerStyle::barCover, PlayerStyle::barCover), area));
    x += PlayerStyle::barCover + 8;
    m_like->setVisible(m_showLikes);
    m_add->setVisible(m_showLikes);
    if (m_showLikes) {
        m_like->setGeometry(visual(QRect(x, (h - 32) / 2, 32, 32), area));
        m_add->setGeometry(visual(QRect(x + 32, (h - 32) / 2, 32, 32), area));
        x += 64;
    }
    x += 4;
    m_texts->setGeometry(visual(QRect(x, 0, std::max(0, w - x), h), area));
}

void PlayerBar::layoutRight()
{
    const QRect region(0, 0, m_regions[2].width(), height());
    const Tools tools = toolsFor(region.width());
    // The optional tools appear in this order and are dropped from the end first: equalizer, then
    // mini, sleep and lyrics.
    QWidget* optional[] = {m_lyrics, m_sleep, m_mini, m_eq};
    QList<QWidget*> row;
    for (int i = 0; i < 4; ++i) {
        optional[i]->setVisible(i < tools.optional);
        if (i < tools.optional)
            row.append(optional[i]);
    }
    row.append(m_queue);
    row.append(m_volume);
    m_volumeSlider->setVisible(tools.sliderWidth > 0);
    // The row is right-aligned; its width is 40 per tool plus the slider plus 4, e.g. two optional
    // tools, queue, volume and a 100 px slider give 4 × 40 + 100 + 4 = 264.
    int width = 40 * int(row.size()) + tools.sliderWidth + 4;
    int x = region.width() - width;
    const int y = (height() - PlayerStyle::toolWidth) / 2;
    for (QWidget* w : row) {
        // Tools sit side by side from x, each mirrored within the right region.
        w->setGeometry(visual(QRect(x, y, PlayerStyle::toolWidth, PlayerStyle::toolWidth), region));
        x += PlayerStyle::toolWidth;
    }
    if (tools.sliderWidth > 0)
        m_volumeSlider->setGeometry(visual(QRect(x, (height() - 20) / 2, tools.sliderWidth, 20), region));
}

QList<QWidget*> PlayerBar::shownTools() const
{
    QList<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(m_lyrics), static_cast<QWidget*>(m_sleep), static_cast<QWidget*>(m_mini),
             static_cast<QWidget*>(m_eq), static_cast<QWidget*>(m_queue), static_cast<QWidget*>(m_volume),
             static_cast<QWidget*>(m_volumeSlider)}) {
        // Visibility is judged relative to m_right, so the list reflects layoutRight's choices
        // even while the bar itself is hidden.
        if (w->isVisibleTo(m_right))
            out.append(w);
    }
    return out;
}

bool PlayerBar::eventFilter(QObject* watched, QEvent* event)
{
    // The press is swallowed so that only the release decides the tap.
    if (watched == m_songArea && event->type() == QEvent::MouseButtonPress)
        return true;
    if (watched == m_songArea && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left release inside the song area with a current song opens the player; releasing
        // outside cancels.
        if (mouse->button() == Qt::LeftButton && m_songArea->rect().contains(mouse->position().toPoint()) && m_song
            && m_onOpen)
            m_onOpen(false);
        return true;
    }
    return GlassPanel::eventFilter(watched, event);
}
