/*
 * Wraps one child in a vertical layout with no margins or spacing, so the child fills the widget
 * exactly; a null child leaves it empty.
 */
#include "widgets/backdrop/AppBackground.h"

#include <QVBoxLayout>

AppBackground::AppBackground(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}
