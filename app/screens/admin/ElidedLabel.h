#pragma once

#include <QLabel>

// A plain-text label cut with an ellipsis after a number of lines.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void followDirection();

    QString m_full;
    int m_maxLines;
};
