#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

// Chips in a row that wraps onto as many lines as it needs, from the reading side.
class ChipFlow : public QWidget {
public:
    explicit ChipFlow(QWidget* parent = nullptr) : QWidget(parent) {}

    // Takes the chip.
    void add(QAbstractButton* chip);
    const QList<QAbstractButton*>& chips() const { return m_chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool move) const;

    QList<QAbstractButton*> m_chips;
};
