#include "widgets/kit/controls/ControlInput.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The controls whose value the wheel would change.
bool takesValueFromWheel(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool insideScrolledPage(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
        if (up->isWindow())
            break;
    }
    return false;
}

bool isEnter(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    return !key.isAutoRepeat() && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

ControlInput::ControlInput(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

ControlInput::~ControlInput()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ControlInput::passesWheelOn(const QWidget* control)
{
    return control && takesValueFromWheel(control) && !control->hasFocus() && insideScrolledPage(control);
}

bool ControlInput::activate(QWidget* focused, const QKeyEvent& key)
{
    if (!isEnter(key) || !focused->isEnabled())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        button->click();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(focused); combo && !combo->isEditable()) {
        combo->showPopup();
        return true;
    }
    return false;
}

bool ControlInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // Qt hands the focus to a drop-down or spin box the wheel passes over, which would then
        // take the next turn of it.
        if (takesValueFromWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    case QEvent::Wheel:
        if (!passesWheelOn(widget))
            return false;
        // Ignored and not delivered: Qt offers the wheel to the parents, up to the page.
        event->ignore();
        return true;
    case QEvent::KeyPress:
        // The press as the focused control gets it, before it goes up to the parents.
        if (widget != QApplication::focusWidget())
            return false;
        return activate(widget, *static_cast<QKeyEvent*>(event));
    default: return false;
    }
}
