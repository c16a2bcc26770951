/*
 * Tests for ThemeController, which reads the look settings from the fixture's PreferencesStore in
 * load(), clamps them, and writes each change back. Setters emit changed before they write. Scale,
 * blur and dim are written together after a delay, and realsSaved then reports the list of keys
 * that reached the store. A change the store refuses is rolled back to the stored value and
 * announced again. Each test uses the TempHomeTest fixture, so homeStore() starts empty.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "services/common/AppPaths.h"
#include "services/store/PreferencesStore.h"
#include "services/theme/ThemeController.h"
#include "support/Await.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

// Creates the parent folders, then writes three bytes. It returns true only when the file opened
// and all three bytes were written, so a test that needs a file at a path can assert on it.
bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("img") == 3;
}

} // namespace

class ThemeControllerTest : public tavix::test::TempHomeTest {
protected:
    // Builds a fresh controller on the fixture's store and loads it. Tests call this again after
    // editing the store to see what a restart would read.
    std::unique_ptr<ThemeController> loaded()
    {
        auto theme = std::make_unique<ThemeController>(homeStore());
        theme->load();
        return theme;
    }
};

TEST_F(ThemeControllerTest, StartsWithTheDefaultsAndLoadsThemFromAnEmptyStore)
{
    // Pass 0 checks the values a controller has before load(). Pass 1 checks that load() on an
    // empty store gives the same values and emits changed exactly once.
    for (int pass = 0; pass < 2; ++pass) {
        ThemeController theme{homeStore()};
        if (pass == 1) {
            QSignalSpy changed(&theme, &ThemeController::changed);
            theme.load();
            EXPECT_EQ(changed.count(), 1);
        }
        EXPECT_EQ(theme.accentColor().rgba(), 0xFF1DB954u);
        EXPECT_EQ(theme.uiScale(), 1.0);
        EXPECT_TRUE(theme.showArtwork());
        EXPECT_EQ(theme.backgroundStyle(), BackgroundStyle::classic);
        EXPECT_EQ(theme.gradientA().rgba(), 0xFF4335ABu);
        EXPECT_EQ(theme.gradientB().rgba(), 0xFF0F2027u);
        EXPECT_EQ(theme.imagePath(), std::nullopt);
        EXPECT_EQ(theme.blur(), 24.0);
        EXPECT_EQ(theme.dim(), 0.45);
    }
    // Neither constructing nor loading writes any key.
    EXPECT_TRUE(homeStore().keys().isEmpty());
}

TEST_F(ThemeControllerTest, LoadLimitsBlurAndDimButNotTheScale)
{
    // load() keeps a stored scale of 2.0, while setScale would clamp it to 1.5. Blur 50 becomes 40
    // and dim 0.9 becomes 0.85.
    homeStore().setDouble(QStringLiteral("ui_scale"), 2.0);
    homeStore().setDouble(QStringLiteral("bg_blur"), 50);
    homeStore().setDouble(QStringLiteral("bg_dim"), 0.9);
    homeStore().setBool(QStringLiteral("show_artwork"), false);
    // The stored value is negative after sign extension, yet the loaded rgba matches, so load
    // keeps only the low 32 bits.
    homeStore().setInt(QStringLiteral("accent_color"), qint64(qint32(0xFFE91E63))); // an older, sign-extended write
    // The 0x80 alpha survives the load. bg_gradient_b is not stored, so gradient B keeps its
    // default.
    homeStore().setInt(QStringLiteral("bg_gradient_a"), 0x80102030);
    homeStore().setInt(QStringLiteral("tile_radius"), 12);
    auto loadedTheme = loaded();
    ThemeController& theme = *loadedTheme;
    EXPECT_EQ(theme.uiScale(), 2.0);
    EXPECT_EQ(theme.blur(), 40.0);
    EXPECT_EQ(theme.dim(), 0.85);
    EXPECT_FALSE(theme.showArtwork());
    EXPECT_EQ(theme.accentColor().rgba(), 0xFFE91E63u);
    EXPECT_EQ(theme.gradientA().rgba(), 0x80102030u);
    EXPECT_EQ(theme.gradientB().rgba(), 0xFF0F2027u);
    // load() removes tile_radius even though it writes none of the other keys back.
    EXPECT_FALSE(homeStore().contains(QStringLiteral("tile_radius")));
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("bg_blur")), 50.0); // loading writes nothing back

    // Values below the range clamp up to 0 for both blur and dim.
    homeStore().setDouble(QStringLiteral("bg_blur"), -3);
    homeStore().setDouble(QStringLiteral("bg_dim"), -0.1);
    auto lowTheme = loaded();
    ThemeController& low = *lowTheme;
    EXPECT_EQ(low.blur(), 0.0);
    EXPECT_EQ(low.dim(), 0.0);
}

TEST_F(ThemeControllerTest, AStoredStyleOutsideTheRangeLeavesClassic)
{
    // Positions 7 and -1 are out of range and fall back to classic. Positions 0, 2, 3 and 6 map to
    // their own styles.
    const std::pair<qint64, BackgroundStyle> cases[] = {
        {7, BackgroundStyle::classic},
        {-1, BackgroundStyle::classic},
        {0, BackgroundStyle::classic},
        {2, BackgroundStyle::gradient},
        {6, BackgroundStyle::atmosphere},
        {3, BackgroundStyle::customGradient},
    };
    for (const auto& [stored, expected] : cases) {
        homeStore().setInt(QStringLiteral("background_style"), stored);
        EXPECT_EQ(loaded()->backgroundStyle(), expected) << stored;
    }
}

// Style 4 is the image style. It is shown only while bg_image_path names an existing file;
// otherwise classic is shown, but the stored style and path stay untouched.
TEST_F(ThemeControllerTest, AnImageStyleWithoutItsFileShowsClassicAndKeepsTheStore)
{
    const QString picture = AppPaths::appSupportFile(QStringLiteral("background_1.png"));
    ASSERT_TRUE(touch(picture));
    homeStore().setInt(QStringLiteral("background_style"), 4);
    homeStore().setString(QStringLiteral("bg_image_path"), picture);
    EXPECT_EQ(loaded()->backgroundStyle(), BackgroundStyle::image);

    QFile::remove(picture);
    auto loadedTheme = loaded();
    ThemeController& theme = *loadedTheme;
    EXPECT_EQ(theme.backgroundStyle(), BackgroundStyle::classic);
    // imagePath still reports the stored path even though the style fell back.
    EXPECT_EQ(theme.imagePath(), picture);
    EXPECT_EQ(homeStore().getInt(QStringLiteral("background_style")), 4);

    homeStore().remove(QStringLiteral("bg_image_path"));
    EXPECT_EQ(loaded()->backgroundStyle(), BackgroundStyle::classic);
    EXPECT_EQ(homeStore().getInt(QStringLiteral("background_style")), 4);
}

TEST_F(ThemeControllerTest, SettersClampAndNotifyBeforeTheyStore)
{
    ThemeController theme{homeStore()};
    // The spy records one emission per delayed write, carrying the keys that were stored.
    QSignalSpy saved(&theme, &ThemeController::realsSaved);
    // Scale clamps to 0.8..1.5, blur to at most 40 and dim to at least 0, all before any write.
    theme.setScale(2.0);
    EXPECT_EQ(theme.uiScale(), 1.5);
    theme.setBlur(41);
    EXPECT_EQ(theme.blur(), 40.0);
    theme.setDim(-1);
    EXPECT_EQ(theme.dim(), 0.0);
    // All three clamped values arrive in a single delayed save.
    ASSERT_TRUE(spinUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("ui_scale")), 1.5);
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("bg_blur")), 40.0);
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("bg_dim")), 0.0);
    theme.setScale(0.5);
    EXPECT_EQ(theme.uiScale(), 0.8);

    std::optional<qint64> storedWhenNotified;
    QObject::connect(&theme, &ThemeController::changed,
        [&] { storedWhenNotified = homeStore().getInt(QStringLiteral("accent_color")).value_or(-1); });
    theme.setAccentColor(QColor::fromRgba(0x80FF0000));
    EXPECT_EQ(storedWhenNotified, -1);
    // The accent is stored as its unsigned 32-bit value, 0x80FF0000, not sign-extended.
    EXPECT_EQ(homeStore().getInt(QStringLiteral("accent_color")), 0x80FF0000LL);

    theme.setShowArtwork(false);
    EXPECT_EQ(homeStore().getBool(QStringLiteral("show_artwork")), false);
    theme.setBackgroundStyle(BackgroundStyle::cover);
    // cover is stored as position 5.
    EXPECT_EQ(homeStore().getInt(QStringLiteral("background_style")), 5);
}

TEST_F(ThemeControllerTest, ABurstOfSliderMovesIsWrittenOnceWithTheLastValues)
{
    ThemeController theme{homeStore()};
    QSignalSpy saved(&theme, &ThemeController::realsSaved);
    // Ten quick blur changes: 2, 4, …, 20.
    for (int i = 1; i <= 10; ++i)
        theme.setBlur(i * 2.0);
    EXPECT_FALSE(homeStore().contains(QStringLiteral("bg_blur"))); // nothing before the delay
    ASSERT_TRUE(spinUntil([&] { return saved.count() == 1; }));
    // The one save names only bg_blur and holds the last value, 10 * 2.0 = 20.
    EXPECT_EQ(saved.at(0).at(0).toStringList(), QStringList{QStringLiteral("bg_blur")});
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("bg_blur")), 20.0);

    // Keys changed within one delay go together, each in the place of its first change.
    theme.setScale(1.2);
    theme.setDim(0.3);
    // Scale changes twice around dim. The key list keeps ui_scale first, at its first change,
    // while the stored value is the later 1.3.
    theme.setScale(1.3);
    ASSERT_TRUE(spinUntil([&] { return saved.count() == 2; }));
    EXPECT_EQ(saved.at(1).at(0).toStringList(), (QStringList{QStringLiteral("ui_scale"), QStringLiteral("bg_dim")}));
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("ui_scale")), 1.3);
    EXPECT_EQ(homeStore().getDouble(QStringLiteral("bg_dim")), 0.3);
    // No extra save follows, so the second scale change did not start a save of its own.
    EXPECT_EQ(saved.count(), 2);
}

TEST_F(ThemeControllerTest, SetGradientColorsWritesBothKeys)
{
    ThemeController theme{homeStore()};
    // With only A given, B keeps its current default, and both keys are still written.
    theme.setGradientColors(QColor::fromRgba(0xFF112233));
    EXPECT_EQ(theme.gradientA().rgba(), 0xFF112233u);
    EXPECT_EQ(theme.gradientB().rgba(), 0xFF0F2027u);
    EXPECT_EQ(homeStore().getInt(QStringLiteral("bg_gradient_a")), 0xFF112233LL);
    EXPECT_EQ(homeStore().getInt(QStringLiteral("bg_gradient_b")), 0xFF0F2027LL);
    // std::nullopt for A leaves A unchanged and writes only the new B.
    theme.setGradientColors(std::nullopt, QColor::fromRgba(0xFF445566));
    EXPECT_EQ(theme.gradientA().rgba(), 0xFF112233u);
    EXPECT_EQ(homeStore().getInt(QStringLiteral("bg_gradient_b")), 0xFF445566LL);
}

// setImage deletes the previous image only when it resolves to a background_* file directly inside
// the app support folder. A path that reaches that folder through ".." still counts.
TEST_F(ThemeControllerTest, SetImageDeletesOnlyOurOwnPreviousCopy)
{
    const QString support = AppPaths::appSupportDir();
    struct Case {
        const char* name;
        QString previous;
        bool deleted;
    };
    const Case cases[] = {
        {"our earlier copy", QDir(support).filePath(QStringLiteral("background_100.jpg")), true},
        {"a user's own picture", homeFile(QStringLiteral("Pictures/background_100.jpg")), false},
        {"our folder, another name", QDir(support).filePath(QStringLiteral("cover.jpg")), false},
        {"a folder below ours", QDir(support).filePath(QStringLiteral("songs/background_1.jpg")), false},
        {"our copy by a detour", homeFile(QStringLiteral("Pictures/../.local/share/Tavix Music/background_2.png")),
            true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(touch(c.previous)) << c.name;
        homeStore().setString(QStringLiteral("bg_image_path"), c.previous);
        ThemeController theme{homeStore()};
        theme.load();

        // Copy path for id 200; it is touched so the new image exists before setImage.
        const QString next = ThemeController::backgroundCopyPath(QStringLiteral("/somewhere/picked.PNG"), 200);
        ASSERT_TRUE(touch(next));
        QSignalSpy changed(&theme, &ThemeController::changed);
        theme.setImage(next);
        // One changed covers both the path and the switch to style 4.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(theme.imagePath(), next);
        EXPECT_EQ(theme.backgroundStyle(), BackgroundStyle::image);
        EXPECT_EQ(homeStore().getString(QStringLiteral("bg_image_path")), next);
        EXPECT_EQ(homeStore().getInt(QStringLiteral("background_style")), 4);
        EXPECT_EQ(!QFile::exists(c.previous), c.deleted) << c.name;
        EXPECT_TRUE(QFile::exists(next));

        // Passing the current path again must not delete it as a "previous" copy.
        theme.setImage(next); // the same path again deletes nothing
        EXPECT_TRUE(QFile::exists(next));
        QFile::remove(next);
        QFile::remove(c.previous);
    }
}

TEST_F(ThemeControllerTest, CopiesAreNamedInOurFolderWithTheirExtension)
{
    const QDir support(AppPaths::appSupportDir());
    // The copy keeps the source's extension.
    EXPECT_EQ(ThemeController::backgroundCopyPath(QStringLiteral("/p/photo.webp"), 42),
        support.filePath(QStringLiteral("background_42.webp")));
    // With no extension, ".jpg" is used, and the dot in the folder name is not taken as one.
    EXPECT_EQ(ThemeController::backgroundCopyPath(QStringLiteral("/p.d/photo"), 42),
        support.filePath(QStringLiteral("background_42.jpg")));
    // A path counts as our own copy only if the file exists, and an empty path never does.
    EXPECT_FALSE(
        ThemeController::isOwnBackgroundCopy(support.filePath(QStringLiteral("background_42.jpg")))); // no file yet
    EXPECT_FALSE(ThemeController::isOwnBackgroundCopy(QString()));
}

TEST_F(ThemeControllerTest, GradientsAndPanelsFollowTheStyle)
{
    ThemeController theme{homeStore()};
    // Only the gradient styles produce a QLinearGradient; these five give none.
    for (BackgroundStyle style : {BackgroundStyle::classic, BackgroundStyle::amoled, BackgroundStyle::image,
             BackgroundStyle::cover, BackgroundStyle::atmosphere}) {
        theme.setBackgroundStyle(style);
        EXPECT_FALSE(theme.backgroundGradient().has_value()) << backgroundStyleText(style).toStdString();
    }
    theme.setBackgroundStyle(BackgroundStyle::classic);
    // Each style has its own panel colour.
    EXPECT_EQ(theme.panelColor().rgba(), 0xB31C1C1Cu);
    theme.setBackgroundStyle(BackgroundStyle::amoled);
    EXPECT_EQ(theme.panelColor().rgba(), 0xCC0C0C0Cu);

    // The accent has alpha 0, so the test shows that the alpha channel is blended as well.
    theme.setAccentColor(QColor::fromRgba(0x00FF0000));
    theme.setBackgroundStyle(BackgroundStyle::gradient);
    EXPECT_EQ(theme.panelColor().rgba(), 0x8C161616u);
    const auto vertical = theme.backgroundGradient();
    ASSERT_TRUE(vertical.has_value());
    // The gradient style runs vertically, from top centre to bottom centre, with stops at 0, 0.45
    // and 1.
    EXPECT_EQ(vertical->start(), QPointF(0.5, 0.0));
    EXPECT_EQ(vertical->finalStop(), QPointF(0.5, 1.0));
    const QGradientStops stops = vertical->stops();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0].first, 0.0);
    EXPECT_EQ(stops[1].first, 0.45);
    EXPECT_EQ(stops[2].first, 1.0);
    // 0xFF121212 towards 0x00FF0000: alpha and every channel move.
    EXPECT_EQ(stops[0].second.rgba(),
        qRgba(qRound(18 + 237 * 0.22), qRound(18 - 18 * 0.22), qRound(18 - 18 * 0.22), qRound(255 - 255 * 0.22)));
    EXPECT_EQ(stops[1].second.rgba(),
        qRgba(qRound(18 + 237 * 0.06), qRound(18 - 18 * 0.06), qRound(18 - 18 * 0.06), qRound(255 - 255 * 0.06)));
    // The last stop is the plain base, with no accent mixed in.
    EXPECT_EQ(stops[2].second.rgba(), 0xFF121212u);

    theme.setGradientColors(QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF));
    // customGradient runs diagonally, from gradient A at the top-left to gradient B at the
    // bottom-right.
    theme.setBackgroundStyle(BackgroundStyle::customGradient);
    const auto diagonal = theme.backgroundGradient();
    ASSERT_TRUE(diagonal.has_value());
    EXPECT_EQ(diagonal->start(), QPointF(0.0, 0.0));
    EXPECT_EQ(diagonal->finalStop(), QPointF(1.0, 1.0));
    EXPECT_EQ(diagonal->stops().front().second.rgba(), 0xFF000000u);
    EXPECT_EQ(diagonal->stops().back().second.rgba(), 0xFFFFFFFFu);
}

// Free helpers: the text name, the key stem, the display name, the position and its inverse.
// backgroundStyleAt returns nullopt for position 7.
TEST(BackgroundStyle, PositionsNamesAndKeyStems)
{
    EXPECT_EQ(backgroundStyleText(BackgroundStyle::customGradient), QStringLiteral("BackgroundStyle.customGradient"));
    EXPECT_EQ(backgroundStyleKeyStem(BackgroundStyle::customGradient), QStringLiteral("custom_gradient"));
    EXPECT_EQ(backgroundStyleTurkishName(BackgroundStyle::cover), QStringLiteral("Şarkı kapağı"));
    EXPECT_EQ(backgroundStylePosition(BackgroundStyle::atmosphere), 6);
    EXPECT_EQ(backgroundStyleAt(4), BackgroundStyle::image);
    EXPECT_EQ(backgroundStyleAt(7), std::nullopt);
}

// A look the store cannot keep goes back to the stored one at once, announced, and the error
// reaches the caller, who says so.
TEST_F(ThemeControllerTest, AChangeThatCannotBeStoredGoesBack)
{
    // The accent is stored first, so the store holds a non-default value to fall back to.
    const auto theme = loaded();
    theme->setAccentColor(QColor::fromRgba(0xFFE91E63));
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> showsStored;
    };
    const Case cases[] = {
        {"accent", [&] { theme->setAccentColor(QColor::fromRgba(0xFF2196F3)); },
            [&] { return theme->accentColor().rgba() == 0xFFE91E63; }},
        {"artwork", [&] { theme->setShowArtwork(false); }, [&] { return theme->showArtwork(); }},
        {"style", [&] { theme->setBackgroundStyle(BackgroundStyle::amoled); },
            [&] { return theme->backgroundStyle() == BackgroundStyle::classic; }},
        {"gradient", [&] { theme->setGradientColors(QColor(Qt::red), QColor(Qt::blue)); },
            [&] { return theme->gradientA().rgba() == ThemeController::defaultGradientA; }},
    };
    for (const Case& c : cases) {
        QSignalSpy changes(theme.get(), &ThemeController::changed);
        {
            // FullDisk(0) makes every write in this scope fail. Each setter must throw
            // PreferencesError and then show the stored value again, with changed fired for the
            // new look and again for the rollback.
            const tavix::test::FullDisk full(0);
            EXPECT_THROW(c.change(), PreferencesError) << c.name;
        }
        EXPECT_TRUE(c.showsStored()) << c.name;
        EXPECT_GE(changes.count(), 2) << c.name;
    }
    // A restart reads only what was stored before the failed writes.
    const auto restarted = loaded();
    EXPECT_EQ(restarted->accentColor().rgba(), 0xFFE91E63);
    EXPECT_TRUE(restarted->showArtwork());
}

// A slider value the store refuses goes back to the stored one once the delay has passed.
TEST_F(ThemeControllerTest, ASliderValueThatCannotBeStoredGoesBackAfterTheDelay)
{
    const auto theme = loaded();
    QSignalSpy saved(theme.get(), &ThemeController::realsSaved);
    // Blur 10 is stored first; it is the value to fall back to.
    theme->setBlur(10);
    ASSERT_TRUE(spinUntil([&] { return saved.count() == 1; }));
    QSignalSpy changes(theme.get(), &ThemeController::changed);
    {
        const tavix::test::FullDisk full(0);
        // Both changes wait for the delayed save, which fails while the disk is full.
        theme->setBlur(30);
        theme->setScale(1.4);
        ASSERT_TRUE(spinUntil([&] { return saved.count() == 2; }));
    }
    // realsSaved still fires, with an empty key list, because nothing reached the store.
    EXPECT_EQ(saved.at(1).at(0).toStringList(), QStringList());
    EXPECT_EQ(theme->blur(), 10.0);
    EXPECT_EQ(theme->uiScale(), 1.0);
    // Three changed signals in all, the two setter calls included.
    EXPECT_EQ(changes.count(), 3);
}
