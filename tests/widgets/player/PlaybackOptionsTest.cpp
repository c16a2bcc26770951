/*
 * Tests the playback option controls and the texts they show. A plain test checks number
 * formatting for equalizer gains and frequencies, speed chips, sleep time left and crossfade
 * seconds. Fixture tests open sheets as overlays in the player-UI window and check that rows,
 * chips, switches and button states follow the player: speed, song radio, loudness normalizing,
 * song info editing, output device switching with one failed attempt, the sleep timer, equalizer
 * presets and bands in both layout directions, and the crossfade slider. openOptions creates a new
 * PlaybackOptionsButton on each call, clicks it and returns the sheet found in the overlay.
 */
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <chrono>

#include "PlayerUiFixture.h"
#include "fakes/FakeAudioPlayer.h"
#include <QLineEdit>

#include "services/store/SettingsService.h"
#include "widgets/common/PlainText.h"
#include "widgets/library/SongInfoEditor.h"
#include "widgets/player/controls/CrossfadeSlider.h"
#include "widgets/player/sheets/EqualizerPanel.h"
#include "widgets/player/controls/PlaybackOptionButtons.h"
#include "widgets/player/sheets/PlaybackOptionSheets.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/sheets/SleepTimer.h"

namespace {

using namespace tavix::test;
using namespace std::chrono_literals;

TEST(PlaybackOptionTexts, NumbersAsTheControlsShowThem)
{
    // Gains round half away from zero, 11.5 to +12 and -0.5 to -1. The plus sign goes by the
    // unrounded value being above zero, so 0.4 reads +0 while -0.4, 0.0 and -0.0 read 0.
    const struct {
        double dB;
        const char* text;
    } gains[] = {{0.4, "+0"}, {-0.4, "0"}, {-0.5, "-1"}, {0.5, "+1"}, {0.0, "0"}, {-0.0, "0"}, {3.0, "+3"},
        {-12.0, "-12"}, {11.5, "+12"}};
    for (const auto& g : gains)
        EXPECT_EQ(EqualizerPanel::gainLabel(g.dB), QString::fromUtf8(g.text)) << g.dB;

    // From 1000 Hz on, the label is in k and a zero fraction is dropped: 1000 is 1k and 2500 is
    // 2.5k.
    const struct {
        int hz;
        const char* text;
    } frequencies[] = {{31, "31"}, {500, "500"}, {1000, "1k"}, {2500, "2.5k"}, {16000, "16k"}};
    for (const auto& f : frequencies)
        EXPECT_EQ(EqualizerPanel::frequencyLabel(f.hz), QString::fromUtf8(f.text));

    // Chips show at least one decimal (1.0x, 2.0x) and two where needed (0.75x); speedText always
    // shows two.
    QStringList chips;
    for (double s : PlaybackOptionsSheet::speeds)
        chips.append(PlaybackOptionsSheet::chipLabel(s));
    EXPECT_EQ(chips,
        (QStringList{QStringLiteral("0.5x"), QStringLiteral("0.75x"), QStringLiteral("1.0x"), QStringLiteral("1.25x"),
            QStringLiteral("1.5x"), QStringLiteral("2.0x")}));
    EXPECT_EQ(PlaybackOptionsSheet::speedText(1.0), QStringLiteral("1.00x"));
    EXPECT_EQ(PlaybackOptionsSheet::speedText(1.05), QStringLiteral("1.05x"));

    // Below an hour the text is m:ss, from an hour on h:mm:ss; partial seconds are dropped, so 999
    // ms is 0:00, and a negative span gives no text.
    const struct {
        qint64 ms;
        std::optional<QString> text;
    } spans[] = {{7'000, QStringLiteral("0:07")}, {899'000, QStringLiteral("14:59")},
        {3'599'000, QStringLiteral("59:59")}, {3'600'000, QStringLiteral("1:00:00")},
        {5'400'000, QStringLiteral("1:30:00")}, {999, QStringLiteral("0:00")}, {0, QStringLiteral("0:00")},
        {-1, std::nullopt}};
    for (const auto& s : spans)
        EXPECT_EQ(sleepRemainingText(s.ms), s.text) << s.ms;

    // Zero seconds reads Off; the widget argument may be null here.
    EXPECT_EQ(CrossfadeSlider::valueText(nullptr, 0), QStringLiteral("Off"));
    EXPECT_EQ(CrossfadeSlider::valueText(nullptr, 12), QStringLiteral("12 s"));
}

class PlaybackOptionsTest : public PlayerUiTest {
protected:
    // Opens the options sheet from a button in the window and waits for it.
    PlaybackOptionsSheet* openOptions()
    {
        button = new PlaybackOptionsButton(player.get(), equalizer.get(), &lyrics, Qt::white, 23, window.get());
        // The click opens the sheet as an overlay. EXPECT rather than ASSERT because the helper
        // returns a value, so callers check the result for null themselves.
        button->click();
        EXPECT_TRUE(waitOverlays(1));
        return overlay() ? overlay()->findChild<PlaybackOptionsSheet*>() : nullptr;
    }
    PlaybackOptionsButton* button = nullptr; // the window owns it
};

TEST_F(PlaybackOptionsTest, SpeedChipsFollowThePlayerAndKeepTheSheetOpen)
{
    PlaybackOptionsSheet* sheet = openOptions();
    ASSERT_NE(sheet, nullptr);
    const auto selected = [&] {
        QStringList on;
        for (ChoiceChip* chip : sheet->speedChips())
            if (chip->selected())
                on.append(chip->text());
        return on;
    };
    EXPECT_EQ(selected(), QStringList{QStringLiteral("1.0x")});
    EXPECT_EQ(sheet->speedLabel()->text(), QStringLiteral("1.00x"));
    EXPECT_FALSE(button->active());

    // Chip 3 is 1.25x in the speeds order; the button counts as active once the speed is not 1.0,
    // and the sheet stays open.
    sheet->speedChips()[3]->click();
    ASSERT_TRUE(spinUntil([&] { return player->speed() == 1.25; }));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("1.25x")});
    EXPECT_EQ(sheet->speedLabel()->text(), QStringLiteral("1.25x"));
    EXPECT_TRUE(button->active());
    EXPECT_EQ(overlays(), 1);

    // 1.05 matches no chip, so none is selected while the label still shows the exact speed.
    await(player->setSpeed(1.05));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(sheet->speedLabel()->text(), QStringLiteral("1.05x"));
}

