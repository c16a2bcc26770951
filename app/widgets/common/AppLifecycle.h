#pragma once

#include <QObject>
#include <QPointer>

// The application's foreground state as views need it: the root view owns one and hands it to
// the views that react to the application coming back to the foreground. It follows
// QGuiApplication::applicationStateChanged (Qt's own application object is the process-wide
// source); tests drive it through report().
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr);

    Qt::ApplicationState state() const { return m_state; }
    // A new state; resumed() follows when it is active and the last one was not.
    void report(Qt::ApplicationState state);

Q_SIGNALS:
    void stateChanged(Qt::ApplicationState state);
    // The application became active again after being inactive, hidden or suspended.
    void resumed();

private:
    Qt::ApplicationState m_state;
};
