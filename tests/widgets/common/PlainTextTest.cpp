#include <QLabel>
#include <gtest/gtest.h>

#include "widgets/common/PlainText.h"

TEST(PlainText, MarkupFromDataIsShownAsWritten)
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    const QString title = "<a href=\"file:///etc\">x</a><img src=\"y\">";
    PlainText::set(&label, title);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), title);
    EXPECT_FALSE(label.openExternalLinks());

    const QString tip = PlainText::toolTipOf(title);
    EXPECT_FALSE(tip.contains("<a"));
    EXPECT_FALSE(tip.contains("<img"));
    EXPECT_TRUE(tip.contains("&lt;a")) << tip.toStdString();
}
