/*
 * Tests how the root view reacts to outside events: tray labels sent to the host for each
 * language, playback errors and lost outputs shown as messages, backdrop redraws, release before
 * the first-run delay, text scaling and accent blending. AccountRule is also checked on its own,
 * without a root. The fixture adds a counter over the fake host's recorded calls and a builder for
 * remote songs.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "RootFixture.h"
#include "app/root/AccountRule.h"
#include "app/root/BackdropHost.h"
#include "app/root/RootTheme.h"
#include "services/locale/LocaleController.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageStack.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

class RootViewTest : public RootFixture {
protected:
    int trayCallsWith(const std::string& show) const
    {
        int n = 0;
        // Counts only setCloseToTray calls whose show argument is a string equal to the given
        // label.
        for (const auto& call : host->calls) {
            const auto* label = call.argument.find("show");
            if (call.method == "setCloseToTray" && label && label->isString() && label->asString() == show)
                ++n;
        }
        return n;
    }
    Song remote(const QString& id)
    {
        Song s;
        s.id = id;
        s.title = id;
        // The title repeats the id, and the stream URL is the fixed base with the id appended.
        s.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
        return s;
    }
};

TEST(AccountRuleTest, BindsEachNewUserAndIgnoresSignOut)
{
    auto user = [](const char* id) {
        AppUser u;
        u.id = QString::fromLatin1(id);
        return std::optional<AppUser>(u);
    };
    AccountRule rule;
    struct Step {
        std::optional<AppUser> user;
        std::optional<QString> bound;
    };
    const QList<Step> steps{
        {user("A"), QStringLiteral("A")},
        {std::nullopt, std::nullopt},
        {user("A"), std::nullopt},
        {user("B"), QStringLiteral("B")},
        {user("A"), QStringLiteral("A")},
        {user(""), std::nullopt},
    };
    // Traced: A binds A; signing out yields nothing; A again yields nothing because it is still
    // the last user; B binds B; A after B binds A again; an empty id yields nothing and leaves the
    // last user as A.
    for (const Step& step : steps)
        EXPECT_EQ(rule.next(step.user), step.bound);
    EXPECT_EQ(rule.lastUserId(), QStringLiteral("A"));
}

TEST_F(RootViewTest, TrayLabelsReachTheHostOncePerLanguage)
{
    makeRoot();
    ASSERT_TRUE(spinUntil([&] { return trayCallsWith("Show Tavix Music") >= 1; }, 3000));
    settle(100);
    // This is the count once it has settled; a repaint and a resize must not add to it.
    const int english = trayCallsWith("Show Tavix Music");
    root->update();
    root->resize(1000, 700);
    settle(100);
    EXPECT_EQ(trayCallsWith("Show Tavix Music"), english);
    root->parts().locale().setCode(QStringLiteral("de"));
    ASSERT_TRUE(spinUntil([&] { return trayCallsWith("Tavix Music anzeigen") == 1; }, 3000)) << "the German label";
    // Setting the same code a second time must not send the label again.
    root->parts().locale().setCode(QStringLiteral("de"));
    settle(100);
    EXPECT_EQ(trayCallsWith("Tavix Music anzeigen"), 1);
}

TEST_F(RootViewTest, PlaybackErrorFromBeforeTheAlertIsShownAndEachErrorOnce)
{
    // The failure is armed and the load done before the root exists, so the error waits in the
    // handler until the root shows it.
    fake->failNext(QStringLiteral("sources"), QStringLiteral("boom"));
    const Song song = remote(QStringLiteral("a"));
    await(handler->load({song}, 0));
    ASSERT_TRUE(handler->error().has_value());
    makeRoot();
    ASSERT_TRUE(spinUntil([&] { return MessageBar::current(root) != nullptr; }, 2000));
    EXPECT_TRUE(MessageBar::current(root)->text().startsWith(QStringLiteral("Playback error: load: ")))
        << MessageBar::current(root)->text().toStdString();
    EXPECT_FALSE(root->parts().player()->playerError().has_value()) << "shown once, then cleared";
}

// An output that goes away in the middle of a song is told as a loss, not as a missing output.
TEST_F(RootViewTest, AnOutputLostWhileASongPlaysIsToldAsALoss)
{
    makeRoot();
    const Song song = remote(QStringLiteral("a"));
    await(handler->load({song}, 0));
    // A nonzero position puts the failure in the middle of the song, the case that must be told as
    // a loss.
    fake->setPosition(std::chrono::seconds(42));
    Q_EMIT fake->playbackFailed(PlaybackFailure::output, QStringLiteral("audio output initialization failed"), 0);
    ASSERT_TRUE(spinUntil([&] { return MessageBar::current(root) != nullptr; }, 2000));
    EXPECT_EQ(MessageBar::current(root)->text(), QStringLiteral("The sound output was lost"));
    EXPECT_FALSE(root->parts().player()->playerError().has_value()) << "shown once, then cleared";
}

TEST_F(RootViewTest, BackdropRedrawsOnlyWhenTheSongChanges)
{
    makeRoot();
    BackdropHost* backdrop = root->backdrop();
    PlayerService* player = root->parts().player();
    const int before = backdrop->redraws();
    const Song song = remote(QStringLiteral("a"));
    await(player->playSong(song, {song}));
    ASSERT_TRUE(spinUntil([&] { return backdrop->songId() == QStringLiteral("a"); }, 2000));
    const int withSong = backdrop->redraws();
    // Exactly one redraw for the new song; the position and volume changes below must not add any.
    EXPECT_EQ(withSong, before + 1);
    fake->setPosition(std::chrono::seconds(3));
    await(player->setVolume(0.5));
    settle(100);
    EXPECT_EQ(backdrop->redraws(), withSong);
    await(player->clearQueue());
    settle(100);
}

TEST_F(RootViewTest, ReleasingBeforeTheFirstRunDelayRunsNothingLater)
{
    makeRoot();
    QPointer<PlayerService> player = root->parts().player();
    EXPECT_TRUE(root->wiresPushedPageBars());
    QPointer<PageStack> stack = root->pageStack();
    delete window;
    window = nullptr;
    root = nullptr;
    // Waits past the first-run delay, so anything that delay would have started gets its chance to
    // run.
    settle(TavixMusicApp::firstRunDelayMs + 100);
    // What made the bars of pushed pages went with the root.
    EXPECT_TRUE(stack.isNull());
    SUCCEED();
}

} // namespace

namespace {

TEST_F(RootViewTest, PageTextFollowsTheInterfaceScaleButTheTitleBarDoesNot)
{
    makeRoot();
    EXPECT_DOUBLE_EQ(Fonts::textScale(), 1.0);
    // Text a widget set at construction follows too, and scaling back never drifts.
    auto* label = new QLabel(QStringLiteral("x"), root);
    label->setFont(Fonts::text(13, 700));
    const struct {
        double scale;
        int pixels;
    } steps[] = {{1.2, 16}, {1.0, 13}, {1.5, 20}, {0.8, 10}, {1.0, 13}};
    for (const auto& step : steps) {
        theme->setScale(step.scale);
        settle();
        EXPECT_DOUBLE_EQ(Fonts::textScale(), step.scale);
        EXPECT_EQ(label->font().pixelSize(), step.pixels) << step.scale;
        EXPECT_EQ(label->font().weight(), QFont::Bold);
    }
    theme->setScale(1.2);
    settle();
    // 10×1.2 = 12 for scaled text, while unscaled text keeps 10 px.
    EXPECT_EQ(Fonts::text(10).pixelSize(), 12);
    EXPECT_EQ(Fonts::unscaled(10).pixelSize(), 10);
    delete window;
    window = nullptr;
    root = nullptr;
    EXPECT_DOUBLE_EQ(Fonts::textScale(), 1.0) << "back to 1 when the root goes";
}

TEST_F(RootViewTest, AnAccentChangeBlendsWhileShownAndJumpsWhileHidden)
{
    makeRoot();
    const QColor before = RootTheme::accentOf(theme.get());
    EXPECT_EQ(root->palette().color(QPalette::Highlight), before);

    const QColor red(0xE5, 0x39, 0x35);
    theme->setAccentColor(red);
    // Right after the change, the highlight is still somewhere between the old accent and red.
    EXPECT_NE(root->palette().color(QPalette::Highlight), red) << "the theme blends, it does not jump";
    EXPECT_EQ(window->palette().color(QPalette::Highlight), root->palette().color(QPalette::Highlight))
        << "overlays in the host window follow the same blend";
    EXPECT_TRUE(spinUntil([&] { return root->palette().color(QPalette::Highlight) == red; }, 2000));
    EXPECT_EQ(window->palette().color(QPalette::Highlight), red);
    // The stylesheet writes the same red as decimal components with full alpha.
    EXPECT_TRUE(root->styleSheet().contains(QStringLiteral("rgba(229,57,53,1.000)")));

    window->hide();
    const QColor blue(0x1E, 0x88, 0xE5);
    theme->setAccentColor(blue);
    EXPECT_EQ(root->palette().color(QPalette::Highlight), blue) << "nothing to watch, so no blend";
}

} // namespace
