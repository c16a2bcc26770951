#include "AppLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <thread>

#include "LibraryNeeds.h"

AppLibrary::AppLibrary()
{
    m_messenger.struct_size = sizeof(TavixHostMessenger);
    m_messenger.version = TAVIX_CHANNEL_VERSION;
    m_messenger.host_context = this;
    m_messenger.send_to_host = &AppLibrary::sendToHost;
}

// The library stays loaded: its code may still run in static destructors at exit.
AppLibrary::~AppLibrary() = default;

QString AppLibrary::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/libapp.so"));
}

QString AppLibrary::pathBesideProgram()
{
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    return QDir(QFileInfo(program.canonicalFilePath()).path()).filePath(QStringLiteral("data/libapp.so"));
}

void AppLibrary::preload(const QString& libraryPath)
{
    const QFileInfo info(libraryPath);
    if (!info.isAbsolute() || !info.isFile())
        return; // start() reports it
    // The loader holds one process-wide lock through a whole load, the library's dependencies
    // included, while the toolkit loads its plugins on the main thread. So the dependencies come
    // first, one at a time and the last named first, with a pause after each new one in which a
    // load waiting on the main thread takes its turn.
    const std::vector<std::string> needed = neededLibraries(QFile::encodeName(info.absoluteFilePath()).toStdString());
    for (auto name = needed.rbegin(); name != needed.rend(); ++name) {
        if (dlopen(name->c_str(), RTLD_LAZY | RTLD_NOLOAD))
            continue;
        // Kept loaded like the library; one that cannot load is left to the library's own load.
        if (dlopen(name->c_str(), RTLD_LAZY | RTLD_LOCAL))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    QLibrary library(info.absoluteFilePath());
    // The library stays mapped when this handle goes; a failure is left to start() to report.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    library.load();
}

bool AppLibrary::start(const QString& libraryPath, const std::vector<std::string>& arguments)
{
    // Only this exact file: an absolute path, checked to exist, so no search path is tried.
    const QFileInfo info(libraryPath);
    if (!info.isAbsolute() || !info.isFile()) {
        std::fprintf(stderr, "tavix-music: the app library %s is missing\n", qPrintable(libraryPath));
        return false;
    }
    m_library.setFileName(info.absoluteFilePath());
    if (!m_library.load()) {
        std::fprintf(stderr, "tavix-music: cannot load the app library: %s\n", qPrintable(m_library.errorString()));
        return false;
    }
    const auto entry = reinterpret_cast<TavixAppEntryFn>(m_library.resolve(TAVIX_APP_ENTRY_NAME));
    if (!entry) {
        std::fprintf(stderr, "tavix-music: the app library has no entry %s\n", TAVIX_APP_ENTRY_NAME);
        return false;
    }

    std::vector<const char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    TavixAppEntryArgs args{};
    args.struct_size = sizeof args;
    args.version = TAVIX_CHANNEL_VERSION;
    args.argc = static_cast<int32_t>(arguments.size());
    args.argv = argv.data();
    args.messenger = &m_messenger;

    m_connection = TavixAppConnection{};
    m_connection.struct_size = sizeof m_connection;
    m_running = true; // the app may send during its entry
    const int32_t result = entry(&args, &m_connection);
    if (result != 0 || !m_connection.receive || !m_connection.shutdown
        || m_connection.version != TAVIX_CHANNEL_VERSION) {
        m_running = false;
        std::fprintf(stderr, "tavix-music: the app did not start (%d)\n", static_cast<int>(result));
        return false;
    }
    return true;
}

void AppLibrary::sendToHost(void* context, const uint8_t* data, size_t size)
{
    auto* self = static_cast<AppLibrary*>(context);
    if (!self || !self->m_running)
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, bytes] {
            if (self->m_running && self->m_onMessage)
                self->m_onMessage(bytes);
        },
        Qt::QueuedConnection);
}

void AppLibrary::deliver(const std::vector<uint8_t>& bytes)
{
    if (m_running)
        m_connection.receive(m_connection.app_context, bytes.data(), bytes.size());
}

void AppLibrary::shutdown()
{
    if (!m_running)
        return;
    m_connection.shutdown(m_connection.app_context);
    m_running = false;
}
