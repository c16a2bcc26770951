#include "AppWindow.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include "DesktopSession.h"
#include "support/ImageDifference.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace tavix::test {

struct AppWindow::Connection {
    xcb_connection_t* link = nullptr;
    xcb_window_t root = 0;
};

namespace {

// Two captures this close count as the same picture (a caret's blink, a clock's second).
constexpr double stillShare = 0.0015;
// Settled: the program and the X server idle for this long, twice running, and the pictures
// before, between and after alike.
constexpr int quietWindowMs = 100;
constexpr int quietRunsNeeded = 2;
// How much taller the window is made to force a full repaint.
constexpr int repaintGrowth = 6;

QString number(int value)
{
    return QString::number(value);
}

} // namespace

AppWindow::AppWindow(DesktopSession& session) : m_session(session), m_x(new Connection)
{
    const QByteArray display = session.display().toLatin1();
    int screen = 0;
    m_x->link = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(m_x->link))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_x->link));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_x->root = it.data->root;
}

AppWindow::~AppWindow()
{
    if (m_x->link)
        xcb_disconnect(m_x->link);
    delete m_x;
}

bool AppWindow::find(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    const QString pid = QString::number(m_session.appPid());
    while (!deadline.hasExpired() && m_session.appRunning()) {
        const auto found = m_session.run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                QStringLiteral("--name"), QStringLiteral("^Tavix Music$")},
            3000);
        if (found && !found->trimmed().isEmpty()) {
            m_id = QString::fromLatin1(found->trimmed().split('\n').last());
            if (place().width() > 100)
                return activate();
        }
        QThread::msleep(100);
    }
    return false;
}

bool AppWindow::activate()
{
    return m_session
        .run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_id}, 5000)
        .has_value();
}

QRect AppWindow::geometry()
{
    QRect where = place();
    // Mini mode gives the window a new native window: look for it again.
    if (where.isEmpty() && find(10000))
        where = place();
    return where;
}

QRect AppWindow::place()
{
    bool ok = false;
    const xcb_window_t window = m_id.toUInt(&ok);
    if (!ok || !m_x->root || xcb_connection_has_error(m_x->link))
        return {};
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(m_x->link, xcb_get_window_attributes(m_x->link, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable)
        return {};
    xcb_get_geometry_reply_t* shape = xcb_get_geometry_reply(m_x->link, xcb_get_geometry(m_x->link, window), nullptr);
    if (!shape)
        return {};
    const QSize size(shape->width, shape->height);
    std::free(shape);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        m_x->link, xcb_translate_coordinates(m_x->link, window, m_x->root, 0, 0), nullptr);
    if (!place)
        return {};
    const QPoint topLeft(place->dst_x, place->dst_y);
    std::free(place);
    return QRect(topLeft, size);
}

QImage AppWindow::capture()
{
    return captureScreen(geometry());
}

QImage AppWindow::captureScreen(const QRect& where)
{
    if (where.isEmpty())
        return {};
    xcb_get_image_reply_t* image = xcb_get_image_reply(m_x->link,
        xcb_get_image(m_x->link, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x->root, qint16(where.x()), qint16(where.y()),
            quint16(where.width()), quint16(where.height()), ~0u),
        nullptr);
    if (!image)
        return {};
    QImage picture;
    // The 24-bit screen comes as 32 bits a pixel, blue first: Qt's RGB32 on this byte order.
    if (image->depth == 24 && xcb_get_image_data_length(image) == where.width() * where.height() * 4) {
        picture =
            QImage(xcb_get_image_data(image), where.width(), where.height(), where.width() * 4, QImage::Format_RGB32)
                .copy();
    }
    std::free(image);
    return picture;
}

QImage AppWindow::settled(bool* stable, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last = capture();
    int quietRuns = 0;
    while (!deadline.hasExpired()) {
        const bool quiet = m_session.quiet(quietWindowMs);
        QImage next = capture();
        // Most pairs are equal byte for byte; the tolerant comparison is for those that are not.
        const bool same =
            quiet && !next.isNull() && (next == last || ImageDifference::between(last, next, 8).share <= stillShare);
        quietRuns = same ? quietRuns + 1 : 0;
        last = std::move(next);
        if (quietRuns >= quietRunsNeeded) {
            if (stable)
                *stable = true;
            return last;
        }
    }
    if (stable)
        *stable = false;
    return last;
}

bool AppWindow::waitForQuiet(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_session.quiet(quietWindowMs)) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

bool AppWindow::resize(QSize size, int timeoutMs)
{
    m_session.run(
        QStringLiteral("xdotool"), {QStringLiteral("windowsize"), m_id, number(size.width()), number(size.height())});
    QDeadlineTimer deadline(timeoutMs);
    while (geometry().size() != size) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    // The program has taken the size once it is idle again.
    return waitForQuiet(timeoutMs);
}

bool AppWindow::move(QPoint topLeft, int timeoutMs)
{
    m_session.run(
        QStringLiteral("xdotool"), {QStringLiteral("windowmove"), m_id, number(topLeft.x()), number(topLeft.y())});
    QDeadlineTimer deadline(timeoutMs);
    while (geometry().topLeft() != topLeft) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return waitForQuiet(timeoutMs);
}

QImage AppWindow::forcedRepaint()
{
    // Each resize waits until the program took it: two configures met in one event loop turn
    // would leave the size as it was and draw nothing anew.
    const QSize before = size();
    resize(before + QSize(0, repaintGrowth));
    resize(before);
    return settled();
}

void AppWindow::key(const QString& keys)
{
    activate();
    m_session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void AppWindow::type(const QString& text)
{
    activate();
    // xdotool types letters outside the keyboard's layout by remapping a key for each, which
    // loses some (Arabic among them): such text is pasted.
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        m_session.run(
            QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
        return;
    }
    QProcess clip;
    clip.setProcessEnvironment(m_session.environment());
    // xclip keeps serving the selection from a child of its own until the X server goes.
    clip.start(
        QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    clip.write(text.toUtf8());
    clip.closeWriteChannel();
    clip.waitForFinished(5000);
    m_session.run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+v")});
}

void AppWindow::click(QPoint inWindow)
{
    activate();
    const QPoint at = geometry().topLeft() + inWindow;
    m_session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), number(at.x()), number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void AppWindow::doubleClick(QPoint inWindow)
{
    activate();
    const QPoint at = geometry().topLeft() + inWindow;
    m_session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), number(at.x()), number(at.y()), QStringLiteral("click"),
            QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
}

void AppWindow::parkPointer()
{
    const QRect where = geometry();
    m_session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), number(where.x() + where.width() / 2), number(where.y() + 20)});
}

bool AppWindow::runCommand(const QString& query)
{
    // Callers come from a settled window; the pointer rests where hovering changes nothing.
    parkPointer();
    const QImage before = capture();
    key(QStringLiteral("ctrl+k"));
    // The palette's panel and barrier are dark on a dark window: compare closely.
    QDeadlineTimer deadline(10000);
    while (ImageDifference::between(before, capture(), 4).share < 0.1) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(30);
    }
    // Typed once the palette is done opening and its field has the focus.
    waitForQuiet(10000);
    type(query);
    // Enter runs the first result: the list must show the query's results first.
    settled();
    key(QStringLiteral("Return"));
    return true;
}

} // namespace tavix::test
