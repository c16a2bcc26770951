/*
 * Builds the card's row once, in the constructor: the icon in the accent, a stack of the title
 * over the wrapped subtitle that takes the spare width, and a flat arrow button. A left-button
 * release inside the card emits opened, and so does a click on the button. The arrow is chosen
 * again whenever the layout direction changes.
 */
#include "widgets/kit/controls/ActionCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

ActionCard::ActionCard(const Content& content, QWidget* parent) : CardPanel(parent)
{
    setRadius(radius);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(marginX, marginY, marginX, marginY);
    layout->setSpacing(spacing);
    auto* icon = new QLabel(this);
    // The pixmap is rendered once, at the device pixel ratio the card has while it is built.
    icon->setPixmap(Icons::pixmap(content.icon, iconPx, content.accent, devicePixelRatioF()));
    layout->addWidget(icon);
    auto* text = new QVBoxLayout;
    text->setSpacing(lineSpacing);
    text->addWidget(Kit::label(content.title, titlePx, Qt::white, 700, this));
    QLabel* sub = Kit::label(content.subtitle, subtitlePx, QColor::fromRgba(KitStyle::secondaryColor), 400, this);
    sub->setWordWrap(true);
    text->addWidget(sub);
    // Stretch 1 gives the text all the width left between the icon and the arrow.
    layout->addLayout(text, 1);
    m_open = new QPushButton(this);
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; padding: %1px; }").arg(arrowPadding));
    placeArrow();
    // The button forwards its click as the card's own opened signal.
    connect(m_open, &QPushButton::clicked, this, &ActionCard::opened);
    layout->addWidget(m_open);
}

void ActionCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Emitting only when the release is still inside the card lets the user cancel a press by
    // dragging out.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT opened();
}

void ActionCard::changeEvent(QEvent* event)
{
    // The arrow must follow the reading direction, so it is chosen again here.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeArrow();
    CardPanel::changeEvent(event);
}

// The arrow points the way the text reads.
void ActionCard::placeArrow()
{
    m_open->setIcon(
        Icons::icon(layoutDirection() == Qt::RightToLeft ? Icons::arrowBack : Icons::arrowForward, Qt::white, arrowPx));
}