TEST_F(PlaybackOptionsTest, RowsFollowTheCurrentSong)
{
    PlaybackOptionsSheet* sheet = openOptions();
    ASSERT_NE(sheet, nullptr);
    // With no song, the song-bound rows are hidden; the normalize row follows whether the player
    // supports normalizing.
    EXPECT_FALSE(sheet->radioRow()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->editSongRow()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->audioOutputRow()->isVisibleTo(sheet)); // no second output device
    EXPECT_EQ(sheet->normalizeRow()->isVisibleTo(sheet), player->normalizeSupported());

    playTones({tone(QStringLiteral("a"))});
    EXPECT_TRUE(sheet->radioRow()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->editSongRow()->isVisibleTo(sheet));

    // A song served over http rather than a local tone: song radio still offers itself, editing
    // its info does not.
    Song remote;
    remote.id = QStringLiteral("srv1");
    remote.title = QStringLiteral("Remote");
    remote.streamUrl = QStringLiteral("http://127.0.0.1:9/srv1");
    auto playing = player->playSong(remote, {remote});
    ASSERT_TRUE(
        spinUntil([&] { return player->currentSong() && player->currentSong()->id == QStringLiteral("srv1"); }));
    EXPECT_TRUE(sheet->radioRow()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->editSongRow()->isVisibleTo(sheet));
}

TEST_F(PlaybackOptionsTest, SongRadioClosesTheSheetAndStartsFromTheSongOfTheSheet)
{
    const Song a = tone(QStringLiteral("a"));
    playTones({a});
    PlaybackOptionsSheet* sheet = openOptions();
    ASSERT_NE(sheet, nullptr);
    // Song radio closes the sheet and builds a queue whose first song is the one the sheet was
    // opened for.
    sheet->radioRow()->click();
    ASSERT_TRUE(waitOverlays(0));
    ASSERT_TRUE(spinUntil([&] { return !player->queue().isEmpty() && player->queue().first().id == a.id; }));
}

