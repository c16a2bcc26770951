#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTextLayout>
#include <QScrollBar>
#include <optional>

#include "PlayerUiFixture.h"
#include "fakes/FakeHost.h"
#include "support/ImageDifference.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/page/CoverShadow.h"
#include "widgets/player/page/PlayerDetails.h"
#include "screens/player/PlayerScreen.h"
#include "services/store/SettingsService.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/lyrics/LyricsView.h"
#include "widgets/player/visualizer/AudioVisualizer.h"
#include "widgets/player/SongListener.h"
#include "services/desktop/PerformanceService.h"
#include "widgets/backdrop/AnimatedCoverGradient.h"
#include "widgets/backdrop/BackdropView.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/backdrop/CachedLayer.h"

namespace {

using namespace tavix::test;

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The window as Qt paints it whole, with the page's cached layers switched off.
QImage fullRepaint(QWidget& window, QWidget& page)
{
    for (QWidget* w : page.findChildren<QWidget*>()) {
        if (CachedLayer* layer = CachedLayer::of(w))
            layer->setEnabled(false);
    }
    return window.grab().toImage();
}

TEST(PlayerScreenSizes, CoverAndColumn)
{
    EXPECT_EQ(PlayerScreen::narrowCoverSide(500, 800), 368);
    EXPECT_EQ(PlayerScreen::narrowCoverSide(200, 300), 160);
    EXPECT_EQ(PlayerScreen::narrowCoverSide(1000, 2000), 420);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(900), 342);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(800), 340);
    EXPECT_EQ(PlayerScreen::wideColumnWidth(2000), 480);
    EXPECT_EQ(PlayerScreen::wideCoverSide(480, 300), 300);
    EXPECT_EQ(PlayerScreen::wideCoverSide(100, 900), 160);
    EXPECT_EQ(PlayerScreen::wideCoverSide(900, 900), 460);
}

TEST(CoverShadowPicture, DarkestJustBelowTheCoverAndClearFarAway)
{
    QPoint origin;
    const CoverShadow::Look look{18, QColor(0, 0, 0, 140), QPointF(0, 24), 50};
    const QImage picture = CoverShadow::render(look, 200, 1, &origin);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LT(origin.x(), 0);
    EXPECT_LT(origin.y(), 0);
    const auto alphaAt = [&](int x, int y) { return qAlpha(picture.pixel(x - origin.x(), y - origin.y())); };
    // Under the cover the shadow never exceeds its colour; just below it, it is strong; at the
    // picture's corner it has faded out.
    EXPECT_LE(alphaAt(100, 100), 140);
    EXPECT_GT(alphaAt(100, 210), 60);
    EXPECT_GT(alphaAt(100, 210), alphaAt(100, -5));
    EXPECT_LT(qAlpha(picture.pixel(0, 0)), 8);
    EXPECT_TRUE(CoverShadow::render(look, 0, 1, &origin).isNull());
}

class PlayerScreenTest : public PlayerUiTest {
protected:
    PlayerScreen* screen(int width, bool showLyrics = false, int height = 700)
    {
        window->resize(width, height);
        auto* s = new PlayerScreen(
            player.get(), &settings, equalizer.get(), performance, visualizer, &this->lyrics, showLyrics, window.get());
        s->setGeometry(0, 0, width, height);
        s->show();
        return s;
    }
    SettingsService settings = homeSettings();
};

TEST_F(PlayerScreenTest, TheLayoutAndTheToggleFollowTheWidths)
{
    playTones({tone(QStringLiteral("a"))});
    for (const auto& [width, wide] : {std::pair{900, true}, std::pair{899, false}}) {
        PlayerScreen* s = screen(width);
        EXPECT_EQ(s->wide(), wide) << width;
        EXPECT_EQ(s->lyricsToggle()->isVisibleTo(s), !wide) << width;
        EXPECT_EQ(s->wideLyrics() != nullptr, wide);
        delete s;
    }
    // The toggle follows the window, the content the page.
    PlayerScreen* s = screen(1200);
    s->setGeometry(0, 0, 700, 700);
    EXPECT_FALSE(s->wide());
    EXPECT_FALSE(s->lyricsToggle()->isVisibleTo(s));
    window->resize(800, 700);
    EXPECT_TRUE(s->lyricsToggle()->isVisibleTo(s));
}

