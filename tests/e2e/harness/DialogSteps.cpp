#include "DialogSteps.h"

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <algorithm>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "WindowSteps.h"
#include "support/ImageDifference.h"
#include "widgets/settings/SettingsStyle.h"

namespace tavix::test::steps {

namespace {

// The first-run guide's Next from its panel's bottom-right corner; on its folder page, its
// "Change folder" and, once a folder of the user's is set, its "Use default folder", from the
// panel's bottom-left corner.
constexpr QPoint guideNextFromBottomRight(-60, -39);
constexpr QPoint changeFolderFromBottomLeft(90, -96);
constexpr QRect defaultFolderFromBottomLeft(185, -104, 115, 16);
// The player bar's equalizer button from the window's bottom-right corner; the "Treble boost"
// chip of its sheet, which rises from the bottom in the middle.
constexpr QPoint equalizerFromBottomRight(-237, -52);
constexpr QPoint trebleChipFromBottomMiddle(-95, -295);
// Home's "+" of the playlists row, from the top-right corner.
constexpr QPoint newPlaylistFromTopRight(-55, 185);
// An empty playlist's "Add songs", in the middle; the song picker's "Select all" from the top
// right and its "Add (n)" from the bottom middle.
constexpr int emptyAddSongsY = 310;
constexpr QPoint selectAllFromTopRight(-57, 73);
constexpr QPoint addChosenFromBottomMiddle(0, -121);
// The playlist page's menu from the top right, and its "Change cover" from the menu's button
// (the menu opens toward the window, its right edge at the button's).
constexpr QPoint playlistMenuFromTopRight(-34, 74);
constexpr QPoint changeCoverFromMenu(-56, 93);
// A pushed page's back arrow.
constexpr QPoint backAt(29, 74);
// The playlist page's cover is 132 pixels square; most of it shows the picture.
constexpr int coverShown = 132 * 132 * 4 / 5;

QPoint fromTopRight(AppWindow& window, QPoint offset)
{
    return QPoint(window.size().width() + offset.x(), offset.y());
}

QPoint fromBottomRight(AppWindow& window, QPoint offset)
{
    const QSize size = window.size();
    return QPoint(size.width() + offset.x(), size.height() + offset.y());
}

QPoint fromBottomMiddle(AppWindow& window, QPoint offset)
{
    const QSize size = window.size();
    return QPoint(size.width() / 2 + offset.x(), size.height() + offset.y());
}

// The window changed by more than `share` from `before` within `timeoutMs`, and settled.
bool changesFrom(AppWindow& window, const QImage& before, double share, int timeoutMs = 10000)
{
    return waitUntil([&] { return ImageDifference::between(before, window.settled(), 4).share > share; }, timeoutMs);
}

// The ids of the program's visible windows named `title` (any name when it is empty) but its
// main window's.
QStringList programWindows(DesktopSession& session, const QString& title)
{
    const QString name = title.isEmpty() ? QStringLiteral(".*")
                                         : QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    const auto found = session.run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(session.appPid()), QStringLiteral("--name"), name},
        3000);
    QStringList ids;
    for (const QByteArray& line : found.value_or(QByteArray()).split('\n')) {
        const QString id = QString::fromLatin1(line.trimmed());
        if (id.isEmpty())
            continue;
        const auto named = session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, 3000);
        if (named && QString::fromUtf8(named->trimmed()) != QLatin1String("Tavix Music"))
            ids << id;
    }
    return ids;
}

// Bright pixels (text) in a part of the picture.
int brightPixels(const QImage& picture, const QRect& part)
{
    int count = 0;
    const QRect inside = part.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += qGray(picture.pixel(x, y)) > 180 ? 1 : 0;
    }
    return count;
}

} // namespace

QString systemDialog(DesktopSession& session, const QString& title, int timeoutMs)
{
    QStringList ids;
    waitUntil([&] { return !(ids = programWindows(session, title)).isEmpty(); }, timeoutMs);
    return ids.value(0);
}

bool answerSystemDialog(DesktopSession& session, const QString& title, const QString& text, int timeoutMs)
{
    const QString dialog = systemDialog(session, title, timeoutMs);
    if (dialog.isEmpty())
        return false;
    // Typed into whatever has the focus: the dialog must have it, not the window below. Wine
    // takes no keys sent to a window (XSendEvent), so they go through XTEST.
    session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog}, 5000);
    session.run(
        QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    return waitUntil([&] { return !programWindows(session, title).contains(dialog); }, timeoutMs);
}

