#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>

#include "PlayerUiFixture.h"
#include "screens/player/PlayerScreen.h"
#include "services/store/SettingsService.h"
#include "support/ImageDifference.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/bar/MiniPlayerView.h"
#include "widgets/player/bar/NowPlayingBar.h"
#include "widgets/player/page/PlayerDetails.h"
#include "widgets/player/sheets/QueueSheet.h"

namespace {

using namespace tavix::test;

// The text a line of a view holds (all of it, also when it is cut).
QString textOf(QWidget* line)
{
    if (auto* elided = qobject_cast<ElidedText*>(line))
        return elided->text();
    auto* label = qobject_cast<QLabel*>(line);
    return label ? label->text() : QString();
}

// What the line itself draws, on black, with the painter in the direction a window's painter
// starts in (a painter on a picture of its own would start in none).
QImage pictureOf(QWidget* line)
{
    QImage picture(line->size(), QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setLayoutDirection(line->layoutDirection());
    line->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

class OutsideTextTest : public PlayerUiTest {
protected:
    SettingsService settings = homeSettings();
};

// Titles and artists come from outside: each is laid out by its own first strong character,
// whatever the interface's direction. In the Arabic layout "01 Morning Sine" must read as
// written, the words at the reading side (right), exactly where "Morning Sine" alone stands, and
// "01" to their left; laid out right to left it would read "Morning Sine 01", the digits at the
// right end.
TEST_F(OutsideTextTest, ALatinLineStartingWithDigitsKeepsItsOrderInTheArabicLayout)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    window->setLayoutDirection(Qt::RightToLeft);

    QList<Song> songs;
    for (const QString& text : {QString(), QStringLiteral("Morning Sine"), QStringLiteral("01 Morning Sine")}) {
        Song song = tone(QStringLiteral("s") + QString::number(songs.size()));
        song.title = text;
        song.artist = text;
        songs.append(song);
    }
    playTones(songs, 0);

    auto* page = new PlayerScreen(
        player.get(), &settings, equalizer.get(), performance, visualizer, &lyrics, false, window.get());
    page->setGeometry(0, 0, 1000, 700);
    page->show();
    auto* bar = new NowPlayingBar(
        player.get(), performance, [] {}, window.get());
    bar->setGeometry(0, 0, 600, 76);
    bar->show();
    ASSERT_TRUE(spinUntil([bar] { return bar->height() == 76; }));
    auto* mini = new MiniPlayerView(player.get(), nullptr, window.get());
    mini->setGeometry(0, 0, 380, 112);
    mini->show();
    showQueueSheet(window.get(), player.get());
    ASSERT_TRUE(waitOverlays(1));
    QWidget* sheet = overlay();

    struct Line {
        const char* place;
        std::function<QWidget*()> find;
    };
    const auto queueLine = [&](const char* name) {
        return [sheet, this, name]() -> QWidget* {
            auto* row = sheet->findChild<QWidget*>(QStringLiteral("queueRow_") + QString::number(player->queueIndex()));
            return row ? row->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        };
    };
    const QList<Line> lines{
        {"queue title", queueLine("queueTitle")},
        {"queue artist", queueLine("queueArtist")},
        {"mini title", [mini] { return static_cast<QWidget*>(mini->titleLabel()); }},
        {"mini artist", [mini] { return static_cast<QWidget*>(mini->artistLabel()); }},
        {"now-playing title", [bar] { return static_cast<QWidget*>(bar->titleLabel()); }},
        {"now-playing artist", [bar] { return static_cast<QWidget*>(bar->artistLabel()); }},
        {"player title", [page] { return static_cast<QWidget*>(page->details()->titleLabel()); }},
        {"player artist", [page] { return static_cast<QWidget*>(page->details()->artistLabel()); }},
    };

    // pictures[line][song]
    QList<QList<QImage>> pictures(lines.size());
    for (int i = 0; i < songs.size(); ++i) {
        if (i > 0)
            playTones(songs, i);
        for (int l = 0; l < lines.size(); ++l) {
            SCOPED_TRACE(lines[l].place);
            ASSERT_TRUE(spinUntil([&] {
                QWidget* line = lines[l].find();
                return line && textOf(line) == songs[i].title;
            }));
            pictures[l].append(pictureOf(lines[l].find()));
        }
    }

    for (int l = 0; l < lines.size(); ++l) {
        SCOPED_TRACE(lines[l].place);
        // A line may narrow while the playing mark stands beside it: the pictures are compared
        // from the reading side, where the text stands.
        int width = pictures[l][0].width();
        for (const QImage& picture : pictures[l]) {
            ASSERT_EQ(picture.height(), pictures[l][0].height());
            width = std::min(width, picture.width());
        }
        const auto fromRight = [width](const QImage& picture) {
            return picture.copy(picture.width() - width, 0, width, picture.height());
        };
        const QImage none = fromRight(pictures[l][0]);
        EXPECT_EQ(
            numberedLineFault(none, fromRight(pictures[l][1]), fromRight(pictures[l][2]), 0, none.height()), QString());
    }
}

} // namespace