// The shadow reaches past the cover's sides; where the cover is as wide as its column, the
// column must not cut the shadow off in straight edges there.
TEST_F(PlayerScreenTest, NothingAroundTheCoverCutsItsShadowOff)
{
    playTones({tone(QStringLiteral("a"))});
    for (const int width : {900, 1280, 600}) {
        SCOPED_TRACE(width);
        PlayerScreen* s = screen(width, false, 800);
        CoverShadow* shadow = s->coverShadow();
        ASSERT_TRUE(shadow->isVisibleTo(s));
        // Where the shadow may paint: its own rectangle inside every widget above it, up to the page.
        QRect clip = shadow->rect();
        for (QWidget* w = shadow; w != s; w = w->parentWidget())
            clip &= QRect(shadow->mapFrom(w->parentWidget(), QPoint(0, 0)), w->parentWidget()->size());
        const QImage picture = shadow->grab().toImage();
        const double dpr = picture.devicePixelRatio();
        int cut = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) > 8 && !clip.contains(QPoint(int(x / dpr), int(y / dpr))))
                    ++cut;
            }
        }
        EXPECT_EQ(cut, 0) << "the shadow lies in " << shadow->geometry().width() << " px, shown in " << clip.width();
        delete s;
    }
}

TEST_F(PlayerScreenTest, LyricsFirstInNarrowWindowsAndTheCoverTapOpensThem)
{
    playTones({tone(QStringLiteral("a"))});
    PlayerScreen* narrow = screen(600, true);
    ASSERT_NE(narrow->narrowLyrics(), nullptr);
    EXPECT_TRUE(narrow->narrowLyrics()->isVisibleTo(narrow));
    EXPECT_FALSE(narrow->cover()->isVisibleTo(narrow));
    EXPECT_FALSE(narrow->coverShadow()->isVisibleTo(narrow));
    narrow->lyricsToggle()->click();
    EXPECT_FALSE(narrow->showsLyricsPanel());
    EXPECT_TRUE(narrow->cover()->isVisibleTo(narrow));
    // The shadow lies under the cover, reaching further below it than above.
    CoverShadow* shadow = narrow->coverShadow();
    EXPECT_TRUE(shadow->isVisibleTo(narrow));
    const QRect cover(narrow->cover()->mapTo(shadow->parentWidget(), QPoint(0, 0)), narrow->cover()->size());
    EXPECT_TRUE(shadow->geometry().contains(cover));
    EXPECT_GT(shadow->geometry().bottom() - cover.bottom(), cover.top() - shadow->geometry().top());
    const int renders = shadow->renders();
    for (int i = 0; i < 3; ++i)
        narrow->repaint();
    EXPECT_EQ(shadow->renders(), renders);
    delete narrow;

    PlayerScreen* wide = screen(1200, true);
    EXPECT_TRUE(wide->cover()->isVisibleTo(wide));
    EXPECT_EQ(wide->narrowLyrics(), nullptr);
}

TEST_F(PlayerScreenTest, TicksNeverRebuildTheBackdropAndAnEmptyQueueShowsItsText)
{
    PlayerScreen* empty = screen(1200);
    EXPECT_TRUE(empty->emptyLabel()->isVisibleTo(empty));
    EXPECT_FALSE(empty->leftColumn()->isVisibleTo(empty));
    delete empty;

    const QList<Song> songs{tone(QStringLiteral("a")), tone(QStringLiteral("b"))};
    playTones(songs);
    PlayerScreen* s = screen(1200);
    EXPECT_FALSE(s->emptyLabel()->isVisibleTo(s));
    const int builds = s->backdropListener()->builds();
    await(player->togglePlay());
    await(player->setVolume(0.5));
    for (int i = 0; i < 5; ++i)
        Q_EMIT player->progress();
    Q_EMIT player->changed();
    EXPECT_EQ(s->backdropListener()->builds(), builds);
    await(player->next());
    ASSERT_TRUE(spinUntil([&] { return s->backdropListener()->builds() == builds + 1; }));
}

