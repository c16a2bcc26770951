/*
 * Lays out the now-playing page by hand on every show and resize rather than through layouts.
 * Narrow pages stack the cover or the narrow lyrics, the visualizer and the scrolling details in
 * one column; wide pages put that column beside a glass lyrics panel. refresh follows the player's
 * current song, looks up its id in the active library and updates the details and like state.
 * loadLiked reloads the liked set when the profile changes. The lyrics views are created lazily by
 * ensureLyricsViews, which layoutContent calls before it places them.
 */
#include "screens/player/PlayerScreen.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include "widgets/kit/style/Accent.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/page/CoverShadow.h"
#include "widgets/player/page/PlayerDetails.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/media/LyricsService.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/store/PrefKeys.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/backdrop/CachedLayer.h"
#include "widgets/backdrop/GlassPanel.h"
#include "widgets/backdrop/PlayerBackdrop.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/controls/ClearScroll.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/SeeThrough.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/player/visualizer/AudioVisualizer.h"
#include "widgets/player/lyrics/LyricsView.h"
#include "widgets/player/controls/PlaybackOptionButtons.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/sheets/QueueSheet.h"
#include "widgets/player/SongActions.h"
#include "widgets/player/SongListener.h"

namespace {

// Fixed height of the app bar; the body starts below it.
constexpr int appBarHeight = 56;
constexpr double coverRadius = 18;
constexpr int fadeMs = 300;
// Lower bound that the narrow layout's main area never shrinks below.
constexpr int smallestCover = 160;

IconButton* barButton(const QString& icon, QWidget* parent, const QString& name)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setGlyphSize(PlayerStyle::screenIconSize);
    return button;
}

// Fades a widget from transparent to opaque over fadeMs. When AnimationGate disallows motion, the
// widget is left as it is, at full opacity.
void fadeIn(QWidget* widget)
{
    if (!AnimationGate::allows(widget))
        return;
    // A cached part is faded through its layer's opacity, so no graphics effect is stacked on it.
    if (CachedLayer* layer = CachedLayer::of(widget)) {
        auto* animation = new QPropertyAnimation(layer, "opacity", widget);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(fadeMs);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        Motion::track(animation);
        return;
    }
    // Otherwise a temporary opacity effect is used. It is removed when the animation finishes, so
    // the widget does not keep paying for the effect.
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(fadeMs);
    QObject::connect(
        animation, &QAbstractAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(animation);
}

} // namespace

int PlayerScreen::narrowCoverSide(int width, int height)
{
    // Example: a 400×744 content area gives h = clamp(342, 160, 420) = 342, then clamp(336, 160,
    // 342) = 336. A 300-tall area caps the side at 160.
    const int h = std::clamp(int(height * 0.46), 160, 420);
    // std::max keeps the upper bound at or above the lower one, which std::clamp requires.
    return std::clamp(width - 64, 160, std::max(160, h));
}

int PlayerScreen::wideColumnWidth(int pageWidth)
{
    // Example: a 1200-wide page gives 456; a 900-wide page gives 342; anything above about 1263
    // stops at 480.
    return std::clamp(int(pageWidth * 0.38), 340, 480);
}

int PlayerScreen::wideCoverSide(int availableWidth, int availableHeight)
{
    // Example: 456 available wide and 436 high gives 436. A height squeezed below 160 still yields
    // 160.
    return std::clamp(std::min(availableWidth, availableHeight), 160, 460);
}

