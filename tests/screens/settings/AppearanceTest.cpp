/*
 * Tests the appearance pane of the settings page: the tile grid's column rule, the sliders and
 * controls each background style shows, when the scale applies, the names and replacement of
 * copied background images, the accent swatches, and the animated marks of a changed choice. The
 * fixture selects the pane before returning it, finds sliders by name, writes small PNGs into the
 * test home, and lists background copies in the app support directory. Changes go through the
 * fixture's ThemeController, and tests look widgets up again after each change.
 */
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSlider>
#include <QVariantAnimation>

#include "SettingsPageFixture.h"
#include "screens/settings/panes/AppearancePane.h"
#include "services/common/AppPaths.h"
#include "support/AudioFiles.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/settings/ChoiceFade.h"
#include "widgets/settings/WrapGrid.h"

using namespace tavix::test;

namespace {

using S = SettingsSection;

class AppearanceTest : public SettingsPageTest {
protected:
    AppearancePane* appearance()
    {
        page->select(S::appearance);
        return paneOf<AppearancePane>(S::appearance);
    }
    QSlider* slider(const char* name) { return find<QSlider>(S::appearance, QString::fromLatin1(name)); }
    // Writes a PNG from AudioFiles::png to the home path and returns that path.
    QString png(const QString& relative)
    {
        const QString path = homeFile(relative);
        put(path, AudioFiles::png(8, 0x3366ff));
        return path;
    }
    QStringList copies() const
    {
        // Lists only the files named background_*, the copies the pane keeps.
        return QDir(AppPaths::appSupportDir()).entryList({QStringLiteral("background_*")}, QDir::Files);
    }
};

TEST_F(AppearanceTest, TilesGoThreeARowFromFiveHundredTwenty)
{
    // The rule switches at 520: 519 gives two tiles per row and 520 gives three.
    EXPECT_EQ(AppearancePane::tilesPerRow(519), 2);
    EXPECT_EQ(AppearancePane::tilesPerRow(520), 3);
    make(1000);
    WrapGrid* tiles = appearance()->backgroundTiles();
    ASSERT_NE(tiles, nullptr);
    tiles->resize(519, tiles->heightForWidth(519));
    EXPECT_EQ(tiles->columns(), 2);
    // Item width is the width minus the gaps, divided by the columns: (519 − 10) / 2 = 254 with
    // one 10-pixel gap, and (520 − 20) / 3 = 166 with two.
    EXPECT_EQ(tiles->itemWidth(), (519 - 10) / 2);
    tiles->resize(520, tiles->heightForWidth(520));
    EXPECT_EQ(tiles->columns(), 3);
    EXPECT_EQ(tiles->itemWidth(), (520 - 20) / 3);
}

TEST_F(AppearanceTest, EachStyleShowsItsSliders)
{
    make(1000);
    appearance();
    struct Case {
        BackgroundStyle style;
        bool blur;
        bool dim;
        bool pick;
    };
    // Blur shows only for cover and image, and the picker only for image; classic, amoled and
    // gradient show no slider; the gradient stops show only for customGradient.
    const Case cases[] = {
        {BackgroundStyle::classic, false, false, false},
        {BackgroundStyle::amoled, false, false, false},
        {BackgroundStyle::gradient, false, false, false},
        {BackgroundStyle::cover, true, true, false},
        {BackgroundStyle::atmosphere, false, true, false},
        {BackgroundStyle::customGradient, false, true, false},
        {BackgroundStyle::image, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(backgroundStyleName(c.style).toStdString());
        theme->setBackgroundStyle(c.style);
        QCoreApplication::processEvents();
        EXPECT_EQ(slider("blurSlider") != nullptr, c.blur);
        EXPECT_EQ(slider("dimSlider") != nullptr, c.dim);
        EXPECT_EQ(find<QAbstractButton>(S::appearance, QStringLiteral("pickBackgroundImage")) != nullptr, c.pick);
        EXPECT_EQ(find<QWidget>(S::appearance, QStringLiteral("gradientA")) != nullptr,
            c.style == BackgroundStyle::customGradient);
    }
    // The value texts: dim at its end, blur rounded.
    theme->setDim(0.85);
    theme->setBlur(23.6);
    // Dim 0.85 reads "85%" and blur 23.6 rounds to "24".
    EXPECT_EQ(labelText(S::appearance, QStringLiteral("dimValue")), QStringLiteral("85%"));
    EXPECT_EQ(labelText(S::appearance, QStringLiteral("blurValue")), QStringLiteral("24"));
    // Dragging the blur keeps the slider and sets the owner on every move.
    QSlider* blur = slider("blurSlider");
    blur->setSliderDown(true);
    // QSlider clamps 500 to its maximum, and while it is held that still sets blur to 20.0.
    blur->setValue(500);
    // The same pointer shows the slider was not replaced during the drag.
    EXPECT_EQ(slider("blurSlider"), blur);
    EXPECT_DOUBLE_EQ(theme->blur(), 20.0);
    blur->setSliderDown(false);
}

TEST_F(AppearanceTest, TheScaleAppliesOncePerDragAndAKeyStepAtOnce)
{
    make(1000);
    appearance();
    QSignalSpy changes(theme.get(), &ThemeController::changed);
    QSlider* scale = slider("scaleSlider");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->maximum(), 14);
    scale->setSliderDown(true);
    for (int position = 5; position <= 8; ++position)
        scale->setValue(position);
    EXPECT_EQ(labelText(S::appearance, QStringLiteral("scaleValue")), QStringLiteral("120%"));
    EXPECT_DOUBLE_EQ(theme->uiScale(), 1.0);
    EXPECT_EQ(changes.count(), 0);
    scale->setSliderDown(false);
    // Release applies the shown value once; pendingScale clears when that is done.
    ASSERT_TRUE(spinUntil([&] { return !page->state().pendingScale; }));
    EXPECT_NEAR(theme->uiScale(), 1.2, 1e-9);
    EXPECT_EQ(changes.count(), 1);

    // A keyboard step applies at once without a release: one step up reads 1.25 and emits the
    // second change.
    slider("scaleSlider")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(theme->uiScale(), 1.25, 1e-9);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AppearanceTest, CopyNamesKeepOnlyAShortOwnExtension)
{
    struct Case {
        const char* picked;
        const char* expected;
    };
    // ".PNG" is kept as written; no extension (the dot in a folder name does not count), a long
    // one, one with a symbol, or a bare dot all fall back to ".jpg"; the number becomes the
    // suffix, here 7.
    const Case cases[] = {
        {"/home/u/photo.PNG", "background_7.PNG"},
        {"/home/u/my.pictures/photo", "background_7.jpg"},
        {"/home/u/photo.toolongext", "background_7.jpg"},
        {"/home/u/photo.we!rd", "background_7.jpg"},
        {"/home/u/photo.", "background_7.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppearancePane::backgroundCopyName(QString::fromLatin1(c.picked), 7), QString::fromLatin1(c.expected))
            << c.picked;
}

TEST_F(AppearanceTest, PickingCopiesThePictureReplacesTheOldCopyAndRefusesNonPictures)
{
    make(1000);
    AppearancePane* pane = appearance();
    int asked = 0;
    // The picker answers with nothing and counts how often it was asked.
    answerImage(std::nullopt, &asked);
    // The image tile without an image opens the picker; cancelling changes nothing.
    find<QAbstractButton>(S::appearance, QStringLiteral("bgTile_image"))->click();
    ASSERT_TRUE(spinUntil([&] { return asked == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(theme->backgroundStyle(), BackgroundStyle::classic);

    // "photo.PNG" keeps its ".PNG" in the copy name, and picking switches the style to image.
    answerImage(png(QStringLiteral("photo.PNG")));
    await(pane->pickBackgroundImage());
    ASSERT_TRUE(theme->imagePath().has_value());
    const QString first = *theme->imagePath();
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("background_")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".PNG")));
    EXPECT_EQ(theme->backgroundStyle(), BackgroundStyle::image);

    // A ".png" file holding text is refused: the failure message shows and the previous image
    // stays.
    const QString broken = homeFile(QStringLiteral("notes.png"));
    put(broken, "not a picture");
    answerImage(broken);
    await(pane->pickBackgroundImage());
    EXPECT_EQ(message(), en(Texts::bg_pick_failed));
    EXPECT_EQ(theme->imagePath(), first);

    // "second" has no extension, so the copy ends in ".jpg"; the earlier copy is deleted, leaving
    // one.
    answerImage(png(QStringLiteral("second")));
    await(pane->pickBackgroundImage());
    EXPECT_TRUE(theme->imagePath()->endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(copies().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(first));

    // A stored image whose file went: the tile picks again instead of switching.
    QFile::remove(*theme->imagePath());
    theme->setBackgroundStyle(BackgroundStyle::classic);
    answerImage(std::nullopt, &asked);
    find<QAbstractButton>(S::appearance, QStringLiteral("bgTile_image"))->click();
    ASSERT_TRUE(spinUntil([&] { return asked == 2; }));
    EXPECT_EQ(theme->backgroundStyle(), BackgroundStyle::classic);
}

TEST_F(AppearanceTest, TheDefaultAccentIsChosenAndATapSetsAnother)
{
    make(1000);
    appearance();
    // Before any tap, the accent equals the first swatch.
    EXPECT_EQ(theme->accentColor().rgba(), AppearancePane::accentSwatches().first());
    const QList<QAbstractButton*> swatches =
        find<QWidget>(S::appearance, QStringLiteral("accentSwatches"))->findChildren<QAbstractButton*>();
    ASSERT_EQ(swatches.size(), 16);
    // Tapping the fifteenth of the 16 swatches sets the accent to its value.
    swatches[14]->click();
    ASSERT_TRUE(spinUntil([&] { return theme->accentColor().rgba() == 0xFFFFFFFF; }));
}

// The ring of the chosen swatch and the frame of the chosen style tile move over 180 ms from
// where the last build showed them; the test sets the moves' time itself.
TEST_F(AppearanceTest, AChangedChoiceMovesItsMarksFromTheOldChoice)
{
    make(1000);
    appearance();
    auto fadeOf = [&](const QString& name) -> ChoiceFade* {
        QWidget* owner = find<QWidget>(S::appearance, name);
        return owner ? owner->findChild<ChoiceFade*>() : nullptr;
    };
    ASSERT_NE(fadeOf(QStringLiteral("accent_ff1db954")), nullptr);
    // The first build shows the chosen mark at full progress with no animation.
    EXPECT_EQ(fadeOf(QStringLiteral("accent_ff1db954"))->animation(), nullptr) << "nothing moves on the first build";
    EXPECT_DOUBLE_EQ(fadeOf(QStringLiteral("accent_ff1db954"))->progress(), 1.0);

    struct Case {
        QString tap;
        QString chosen;
        QString left;
    };
    const Case cases[] = {
        {QStringLiteral("accent_ff7c4dff"), QStringLiteral("accent_ff7c4dff"), QStringLiteral("accent_ff1db954")},
        {QStringLiteral("bgTile_amoled"), QStringLiteral("bgTile_amoled"), QStringLiteral("bgTile_classic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap.toStdString());
        find<QAbstractButton>(S::appearance, c.tap)->click();
        ASSERT_TRUE(spinUntil([&] { return fadeOf(c.chosen) && fadeOf(c.chosen)->chosen(); }));
        ChoiceFade* in = fadeOf(c.chosen);
        ChoiceFade* out = fadeOf(c.left);
        ASSERT_NE(in->animation(), nullptr);
        ASSERT_NE(out->animation(), nullptr);
        // Pausing lets the test set the time by hand: at 0 the new mark is off and the old one
        // full, at 90 both are in between, and at 180 they have swapped.
        in->animation()->pause();
        out->animation()->pause();
        EXPECT_EQ(in->animation()->duration(), 180);
        in->animation()->setCurrentTime(0);
        out->animation()->setCurrentTime(0);
        EXPECT_DOUBLE_EQ(in->progress(), 0.0);
        EXPECT_DOUBLE_EQ(out->progress(), 1.0);
        in->animation()->setCurrentTime(90);
        out->animation()->setCurrentTime(90);
        EXPECT_GT(in->progress(), 0.0);
        EXPECT_LT(in->progress(), 1.0);
        EXPECT_LT(out->progress(), 1.0);
        in->animation()->setCurrentTime(180);
        out->animation()->setCurrentTime(180);
        EXPECT_DOUBLE_EQ(in->progress(), 1.0);
        EXPECT_DOUBLE_EQ(out->progress(), 0.0);
    }

    // Where animations are stopped, a new choice stands at once.
    AnimationGate::setStopped(window.get(), true);
    find<QAbstractButton>(S::appearance, QStringLiteral("accent_ff1dbbea"))->click();
    ASSERT_TRUE(spinUntil([&] {
        return fadeOf(QStringLiteral("accent_ff1dbbea")) && fadeOf(QStringLiteral("accent_ff1dbbea"))->chosen();
    }));
    EXPECT_EQ(fadeOf(QStringLiteral("accent_ff1dbbea"))->animation(), nullptr);
    EXPECT_DOUBLE_EQ(fadeOf(QStringLiteral("accent_ff1dbbea"))->progress(), 1.0);
    EXPECT_DOUBLE_EQ(fadeOf(QStringLiteral("accent_ff7c4dff"))->progress(), 0.0);
    AnimationGate::setStopped(window.get(), false);
}

} // namespace
