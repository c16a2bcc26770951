#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

// Small pieces the library's rows, sheets, dialogs and pages are made of.
namespace LibraryParts {

// The accent colour of the nearest theme scope (the default accent without one).
QColor accent(const QObject* context);
// A plain-text label in Noto Sans.
QLabel* label(const QString& text, int pixelSize, const QColor& color, int weight = 400, QWidget* parent = nullptr);
// A flat text button; `color` for its text.
QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent = nullptr);
// The look of textButton in that colour (to recolour one).
QString textButtonStyle(const QColor& color);
// A rounded button filled with `fill`, its text black or white to suit it.
QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent = nullptr);
// A single-line field on a faint fill, with a hint.
QLineEdit* field(const QString& text, const QString& hint, QWidget* parent = nullptr);

// A dark pop-up menu in 14 px text that deletes itself once closed; `itemPadding` is the CSS
// padding of its entries.
QMenu* popupMenu(QWidget* parent, const QString& itemPadding);

// A short message that goes after `ms` rather than the message bar's usual time.
void showMessageFor(QWidget* context, const QString& text, int ms);

} // namespace LibraryParts

// The content of a library dialog: a title, a body and a row of buttons at the end.
class LibraryDialog : public QWidget {
    Q_OBJECT
public:
    explicit LibraryDialog(const QString& title, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // Adds a button to the row at the end; `filled` draws it in the accent colour.
    QPushButton* addButton(const QString& text, bool filled = false, QColor color = QColor());
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
    QBoxLayout* m_buttons;
};

// A confirmation of a destructive action with "cancel" and a red `confirm` button: true only
// when that button was pressed (false when cancelled or dismissed).
QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString text, QString confirm);
