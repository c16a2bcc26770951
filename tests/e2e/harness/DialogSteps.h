#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace tavix::test {

class AppWindow;
class DesktopSession;

// Steps through the system's own dialogs that the program opens (under wine, wine's file and
// folder dialogs) and the program's sheets around them. A system dialog is a window of its own,
// found by its title and answered by keys as a user answers it.
namespace steps {

// The program's visible window titled exactly `title` other than its main window, or an empty
// id when none shows within `timeoutMs`. An empty title stands for any such window: wine's
// file dialog has no title of its own.
QString systemDialog(DesktopSession& session, const QString& title, int timeoutMs = 30000);
// That dialog given `text` in its file-name field (which has the focus when it opens) and
// Enter; true once the dialog has gone.
bool answerSystemDialog(DesktopSession& session, const QString& title, const QString& text, int timeoutMs = 30000);
// How the program under wine names a file or folder of the prefix's drive C ("C:\users\...");
// empty for a path outside it.
QString windowsPath(const QString& path);

// From the first-run guide's first page: its Next, its "Change folder" and `folder` typed into
// the system's folder dialog. True when the guide took the folder: its "Use default folder"
// shows, no error under the folder, and no probe file of the write check is left in it.
bool pickGuideFolder(AppWindow& window, DesktopSession& session, const QString& folder, QString& log);

// The player bar's equalizer button, the "Treble boost" chip of its sheet, and the sheet closed
// again; false when the sheet did not open or the chip did not change.
bool chooseTrebleBoost(AppWindow& window);
// The treble against the tone as the sink plays it now, the middle of three readings; none
// when fewer than two heard a song.
std::optional<double> steadyTreble(DesktopSession& session);

// A playlist named `name` made from Home's "+", every song added through its page's song
// picker, and `picture` chosen through its menu's "Change cover" in the system's file dialog.
// True when its page then shows the picture, of the plain colour `colour`, as its cover; the
// page is left open.
bool coverNewPlaylist(
    AppWindow& window, DesktopSession& session, const QString& name, const QString& picture, QRgb colour, QString& log);
// The pushed page's back arrow, at the top left; true when the window changed.
bool goBack(AppWindow& window);

} // namespace steps
} // namespace tavix::test
