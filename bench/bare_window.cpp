// The reference of the start-up benchmarks: a bare Qt Widgets window, frameless, at the place
// and size the host program opens its own window, filled with the window colour of Qt's
// palette. Its start is what any Qt Widgets program pays before it shows anything of its own.
//
//     bench_bare_window
//
// It runs until it is ended (the screen watcher ends it after its watch).
#include <QApplication>
#include <QWidget>

#include "host/core/WindowGeometry.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    window.resize(tavix::host::kDefaultWindowSize.width, tavix::host::kDefaultWindowSize.height);
    window.move(tavix::host::kWindowOrigin, tavix::host::kWindowOrigin);
    window.show();
    return QApplication::exec();
}