PlayerScreen::PlayerScreen(PlayerService* player, SettingsService* settings, EqualizerService* equalizer,
    PerformanceService& performance, VisualizerService& visualizer, LyricsService* lyricsService, bool lyrics,
    QWidget* parent)
    : QWidget(parent), m_player(player), m_equalizer(equalizer), m_lyricsService(lyricsService),
      m_performance(performance), m_settings(*settings), m_lyrics(lyrics)
{
    setObjectName(QStringLiteral("playerScreen"));
    auto* backdrop = new PlayerBackdrop(performance, this);
    m_backdrop = backdrop;
    // The listener hands each new song to the backdrop together with the current accent, so the
    // wash follows the song.
    m_listener = new SongListener(
        player, [this, backdrop](const std::optional<Song>& song) { backdrop->setSong(song, Kit::accent(this)); },
        this);

    m_content = new QWidget;
    backdrop->setContent(m_content);

    // The app bar.
    m_appBar = new QWidget(m_content);
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(0);
    m_close = barButton(Icons::expandMore, m_appBar, QStringLiteral("playerClose"));
    m_close->setGlyphSize(28);
    bar->addWidget(m_close);
    m_title = Kit::label(QString(), 13, QColor::fromRgba(PlayerStyle::secondaryText), 700, m_appBar);
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 1);
    m_lyricsToggle = barButton(Icons::lyrics, m_appBar, QStringLiteral("playerLyricsToggle"));
    m_sleep = new SleepTimerButton(player, Qt::white, PlayerStyle::screenIconSize, m_appBar);
    m_eq = new EqualizerButton(equalizer, Qt::white, PlayerStyle::screenIconSize, m_appBar);
    m_options =
        new PlaybackOptionsButton(player, equalizer, lyricsService, Qt::white, PlayerStyle::screenIconSize, m_appBar);
    m_queueButton = barButton(Icons::queueMusic, m_appBar, QStringLiteral("playerQueue"));
    for (QWidget* w :
        {static_cast<QWidget*>(m_lyricsToggle), m_sleep, m_eq, m_options, static_cast<QWidget*>(m_queueButton)})
        bar->addWidget(w);

    // The body.
    m_body = new QWidget(m_content);
    m_empty = Kit::label(QString(), 16, QColor::fromRgba(PlayerStyle::secondaryText), 500, m_body);
    m_empty->setObjectName(QStringLiteral("playerQueueEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_leftColumn = new QWidget(m_body);
    m_cover = new Artwork(std::nullopt, std::nullopt, 300, coverRadius, m_leftColumn);
    m_cover->setObjectName(QStringLiteral("now-playing-art"));
    m_cover->setSharedTag(PlayerStyle::coverTag);
    m_cover->setCursor(Qt::PointingHandCursor);
    // The filter turns a tap on the cover into showing the lyrics in narrow pages; see
    // eventFilter.
    m_cover->installEventFilter(this);
    const CoverShadow::Look shadowLook{coverRadius, QColor(0, 0, 0, 140), QPointF(0, 24), 50};
    m_coverShadow = new CoverShadow(m_cover, shadowLook, m_body);
    // The artwork and the shadow widget share one look, so the shadow matches the cover's
    // rounding, offset and blur.
    m_cover->setSharedShadow({shadowLook.color, shadowLook.offset, shadowLook.blurRadius}, m_coverShadow);
    m_visualizer = new AudioVisualizer(player, visualizer, performance, Kit::accent(this), 36, m_leftColumn);
    // The bars move more often than the wash: their ticks go straight into the window with it.
    backdrop->setDirectPart(m_visualizer, [this](QPainter& painter) { m_visualizer->paintBars(painter); });
    // The visualizer writes its bars through the backdrop, which owns the window surface they are
    // painted into.
    m_visualizer->setWriter([backdrop](const QRect& area) { return backdrop->writePart(area); });
    m_details = new PlayerDetails(player);
    m_detailsArea = new QScrollArea(m_leftColumn);
    m_detailsArea->setObjectName(QStringLiteral("playerDetailsArea"));
    m_detailsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ClearScroll::prepare(m_detailsArea);
    ClearScroll::setContent(m_detailsArea, m_details);

    // Over the moving wash, each part is drawn from its picture until it changes. The details
    // keep one picture a row, so a position tick redraws only the seek line and the times.
    QList<QWidget*> parts{m_appBar, m_empty, m_cover, m_coverShadow};
    // Only the details' direct children get cached layers, which gives one cached picture per row.
    parts.append(m_details->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    for (QWidget* part : parts)
        CachedLayer::install(part);
    for (QWidget* container : {m_content, m_body, m_leftColumn, static_cast<QWidget*>(m_detailsArea),
             m_detailsArea->viewport(), static_cast<QWidget*>(m_details)})
        SeeThrough::mark(container);

    // Closing needs an enclosing PageStack; without one the button does nothing.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (PageStack* stack = PageStack::of(this))
            stack->close(this);
    });
    connect(m_lyricsToggle, &QAbstractButton::clicked, this, [this] { setShowsLyricsPanel(!m_lyrics); });
    connect(m_queueButton, &QAbstractButton::clicked, this, [this] {
        // m_player is a QPointer, so once the player is gone the queue button does nothing.
        if (m_player)
            showQueueSheet(this, m_player);
    });
    connect(m_details, &PlayerDetails::likePressed, this, [this] { like(); });
    connect(m_details, &PlayerDetails::addPressed, this, [this] {
        // Adding to a playlist needs a current song; without one the press is ignored.
        if (m_song)
            Guard::start(SongActions::addToPlaylist(this, m_settings, *m_song));
    });
    // Without a player nothing drives refresh from outside, and refresh itself returns early.
    if (player) {
        connect(player, &PlayerService::changed, this, &PlayerScreen::refresh);
        // A position tick moves the seek line and the times only.
        connect(player, &PlayerService::progress, m_details, &PlayerDetails::showPosition);
    }
    LocaleBinding::attach(this, [this] { retranslate(); });
    // Another profile's library is another liked set, and other ids for the same files.
    m_settings.store().watch<QString>(PrefKeys::activeProfile, this, [this](const QString&) { loadLiked(); });
    // Runs last, so its refresh sees every widget built above.
    loadLiked();
}

