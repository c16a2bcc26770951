#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavix::test {

// Daemons of one test's own: a D-Bus session bus, an X server without a window manager and a
// PulseAudio server with two null sinks and a 300 Hz sine as its default source (the
// microphone a capture must not take). Each starts on demand and stops with the object, so
// tests run in parallel without sharing any of them.
class PrivateDesktop {
public:
    PrivateDesktop();
    ~PrivateDesktop();

    bool startBus();
    bool startX();
    bool startPulse();

    QString busAddress() const { return m_busAddress; }
    QString display() const { return m_display; }
    QString pulseServer() const { return m_pulseServer; }

    // What a host needs to use the started daemons (offscreen without an X server).
    QProcessEnvironment environment() const;
    // Runs a tool (pactl, playerctl, xdotool) against the daemons; its standard output, trimmed.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_bus, m_x, m_pulse;
    QString m_busAddress, m_display, m_pulseServer;
};

} // namespace tavix::test
