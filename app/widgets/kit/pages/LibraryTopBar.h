#pragma once

#include <QWidget>

class IconButton;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;

// The bar at the top of a page: an optional back button (closes the pushed page it is
// on), a title and actions at the end.
class LibraryTopBar : public QWidget {
    Q_OBJECT
public:
    explicit LibraryTopBar(bool backButton, QWidget* parent = nullptr);
    // A bar with a back button and `title`, added to `column` (on the column's widget).
    static LibraryTopBar* addTitled(QVBoxLayout* column, const QString& title);

    void setTitle(const QString& title);
    QString title() const;
    // Adds an action at the end (the bar takes it).
    void addAction(QWidget* action);
    IconButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }

Q_SIGNALS:
    void backRequested();

private:
    IconButton* m_back = nullptr;
    QLabel* m_title;
    QHBoxLayout* m_actions;
};