void PlayerScreen::loadLiked()
{
    // Resetting m_likeSongId makes the next refresh fail its id check, so the song's id in the
    // newly active library is looked up again.
    Guard::run([this] {
        m_liked = m_settings.collections().getFavoriteIdsSet();
        m_likeSongId.reset(); // the song's id in this library is looked up again
        refresh();
    });
}

void PlayerScreen::like()
{
    if (!m_song)
        return;
    // A local copy is used because loadLiked's refresh reassigns m_song while the lambda still
    // holds a reference to the song.
    const Song song = *m_song;
    // The liked state read here is what toggleLike flips; loadLiked then rereads the set, so the
    // heart reflects what was actually stored.
    const bool liked = SongActions::isLiked(m_liked, m_libraryId, song);
    Guard::run([this, &song, liked] {
        SongActions::toggleLike(m_settings, song, liked);
        loadLiked();
    });
}

void PlayerScreen::retranslate()
{
    // The title is uppercased after translation, so each locale's text gets the same treatment.
    PlainText::set(m_title, L::of(this, Texts::now_playing).toUpper());
    PlainText::set(m_empty, L::of(this, Texts::queue_empty));
    PlainText::setToolTip(m_close, L::of(this, Texts::close));
    PlainText::setToolTip(m_lyricsToggle, L::of(this, Texts::lyrics));
    PlainText::setToolTip(m_queueButton, L::of(this, Texts::queue));
    refresh();
}

void PlayerScreen::setShowsLyricsPanel(bool on)
{
    // Setting the same value again skips both the relayout and the fade.
    if (m_lyrics == on)
        return;
    m_lyrics = on;
    // layoutContent runs first: through ensureLyricsViews it creates the narrow lyrics view that
    // is about to be faded in.
    layoutContent();
    if (!m_wide && m_song) {
        // Only the narrow page swaps cover and lyrics in place, so only there does the view that
        // appears fade in. Returning to the cover fades its shadow in as well.
        fadeIn(on ? static_cast<QWidget*>(m_narrowLyrics) : static_cast<QWidget*>(m_cover));
        if (!on)
            fadeIn(m_coverShadow);
    }
    refresh();
}

