#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

// Texts from the table or from data (titles, names, peers' messages) are never taken as rich
// text: Qt would otherwise guess from the content and render markup or follow links in it.
class PlainText {
public:
    // Sets the label to plain text and shows `text` as it is.
    static void set(QLabel* label, const QString& text);
    static void set(QMessageBox* box, const QString& text);
    // Tooltips have no text format of their own; the text is escaped instead.
    static void setToolTip(QWidget* widget, const QString& text);
    static QString toolTipOf(const QString& text);
};