// While the wash moves, its frames are composed small and enlarged; they must look as the same
// moment composed at full size does when it stands still (within 4 of 255: the blending of an
// eighth-size frame rounds apart that much).
TEST_F(PlayerScreenTest, AMovingWashLooksAsTheSameMomentStandingStill)
{
    playTones({tone(QStringLiteral("a"))});
    for (const PerfQuality tier : {PerfQuality::balanced, PerfQuality::high}) {
        performance.setQuality(tier);
        PlayerScreen* s = screen(1280);
        auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
        auto* wash = s->findChild<AnimatedCoverGradient*>();
        ASSERT_TRUE(backdrop && wash);
        ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
        ASSERT_GT(wash->frameInterval(), 0);
        for (const double t : {0.1, 0.37, 0.8}) {
            wash->setTime(t);
            const QImage moving = backdrop->composed().copy();
            AnimationGate::setStopped(window.get(), true);
            ASSERT_EQ(wash->frameInterval(), 0);
            wash->setTime(t + 0.001);
            wash->setTime(t);
            const QImage still = backdrop->composed().copy();
            AnimationGate::setStopped(window.get(), false);
            ASSERT_EQ(moving.size(), still.size());
            EXPECT_LE(largestDifference(moving, still), 4) << "at " << t;
        }
        delete s;
    }
    performance.setQuality(PerfQuality::balanced);
}

// Each wash frame repaints the page; the parts above the wash are drawn from their pictures
// and paint again only when something in them changed, and the page looks as it does drawn
// without the pictures.
TEST_F(PlayerScreenTest, WashFramesRepaintNoPartAboveItUntilThePartChanges)
{
    playTones({tone(QStringLiteral("a"))});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    auto* elapsed = s->findChild<QLabel*>(QStringLiteral("playerElapsed"));
    ASSERT_TRUE(backdrop && wash && elapsed);
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
    QList<CachedLayer*> layers;
    QList<QWidget*> parts;
    for (QWidget* w : s->findChildren<QWidget*>()) {
        if (CachedLayer* layer = CachedLayer::of(w)) {
            layers.append(layer);
            parts.append(w);
            parts.append(w->findChildren<QWidget*>());
        }
    }
    ASSERT_GE(layers.size(), 4);
    const auto sum = [&](int (CachedLayer::*count)() const) {
        int total = 0;
        for (CachedLayer* layer : layers)
            total += (layer->*count)();
        return total;
    };
    const auto renders = [&] { return sum(&CachedLayer::renders); };
    PaintCounter counter;
    window->repaint();
    for (QWidget* w : parts)
        w->installEventFilter(&counter);
    const int before = renders();
    const int draws = sum(&CachedLayer::draws);
    for (const double t : {0.2, 0.3, 0.4}) {
        wash->setTime(t);
        window->repaint();
    }
    EXPECT_EQ(renders(), before);
    EXPECT_EQ(counter.paints, 0);
    // The moving backdrop lays the pictures into its frame itself.
    EXPECT_EQ(sum(&CachedLayer::draws), draws);

    elapsed->setText(QStringLiteral("7:77"));
    window->repaint();
    EXPECT_GT(renders(), before);
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QImage cached = window->grab().toImage();
    for (CachedLayer* layer : layers)
        layer->setEnabled(false);
    const QImage direct = window->grab().toImage();
    EXPECT_LE(largestDifference(cached, direct), 1);
    ASSERT_EQ(onScreen.size(), direct.size());
    EXPECT_LE(largestDifference(onScreen.convertToFormat(direct.format()), direct), 1);
    for (QWidget* w : parts)
        w->removeEventFilter(&counter);
    delete s;
}

// Qt's pixmap cache trims itself while it is idle; the parts over the wash keep their pictures
// through such a spell, as nothing in them changed.
TEST_F(PlayerScreenTest, PartsOverTheWashKeepTheirPicturesThroughAnIdleSpell)
{
    playTones({tone(QStringLiteral("a"), 30)});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    ASSERT_TRUE(backdrop && wash);
    // Paused mid-song: from then on nothing on the page changes but the wash.
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));
    await(player->togglePlay());
    ASSERT_TRUE(spinUntil([&] { return !player->playing(); }));
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
    ASSERT_GT(wash->frameInterval(), 0);
    // The play button's change and the lyrics panel's lookup settle first.
    spinUntil([] { return false; }, 2000);
    window->repaint();
    const QList<CachedLayer*> layers = s->findChildren<CachedLayer*>();
    ASSERT_GE(layers.size(), 4);
    const auto renders = [&] {
        int total = 0;
        for (CachedLayer* layer : layers)
            total += layer->renders();
        return total;
    };
    const int before = renders();
    // Past the cache's idle trim (30 s), with the wash's frames painted all along.
    spinUntil([] { return false; }, 31000);
    EXPECT_EQ(renders(), before);
    delete s;
}

