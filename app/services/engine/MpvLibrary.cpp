/*
 * Loads libmpv at run time once per process and holds pointers to the client API functions the
 * engine calls. get builds the single instance on first use. load tries each path from candidates
 * in turn, keeps the first failure's message for the missing-library error, and resolves every
 * function. It rejects a library that lacks any function or has a different major API version.
 * Failures are stored in error rather than thrown, and makePlayer checks that before using any
 * function.
 */
#include "services/engine/MpvLibrary.h"

#include <QDir>
#include <QLibrary>
#include <QVariantList>
#include <QVariantMap>

#include "services/common/AppPaths.h"
#include "services/engine/AudioEngine.h"

const MpvLibrary& MpvLibrary::get()
{
    // A function-local static is initialised once, even when the first call comes from the worker
    // thread in makePlayer.
    static const MpvLibrary loaded = load();
    return loaded;
}

QStringList MpvLibrary::candidates(const QString& variable)
{
    QStringList files;
    // Order: the path in the variable first, taken relative to the data directory when not
    // absolute, then each library name in each search folder; with no folders, bare names are left
    // to the system's search.
    if (!variable.trimmed().isEmpty()) {
        const QString named = variable.trimmed();
        files.append(
            QDir::toNativeSeparators(QDir::isAbsolutePath(named) ? named : QDir(AppPaths::dataDir()).filePath(named)));
    }
    const QStringList folders = searchFolders();
    for (const QString& name : libraryNames()) {
        if (folders.isEmpty())
            files.append(name);
        for (const QString& folder : folders)
            files.append(QDir::toNativeSeparators(QDir(folder).filePath(name)));
    }
    return files;
}

MpvLibrary MpvLibrary::load()
{
    MpvLibrary m;
    QLibrary library;
    bool opened = false;
    QString why;
    for (const QString& file : candidates(qEnvironmentVariable(pathVariable))) {
        if ((opened = open(library, file)))
            break;
        if (why.isEmpty())
            why = library.errorString(); // the first one's: the name the program ships
    }
    if (!opened) {
        // Nothing is resolved in this case, so every function pointer stays unset.
        m.missing = true;
        m.error = AudioEngine::libraryMissingError(libraryNames().constFirst(), why);
        return m;
    }
    bool complete = true;
    const auto resolve = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        // One missing symbol is enough to mark the whole library incomplete.
        complete = complete && slot;
    };
    resolve(m.client_api_version, "mpv_client_api_version");
    resolve(m.error_string, "mpv_error_string");
    resolve(m.create, "mpv_create");
    resolve(m.initialize, "mpv_initialize");
    resolve(m.terminate_destroy, "mpv_terminate_destroy");
    resolve(m.set_option_string, "mpv_set_option_string");
    resolve(m.command_async, "mpv_command_async");
    resolve(m.set_property_async, "mpv_set_property_async");
    resolve(m.observe_property, "mpv_observe_property");
    resolve(m.request_log_messages, "mpv_request_log_messages");
    resolve(m.set_wakeup_callback, "mpv_set_wakeup_callback");
    resolve(m.wait_event, "mpv_wait_event");
    if (!complete) {
        m.error = QStringLiteral("libmpv lacks a function of its client API");
    } else if (const unsigned long version = m.client_api_version();
               (version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        m.error = QStringLiteral("libmpv client API %1.%2 is not supported").arg(version >> 16).arg(version & 0xffff);
    }
    return m; // the library stays loaded for the rest of the process
}

QString MpvLibrary::errorText(int code)
{
    return QString::fromUtf8(get().error_string(code));
}

QVariant MpvLibrary::toVariant(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return bool(node.u.flag);
    case MPV_FORMAT_INT64: return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        // Arrays and maps recurse; any format not listed gives an invalid QVariant.
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(toVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    default: return {};
    }
}
