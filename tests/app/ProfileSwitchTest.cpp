#include <QFile>
#include <gtest/gtest.h>

#include "RootFixture.h"
#include "app/navigation/NavigationShell.h"
#include "screens/common/PageRoutes.h"
#include "screens/common/Route.h"
#include "screens/player/PlayerScreen.h"
#include "services/store/ProfileService.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/player/bar/PlayerBar.h"
#include "widgets/player/page/PlayerDetails.h"

using tavix::test::spinUntil;

namespace {

const QString outlined = QStringLiteral("favorite_border");

} // namespace

// Two profiles know the same file of the music folder under ids of their own. The song keeps
// playing through a switch; every heart shows the active profile's like of it, and a like acts
// on the active profile's liked set only.
class ProfileSwitchTest : public RootFixture {
protected:
    QStringList likedIn(const Profile& profile) const
    {
        return homeStore().getStringList(QStringLiteral("favorite_songs_") + profile.id).value_or(QStringList());
    }
    void addRecord(const Profile& profile, const LocalSong& song) const
    {
        homeStore().setString(QStringLiteral("local_songs_") + profile.id,
            QStringLiteral("[{\"id\":\"%1\",\"title\":\"%2\",\"artist\":\"A\",\"album\":\"\",\"path\":\"%3\"}]")
                .arg(song.id, song.title, song.path));
    }
    // The hearts of the shell's bar, of the bar under a pushed page and of the player page.
    QStringList hearts() const
    {
        pause(60);
        return {mainBar->likeButton()->iconName(), pushedBar->likeButton()->iconName(),
            playerPage->details()->likeButton()->iconName()};
    }
    static void pause(int ms)
    {
        spinUntil([] { return false; }, ms);
    }

    QPointer<PlayerBar> mainBar;
    QPointer<PlayerBar> pushedBar;
    QPointer<PlayerScreen> playerPage;
};

TEST_F(ProfileSwitchTest, EveryHeartFollowsTheActiveProfileAndALikeStaysInIt)
{
    makeRoot(1280, 800);
    ProfileService* profiles = &root->parts().profiles();
    ASSERT_TRUE(profiles->active().has_value());
    const Profile first = *profiles->active();
    const Profile second = profiles->create(QStringLiteral("Second"));

    const QString path = homeFile(QStringLiteral("song.mp3"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really audio");
    }
    const LocalSong inFirst{QStringLiteral("local_1_first"), QStringLiteral("Song"), QStringLiteral("A"), {}, path};
    const LocalSong inSecond{QStringLiteral("local_2_second"), QStringLiteral("Song"), QStringLiteral("A"), {}, path};
    addRecord(first, inFirst);
    addRecord(second, inSecond);
    root->parts().settings().collections().setFavorite(inFirst.id, true);

    auto playing = root->parts().player()->playLocalSongs({inFirst}, 0);
    ASSERT_TRUE(spinUntil([&] { return root->parts().player()->currentSong().has_value(); }));
    root->pageStack()->push(QStringLiteral("account"), new QWidget);
    root->openPlayer();
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<PlayerScreen*>(root->pageStack()->top()) != nullptr; }));
    playerPage = qobject_cast<PlayerScreen*>(root->pageStack()->top());
    mainBar = qobject_cast<PlayerBar*>(root->shell()->playerBar());
    const QList<PushedPageBar*> frames = root->pageStack()->findChildren<PushedPageBar*>();
    ASSERT_EQ(frames.size(), 1);
    pushedBar = qobject_cast<PlayerBar*>(frames.first()->bar());
    ASSERT_TRUE(mainBar && pushedBar && playerPage);
    EXPECT_EQ(hearts(), QStringList(3, Icons::favorite)) << "the first profile likes the song";

    profiles->setActive(second);
    EXPECT_EQ(hearts(), QStringList(3, outlined)) << "the second profile does not";

    // The like is the second profile's, under its own id for the file.
    mainBar->likeButton()->click();
    EXPECT_EQ(likedIn(second), QStringList{inSecond.id});
    EXPECT_EQ(likedIn(first), QStringList{inFirst.id});
    pause(60);
    EXPECT_EQ(mainBar->likeButton()->iconName(), Icons::favorite);
    EXPECT_EQ(pushedBar->likeButton()->iconName(), Icons::favorite);

    // Back in the first profile its own like shows, and unliking there leaves the second's.
    profiles->setActive(first);
    homeStore().setStringList(QStringLiteral("favorite_songs_") + second.id, {});
    profiles->setActive(second);
    EXPECT_EQ(hearts(), QStringList(3, outlined));
    profiles->setActive(first);
    EXPECT_EQ(hearts(), QStringList(3, Icons::favorite));
    playerPage->details()->likeButton()->click();
    EXPECT_EQ(likedIn(first), QStringList());
    EXPECT_EQ(hearts(), QStringList(3, outlined));

    // A file the active profile has no record of yet is recorded in its library as it is liked.
    const Profile third = profiles->create(QStringLiteral("Third"), true);
    EXPECT_EQ(hearts(), QStringList(3, outlined));
    pushedBar->likeButton()->click();
    EXPECT_EQ(likedIn(third), QStringList{inFirst.id});
    const QList<LocalSong> recorded = root->parts().settings().records().getLocalSongs();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().path, path);
    EXPECT_EQ(likedIn(first), QStringList());
}

// A page that shows one profile's library closes when another profile becomes active; other
// pushed pages stay.
TEST_F(ProfileSwitchTest, PagesOfTheOldLibraryCloseOnASwitch)
{
    makeRoot(1280, 800);
    ProfileService* profiles = &root->parts().profiles();
    const Profile second = profiles->create(QStringLiteral("Second"));
    PageStack* stack = root->pageStack();
    stack->push(QStringLiteral("account"), new QWidget);
    auto liked = root->routes().open(Route::playlist(std::nullopt, QStringLiteral("Liked")));
    auto summary = root->routes().open(Route::summary());
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 4; }, 3000))
        << stack->names().join(QLatin1Char(' ')).toStdString();
    profiles->setActive(second);
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 2; }, 3000))
        << stack->names().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stack->topName(), QStringLiteral("account"));
}