// A part repainted alone (a position tick) leaves the others as they were: one that changes
// after it is drawn in the next frame, not skipped as if the backdrop had laid it in.
TEST_F(PlayerScreenTest, APartChangedAfterAnotherRepaintedAloneIsDrawnInTheNextFrame)
{
    playTones({tone(QStringLiteral("a"))});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    auto* elapsed = s->findChild<QLabel*>(QStringLiteral("playerElapsed"));
    auto* title = s->findChild<QLabel*>(QStringLiteral("playerTitle"));
    ASSERT_TRUE(backdrop && wash && elapsed && title);
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
    ASSERT_GT(wash->frameInterval(), 0);
    window->repaint();
    elapsed->setText(QStringLiteral("7:77"));
    elapsed->repaint();
    title->setText(QStringLiteral("Another title"));
    wash->setTime(0.4);
    window->repaint();
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QImage direct = fullRepaint(*window, *s);
    ASSERT_EQ(onScreen.size(), direct.size());
    EXPECT_LE(largestDifference(onScreen.convertToFormat(direct.format()), direct), 1);
    delete s;
}

// While the wash moves, its frames go straight into the window: no widget of the page is
// painted for them, and the window shows what a full repaint shows.
TEST_F(PlayerScreenTest, WashFramesReachTheWindowWithoutPaintingTheParts)
{
    // The visualizer paints itself over the wash.
    visualizer.setEnabled(false);
    playTones({tone(QStringLiteral("a"), 30)});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    ASSERT_TRUE(backdrop && wash);
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));
    await(player->togglePlay());
    ASSERT_TRUE(spinUntil([&] { return !player->playing(); }));
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
    ASSERT_GT(wash->frameInterval(), 0);
    // The play button's change and the lyrics panel's lookup settle first.
    spinUntil([] { return false; }, 1500);
    window->repaint();
    PaintCounter counter;
    QList<QWidget*> widgets = s->findChildren<QWidget*>();
    widgets.append(s);
    for (QWidget* w : widgets)
        w->installEventFilter(&counter);
    int frames = 0;
    const QMetaObject::Connection recorder = QObject::connect(backdrop, &BackdropView::framePainted, [&] { ++frames; });
    const double before = wash->time();
    ASSERT_TRUE(spinUntil([&] { return frames >= 3; }));
    EXPECT_NE(wash->time(), before);
    EXPECT_EQ(counter.paints, 0);
    QObject::disconnect(recorder);
    for (QWidget* w : widgets)
        w->removeEventFilter(&counter);
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QImage direct = fullRepaint(*window, *s);
    ASSERT_EQ(onScreen.size(), direct.size());
    EXPECT_LE(largestDifference(onScreen.convertToFormat(direct.format()), direct), 1);
    delete s;
}

// While the wash moves, the bars' ticks go straight into the window with the wash under them:
// the visualizer is not painted for them, and the window shows what a full repaint shows.
TEST_F(PlayerScreenTest, BarTicksReachTheWindowWithoutPaintingTheVisualizer)
{
    FakeHost host(channel);
    std::vector<double> levels(32);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = 0.1 + 0.8 * double(i) / double(levels.size() - 1);
    host.answer("visualizerBands", tavix::channel::Value::float64List(levels));
    playTones({tone(QStringLiteral("a"), 30)});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    auto* bars = s->leftColumn()->findChild<AudioVisualizer*>();
    ASSERT_TRUE(backdrop && wash && bars);
    ASSERT_TRUE(spinUntil([&] { return player->playing() && bars->isActive(); }));
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1; }));
    ASSERT_GT(wash->frameInterval(), 0);
    window->repaint();
    PaintCounter counter;
    bars->installEventFilter(&counter);
    int ticks = 0;
    const QMetaObject::Connection recorder = QObject::connect(bars, &AudioVisualizer::bandsChanged, [&] { ++ticks; });
    ASSERT_TRUE(spinUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(counter.paints, 0);
    QObject::disconnect(recorder);
    bars->removeEventFilter(&counter);
    ASSERT_GT(bars->bands().last(), 0.5);
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QImage direct = fullRepaint(*window, *s);
    ASSERT_EQ(onScreen.size(), direct.size());
    EXPECT_LE(largestDifference(onScreen.convertToFormat(direct.format()), direct), 1);
    delete s;
}