TEST_F(PlaybackOptionsTest, NormalizeSwitchWritesThroughThePlayer)
{
    // Loudness is measured with the tools folder's ffmpeg: give it one (the system's).
    const QString tools = homeFile(QStringLiteral("tools"));
    QDir().mkpath(tools);
    // An owner-executable shell script written next to the ffmpeg link; normalizeSupported is
    // checked only once both are in place.
    QFile spotdl(tools + QStringLiteral("/spotdl"));
    ASSERT_TRUE(spotdl.open(QIODevice::WriteOnly));
    spotdl.write("#!/bin/sh\n");
    spotdl.close();
    spotdl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(AudioFiles::ffmpeg(), tools + QStringLiteral("/ffmpeg")));
    ASSERT_TRUE(player->normalizeSupported());

    PlaybackOptionsSheet* sheet = openOptions();
    ASSERT_NE(sheet, nullptr);
    // Clicking the row turns on the player's setting, and the switch and the button's active mark
    // follow it.
    sheet->normalizeRow()->click();
    ASSERT_TRUE(spinUntil([&] { return player->normalize(); }));
    EXPECT_TRUE(sheet->normalizeSwitch()->isChecked());
    EXPECT_TRUE(button->active());
}

TEST_F(PlaybackOptionsTest, EditSongInfoOpensTheEditorAndSaysWhenSaved)
{
    const Song a = tone(QStringLiteral("a"));
    playTones({a});
    // The first round cancels, the second saves; each round opens its own button and deletes it at
    // the end, so openOptions makes a fresh one.
    for (const bool save : {false, true}) {
        PlaybackOptionsSheet* sheet = openOptions();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->lyricsCardRow()->isVisibleTo(sheet));
        sheet->editSongRow()->click();
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<SongInfoEditor*>(overlay()) != nullptr; }));
        auto* editor = qobject_cast<SongInfoEditor*>(overlay());
        EXPECT_EQ(editor->titleField()->text(), QStringLiteral("a"));
        if (save) {
            editor->titleField()->setText(QStringLiteral("Renamed"));
            editor->save();
        } else {
            editor->cancel();
        }
        ASSERT_TRUE(waitOverlays(0));
        spinUntil([] { return false; }, 50);
        // The message appears only after a save; a cancel leaves none.
        EXPECT_EQ(message(),
            save ? QStringLiteral("Saved. The new info shows the next time the song is played.") : QStringLiteral(""))
            << save;
        delete button;
    }
    // The new title is stored as an override in the settings records under the song's id.
    EXPECT_EQ(homeSettings().records().getSongOverrides().value(a.id).title, QStringLiteral("Renamed"));
}

TEST_F(PlaybackOptionsTest, TheOutputDialogSwitchesAndClosesAndStaysOpenOnFailure)
{
    // A player with output devices, so the output row and dialog appear.
    auto owned = std::make_unique<FakeAudioPlayer>();
    FakeAudioPlayer& engine = *owned;
    // Three devices; the current one is auto, with an empty description.
    engine.devices = {{"auto", ""}, {"pulse/sink1", "Speakers"}, {"pulse/sink2", "Headphones <b>"}};
    engine.device = AudioDevice{"auto", ""};
    SongAudioHandler outputs(std::move(owned));
    equalizer->attachPlayer(&outputs);
    ASSERT_TRUE(spinUntil([&] { return equalizer->audioDevices().size() == 3; }));
    PlaybackOptionsSheet* sheet = openOptions();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->audioOutputRow()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->audioOutputRow()->subtitle(), QStringLiteral(""));
    sheet->audioOutputRow()->click();
    ASSERT_TRUE(spinUntil([&] { return overlay() && overlay()->objectName() == QStringLiteral("audioOutputDialog"); }));
    EXPECT_TRUE(inOverlay<SheetRow>(QStringLiteral("device_0"))->radioSelected());
    EXPECT_EQ(inOverlay<SheetRow>(QStringLiteral("device_0"))->title(), QStringLiteral("auto"));
    // The description is shown as given, markup characters included.
    EXPECT_EQ(inOverlay<SheetRow>(QStringLiteral("device_2"))->title(), QStringLiteral("Headphones <b>"));

    // The next device switch fails and the dialog stays open; a second click goes through and
    // closes it.
    engine.failNext("device", "device");
    inOverlay<SheetRow>("device_1")->click();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(overlays(), 1);
    inOverlay<SheetRow>("device_1")->click();
    ASSERT_TRUE(waitOverlays(0));
    EXPECT_EQ(engine.device->name, "pulse/sink1");
}

