/*
 * Checks small kit pieces on their own. A TextController keeps one text and selection mirrored
 * across every QLineEdit bound to it, and an OptionalText signals only on a real change. CardPanel
 * picks its fill from the background style, and a ChipFlow wraps fixed-size chips into rows that
 * start from the layout direction's leading edge.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "widgets/common/ChipFlow.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/text/OptionalText.h"
#include "widgets/kit/text/TextController.h"

TEST(TextController, TwoEditsShareTextAndSelection)
{
    TextController search;
    QLineEdit shellBar;
    QLineEdit page;
    // Text set before any bind is what each edit receives on binding, as the page check below
    // shows.
    search.setText(QStringLiteral("abc"));
    search.bind(&shellBar);
    search.bind(&page);
    EXPECT_EQ(page.text(), QStringLiteral("abc"));

    QSignalSpy texts(&search, &TextController::textChanged);
    shellBar.setText(QStringLiteral("queen"));
    EXPECT_EQ(search.text(), QStringLiteral("queen"));
    EXPECT_EQ(page.text(), QStringLiteral("queen"));
    // An edit in one bound field emits textChanged once, even though the change is also mirrored
    // into the other field.
    EXPECT_EQ(texts.count(), 1);

    page.setSelection(1, 3);
    EXPECT_EQ(search.selectionStart(), 1);
    EXPECT_EQ(search.selectionLength(), 3);
    // The selection made in page appears in shellBar: start 1 and length 3 in "queen" select
    // "uee".
    EXPECT_EQ(shellBar.selectedText(), QStringLiteral("uee"));

    search.setSelection(2, 99); // clamped to the text
    // "queen" has five characters, so a selection from 2 covers at most 3 of them and 99 becomes
    // 3.
    EXPECT_EQ(search.selectionLength(), 3);
    search.clear();
    EXPECT_EQ(shellBar.text(), QString());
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
    // Repeating set with the same value, or repeating clear, signals only once, so there is one
    // change to "appearance" and one back to empty.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(section.value().has_value());
}

TEST(CardPanel, FillFollowsTheBackgroundStyle)
{
    const struct {
        BackgroundStyle style;
        QRgb fill;
    } cases[] = {
        {BackgroundStyle::amoled, 0xCC0C0C0C},
        {BackgroundStyle::classic, 0xB31C1C1C},
        {BackgroundStyle::gradient, 0x8C161616},
        {BackgroundStyle::customGradient, 0x8C161616},
        {BackgroundStyle::image, 0x8C161616},
        {BackgroundStyle::cover, 0x8C161616},
        {BackgroundStyle::atmosphere, 0x8C161616},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardPanel::fillFor(c.style).rgba(), c.fill) << backgroundStyleName(c.style).toStdString();
    EXPECT_EQ(CardPanel::borderColor().alpha(), 26);
}

namespace {

// A chip of a fixed size, whatever the fonts.
class FixedChip : public QAbstractButton {
public:
    explicit FixedChip(QSize size) : m_size(size) {}
    // The flow sizes chips from sizeHint, so a fixed hint makes the expected positions exact.
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QSize m_size;
};

} // namespace

TEST(ChipFlow, ChipsWrapFromTheReadingSide)
{
    // The expected numbers imply an 8-pixel gap both ways. At width 250, two 100-wide chips take
    // 208 and a third would need 316, so it wraps to y = 30 + 8 = 38 and the height is 68. Right
    // to left mirrors x: 250 − 100 = 150, then 150 − 8 − 100 = 42.
    const struct {
        int width;
        Qt::LayoutDirection direction;
        QList<int> xs;
        QList<int> ys;
        int height;
    } cases[] = {
        {250, Qt::LeftToRight, {0, 108, 0}, {0, 0, 38}, 68},
        {250, Qt::RightToLeft, {150, 42, 150}, {0, 0, 38}, 68},
        {400, Qt::LeftToRight, {0, 108, 216}, {0, 0, 0}, 30},
        // A chip wider than the row still gets a line of its own.
        {60, Qt::LeftToRight, {0, 0, 0}, {0, 38, 76}, 106},
    };
    for (const auto& c : cases) {
        ChipFlow flow;
        flow.setLayoutDirection(c.direction);
        QList<QAbstractButton*> chips;
        for (int i = 0; i < 3; ++i) {
            chips.append(new FixedChip(QSize(100, 30)));
            flow.add(chips.last());
        }
        // heightForWidth is checked before the flow is shown. The positions read afterwards come
        // from laying out at that same width.
        EXPECT_EQ(flow.heightForWidth(c.width), c.height) << c.width;
        flow.resize(c.width, c.height);
        flow.show();
        QList<int> xs;
        QList<int> ys;
        for (QAbstractButton* chip : chips) {
            // Adding a chip reparents it to the flow.
            EXPECT_EQ(chip->parentWidget(), &flow);
            xs.append(chip->x());
            ys.append(chip->y());
        }
        EXPECT_EQ(xs, c.xs) << c.width << " " << c.direction;
        EXPECT_EQ(ys, c.ys) << c.width << " " << c.direction;
    }
    // An empty flow asks for no height.
    EXPECT_EQ(ChipFlow().heightForWidth(300), 0);
}
