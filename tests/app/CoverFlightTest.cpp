/*
 * Checks the shared-element flight of the song cover between the player bar and the player page,
 * for two widths and both layout directions. For each case, a root is built, the locale is set to
 * Arabic or English to pick the direction, and one song is played. The player page is then opened
 * and the flight's animation is stepped to its end. The page is closed and the flight back is
 * waited out, and finally the page is opened and popped at once. nothingFlies is the end check
 * after each phase.
 */
#include <QAbstractButton>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "RootFixture.h"
#include "fakes/FakeLrclib.h"
#include "app/navigation/NavigationShell.h"
#include "screens/player/PlayerScreen.h"
#include "services/locale/LocaleController.h"
#include "widgets/common/Artwork.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/pages/SharedElement.h"
#include "widgets/kit/pages/SharedFlight.h"
#include "widgets/player/PlayerStyle.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

class CoverFlightTest : public RootFixture {
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        lrclib = std::make_unique<tavix::test::FakeLrclib>(); // the page's lyrics stay on loopback
    }
    void TearDown() override
    {
        // The root is torn down before the fake lyrics server. The application's layout direction
        // and the default locale captured in locale are then restored, since the cases switch the
        // locale.
        RootFixture::TearDown();
        lrclib.reset();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(locale);
    }

    QRectF placeOf(const QWidget* widget) const
    {
        // The widget's rectangle in page-stack coordinates, the frame in which flight boxes are
        // compared.
        return QRectF(widget->mapTo(root->pageStack(), QPoint(0, 0)), QSizeF(widget->size()));
    }
    // No layer over the stack and no element concealed anywhere in the window.
    bool nothingFlies() const
    {
        return spinUntil([&] {
            // Layers that landed from test code (outside an event loop) go on the next pass.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto covers = window->findChildren<Artwork*>();
            return root->pageStack()->findChildren<SharedFlight*>().isEmpty()
                && std::none_of(covers.begin(), covers.end(), [](Artwork* a) { return a->concealed(); });
        });
    }

    std::unique_ptr<tavix::test::FakeLrclib> lrclib;
    const QLocale locale;
};

void expectNear(const QRectF& actual, const QRectF& expected)
{
    // Allows up to 1.0 of difference in each of x, y, width and height.
    EXPECT_NEAR(actual.x(), expected.x(), 1.0);
    EXPECT_NEAR(actual.y(), expected.y(), 1.0);
    EXPECT_NEAR(actual.width(), expected.width(), 1.0);
    EXPECT_NEAR(actual.height(), expected.height(), 1.0);
}

} // namespace

TEST_F(CoverFlightTest, TheCoverFliesFromTheBarToThePageAndBackInBothDirections)
{
    const struct {
        int width;
        Qt::LayoutDirection direction;
        const char* bar;
    } cases[] = {{1280, Qt::LeftToRight, "playerBar"}, {1280, Qt::RightToLeft, "playerBar"},
        {800, Qt::RightToLeft, "nowPlayingBar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.direction == Qt::RightToLeft ? " rtl" : " ltr"));
        makeRoot(c.width, 800);
        root->parts().locale().setCode(c.direction == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"));
        ASSERT_EQ(root->layoutDirection(), c.direction);
        Song song;
        song.id = QStringLiteral("a");
        song.title = QStringLiteral("a");
        song.streamUrl = QStringLiteral("http://127.0.0.1:9/a");
        await(root->parts().player()->playSong(song, {song}));
        SharedElement* barCover = nullptr;
        // Waits for the bar's cover to have nonzero height, since the flight's start box is taken
        // from its place.
        ASSERT_TRUE(spinUntil([&] {
            barCover = SharedElement::shownIn(root->shell()).value(PlayerStyle::coverTag);
            return barCover && barCover->sharedWidget()->height() > 0;
        }));
        settle(400); // the now-playing bar has grown
        EXPECT_EQ(barCover->sharedWidget()->parentWidget()->window(), window);
        const QRectF start = placeOf(barCover->sharedWidget());
        // The bar's cover sits at the reading side's start.
        EXPECT_EQ(start.center().x() > c.width / 2.0, c.direction == Qt::RightToLeft);
        QWidget* bar = barCover->sharedWidget();
        // Walks up from the cover to the case's named bar; reaching null means the cover sits in
        // some other bar.
        while (bar && bar->objectName() != QLatin1String(c.bar))
            bar = bar->parentWidget();
        EXPECT_TRUE(bar);

        PageStack* stack = root->pageStack();
        root->openPlayer(false);
        auto* screen = qobject_cast<PlayerScreen*>(stack->top());
        ASSERT_TRUE(screen);
        // Right after openPlayer the flight exists, its start box equals the bar cover's place
        // exactly, and both ends are concealed while the copy flies.
        SharedFlight* out = stack->flight();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->standOf(PlayerStyle::coverTag)->box, start);
        EXPECT_TRUE(barCover->concealed());
        EXPECT_TRUE(screen->cover()->concealed());
        EXPECT_TRUE(out->castsShadow(PlayerStyle::coverTag)) << "the page cover's shadow flies with it";
        // One millisecond before the end, the copy must be within a pixel of the page cover. At
        // durationMs it lands and the layer must go.
        out->animation()->setCurrentTime(SharedFlight::durationMs() - 1);
        expectNear(out->standOf(PlayerStyle::coverTag)->box, placeOf(screen->cover()));
        out->animation()->setCurrentTime(SharedFlight::durationMs());
        ASSERT_TRUE(nothingFlies());
        EXPECT_TRUE(screen->cover()->isVisible());

        auto* close = screen->findChild<QAbstractButton*>(QStringLiteral("playerClose"));
        ASSERT_TRUE(close);
        const QRectF page = placeOf(screen->cover());
        close->click();
        SharedFlight* back = stack->flight();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->standOf(PlayerStyle::coverTag)->box, page);
        ASSERT_TRUE(nothingFlies());
        EXPECT_EQ(stack->depth(), 1);
        EXPECT_TRUE(barCover->sharedWidget()->isVisible());

        // Opened and closed at once: the copy turns back and nothing stays behind.
        root->openPlayer(false);
        // Popping while the opening flight runs must turn it back, leaving no layer, no concealed
        // cover and depth 1.
        stack->pop();
        ASSERT_TRUE(nothingFlies());
        EXPECT_EQ(stack->depth(), 1);

        // The window is deleted and events settled, so the next case builds a fresh root at its
        // own width.
        delete window;
        window = nullptr;
        settle();
    }
}
