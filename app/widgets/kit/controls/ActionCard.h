#pragma once

#include <QColor>
#include <QString>

#include "widgets/kit/controls/CardPanel.h"

class QPushButton;

// A card that opens something on a tap anywhere on it: an icon in the accent, a
// title over a wrapped subtitle, and an arrow button at the end that does the
// same.
class ActionCard : public CardPanel {
    Q_OBJECT
public:
    static constexpr double radius = 16;
    static constexpr int marginX = 18;
    static constexpr int marginY = 14;
    static constexpr int spacing = 14;
    static constexpr int iconPx = 30;
    static constexpr int titlePx = 16;
    static constexpr int subtitlePx = 13;
    static constexpr int lineSpacing = 2;
    static constexpr int arrowPx = 22;
    static constexpr int arrowPadding = 8;

    struct Content {
        QString icon;
        QColor accent;
        QString title;
        QString subtitle;
    };

    explicit ActionCard(const Content& content, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }

Q_SIGNALS:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeArrow();

    QPushButton* m_open = nullptr;
};