void PlayerScreen::ensureLyricsViews()
{
    // Made once the page is shown at its real size, so a first narrow guess makes none.
    if (!isVisible())
        return;
    // The wide panel is made once and kept. When the page turns narrow, layoutContent only hides
    // it.
    if (m_wide && !m_lyricsPanel) {
        m_lyricsPanel = new GlassPanel(m_performance, m_body);
        m_lyricsPanel->setObjectName(QStringLiteral("playerLyricsPanel"));
        m_lyricsPanel->setRadius(24);
        m_lyricsPanel->setBlur(0);
        m_lyricsPanel->setColor(QColor(0, 0, 0, 56));
        auto* layout = new QHBoxLayout(m_lyricsPanel);
        layout->setContentsMargins(0, 0, 0, 0);
        m_wideLyrics = new LyricsView(m_player, m_lyricsService, 30, QMargins(24, 32, 24, 32), m_lyricsPanel);
        layout->addWidget(m_wideLyrics);
        CachedLayer::install(m_lyricsPanel);
        m_lyricsPanel->show();
    }
    // The narrow view is made only when lyrics are actually asked for in a narrow page.
    if (!m_wide && m_lyrics && !m_narrowLyrics) {
        m_narrowLyrics = new LyricsView(m_player, m_lyricsService, 24, QMargins(0, 24, 0, 24), m_leftColumn);
        CachedLayer::install(m_narrowLyrics);
        m_narrowLyrics->show();
    }
}

void PlayerScreen::refresh()
{
    if (!m_player)
        return;
    const std::optional<Song>& song = m_player->currentSong();
    // A song appearing or disappearing counts as a change, as does a different id. Updates to the
    // same song keep the cover source.
    const bool presenceChanged = song.has_value() != m_song.has_value();
    const bool songChanged = presenceChanged || (song && m_song && song->id != m_song->id);
    m_song = song;
    if (songChanged && song)
        m_cover->setSource(song->streamUrl, song->coverUrl);
    // The library id is looked up once per song id. It is cleared first, so an id from the
    // previous song never pairs with this one.
    if (song && (!m_likeSongId || *m_likeSongId != song->id)) {
        m_likeSongId = song->id;
        m_libraryId.reset();
        // song refers to the player's current song, which stays valid for this synchronous call.
        Guard::run([&] { m_libraryId = SongActions::libraryId(m_settings, *song); });
    }
    m_details->show(song, song && SongActions::isLiked(m_liked, m_libraryId, *song));
    const QColor accent = Kit::accent(this);
    m_lyricsToggle->setIconColor(m_lyrics ? accent : QColor(Qt::white));
    // Only a change in whether there is a song alters the layout: it swaps the empty label and the
    // column.
    if (presenceChanged)
        layoutContent();
}

void PlayerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutContent();
    followWindowWidth();
}

void PlayerScreen::followWindowWidth()
{
    QWidget* win = window();
    // If the page moves into another window, the filter moves with it. A top-level page does not
    // filter itself.
    if (win != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = win;
        if (win && win != this)
            win->installEventFilter(this);
    }
    // The toggle follows the window's width, not the page's.
    const int windowWidth = win ? win->width() : width();
    m_lyricsToggle->setVisible(windowWidth < wideFrom);
}

void PlayerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    layoutContent();
    followWindowWidth();
}

