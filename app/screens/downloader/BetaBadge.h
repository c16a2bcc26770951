#pragma once

#include <QWidget>

// The small amber "BETA" pill beside the downloader's title.
class BetaBadge : public QWidget {
public:
    explicit BetaBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
