/*
 * Checks small widget-kit value holders. A text controller keeps several line edits in step, and
 * an optional text signals only when its value changes. Card fill colours depend on the background
 * style, and the screen catalog keeps the first factory registered under a name.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "widgets/kit/CardPanel.h"
#include "widgets/kit/OptionalText.h"
#include "widgets/kit/ScreenCatalog.h"
#include "widgets/kit/TextController.h"

TEST(TextController, TwoEditsShareTextAndSelection)
{
    TextController search;
    QLineEdit shellBar;
    QLineEdit page;
    search.setText(QStringLiteral("abc"));
    // Binding copies the controller's current text into the edit, so the page, bound later,
    // already shows "abc".
    search.bind(&shellBar);
    search.bind(&page);
    EXPECT_EQ(page.text(), QStringLiteral("abc"));

    QSignalSpy texts(&search, &TextController::textChanged);
    // Typing in one bound edit reaches both the controller and the other edit, with a single
    // textChanged even though two edits changed.
    shellBar.setText(QStringLiteral("queen"));
    EXPECT_EQ(search.text(), QStringLiteral("queen"));
    EXPECT_EQ(page.text(), QStringLiteral("queen"));
    EXPECT_EQ(texts.count(), 1);

    page.setSelection(1, 3);
    EXPECT_EQ(search.selectionStart(), 1);
    EXPECT_EQ(search.selectionLength(), 3);
    // Selection start 1 and length 3 in "queen" cover "uee".
    EXPECT_EQ(shellBar.selectedText(), QStringLiteral("uee"));

    // From start 2, only three characters of "queen" remain, so length 99 becomes 3.
    search.setSelection(2, 99); // clamped to the text
    EXPECT_EQ(search.selectionLength(), 3);
    search.clear();
    EXPECT_EQ(shellBar.text(), QString());
    // clear() counts as one more text change.
    EXPECT_EQ(texts.count(), 2);
}

TEST(OptionalText, NotifiesOnlyOnChange)
{
    OptionalText section;
    QSignalSpy changes(&section, &OptionalText::changed);
    section.set(QStringLiteral("appearance"));
    section.set(QStringLiteral("appearance"));
    section.clear();
    section.clear();
    // Repeating the same value sends nothing, so there is one signal for the first set and one for
    // the first clear.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(section.value().has_value());
}

TEST(CardPanel, FillFollowsTheBackgroundStyle)
{
    const struct {
        BackgroundStyle style;
        QRgb fill;
    } cases[] = {
        {BackgroundStyle::amoled, 0xCC0C0C0C}, {BackgroundStyle::classic, 0xB31C1C1C},
        {BackgroundStyle::gradient, 0x8C161616}, {BackgroundStyle::customGradient, 0x8C161616},
        {BackgroundStyle::image, 0x8C161616}, {BackgroundStyle::cover, 0x8C161616},
        {BackgroundStyle::atmosphere, 0x8C161616},
    };
    // Gradient, custom gradient, image, cover and atmosphere all share one fill; only amoled and
    // classic differ.
    for (const auto& c : cases)
        EXPECT_EQ(CardPanel::fillFor(c.style).rgba(), c.fill) << backgroundStyleName(c.style).toStdString();
    EXPECT_EQ(CardPanel::borderColor().alpha(), 26);
}

TEST(ScreenCatalog, KeepsTheFirstOfTwoRegistrations)
{
    int made = 0;
    // Registration goes through static calls, so this entry stays in the catalog for the rest of
    // the process.
    ScreenCatalog::add(QStringLiteral("test.twice"), [&](ScreenContext&) -> QWidget* { ++made; return nullptr; });
    ScreenCatalog::add(QStringLiteral("test.twice"), [&](ScreenContext&) -> QWidget* { made += 10; return nullptr; });
    ScreenContext context;
    ScreenCatalog::find(QStringLiteral("test.twice"))->factory(context);
    // The count is 1 and not 11 because the second factory was never stored.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ScreenCatalog::names().contains(QStringLiteral("kit")));
    EXPECT_EQ(ScreenCatalog::find(QStringLiteral("no.such.screen")), nullptr);
}
