#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The content of a dialog: a title, a body and a row of buttons at the end.
class DialogContent : public QWidget {
    Q_OBJECT
public:
    explicit DialogContent(const QString& title, QWidget* parent = nullptr);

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

// Adds "cancel" and an accent `confirm` button to `dialog`, opens it with `field` focused and
// gives the field's text when confirmed, nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askText(QWidget* context, DialogContent* dialog, QLineEdit* field, QString confirm);
