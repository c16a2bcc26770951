#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class CrashReporter;
class EqualizerService;
class PerformanceService;
class SongAudioHandler;
class ThemeController;
class WindowChannel;

// The start-up body: prepares the long-lived objects the root view is built around in a fixed
// order and then fills the root container with the root view. It holds the four objects it makes
// until release() or its own end, and the crash reporter, made first, for its whole life; the
// entry's session owns it.
class StartUp {
public:
    // The channel outlives what is built over it.
    explicit StartUp(WindowChannel& channel);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // The body; its errors escape to the guarded zone that runs it (a failed folder migration
    // excepted). Shows the root view in `container` unless the container is gone by then. The
    // body touches only what it shares with this object, so it may outlive it.
    QCoro::Task<> run(QPointer<QWidget> container);
    // The body as the entry starts it: a failure is shown in the container, then passed on.
    QCoro::Task<> launch(QPointer<QWidget> container);

    // Shows the body's failure in the container (the root view never came).
    static void showFailure(QWidget* container, const QString& message);

    // Reports errors from the start on; it sends once the body has started it.
    CrashReporter* crashReporter() const;
    ThemeController* theme() const;
    SongAudioHandler* handler() const;
    EqualizerService* equalizer() const;
    PerformanceService* performance() const;
    // Frees the four objects once the root view is gone (the program's end, tests).
    void release();

private:
    struct Objects;

    WindowChannel& m_channel;
    std::shared_ptr<Objects> m_objects;
};