// While the wash moves, a frame repaints all of the page but the opaque cover laid into it,
// whose pixels stay as they are; the window still shows what the parts drawn directly show.
TEST_F(PlayerScreenTest, WashFramesLeaveTheOpaqueCoverAsItIs)
{
    playTones({tone(QStringLiteral("a"))});
    PlayerScreen* s = screen(1280, false, 800);
    auto* backdrop = s->findChild<BackdropView*>(QStringLiteral("playerBackdrop"));
    auto* wash = s->findChild<AnimatedCoverGradient*>();
    auto* cover = s->findChild<Artwork*>(QStringLiteral("now-playing-art"));
    ASSERT_TRUE(backdrop && wash && cover);
    CachedLayer* coverLayer = CachedLayer::of(cover);
    ASSERT_TRUE(coverLayer);
    // Settled, and the cover no longer fading in.
    ASSERT_TRUE(spinUntil([&] { return backdrop->settled() && wash->fade() >= 1 && coverLayer->opacity() >= 1; }));
    ASSERT_GT(wash->frameInterval(), 0);
    // The cover's picture is read into its shape on its second frame.
    window->repaint();
    window->repaint();
    const QRect coverRect(cover->mapTo(backdrop, QPoint(0, 0)), cover->size());
    // A frame of the moving wash: all of the page around the cover, nothing inside it.
    bool sawFrame = false;
    const QSize page = backdrop->size();
    const QMetaObject::Connection recorder =
        QObject::connect(backdrop, &BackdropView::framePainted, [&](const QRegion& painted) {
            sawFrame = sawFrame
                || (!painted.contains(coverRect.center()) && painted.contains(coverRect.topLeft() - QPoint(4, 4))
                    && painted.contains(QPoint(4, page.height() - 4)));
        });
    EXPECT_TRUE(spinUntil([&] { return sawFrame; }));
    QObject::disconnect(recorder);
    // A position tick after that frame may have changed a label not painted yet: paint what is
    // pending (nothing around the cover), so both pictures show the same moment.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QImage direct = fullRepaint(*window, *s);
    ASSERT_EQ(onScreen.size(), direct.size());
    EXPECT_LE(largestDifference(onScreen.convertToFormat(direct.format()), direct), 1);
    delete s;
}

TEST_F(PlayerScreenTest, LikingAServerSongStoresItsRecordFirst)
{
    Song remote;
    remote.id = QStringLiteral("srv7");
    remote.title = QStringLiteral("Remote");
    remote.streamUrl = QStringLiteral("http://127.0.0.1:9/srv7");
    auto playing = player->playSong(remote, {remote});
    ASSERT_TRUE(
        spinUntil([&] { return player->currentSong() && player->currentSong()->id == QStringLiteral("srv7"); }));
    PlayerScreen* s = screen(1200);
    s->details()->likeButton()->click();
    EXPECT_TRUE(settings.collections().getStreamedSongs().contains(QStringLiteral("srv7")));
    EXPECT_TRUE(s->likedSet().contains(QStringLiteral("srv7")));
    EXPECT_EQ(s->details()->likeButton()->iconName(), Icons::favorite);
    s->details()->likeButton()->click();
    EXPECT_FALSE(settings.collections().getFavoriteIdsSet().contains(QStringLiteral("srv7")));
}