QString windowsPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString drive = QStringLiteral("/drive_c/");
    const qsizetype at = clean.indexOf(drive);
    if (at < 0)
        return {};
    return QStringLiteral("C:\\") + clean.mid(at + drive.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool pickGuideFolder(AppWindow& window, DesktopSession& session, const QString& folder, QString& log)
{
    const QImage welcome = window.settled();
    if (guidePanel(welcome).isEmpty()) {
        log += QStringLiteral("no guide; ");
        return false;
    }
    window.click(guidePanel(welcome).bottomRight() + guideNextFromBottomRight);
    window.parkPointer();
    if (!changesFrom(window, welcome, 0.01) || !waitForGuide(window)) {
        log += QStringLiteral("the guide's Next did not lead on; ");
        return false;
    }
    const QRect page = guidePanel(window.settled());
    window.click(page.bottomLeft() + changeFolderFromBottomLeft);
    const QString typed = windowsPath(folder);
    if (!answerSystemDialog(session, QStringLiteral("Select Folder"), typed)) {
        log += QStringLiteral("no folder dialog took %1; ").arg(typed);
        return false;
    }
    window.parkPointer();
    int text = 0;
    int warned = 0;
    const bool taken = waitUntil(
        [&] {
            const QImage now = window.settled();
            const QRect panel = guidePanel(now);
            if (panel.isEmpty())
                return false;
            text = brightPixels(now, defaultFolderFromBottomLeft.translated(panel.bottomLeft()));
            warned = colourArea(now.copy(panel), SettingsStyle::warnColor);
            return text >= 30 && warned < 20;
        },
        10000);
    const QStringList probes = QDir(folder).entryList(
        {QStringLiteral(".tavix_write_test*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    log += QStringLiteral("typed %1: default button %2 px, error %3 px, probes left: %4; ")
               .arg(typed)
               .arg(text)
               .arg(warned)
               .arg(probes.join(QLatin1Char(',')));
    return taken && probes.isEmpty();
}

bool chooseTrebleBoost(AppWindow& window)
{
    window.parkPointer();
    const QImage before = window.settled();
    window.click(fromBottomRight(window, equalizerFromBottomRight));
    if (!changesFrom(window, before, 0.05))
        return false;
    window.parkPointer();
    const QImage sheet = window.settled();
    window.click(fromBottomMiddle(window, trebleChipFromBottomMiddle));
    window.parkPointer();
    // The chip is selected and the bands move.
    const bool chosen = changesFrom(window, sheet, 0.002);
    // The page under the sheet may change meanwhile (Home's rows follow what was played): the
    // sheet is gone when most of its picture is.
    const QImage chosenSheet = window.settled();
    window.key(QStringLiteral("Escape"));
    return chosen && changesFrom(window, chosenSheet, 0.05);
}

std::optional<double> steadyTreble(DesktopSession& session)
{
    QList<double> readings;
    for (int i = 0; i < 3; ++i) {
        if (const std::optional<double> treble = trebleHeard(session))
            readings << *treble;
    }
    if (readings.size() < 2)
        return std::nullopt;
    std::sort(readings.begin(), readings.end());
    return readings[readings.size() / 2];
}

bool coverNewPlaylist(
    AppWindow& window, DesktopSession& session, const QString& name, const QString& picture, QRgb colour, QString& log)
{
    if (!openTab(window, QStringLiteral("home"))) {
        log += QStringLiteral("home did not open; ");
        return false;
    }
    window.parkPointer();
    const QImage home = window.settled();
    window.click(fromTopRight(window, newPlaylistFromTopRight));
    if (!changesFrom(window, home, 0.02)) {
        log += QStringLiteral("no name dialog; ");
        return false;
    }
    window.type(name);
    window.key(QStringLiteral("Return"));
    if (!waitUntil([&] { return ImageDifference::between(home, window.settled(), 4).share < 0.05; }, 10000)
        || !window.runCommand(name)) {
        log += QStringLiteral("the playlist did not open; ");
        return false;
    }
    window.parkPointer();
    const QImage empty = window.settled();
    window.click(QPoint(window.size().width() / 2, emptyAddSongsY));
    window.parkPointer();
    const QImage picker = window.settled();
    if (ImageDifference::between(empty, picker, 4).share < 0.02) {
        log += QStringLiteral("no song picker; ");
        return false;
    }
    window.click(fromTopRight(window, selectAllFromTopRight));
    window.parkPointer();
    if (!changesFrom(window, picker, 0.002)) {
        log += QStringLiteral("nothing chosen; ");
        return false;
    }
    window.click(fromBottomMiddle(window, addChosenFromBottomMiddle));
    window.parkPointer();
    if (!changesFrom(window, picker, 0.05)) {
        log += QStringLiteral("the songs were not added; ");
        return false;
    }
    const QPoint menu = fromTopRight(window, playlistMenuFromTopRight);
    window.click(menu);
    QThread::msleep(500); // the menu drawn
    // Not through AppWindow::click: activating the window again would close the menu.
    const QPoint item = window.geometry().topLeft() + menu + changeCoverFromMenu;
    session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()), QStringLiteral("click"),
            QStringLiteral("1")});
    const QString typed = windowsPath(picture);
    if (!answerSystemDialog(session, QString(), typed)) {
        log += QStringLiteral("no file dialog took %1; ").arg(typed);
        return false;
    }
    window.parkPointer();
    int area = 0;
    const bool shown = waitUntil(
        [&] {
            area = colourArea(window.settled(), colour);
            return area >= coverShown;
        },
        10000);
    log += QStringLiteral("typed %1: cover %2 px; ").arg(typed).arg(area);
    return shown;
}

bool goBack(AppWindow& window)
{
    window.parkPointer();
    const QImage before = window.settled();
    window.click(backAt);
    window.parkPointer();
    return changesFrom(window, before, 0.05);
}

} // namespace tavix::test::steps
