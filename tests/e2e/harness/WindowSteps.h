#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
// The first-run guide's panel: a dialog panel lighter than the dimmed page around it, with the
// guide's accent-coloured forward button; else an empty rectangle.
QRect guidePanel(const QImage& picture);
// Whether `condition` holds within `timeoutMs`, asked every 100 ms.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
bool waitForGuide(AppWindow& window);
// Waits for a dialog panel and clicks its accent-coloured (emphasised) button; false when no
// dialog with such a button showed within `timeoutMs`.
bool clickDialogAccentButton(AppWindow& window, int timeoutMs);
// The first-run guide's Skip, at its panel's top right.
bool skipGuide(AppWindow& window);

// A tab by its name in the tab table ("home", "search", "downloader", "downloads", "settings"),
// through the command palette, whose titles are in `language`, the program's language.
bool openTab(AppWindow& window, const QString& tab, const QString& language = QStringLiteral("en"));
// The tabs' names in tab order.
QStringList tabs();
// The settings sections in the order of the settings menu.
QStringList settingsSections();
bool openSection(AppWindow& window, const QString& section, const QString& language = QStringLiteral("en"));
// Wider by a few pixels and back, as a user dragging an edge.
bool resizeAndBack(AppWindow& window);
// A row of the shown language section; `english` is the section as English shows it.
bool chooseLanguage(AppWindow& window, const QString& code, const QImage& english);
bool toggleMiniMode(AppWindow& window, bool on, QSize full);

// The settings account section's Sign in, then the sign-in card's two fields filled and sent
// with Enter; false when the card did not open.
bool submitSignIn(AppWindow& window, const QString& login, const QString& password);
// Whether the window's short message shows at its bottom, against `before`, within `timeoutMs`.
bool waitForMessage(AppWindow& window, const QImage& before, int timeoutMs);

// The MPRIS state of the program's player: title, length in microseconds and status; empty
// without a song.
QStringList mediaState(DesktopSession& session);
// A song made current (the first generated one, from the palette, when there is none) and
// paused through MPRIS, so that nothing moves on the screen.
bool pauseASong(AppWindow& window, DesktopSession& session);
// The performance section's visual quality set to "Low": the player page's colour blobs then
// stand still, so that its picture can settle.
bool chooseLowQuality(AppWindow& window);
// The player bar's cover opens the player page; it needs a current song.
// The places mirror in a right-to-left language.
bool openPlayerPage(AppWindow& window, bool rightToLeft = false);
bool closePlayerPage(AppWindow& window, bool rightToLeft = false);
bool openQueueSheet(AppWindow& window, bool rightToLeft = false);

struct Playback {
    QStringList titles;
    QList<double> lengthsSeconds;
    QList<bool> timeLabelMoved;
    QString log;
};
// Starts the first generated song from the palette and follows the automatic advance through
// the rest, reading MPRIS (playerctl) and the player bar's time on each song.
Playback playThrough(AppWindow& window, DesktopSession& session);

// The generated song whose tone the sound server's null sink plays now (each song is a tone of
// its own pitch), heard on the sink's monitor: its index, or -1 for silence or another sound.
int songHeard(DesktopSession& session);
// The generated songs' treble overtone against their tone, in dB, as the sink plays it now;
// none when no song is heard.
std::optional<double> trebleHeard(DesktopSession& session);
// Like playThrough where there is no MPRIS (under wine): the songs are told by ear on the sink's
// monitor. `titles` are those heard, in order; no lengths.
Playback playThroughByEar(AppWindow& window, DesktopSession& session);

// Each generated song started from the palette by its title, one after the other, each heard
// at the sink before the next; false at the first that is not, with `log` saying which.
bool playEachByEar(AppWindow& window, DesktopSession& session, QString& log);
// Whether the sink plays a song's tone (`sounding`) or is silent within `timeoutMs`; silence
// must last a second, as a pause does and a song's start does not.
bool waitForSound(DesktopSession& session, bool sounding, int timeoutMs = 10000);
// A key (Space, a hotkey, a media key) toggles playback, heard at the sink.
bool keyTogglesPlayback(AppWindow& window, DesktopSession& session, const QString& key, bool nowPlaying);
// Ctrl+K opens the palette, the text typed shows in it, Escape closes it again.
bool typeIntoPalette(AppWindow& window, const QString& text);

// How many pixels of the picture have about that colour.
int colourArea(const QImage& picture, QRgb colour);
// The Search tab opened and a generated song's title typed into its field: that song's cover
// stays among the results and the others' go; the field is emptied again afterwards.
bool searchFilters(AppWindow& window, DesktopSession& session, int song, QString& log);

// Under wine without a tray on the screen, the notification-area icons stand in a small window
// of wine's explorer ("Wine System Tray"): the program's icon there, clicked (`right` for its
// menu), the tray's window brought forward first as a user brings it out from under the
// program's window. The icon comes a little after the window closes to it: false when it is
// not there within `timeoutMs`.
bool clickTrayIcon(DesktopSession& session, bool right, int timeoutMs = 20000);
// The tray menu's items, in its order.
enum class TrayItem { Show, Previous, PlayPause, Next, Quit };
// The tray icon's menu opened and its item clicked; false when the menu did not show.
bool chooseTrayItem(DesktopSession& session, TrayItem item);
// The tray menu's play/pause, twice: playback goes from silence to a song and back, or the
// other way, heard at the sink.
bool trayTogglesPlayback(DesktopSession& session, QString& log);
// The tray menu's next, taken while the player is paused, where nothing moves on by itself:
// the song after the paused one in `queue` (the titles in the queue's order) is heard. A song
// that is the queue's last is left first with the menu's previous.
bool trayNextPlaysTheNextSong(DesktopSession& session, const QStringList& queue, QString& log);
// What the screen holds of wine's tray, to tell why an icon was not found: the windows whose
// name or class names a tray or wine's explorer, with their places.
QString trayWindows(DesktopSession& session);

} // namespace steps
} // namespace tavix::test
