#pragma once

#include <QString>
#include <QVariant>
#include <mpv/client.h>

class QLibrary;

// libmpv and the many libraries it needs in turn are loaded when a player first has something
// to play, not when the program starts: loading them is most of the start-up time and a good
// part of the resident memory of a window that plays nothing yet.
struct MpvLibrary {
    decltype(&mpv_client_api_version) client_api_version = nullptr;
    decltype(&mpv_error_string) error_string = nullptr;
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&mpv_set_option_string) set_option_string = nullptr;
    decltype(&mpv_command_async) command_async = nullptr;
    decltype(&mpv_set_property_async) set_property_async = nullptr;
    decltype(&mpv_observe_property) observe_property = nullptr;
    decltype(&mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&mpv_wait_event) wait_event = nullptr;
    QString error; // why the library cannot serve, or empty

    // Loaded on the first call; `error` says why it cannot serve. Process-wide because a loaded
    // shared library is: one table of its entry points, never changed after the load.
    static const MpvLibrary& get();
    // The engine's own text for an error code.
    static QString errorText(int code);
    // A command word as libmpv takes it: on Linux a path's file-system bytes (a name that is not
    // UTF-8 included), on Windows UTF-8, which mpv turns into the wide names Windows opens by.
    static QByteArray commandWord(const QString& word);
    // A node the engine answered with, as a QVariant (lists and maps nested).
    static QVariant toVariant(const mpv_node& node);

private:
    static MpvLibrary load();
    // Loads the platform's libmpv of client API 2 into `library`; false with its error when absent.
    static bool open(QLibrary& library);
};
