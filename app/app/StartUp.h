#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class EqualizerService;
class PerformanceService;
class SongAudioHandler;
class ThemeController;
class WindowChannel;

// The start-up body: prepares the process-wide objects in a fixed order and then fills the
// root container with the root view. The four objects it makes live for the whole run.
class StartUp {
public:
    // The body; its errors escape to the guarded zone that runs it (a failed folder migration
    // excepted). Shows the root view in `container` unless the container is gone by then. The
    // channel outlives what is built over it.
    static QCoro::Task<> run(QPointer<QWidget> container, WindowChannel& channel);
    // The body as the entry starts it: a failure is shown in the container, then passed on.
    static QCoro::Task<> launch(QPointer<QWidget> container, WindowChannel& channel);

    // Shows the body's failure in the container (the root view never came).
    static void showFailure(QWidget* container, const QString& message);

    static ThemeController* theme();
    static SongAudioHandler* handler();
    static EqualizerService* equalizer();
    static PerformanceService* performance();
    // Frees the four objects once the root view is gone (the program's end, tests).
    static void release();
};
