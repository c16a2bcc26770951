/*
 * Follows QGuiApplication's state, taking it as active without a GUI application, and emits
 * stateChanged on each real change and resumed on a return to active.
 */
#include "widgets/common/AppLifecycle.h"

#include <QGuiApplication>

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent), m_state(qGuiApp ? QGuiApplication::applicationState() : Qt::ApplicationActive)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::report);
}

void AppLifecycle::report(Qt::ApplicationState state)
{
    // Repeated reports of the same state emit nothing.
    if (state == m_state)
        return;
    const bool wasActive = m_state == Qt::ApplicationActive;
    m_state = state;
    Q_EMIT stateChanged(state);
    if (state == Qt::ApplicationActive && !wasActive)
        Q_EMIT resumed();
}
