#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "channel/tavix_channel.h"

// The app library, loaded by absolute path from "data" beside the program, and the C boundary
// to it: messages from the app reach `onMessage` from the event loop, never inside the app's
// send; messages to the app go out through `deliver`.
class AppLibrary {
public:
    AppLibrary();
    ~AppLibrary();
    AppLibrary(const AppLibrary&) = delete;
    AppLibrary& operator=(const AppLibrary&) = delete;

    static QString defaultPath();

    // Maps the library at `libraryPath` (its dependencies first, one at a time) and runs its
    // static initialisers, nothing more; safe before the QApplication exists and off the main
    // thread, so the loading overlaps the toolkit's connection to the display. `start` then finds
    // it loaded.
    static void preload(const QString& libraryPath);
    // The default path worked out without a QCoreApplication.
    static QString pathBesideProgram();

    // Loads the library and calls its entry with the arguments; false (with the reason on
    // standard error) when the library is missing, lacks the entry or fails to start.
    bool start(const QString& libraryPath, const std::vector<std::string>& arguments);

    void setMessageHandler(std::function<void(const QByteArray&)> onMessage) { m_onMessage = std::move(onMessage); }
    void deliver(const std::vector<uint8_t>& bytes);

    // Lets the app finish in order; afterwards nothing crosses the boundary.
    void shutdown();
    bool isRunning() const { return m_running; }

private:
    static void sendToHost(void* context, const uint8_t* data, size_t size);

    QLibrary m_library;
    TavixHostMessenger m_messenger{};
    TavixAppConnection m_connection{};
    std::function<void(const QByteArray&)> m_onMessage;
    bool m_running = false;
};
