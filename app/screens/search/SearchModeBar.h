#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

// Two chips of equal width, one per search mode. The current one is filled with a gradient of
// the accent colour and lifted by a soft shadow; the fill glides to a newly chosen chip.
class SearchModeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 44;
    static constexpr int changeMs = 220;
    static constexpr double gradientTowardWhite = 0.18;

    explicit SearchModeBar(QWidget* parent = nullptr);

    void setLabels(const QStringList& labels);
    void setIcons(const QStringList& icons);
    void setCurrent(int index, bool animate);
    int current() const { return m_current; }
    // The chip under a point (tests and clicks).
    QRect chipRect(int index) const;

    QSize sizeHint() const override { return {320, height}; }

Q_SIGNALS:
    void chipClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_labels;
    QStringList m_icons;
    int m_current = 0;
    double m_position = 0; // 0 on the first chip, 1 on the second
    QVariantAnimation m_glide;
};
