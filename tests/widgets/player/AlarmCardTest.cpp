/*
 * Tests AlarmCard, the settings card for the wake-up alarm. It loads the alarm and playlists only
 * once shown, writes the whole alarm record after every edit to whichever profile is active, lets
 * wheel events over its playlist drop-down scroll the page without storing a new choice, and asks
 * for the time through a dialog. Most tests replace that dialog through setTimePicker with a stub
 * that records each preset and answers with nextPick. The last two tests use the real
 * AlarmCard::askTime dialog in a window and inspect it by object name and by pixels.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/controls/ControlInput.h"
#include "widgets/kit/controls/TimeField.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/player/sheets/AlarmCard.h"

namespace {

class AlarmCardTest : public tavix::test::TempHomeTest {
protected:
    // The stub picker records the preset the card offers and returns nextPick, so leaving nextPick
    // empty acts as a cancelled dialog; the card is shown so that it loads.
    std::unique_ptr<AlarmCard> shownCard()
    {
        auto card = std::make_unique<AlarmCard>(homeSettings(), QColor(0x1d, 0xb9, 0x54));
        card->setTimePicker([this](QWidget*, QTime preset) -> QCoro::Task<std::optional<QTime>> {
            presets.append(preset);
            co_return nextPick;
        });
        card->show();
        return card;
    }

    // Reads back what the card stores, through a separate homeSettings() object from the one the
    // card gets.
    SettingsService settings = homeSettings();
    QList<QTime> presets;
    std::optional<QTime> nextPick;
};

TEST_F(AlarmCardTest, LoadsWhenShownAndSavesEveryEdit)
{
    settings.collections().savePlaylists(
        {Playlist{QStringLiteral("pl_1"), QStringLiteral("Wake up"), {}, std::nullopt, std::nullopt}}, false);
    // A card that is never shown loads nothing and asks for no space.
    AlarmCard hidden(homeSettings(), Qt::red);
    EXPECT_FALSE(hidden.loaded());
    EXPECT_EQ(hidden.sizeHint(), QSize(0, 0));

    auto card = shownCard();
    ASSERT_TRUE(card->loaded());
    EXPECT_FALSE(card->enabledSwitch()->isChecked());
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("08:00"));
    // Two entries: the all-songs choice at index 0 plus the one saved playlist; the default alarm
    // is off, at 08:00, with every day checked.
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
    // With no answer the stored minute stays at 5, so a cancelled pick writes nothing.
    nextPick.reset(); // cancelled: nothing changes
    card->timeButton()->click();
    EXPECT_EQ(settings.statistics().getAlarm().minute(), 5);

    card->musicChoice()->setCurrentIndex(1);
    Q_EMIT card->musicChoice()->activated(1);
    EXPECT_EQ(settings.statistics().getAlarm().playlistId(), "pl_1");

    // Chips are indexed from Monday at 0 while stored days run from 1 for Monday to 7: toggling
    // Wednesday twice restores it, and unchecking Monday leaves 2 to 7.
    card->dayChips()[2]->click(); // Wednesday off
    card->dayChips()[2]->click(); // and on again
    card->dayChips()[0]->click(); // Monday off
    EXPECT_EQ(settings.statistics().getAlarm().days(), (QList<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(settings.statistics().getAlarm().enabled()); // the whole record is written every time
}

TEST_F(AlarmCardTest, UnknownPlaylistShowsAllSongs)
{
    // A playlist id with no matching playlist falls back to index 0, while the hour and minute
    // still come from the stored alarm.
    settings.statistics().setAlarm(AlarmSettings().patched({{"playlistId", "pl_gone"}, {"hour", 6}, {"minute", 9}}));
    auto card = shownCard();
    EXPECT_EQ(card->musicChoice()->currentIndex(), 0);
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("06:09"));
}

// The card is not recreated: changing the active profile changes which alarm it reads and writes.
TEST_F(AlarmCardTest, ProfileSwitchWhileShownEditsTheNewProfilesAlarm)
{
    auto& prefs = homeStore();
    prefs.set(PrefKeys::activeProfile, "profile_a");
    settings.statistics().setAlarm(AlarmSettings().patched({{"enabled", true}, {"hour", 6}}));
    auto card = shownCard();
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("06:00"));

    prefs.set(PrefKeys::activeProfile, "profile_b");
    settings.statistics().setAlarm(AlarmSettings().patched({{"hour", 9}, {"minute", 15}}));
    // The day click writes profile b's record, so b keeps 09:15 and stays off with Sunday removed,
    // and the card's time refreshes to 09:15.
    card->dayChips()[6]->click(); // Sunday off, on profile b's alarm
    const AlarmSettings b = settings.statistics().getAlarm();
    EXPECT_EQ(b.hour(), 9);
    EXPECT_EQ(b.minute(), 15);
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.days(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(card->timeButton()->text(), QStringLiteral("09:15"));

    // Profile a's alarm is untouched by the edits made under b: still 06:00, on, with all seven
    // days.
    prefs.set(PrefKeys::activeProfile, "profile_a");
    const AlarmSettings a = settings.statistics().getAlarm();
    EXPECT_EQ(a.hour(), 6);
    EXPECT_TRUE(a.enabled());
    EXPECT_EQ(a.days().size(), 7);
}

// Scrolling the settings page with the pointer passing over the card's drop-down moves the page
// and never picks another playlist for the alarm.
TEST_F(AlarmCardTest, TheWheelPassingOverThePlaylistChoiceScrollsThePageAndStoresNothing)
{
    ControlInput input;
    settings.collections().savePlaylists(
        {Playlist{QStringLiteral("pl_1"), QStringLiteral("Wake up"), {}, std::nullopt, std::nullopt},
            Playlist{QStringLiteral("pl_2"), QStringLiteral("Calm"), {}, std::nullopt, std::nullopt}},
        false);
    settings.statistics().setAlarm(AlarmSettings().patched({{"playlistId", "pl_1"}}));
    QScrollArea page;
    page.resize(500, 300);
    page.setWidgetResizable(true);
    // The card sits between two 600-pixel spacers in a 300-pixel-high scroll area, so the page can
    // scroll both ways while the pointer is over it.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addSpacing(600);
    auto* card = new AlarmCard(homeSettings(), QColor(0x1d, 0xb9, 0x54), column);
    layout->addWidget(card);
    layout->addSpacing(600);
    page.setWidget(column);
    page.show();
    ASSERT_TRUE(tavix::test::spinUntil([card] { return card->loaded(); }, 2000));
    QComboBox* music = card->musicChoice();
    page.ensureWidgetVisible(music);
    // Runs the event loop 30 ms so the scroll to the drop-down settles before its offset is
    // recorded.
    tavix::test::spinUntil([] { return false; }, 30);
    const int scrolled = page.verticalScrollBar()->value();
    // Sends three notches, down, down and up, at the drop-down's center; 120 is one notch of angle
    // delta, and each event is marked spontaneous and delivered through notify as real input would
    // be.
    for (const int notches : {-1, -1, 1}) {
        const QPointF at = QRectF(music->rect()).center();
        QWheelEvent wheel(at, music->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(music, &wheel);
    }
    // The selection stays at index 1, "Wake up", since index 0 is the all-songs entry; the store
    // keeps pl_1 and the page offset has moved.
    EXPECT_EQ(music->currentIndex(), 1);
    EXPECT_EQ(settings.statistics().getAlarm().playlistId(), "pl_1");
    EXPECT_NE(page.verticalScrollBar()->value(), scrolled) << "the page scrolled instead";
}

// The time opens in a dialog inside the window, with the set time, and only "save" stores.
TEST_F(AlarmCardTest, TheTimeDialogShowsTheSetTimeInTheWindowAndSaveStoresThePickedOne)
{
    settings.statistics().setAlarm(AlarmSettings().patched({{"hour", 6}, {"minute", 9}}));
    QWidget window;
    window.resize(700, 500);
    auto* card = new AlarmCard(homeSettings(), QColor(0x1d, 0xb9, 0x54), &window);
    card->resize(500, 200);
    window.show();
    ASSERT_TRUE(tavix::test::spinUntil([card] { return card->loaded(); }, 2000));
    // Cancel runs first and save second in the same window, so the second round also checks that
    // cancelling left 06:09 in place.
    for (const bool saved : {false, true}) {
        card->timeButton()->click();
        QWidget* dialog = nullptr;
        ASSERT_TRUE(tavix::test::spinUntil([&] { return (dialog = Overlays::topContent(&window)) != nullptr; }, 2000));
        auto* edit = dialog->findChild<TimeField*>(QStringLiteral("alarmTimeEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->time(), QTime(6, 9));
        EXPECT_EQ(edit->hours()->text() + QLatin1Char(':') + edit->minutes()->text(), QStringLiteral("06:09"));
        // The hours box must hold focus as soon as the dialog opens.
        EXPECT_EQ(window.focusWidget(), edit->hours()) << "the hours take the keys at once";
        edit->setTime(QTime(21, 30));
        const QString button = saved ? QStringLiteral("Save") : QStringLiteral("Cancel");
        // The dialog's buttons are found by their text, and only the one for this round is
        // clicked.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == button)
                b->click();
        }
        ASSERT_TRUE(tavix::test::spinUntil([&] { return Overlays::count(&window) == 0; }, 2000));
        // An extra 20 ms lets any write that follows the closing land before the alarm is read
        // back.
        tavix::test::spinUntil([] { return false; }, 20);
        const AlarmSettings stored = settings.statistics().getAlarm();
        EXPECT_EQ(stored.hour(), saved ? 21 : 6);
        EXPECT_EQ(stored.minute(), saved ? 30 : 9);
        EXPECT_EQ(card->timeButton()->text(), saved ? QStringLiteral("21:30") : QStringLiteral("06:09"));
    }
}

// A picture of the time dialog in a left-to-right and a right-to-left window: light digits on a
// dark field, the hours at the left.
TEST_F(AlarmCardTest, TheTimeDialogReadsLightOnDarkWithTheHoursFirstInBothDirections)
{
    // Each direction gets a fresh window; the coroutine `ask` runs askTime and sets `done` once it
    // returns.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        window.resize(800, 600);
        window.show();
        bool done = false;
        auto ask = [&]() -> QCoro::Task<> {
            auto asking = AlarmCard::askTime(&window, QTime(7, 30));
            co_await std::move(asking);
            done = true;
        };
        auto task = ask();
        TimeField* field = nullptr;
        ASSERT_TRUE(tavix::test::spinUntil(
            [&] {
                QWidget* dialog = Overlays::topContent(&window);
                field = dialog ? dialog->findChild<TimeField*>() : nullptr;
                return field && field->isVisible();
            },
            2000));
        // Waits 400 ms so the picture is not taken while the dialog is still partly faded in.
        tavix::test::spinUntil([] { return false; }, 400); // the dialog's fade-in
        for (QSpinBox* part : {field->hours(), field->minutes()}) {
            const QImage picture = window.grab(QRect(part->mapTo(&window, QPoint(0, 0)), part->size()))
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
            int light = 0;
            int dark = 0;
            // Counts pixels with grey above 200 as light and below 90 as dark; for a 40 by 30 box
            // of 1200 pixels this needs over 600 dark and over 24 light.
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const int grey = qGray(picture.pixel(x, y));
                    light += grey > 200 ? 1 : 0;
                    dark += grey < 90 ? 1 : 0;
                }
            }
            const int all = picture.width() * picture.height();
            EXPECT_GT(dark, all / 2) << direction << ": a dark field";
            EXPECT_GT(light, all / 50) << direction << ": light digits on it";
        }
        // The hours stand left of the minutes in both directions, as the file's own comment
        // requires.
        EXPECT_LT(field->hours()->mapTo(&window, QPoint(0, 0)).x(), field->minutes()->mapTo(&window, QPoint(0, 0)).x())
            << direction;
        EXPECT_EQ(field->hours()->text(), QStringLiteral("07"));
        // Dismissing the dialog ends the ask coroutine, so `done` turns true before the window
        // goes out of scope.
        Overlays::dismissTop(&window);
        ASSERT_TRUE(tavix::test::spinUntil([&] { return done; }, 2000));
    }
}

} // namespace
