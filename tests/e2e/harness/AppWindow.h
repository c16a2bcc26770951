#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace tavix::test {

class DesktopSession;

// The program's window on the session's screen, driven as a user drives it: keys and clicks
// through xdotool (XTEST), pictures read from the X server as x11grab reads them (GetImage on
// the root window). Every wait is for a condition, with a time limit.
class AppWindow {
public:
    explicit AppWindow(DesktopSession& session);
    ~AppWindow();

    // Waits for the program's visible top-level window and gives it the focus.
    bool find(int timeoutMs = 60000);
    // The window's place on the screen, asked anew.
    QRect geometry();
    QSize size() { return geometry().size(); }

    // The window's pixels now; a null picture when the capture failed.
    QImage capture();
    // A part of the screen now, whatever window shows there (a menu beside the window).
    QImage captureScreen(const QRect& area);
    // The window's pixels once the program is done drawing: it and the X server idle, and the
    // pictures alike, for a few tenths of a second. `stable` tells whether that happened within
    // `timeoutMs`.
    QImage settled(bool* stable = nullptr, int timeoutMs = 15000);
    // Resizes the window and waits until it has that size and the program is idle again.
    bool resize(QSize size, int timeoutMs = 10000);
    // Moves the window's top-left corner there and waits until the program is idle again.
    bool move(QPoint topLeft, int timeoutMs = 10000);
    // A full repaint, as a user forces one: the window made a few pixels taller and back. The
    // settled picture afterwards.
    QImage forcedRepaint();

    void key(const QString& keys);
    void type(const QString& text);
    // A left click at a point of the window.
    void click(QPoint inWindow);
    void doubleClick(QPoint inWindow);
    // The pointer to the middle of the title bar, where hovering changes nothing.
    void parkPointer();
    // Ctrl+K, the query typed, Enter once the results are there; false when the palette did
    // not change the window.
    bool runCommand(const QString& query);

private:
    bool activate();
    bool waitForQuiet(int timeoutMs);
    // The window's place, without looking for it again.
    QRect place();

    DesktopSession& m_session;
    QString m_id;
    struct Connection;
    Connection* m_x = nullptr;
};

} // namespace tavix::test
