/*
 * Makes labels, message boxes and tooltips show text literally instead of letting Qt detect rich
 * text.
 */
#include "widgets/common/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

void PlainText::set(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    // Link activation flags are cleared as well, whatever the label had before.
    label->setTextInteractionFlags(
        label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse & ~Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false);
    label->setText(text);
}

void PlainText::set(QMessageBox* box, const QString& text)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
}

void PlainText::setToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(toolTipOf(text));
}

QString PlainText::toolTipOf(const QString& text)
{
    // An empty text stays empty so no tooltip shows; any other text is escaped with its whitespace
    // kept.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}
