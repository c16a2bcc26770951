// The reference of the start-up benchmarks: a bare Qt Widgets window, frameless, at the place
// and size the host program opens its own window, filled with the window colour of Qt's
// palette. Its start is what any Qt Widgets program pays before it shows anything of its own.
//
//     bench_bare_window [--plugins FOLDER]
//
// --plugins names the folder that holds Qt's plug-in folders (platforms\ and the rest) when they
// are not beside the program: wine hands no QT_* variable of the host's environment to a Windows
// program, so QT_PLUGIN_PATH cannot say it there. A FOLDER without the platform plug-ins ends the
// program with status 2 before Qt starts: without them Qt shows only its error box, which would
// be timed as the window.
//
// It runs until it is ended (the screen watcher ends it after its watch).
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "host/core/WindowGeometry.h"

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--plugins") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (QDir(folder + QStringLiteral("/platforms")).isEmpty()) {
            std::fprintf(stderr, "bench_bare_window: no platform plug-ins in %s\n", argv[2]);
            return 2;
        }
        QCoreApplication::addLibraryPath(folder);
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    window.resize(tavix::host::kDefaultWindowSize.width, tavix::host::kDefaultWindowSize.height);
    window.move(tavix::host::kWindowOrigin, tavix::host::kWindowOrigin);
    window.show();
    return QApplication::exec();
}