class SleepTimerTest : public PlayerUiTest {};

TEST_F(SleepTimerTest, RowsSetTheTimerAndCloseTheSheet)
{
    SleepTimerButton button(player.get(), Qt::white, 23, window.get());
    EXPECT_FALSE(button.active());
    EXPECT_EQ(button.toolTip(), PlainText::toolTipOf(QStringLiteral("Sleep timer")));

    button.click();
    ASSERT_TRUE(waitOverlays(1));
    auto* sheet = qobject_cast<SleepTimerSheet*>(overlay());
    ASSERT_NE(sheet, nullptr);
    // The off row shows only once a timer is set; no minute row is ticked yet.
    EXPECT_FALSE(sheet->offRow()->isVisibleTo(sheet));
    for (SheetRow* row : sheet->minuteRows())
        EXPECT_FALSE(row->radioSelected());
    sheet->minuteRows()[5]->click(); // 90 minutes
    ASSERT_TRUE(waitOverlays(0));
    ASSERT_TRUE(player->sleepEndsAt().has_value());
    // Either value is accepted, since a second may pass between setting the timer and reading the
    // label.
    const std::optional<QString> label = sleepTimerLabel(nullptr, player.get());
    ASSERT_TRUE(label.has_value());
    EXPECT_TRUE(*label == QStringLiteral("1:30:00") || *label == QStringLiteral("1:29:59")) << label->toStdString();
    EXPECT_TRUE(button.active());
    EXPECT_EQ(button.iconName(), QStringLiteral("bedtime"));
    EXPECT_TRUE(button.accessibleName().startsWith(QStringLiteral("Sleep timer: 1:")))
        << button.accessibleName().toStdString();

    // After the end time but before the tick: no label, the button still active.
    EXPECT_EQ(sleepTimerLabel(nullptr, player.get(), player->sleepEndsAt()->addSecs(1)), std::nullopt);
    EXPECT_TRUE(button.active());

    button.click();
    ASSERT_TRUE(waitOverlays(1));
    sheet = qobject_cast<SleepTimerSheet*>(overlay());
    ASSERT_TRUE(sheet->offRow()->isVisibleTo(sheet));
    // End of song replaces the timed end, and the label becomes a phrase instead of a time.
    sheet->endOfSongRow()->click();
    ASSERT_TRUE(waitOverlays(0));
    EXPECT_TRUE(player->sleepAtEndOfSong());
    EXPECT_EQ(sleepTimerLabel(nullptr, player.get()), QStringLiteral("When the song ends"));

    button.click();
    ASSERT_TRUE(waitOverlays(1));
    sheet = qobject_cast<SleepTimerSheet*>(overlay());
    EXPECT_TRUE(sheet->endOfSongRow()->radioSelected());
    EXPECT_EQ(sheet->remainingLabel()->text(), QStringLiteral("When the song ends"));
    // Off clears the timer: the button goes inactive and there is no label.
    sheet->offRow()->click();
    ASSERT_TRUE(waitOverlays(0));
    EXPECT_FALSE(button.active());
    EXPECT_EQ(sleepTimerLabel(nullptr, player.get()), std::nullopt);
}

class EqualizerPanelTest : public PlayerUiTest {};

