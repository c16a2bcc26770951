#pragma once

#include <QString>
#include <QStringList>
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
    QString error;        // why the library cannot serve, or empty
    bool missing = false; // no file of the library could be loaded at all

    // The environment variable that names the library's file, tried before the usual names.
    static constexpr const char* pathVariable = "LIBMPV_LIBRARY_PATH";
    // The files tried in order: the one `variable` names (a relative name is taken from the
    // data folder, never the working folder), then each of libraryNames() in each of
    // searchFolders(), or as a bare name for the system's search when there are none.
    static QStringList candidates(const QString& variable);
    // The platform's names of libmpv, the one the program ships first.
    static QStringList libraryNames();
    // Where the names are looked for: the program's own folders, or none for the system's search.
    static QStringList searchFolders();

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
    // Loads the file into `library` as the platform loads a library of the program's own; false
    // with its error when it cannot.
    static bool open(QLibrary& library, const QString& file);
};
