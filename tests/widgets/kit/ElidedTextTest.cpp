/*
 * Checks how ElidedText places and shortens a single line. inkColumns renders the widget in a 240
 * by 24 holder on black and finds the leftmost and rightmost columns holding light pixels, showing
 * which side short text stands on. A second test gives it text with a line break and only 80 px of
 * width.
 */
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "widgets/kit/text/ElidedText.h"

namespace {

// The columns holding drawn text in a picture of `text` on black, 240 px wide.
std::pair<int, int> inkColumns(Qt::LayoutDirection direction, const QString& text, bool interfaceDirection)
{
    QWidget holder;
    holder.setLayoutDirection(direction);
    holder.setAutoFillBackground(true);
    QPalette palette = holder.palette();
    palette.setColor(QPalette::Window, Qt::black);
    holder.setPalette(palette);
    holder.resize(240, 24);
    auto* line = new ElidedText(14, 400, Qt::white, &holder);
    line->setInterfaceDirection(interfaceDirection);
    line->setText(text);
    line->setGeometry(0, 0, 240, 24);
    holder.show();
    const QImage picture = holder.grab().toImage();
    // first starts past the right edge and last at -1, so a picture with no ink returns first
    // greater than last, which the caller's ASSERT_LT catches.
    int first = picture.width();
    int last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            // A grey level above 60 counts as ink, so the antialiased edges of the white text are
            // included and the black background is not.
            if (qGray(picture.pixel(x, y)) > 60) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(ElidedText, ShortTextStandsAtTheReadingSide)
{
    // In every case the side follows the holder's direction, for Latin and Arabic text alike, with
    // or without setInterfaceDirection. Right-to-left text must reach past column 230, and
    // left-to-right text must start before column 10.
    const struct {
        Qt::LayoutDirection direction;
        QString text;
        bool interfaceDirection;
    } cases[] = {
        {Qt::LeftToRight, QStringLiteral("Theme"), false},
        {Qt::RightToLeft, QStringLiteral("Theme"), false},
        {Qt::RightToLeft, QStringLiteral("السمة"), false},
        {Qt::RightToLeft, QStringLiteral("السمة"), true},
        {Qt::LeftToRight, QStringLiteral("السمة"), true},
    };
    for (const auto& c : cases) {
        const auto [first, last] = inkColumns(c.direction, c.text, c.interfaceDirection);
        ASSERT_LT(first, last) << c.text.toStdString();
        if (c.direction == Qt::RightToLeft)
            EXPECT_GT(last, 230) << c.text.toStdString();
        else
            EXPECT_LT(first, 10) << c.text.toStdString();
    }
}

TEST(ElidedText, KeepsTheWholeTextAndDrawsWhatFits)
{
    QWidget holder;
    auto* line = new ElidedText(14, 400, Qt::white, &holder);
    // The line break must read back as a space in text(), while shownText() is the elided form: it
    // ends in U+2026 and fits the 80 px width.
    line->setText(QStringLiteral("A title long enough\nto be cut at the end of a narrow line"));
    line->setGeometry(0, 0, 80, 20);
    holder.show();
    EXPECT_EQ(line->text(), QStringLiteral("A title long enough to be cut at the end of a narrow line"));
    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), 80);
    // PlainText means a title is never interpreted as rich text.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
}
