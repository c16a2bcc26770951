#pragma once

#include <QObject>
#include <QPointer>

// The application's foreground state as views need it: one source for every view that reacts
// to the application coming back to the foreground. It follows
// QGuiApplication::applicationStateChanged; tests drive it through report().
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // The one source, made on first use as a child of the application object.
    static AppLifecycle& instance();

    Qt::ApplicationState state() const { return m_state; }
    // A new state; resumed() follows when it is active and the last one was not.
    void report(Qt::ApplicationState state);

Q_SIGNALS:
    void stateChanged(Qt::ApplicationState state);
    // The application became active again after being inactive, hidden or suspended.
    void resumed();

private:
    explicit AppLifecycle(QObject* parent);

    Qt::ApplicationState m_state;
};
