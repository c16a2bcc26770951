#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/TempHome.h"
#include "widgets/player/sheets/AlarmCard.h"

namespace {

class AlarmCardTest : public tavix::test::TempHomeTest {
protected:
    std::unique_ptr<AlarmCard> shownCard()
    {
        auto card = std::make_unique<AlarmCard>(homeSettings(), QColor(0x1d, 0xb9, 0x54));
        card->setTimePicker([this](QWidget*, QTime preset) {
            presets.append(preset);
            return nextPick;
        });
        card->show();
        return card;
    }

    SettingsService settings = homeSettings();
    QList<QTime> presets;
    std::optional<QTime> nextPick;
};

TEST_F(AlarmCardTest, LoadsWhenShownAndSavesEveryEdit)
{
    settings.collections().savePlaylists(
        {Playlist{QStringLiteral("pl_1"), QStringLiteral("Wake up"), {}, std::nullopt, std::nullopt}}, false);
    AlarmCard hidden(homeSettings(), Qt::red);
    EXPECT_FALSE(hidden.loaded());
    EXPECT_EQ(hidden.sizeHint(), QSize(0, 0));

    auto card = shownCard();
    ASSERT_TRUE(card->loaded());
    EXPECT_FALSE(card->enabledSwitch()->isChecked());
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("08:00"));
    EXPECT_EQ(card->musicChoice()->count(), 2);
    EXPECT_EQ(card->musicChoice()->currentText(), QStringLiteral("All songs (shuffled)"));
    EXPECT_EQ(card->enabledSwitch()->text(), QStringLiteral("Play music at the set time (the app must be open)."));
    EXPECT_EQ(card->dayChips()[0]->text(), QStringLiteral("Mon"));
    EXPECT_TRUE(card->dayChips()[6]->isChecked());

    card->enabledSwitch()->click();
    EXPECT_TRUE(settings.statistics().getAlarm().enabled());

    nextPick = QTime(7, 5);
    card->timeButton()->click();
    EXPECT_EQ(presets.value(0), QTime(8, 0));
    EXPECT_EQ(card->timeButton()->text(), "07:05");
    EXPECT_EQ(settings.statistics().getAlarm().hour(), 7);
    EXPECT_EQ(settings.statistics().getAlarm().minute(), 5);
    nextPick.reset(); // cancelled: nothing changes
    card->timeButton()->click();
    EXPECT_EQ(settings.statistics().getAlarm().minute(), 5);

    card->musicChoice()->setCurrentIndex(1);
    Q_EMIT card->musicChoice()->activated(1);
    EXPECT_EQ(settings.statistics().getAlarm().playlistId(), "pl_1");

    card->dayChips()[2]->click(); // Wednesday off
    card->dayChips()[2]->click(); // and on again
    card->dayChips()[0]->click(); // Monday off
    EXPECT_EQ(settings.statistics().getAlarm().days(), (QList<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(settings.statistics().getAlarm().enabled()); // the whole record is written every time
}

TEST_F(AlarmCardTest, UnknownPlaylistShowsAllSongs)
{
    settings.statistics().setAlarm(AlarmSettings().patched({{"playlistId", "pl_gone"}, {"hour", 6}, {"minute", 9}}));
    auto card = shownCard();
    EXPECT_EQ(card->musicChoice()->currentIndex(), 0);
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("06:09"));
}

TEST_F(AlarmCardTest, ProfileSwitchWhileShownEditsTheNewProfilesAlarm)
{
    auto& prefs = homeStore();
    prefs.set(PrefKeys::activeProfile, "profile_a");
    settings.statistics().setAlarm(AlarmSettings().patched({{"enabled", true}, {"hour", 6}}));
    auto card = shownCard();
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("06:00"));

    prefs.set(PrefKeys::activeProfile, "profile_b");
    settings.statistics().setAlarm(AlarmSettings().patched({{"hour", 9}, {"minute", 15}}));
    card->dayChips()[6]->click(); // Sunday off, on profile b's alarm
    const AlarmSettings b = settings.statistics().getAlarm();
    EXPECT_EQ(b.hour(), 9);
    EXPECT_EQ(b.minute(), 15);
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.days(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("09:15"));

    prefs.set(PrefKeys::activeProfile, "profile_a");
    const AlarmSettings a = settings.statistics().getAlarm();
    EXPECT_EQ(a.hour(), 6);
    EXPECT_TRUE(a.enabled());
    EXPECT_EQ(a.days().size(), 7);
}

} // namespace
