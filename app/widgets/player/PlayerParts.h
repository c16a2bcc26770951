#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLayout>
#include <QList>
#include <QString>

// The switch and chip of the sheets are the kit's, in their default look.
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/ToggleSwitch.h"

class QLabel;
class QObject;

// Small controls the player's sheets and panels are made of. Every text they draw is plain.
namespace PlayerParts {

// A thin horizontal line.
QWidget* divider(QWidget* parent = nullptr);
// Wraps a sheet's content so that it scrolls when the window is too low for it; the wrapper
// asks for the content's full height.
QWidget* scrolling(QWidget* content);

} // namespace PlayerParts

// A row of a sheet: a leading icon or radio mark, a title, an optional one-line subtitle and an
// optional trailing widget placed by the row.
class SheetRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Lead { none, icon, radio };

    SheetRow(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setSubtitle(const QString& subtitle);
    QString subtitle() const { return m_subtitle; }
    void setIcon(const QString& icon);
    void setRadio(bool shown, bool selected = false);
    bool radioSelected() const { return m_lead == Lead::radio && m_selected; }
    // Draws the title and the icon in this colour (the red "turn off" row).
    void setColor(const QColor& color);
    void setDense(bool dense);
    // A widget at the trailing end (a switch); the row owns it.
    void setTrailing(QWidget* widget);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeTrailing();

    QString m_subtitle;
    QString m_icon;
    Lead m_lead = Lead::none;
    bool m_selected = false;
    QColor m_color = Qt::white;
    bool m_dense = false;
    QWidget* m_trailing = nullptr;
};

// Lays its items out in rows that wrap, each row centred (or started at the reading side).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, bool centred = true);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    bool m_centred;
};