TEST_F(EqualizerPanelTest, PresetsCustomAndBands)
{
    EqualizerPanel panel(equalizer.get(), false, window.get());
    panel.show();
    const auto selectedChips = [&] {
        QStringList on;
        for (ChoiceChip* chip : panel.presetChips())
            if (chip->selected())
                on.append(chip->objectName());
        if (panel.customChip()->isVisibleTo(&panel) && panel.customChip()->selected())
            on.append(panel.customChip()->objectName());
        return on;
    };
    // Off at the start: no chip selected, bands dimmed to 0.45 and no custom chip shown.
    EXPECT_FALSE(equalizer->enabled());
    EXPECT_TRUE(selectedChips().isEmpty());
    EXPECT_DOUBLE_EQ(panel.bandOpacity(), 0.45);
    EXPECT_FALSE(panel.customChip()->isVisibleTo(&panel));
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("equalizerTitle"))->text(), QStringLiteral("Equalizer is off"));

    // Chip 4 is rock; picking a preset turns the equalizer on and brings the bands to full
    // opacity.
    panel.presetChips()[4]->click(); // rock
    EXPECT_TRUE(equalizer->enabled());
    EXPECT_EQ(equalizer->preset(), QStringLiteral("rock"));
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("preset_rock")});
    EXPECT_DOUBLE_EQ(panel.bandOpacity(), 1.0);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("equalizerTitle"))->text(), QStringLiteral("Equalizer is on"));
    // Slider values are in half decibels: the value is the gain times two.
    EXPECT_EQ(panel.bandSliders()[0]->value(), int(equalizer->gains()[0] * 2));

    panel.enabledSwitch()->click();
    EXPECT_FALSE(equalizer->enabled());
    panel.bandSliders()[2]->setValue(-7); // -3.5 dB: the equalizer goes on, hand-set
    EXPECT_TRUE(equalizer->enabled());
    EXPECT_EQ(equalizer->preset(), QStringLiteral("custom"));
    EXPECT_DOUBLE_EQ(equalizer->gains()[2], -3.5);
    // -3.5 rounds away from zero to -4 on the label.
    EXPECT_EQ(panel.gainLabels()[2]->text(), QStringLiteral("-4"));
    EXPECT_EQ(selectedChips(), QStringList{QStringLiteral("preset_custom")});

    panel.enabledSwitch()->click();
    EXPECT_TRUE(selectedChips().isEmpty()); // custom and off: nothing selected
    // The custom chip turns the equalizer back on with the hand-set gains kept.
    panel.customChip()->click();
    EXPECT_TRUE(equalizer->enabled());
    EXPECT_DOUBLE_EQ(equalizer->gains()[2], -3.5);
}

TEST_F(EqualizerPanelTest, InTheArabicLayoutTheBandsRunFromLowToHighAndNegativeGainsReadAsNumbers)
{
    EqualizerPanel panel(equalizer.get(), false, window.get());
    panel.setLayoutDirection(Qt::RightToLeft);
    panel.resize(420, panel.sizeHint().height());
    panel.show();
    QCoreApplication::processEvents();
    // Ten bands, each to the right of the one before, even in the right-to-left layout.
    const QList<QSlider*> sliders = panel.bandSliders();
    ASSERT_EQ(sliders.size(), 10);
    for (int band = 1; band < sliders.size(); ++band)
        EXPECT_GT(sliders[band]->x(), sliders[band - 1]->x()) << "band " << band; // 31 Hz at the left

    // "-4" drawn as written: the digit, the only ink in the label's upper rows, stands at the
    // right of the minus sign.
    sliders[2]->setValue(-7);
    QLabel* gain = panel.gainLabels()[2];
    ASSERT_EQ(gain->text(), QStringLiteral("-4"));
    const QImage picture = gain->grab().toImage();
    // The top-left pixel gives the background colour; every pixel that differs from it counts as
    // ink.
    const QColor background = picture.pixelColor(0, 0);
    int left = picture.width(), right = -1, digitLeft = picture.width();
    int top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    // Scans the upper quarter of the ink's box for its leftmost ink; that x must lie right of the
    // middle of all the ink.
    for (int y = top; y < top + (bottom - top) / 4; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != background)
                digitLeft = std::min(digitLeft, x);
    EXPECT_GT(digitLeft, (left + right) / 2) << "ink " << left << ".." << right << ", digit from " << digitLeft;
}

TEST_F(EqualizerPanelTest, CrossfadeSliderWritesWholeSeconds)
{
    CrossfadeSlider slider(player.get(), window.get());
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("Off"));
    // The slider counts whole seconds, and the player's setting and the slider follow each other
    // both ways.
    slider.slider()->setValue(12);
    ASSERT_TRUE(spinUntil([&] { return player->fadeSeconds() == 12; }));
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("12 s"));
    await(player->setFadeSeconds(3));
    EXPECT_EQ(slider.slider()->value(), 3);
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("3 s"));
}

} // namespace
