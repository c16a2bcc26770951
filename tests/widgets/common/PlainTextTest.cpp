/*
 * Checks that PlainText shows markup from data verbatim: a label is forced to plain text without
 * link opening, and tooltips escape the angle brackets so no tag is interpreted.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "widgets/common/PlainText.h"

TEST(PlainText, MarkupFromDataIsShownAsWritten)
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    const QString title = QStringLiteral("<a href=\"file:///etc\">x</a><img src=\"y\">");
    PlainText::set(&label, title);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), title);
    EXPECT_FALSE(label.openExternalLinks());

    const QString tip = PlainText::toolTipOf(title);
    EXPECT_FALSE(tip.contains(QStringLiteral("<a")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;a"))) << tip.toStdString();
}