bool PlayerScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A resize of the watched window re-checks the toggle, since the page's own size may not
    // change.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        followWindowWidth();
    if (watched == m_cover && !m_wide) {
        // In narrow pages the press is swallowed, and the decision is made on release.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left-button release that ends inside the cover opens the lyrics. Every
            // release is still consumed, so a drag off the cover does nothing.
            if (mouse->button() == Qt::LeftButton && m_cover->rect().contains(mouse->position().toPoint()))
                setShowsLyricsPanel(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerScreen::layoutContent()
{
    const QRect all = rect();
    m_content->setGeometry(all);
    m_appBar->setGeometry(0, 0, all.width(), appBarHeight);
    const QRect body(0, appBarHeight, all.width(), std::max(0, all.height() - appBarHeight));
    m_body->setGeometry(body);
    // Wide versus narrow follows the page's width, while the toggle follows the window's width.
    m_wide = width() >= wideFrom;
    ensureLyricsViews();
    const bool hasSong = m_song.has_value();
    m_empty->setVisible(!hasSong);
    m_leftColumn->setVisible(hasSong);
    const QRect local(0, 0, body.width(), body.height());
    // The wide panel may exist in a narrow page, so its visibility is set on every layout.
    if (m_lyricsPanel)
        m_lyricsPanel->setVisible(m_wide);
    if (!m_wide) {
        m_empty->setGeometry(local);
        const QRect area = local.adjusted(28, 8, -28, -16);
        m_leftColumn->setGeometry(area);
        const int detailsH = m_details->sizeHint().height();
        const int visualizerH = 36;
        // The cover keeps to the main area, which never gets less than the smallest cover: what
        // the details then lack, they scroll.
        const int mainH = std::max(smallestCover, area.height() - 12 - visualizerH - 12 - detailsH);
        // Continuing the example: side = min(336, 460) = 336, placed at x = (344 − 336) / 2 = 4
        // and y = (460 − 336) / 2 = 62.
        const int side = std::min(narrowCoverSide(local.width(), local.height()), mainH);
        m_cover->setSide(side);
        m_cover->setGeometry((area.width() - side) / 2, std::max(0, (mainH - side) / 2), side, side);
        // In the narrow page the lyrics replace the cover inside the same main area.
        m_cover->setVisible(!m_lyrics);
        if (m_narrowLyrics) {
            m_narrowLyrics->setGeometry(0, 0, area.width(), mainH);
            m_narrowLyrics->setVisible(m_lyrics);
        }
        m_visualizer->setGeometry(0, mainH + 12, area.width(), visualizerH);
        // The details start below the visualizer and its 12-pixel gap, at 520 in the example.
        placeDetails(mainH + 12 + visualizerH + 12, area.width(), area.height());
        // The shadow is a separate widget in m_body, so it has to be re-placed after the cover
        // moves.
        m_coverShadow->follow();
        return;
    }
    // The narrow view is hidden rather than destroyed, so it is reused when the page turns narrow
    // again.
    if (m_narrowLyrics)
        m_narrowLyrics->hide();
    m_cover->show();
    const QRect row = local.adjusted(48, 8, -32, -24);
    const int columnW = wideColumnWidth(width());
    m_empty->setGeometry(QRect(row.left(), row.top(), columnW, row.height()));
    const QRect column(row.left(), row.top(), columnW, row.height());
    const int detailsH = m_details->sizeHint().height();
    const int visualizerH = 48;
    // Example: a 1200×800 page gives a 1120×712 row and a column width of 456. With 200-tall
    // details, side = wideCoverSide(456, 712 − 16 − 48 − 12 − 200) = 436.
    const int side = wideCoverSide(columnW, row.height() - 16 - visualizerH - 12 - detailsH);
    // Centred when all fits; otherwise from the top, the details scrolling below the cover.
    const int total = side + 16 + visualizerH + 12 + detailsH;
    // In that example total = 712, which fills the column exactly, so top = 0. A taller page
    // centres the stack.
    const int top = std::max(0, (column.height() - total) / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect columnRect = column;
    // In the example the panel starts at 503 + 1 + 40 = 544 and is 1167 − 503 − 40 = 624 wide. Its
    // size is unchanged by right-to-left mirroring.
    QRect panel(column.right() + 1 + 40, row.top(), std::max(0, row.right() - column.right() - 40), row.height());
    // In right-to-left layouts the column moves to the right edge with the same 48-pixel margin,
    // and the panel starts 32 pixels from the left.
    if (rtl) {
        columnRect.moveRight(local.right() - 48);
        panel.moveLeft(32);
    }
    m_leftColumn->setGeometry(columnRect);
    m_cover->setSide(side);
    m_cover->setGeometry((columnW - side) / 2, top, side, side);
    m_visualizer->setGeometry(0, top + side + 16, columnW, visualizerH);
    placeDetails(top + side + 16 + visualizerH + 12, columnW, column.height());
    if (m_lyricsPanel)
        m_lyricsPanel->setGeometry(panel);
    m_coverShadow->follow();
}

void PlayerScreen::placeDetails(int top, int width, int bottom)
{
    const int detailsH = m_details->sizeHint().height();
    // The area shows at most the details' full height and never a negative one.
    const int shownH = std::clamp(bottom - top, 0, detailsH);
    m_detailsArea->setGeometry(0, top, width, shownH);
    const bool scrolls = shownH < detailsH;
    const int barW = scrolls ? m_detailsArea->verticalScrollBar()->sizeHint().width() : 0;
    // When the area is shorter than the details, the details are narrowed by the scroll bar's
    // width so the bar does not cover them. Example: 150 pixels of room for 200-tall details makes
    // the area scroll.
    m_details->resize(std::max(0, width - barW), detailsH);
}
