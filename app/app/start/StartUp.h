#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class AppComposition;
class AudioEngine;
class CrashReporter;
class EqualizerService;
class LibraryChanges;
class PerformanceService;
class PreferencesStore;
class SongAudioHandler;
class ThemeController;
class WindowChannel;

// The start-up body: builds the composition of the long-lived services, prepares it and then
// fills the root container with the root view over it. It holds the composition until release()
// or its own end, and the crash reporter, made first, for its whole life; the entry's session
// owns it.
class StartUp {
public:
    // The channel, the preferences store and the library's change counter outlive what is
    // built over them.
    StartUp(WindowChannel& channel, PreferencesStore& store, LibraryChanges& changes);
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
    // What the body built; null before it and after release().
    AppComposition* composition() const;
    ThemeController* theme() const;
    SongAudioHandler* handler() const;
    EqualizerService* equalizer() const;
    PerformanceService* performance() const;
    // The engine the handler's player came from, built with the buffer of the memory budget.
    const AudioEngine* engine() const;
    // Tears the composition down once the root view is gone (the program's end, tests).
    void release();

private:
    struct Objects;

    WindowChannel& m_channel;
    PreferencesStore& m_store;
    LibraryChanges& m_changes;
    std::shared_ptr<Objects> m_objects;
};