// Down to the host's smallest window and in short narrow ones, every part lies inside the page
// and the cover overlaps nothing; details that do not fit scroll, all of them within reach.
TEST_F(PlayerScreenTest, ShortWindowsKeepEveryPartInsideThePage)
{
    playTones({tone(QStringLiteral("a"))});
    const QSize sizes[] = {{400, 480}, {900, 600}, {1200, 480}};
    for (const QSize& size : sizes) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        PlayerScreen* s = screen(size.width(), false, size.height());
        const auto placed = [s](QWidget* w) { return QRect(w->mapTo(s, QPoint(0, 0)), w->size()); };
        PlayerDetails* details = s->details();
        auto* scroll =
            qobject_cast<QScrollArea*>(details->parentWidget() ? details->parentWidget()->parentWidget() : nullptr);
        QWidget* detailsArea = scroll ? static_cast<QWidget*>(scroll) : details;
        auto* visualizerBars = s->leftColumn()->findChild<AudioVisualizer*>();
        ASSERT_NE(visualizerBars, nullptr);
        QList<QWidget*> parts{s->cover(), visualizerBars, detailsArea, s->queueButton()};
        if (s->wideLyrics())
            parts.append(s->wideLyrics());
        for (QWidget* w : parts) {
            EXPECT_TRUE(w->isVisibleTo(s)) << at << " " << w->metaObject()->className();
            EXPECT_TRUE(s->rect().contains(placed(w)))
                << at << " " << w->metaObject()->className() << " at " << placed(w).y() << "+" << placed(w).height();
        }
        EXPECT_GE(s->cover()->width(), 160) << at;
        EXPECT_FALSE(placed(s->cover()).intersects(placed(visualizerBars))) << at;
        EXPECT_FALSE(placed(s->cover()).intersects(placed(detailsArea))) << at;
        EXPECT_FALSE(placed(visualizerBars).intersects(placed(detailsArea))) << at;
        // What the area does not show, it scrolls to.
        const int hidden = details->height() - detailsArea->height();
        if (hidden > 0) {
            ASSERT_NE(scroll, nullptr) << at;
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), details->height() - scroll->viewport()->height()) << at;
        }
        EXPECT_GE(details->height(), details->sizeHint().height()) << at;
        delete s;
    }
}

// At 1200 x 700 (the page under the window's title bar, and the page alone), left to right and
// right to left, the volume row is whole and drawn, also when the title takes two lines: the
// cover gives up the room.
TEST_F(PlayerScreenTest, TheVolumeRowIsWholeAtTwelveHundredBySevenHundred)
{
    const QString titles[] = {
        QStringLiteral("Short"), QStringLiteral("A rather long song title that runs over two lines of the column")};
    for (const QString& title : titles) {
        Song song = tone(title.left(5));
        song.title = title;
        playTones({song});
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            window->setLayoutDirection(direction);
            for (const int height : {656, 700}) {
                const std::string at = title.left(5).toStdString() + (direction == Qt::RightToLeft ? " rtl" : " ltr")
                    + " at 1200x" + std::to_string(height);
                PlayerScreen* s = screen(1200, false, height);
                spinUntil([] { return false; }, 30);
                const auto placed = [s](QWidget* w) { return QRect(w->mapTo(s, QPoint(0, 0)), w->size()); };
                auto* volume = s->details()->findChild<QWidget*>(QStringLiteral("playerVolume"));
                ASSERT_NE(volume, nullptr);
                auto* scroll = qobject_cast<QScrollArea*>(s->details()->parentWidget()->parentWidget());
                ASSERT_NE(scroll, nullptr);
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << at << ": all of it fits";
                const QRect row = placed(volume->parentWidget());
                EXPECT_TRUE(placed(scroll->viewport()).contains(row)) << at;
                EXPECT_TRUE(s->rect().contains(row)) << at;
                // The slider's white track and thumb and the two icons are on the picture.
                const QImage picture = s->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
                int light = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x)
                        light += qGray(picture.pixel(x, y)) > 180 ? 1 : 0;
                }
                EXPECT_GT(light, row.width() / 2) << at;
                delete s;
            }
        }
    }
    window->setLayoutDirection(Qt::LeftToRight);
}

// A title that takes two lines of the column shows whole once the page has its size, and one
// longer than two lines is cut at the end of its second: the cut follows the width the title
// has, not the one it had when the song came.
TEST_F(PlayerScreenTest, TheTitleIsCutAtTheEndOfItsSecondLineAtTheWidthItHas)
{
    const QString twoLines = QStringLiteral("A rather long song title that runs over two lines");
    const QString longer = twoLines + QStringLiteral(" and on past them, and further, and further still to the end");
    for (const QString& title : {twoLines, longer}) {
        Song song = tone(QStringLiteral("t"));
        song.title = title;
        playTones({song});
        PlayerScreen* s = screen(1200, false, 700);
        spinUntil([] { return false; }, 30);
        ElidedText* label = s->details()->titleLabel();
        const QString shown = label->shownText();
        QTextLayout layout(shown, label->font());
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            ++lines;
        }
        layout.endLayout();
        EXPECT_LE(lines, 2) << shown.toStdString();
        if (title == twoLines) {
            EXPECT_EQ(shown, title);
        } else {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_EQ(lines, 2) << shown.toStdString();
            // The second line holds words of the title before its ellipsis.
            EXPECT_GT(shown.size(), twoLines.size() / 2 + 4) << shown.toStdString();
        }
        delete s;
    }
}
} // namespace
