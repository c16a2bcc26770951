#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tavix::test {

class AppWindow;
class DesktopSession;

// What a user does in the program's window, one function a step. Places come from the
// window's size and the shell's fixed layout; every step waits for its effect and answers
// false when it did not come.
namespace steps {

// The middle dialog panel on a picture (its surface colour around the window's centre), or an
// empty rectangle.
QRect dialogPanel(const QImage& picture);
bool waitForDialog(AppWindow& window);
// The first-run guide's Skip, at its panel's top right.
bool skipGuide(AppWindow& window);

// "home", "search", "downloader", "downloads" or "settings", through the command palette.
bool openTab(AppWindow& window, const QString& tab);
// The settings sections in the order of the settings menu.
QStringList settingsSections();
bool openSection(AppWindow& window, const QString& section);
// Wider by a few pixels and back, as a user dragging an edge.
bool resizeAndBack(AppWindow& window);
// A row of the shown language section; `english` is the section as English shows it.
bool chooseLanguage(AppWindow& window, const QString& code, const QImage& english);
bool toggleMiniMode(AppWindow& window, bool on, QSize full);

bool openPlayerPage(AppWindow& window);
bool closePlayerPage(AppWindow& window);
bool openQueueSheet(AppWindow& window);

struct Playback {
    QStringList titles;
    QList<double> lengthsSeconds;
    QList<bool> timeLabelMoved;
    QString log;
};
// Starts the first generated song from the palette and follows the automatic advance through
// the rest, reading MPRIS (playerctl) and the player bar's time on each song.
Playback playThrough(AppWindow& window, DesktopSession& session);

} // namespace steps
} // namespace tavix::test
