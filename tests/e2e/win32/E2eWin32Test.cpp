// The Windows program under wine on a desktop of its own, driven by keys and clicks as a user
// drives it: one table of steps, in order, each waiting for its effect. Every step's picture
// is kept in the build folder (pictures/) to look at.

#include <QColor>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "DialogSteps.h"
#include "KeyboardSteps.h"
#include "WindowSteps.h"
#include "fakes/FakeHostedService.h"
#include "support/ImageDifference.h"
#include "services/net/Endpoints.h"
#include "services/store/LibraryChanges.h"
#include "services/store/LibraryCollections.h"
#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "services/updates/InstallerDownload.h"

using tavix::test::AppWindow;
using tavix::test::DesktopSession;
using tavix::test::FakeHostedService;
using tavix::test::FakeUser;
namespace steps = tavix::test::steps;

namespace {

QString windowsProgram()
{
    return qEnvironmentVariable("TAVIX_E2E_WIN32_PROGRAM");
}

// The program writes crash.log beside itself, where an earlier run may have left one: removed.
QString freshCrashLog(const QString& program)
{
    const QString crashLog = QDir(QFileInfo(program).absolutePath()).filePath(QStringLiteral("crash.log"));
    QFile::remove(crashLog);
    return crashLog;
}

QString keep(const QString& name, const QImage& picture)
{
    const QDir out(QStringLiteral(TAVIX_E2E_OUT));
    out.mkpath(QStringLiteral("."));
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = out.filePath(file + QStringLiteral(".png"));
    picture.save(path);
    return path;
}

struct Step {
    std::string name;
    std::function<bool(AppWindow&, DesktopSession&, QString& why)> act;
    bool again = false;  // may be taken twice: it only shows a place
    bool goesOn = false; // a failure is reported and the table goes on: the window is still up
    bool ends = false;   // the program is gone afterwards
};

// The hosted service on a thread of its own, which answers while the test waits: it offers an
// update whose installer is the given program, and notes what it was asked.
class UpdatingService : public QThread {
public:
    explicit UpdatingService(QByteArray installer) : m_installer(std::move(installer))
    {
        start();
        m_ready.acquire();
    }
    ~UpdatingService() override
    {
        quit();
        wait();
    }
    QString baseUrl() const { return m_base; }
    QString asked() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_asked.join(QStringLiteral(", "));
    }

protected:
    void run() override
    {
        FakeHostedService service;
        QObject::connect(&service.peer(), &tavix::test::FakeHttpPeer::requestArrived, &service.peer(),
            [this](const tavix::test::PeerRequest& request) {
                const QMutexLocker lock(&m_mutex);
                m_asked.append(QString::fromLatin1(request.method + ' ' + request.target));
            });
        const QString url = service.serveInstaller(QStringLiteral("TavixMusic_Setup.exe"), m_installer);
        service.setVersionAnswer({{QStringLiteral("update"), true},
            {QStringLiteral("latest"), QStringLiteral("99.0.0")}, {QStringLiteral("url"), url},
            {QStringLiteral("notes"), QJsonObject{{QStringLiteral("en"), QStringLiteral("E2E")}}},
            {QStringLiteral("sha256"),
                QString::fromLatin1(QCryptographicHash::hash(m_installer, QCryptographicHash::Sha256).toHex())}});
        m_base = service.baseUrl();
        m_ready.release();
        exec();
    }

private:
    QByteArray m_installer;
    QString m_base;
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QStringList m_asked;
};

// The program, installed with the setup program (its uninstaller beside it), started again
// against a service that offers an update: its Update button downloads the installer, starts
// it and ends the program; the installer, once the program is gone, writes "installed.txt" in
// the temporary folder with its arguments.
bool updateHandOff(AppWindow& window, DesktopSession& session, const QString& program, QString& why)
{
    QFile installer(qEnvironmentVariable("TAVIX_E2E_WIN32_INSTALLER"));
    if (!installer.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no installer at TAVIX_E2E_WIN32_INSTALLER");
        return false;
    }
    const QString uninstaller = QDir(QFileInfo(program).absolutePath()).filePath(QStringLiteral("unins000.exe"));
    QFile marker(uninstaller);
    if (!marker.open(QIODevice::WriteOnly)) {
        why = QStringLiteral("cannot write %1").arg(uninstaller);
        return false;
    }
    marker.close();
    const auto removeMarker = qScopeGuard([&] { QFile::remove(uninstaller); });
    const QString temp = session.windowsTemp();
    if (temp.isEmpty()) {
        why = QStringLiteral("the prefix's user.reg names no TEMP");
        return false;
    }
    const QString installed = QDir(temp).filePath(QStringLiteral("installed.txt"));
    QFile::remove(installed);

    UpdatingService service(installer.readAll());
    if (!session.restartApp(service.baseUrl()) || !window.find(180000)) {
        why = QStringLiteral("the program did not start again");
        return false;
    }
    // The dialog's picture is kept before its button is clicked: the program ends soon after.
    steps::waitUntil([&] { return !steps::dialogPanel(window.settled()).isEmpty(); }, 60000);
    keep(QStringLiteral("update offered"), window.settled());
    const bool clicked = steps::clickDialogAccentButton(window, 60000);
    if (!clicked) {
        why = QStringLiteral("no update dialog with its Update button; the service was asked: ") + service.asked();
        return false;
    }
    const std::optional<int> code = session.waitForAppExit(120000);
    if (code != 0) {
        why =
            (code ? QStringLiteral("the program ended with %1").arg(*code) : QStringLiteral("the program did not end"))
            + QStringLiteral("; the service was asked: ") + service.asked();
        return false;
    }
    if (!steps::waitUntil([&] { return QFile::exists(installed); }, 150000)) {
        why = QStringLiteral("the installer wrote nothing at %1; the service was asked: %2")
                  .arg(installed, service.asked());
        return false;
    }
    QFile done(installed);
    const QString arguments = done.open(QIODevice::ReadOnly) ? QString::fromUtf8(done.readAll()) : QString();
    why = QStringLiteral("the installer was given: ") + arguments.simplified();
    return arguments.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        == InstallerDownload::silentSwitches();
}

// Whether the program's window is on the screen.
bool windowShown(DesktopSession& session)
{
    const auto found = session.run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Tavix Music$")});
    return found && !found->trimmed().isEmpty();
}

// Alt+F4 closes the window to the tray: it goes from the screen and the program runs on.
bool closedToTray(AppWindow& window, DesktopSession& session, QString&)
{
    window.key(QStringLiteral("alt+F4"));
    return steps::waitUntil([&] { return !windowShown(session); }, 15000) && session.appRunning();
}

// The tray menu's Quit ends the program within a minute, with exit code 0; it is started again
// for the steps after.
bool quitFromTray(AppWindow& window, DesktopSession& session, QString& why)
{
    if (!steps::chooseTrayItem(session, steps::TrayItem::Quit)) {
        why = QStringLiteral("the tray menu did not open");
        return false;
    }
    const std::optional<int> code = session.waitForAppExit(60000);
    why = code ? QStringLiteral("the program ended with %1").arg(*code)
               : QStringLiteral("the program was still running a minute after Quit");
    return code == 0
        && session.restartApp(session.environment().value(Endpoints::variableName(Endpoint::HostedService)))
        && window.find(180000);
}

// A playlist's cover, a colour no song's cover has.
constexpr QRgb playlistCover = 0xffc2185b;

// A song plays, the equalizer's "Treble boost" raises its treble overtone at the sink, and the
// start of another song (where the equalizer's filter is set up anew) plays it, still raised.
// The song is paused again at the end, as the steps after it expect.
bool trebleBoostHeard(AppWindow& w, DesktopSession& s, QString& why)
{
    if (!w.runCommand(s.songTitles().value(0)) || !steps::waitForSound(s, true)) {
        why = QStringLiteral("no song played");
        return false;
    }
    const std::optional<double> flat = steps::steadyTreble(s);
    if (!flat) {
        why = QStringLiteral("no treble heard");
        return false;
    }
    why = QStringLiteral("flat %1 dB; ").arg(*flat, 0, 'f', 1);
    if (!steps::chooseTrebleBoost(w)) {
        why += QStringLiteral("the equalizer's sheet did not take the preset");
        return false;
    }
    // The preset raises 8 kHz by 6 dB.
    constexpr double raisedBy = 3;
    std::optional<double> boosted;
    const bool raised = steps::waitUntil(
        [&] {
            boosted = steps::steadyTreble(s);
            return boosted && *boosted > *flat + raisedBy;
        },
        10000);
    why += QStringLiteral("boosted %1 dB; ").arg(boosted.value_or(0), 0, 'f', 1);
    if (!raised)
        return false;
    const int last = int(s.songTitles().size()) - 1;
    if (!w.runCommand(s.songTitles().value(last))) {
        why += QStringLiteral("the palette did not open");
        return false;
    }
    int heard = -1;
    const bool next = steps::waitUntil([&] { return (heard = steps::songHeard(s)) == last; }, 15000);
    const std::optional<double> after = steps::steadyTreble(s);
    why += QStringLiteral("next song: heard %1, treble %2 dB; ").arg(heard).arg(after.value_or(0), 0, 'f', 1);
    const bool stillRaised = after && *after > *flat + raisedBy;
    return next && stillRaised && steps::keyTogglesPlayback(w, s, QStringLiteral("space"), true);
}

TEST(WindowsProgramUnderWine, EveryStepOfTheTable)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    const QString crashLog = freshCrashLog(program);
    DesktopSession::Options options;
    options.windowsProgram = program;
    // Long enough that a song still plays while the keys and the tray's menu reach it.
    options.songSeconds = 8;
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    const QSize full = window.size();
    QImage english;
    steps::Playback played;

    std::vector<Step> table = {
        {"first-run guide", [](AppWindow& w, DesktopSession&, QString&) { return steps::waitForGuide(w); }},
        {"the guide takes the music folder picked in its dialog",
            [](AppWindow& w, DesktopSession& s, QString& why) {
                return steps::pickGuideFolder(w, s, s.musicFolder(), why);
            }},
        {"guide skipped", [](AppWindow& w, DesktopSession&, QString&) { return steps::skipGuide(w); }},
        {"home lists the songs",
            [](AppWindow& w, DesktopSession& s, QString& why) {
                // Each song's cover, a plain colour of its own, in the recently added row.
                const QImage home = w.settled();
                for (int song = 0; song < s.songTitles().size(); ++song) {
                    const int area = steps::colourArea(home, DesktopSession::coverColour(song));
                    why += QStringLiteral("cover %1: %2 px; ").arg(song).arg(area);
                    if (area < 2000)
                        return false;
                }
                return true;
            }},
        {"typing in search filters",
            [](AppWindow& w, DesktopSession& s, QString& why) { return steps::searchFilters(w, s, 1, why); }},
    };
    // Every tab after the one the program starts on, then back to that one.
    QStringList tour = steps::tabs();
    tour.append(tour.takeFirst());
    for (const QString& name : tour) {
        table.push_back({"tab " + name.toStdString(),
            [name](AppWindow& w, DesktopSession&, QString&) { return steps::openTab(w, name); }, true});
    }
    table.insert(table.end(),
        {
            {"language section",
                [&](AppWindow& w, DesktopSession&, QString&) {
                    const bool opened = steps::openSection(w, QStringLiteral("language"));
                    english = w.settled();
                    return opened;
                },
                true},
            {"arabic",
                [&](AppWindow& w, DesktopSession&, QString&) {
                    return steps::chooseLanguage(w, QStringLiteral("ar"), english);
                }},
            {"arabic home",
                [](AppWindow& w, DesktopSession&, QString&) {
                    return steps::openTab(w, QStringLiteral("home"), QStringLiteral("ar"));
                },
                true},
            {"arabic settings",
                [](AppWindow& w, DesktopSession&, QString&) {
                    return steps::openTab(w, QStringLiteral("settings"), QStringLiteral("ar"))
                        && steps::openSection(w, QStringLiteral("language"), QStringLiteral("ar"));
                },
                true},
            {"english again",
                [&](AppWindow& w, DesktopSession&, QString&) {
                    return steps::chooseLanguage(w, QStringLiteral("en"), english);
                }},
            {"three songs through the automatic advance, heard",
                [&](AppWindow& w, DesktopSession& s, QString& why) {
                    played = steps::playThroughByEar(w, s);
                    why = played.log;
                    // The queue is in the library's order, not the order the songs were written in.
                    QStringList heard = played.titles;
                    QStringList written = s.songTitles();
                    heard.sort();
                    written.sort();
                    return heard == written && !played.timeLabelMoved.contains(false);
                }},
            {"a song from each script's folder, heard",
                [](AppWindow& w, DesktopSession& s, QString& why) { return steps::playEachByEar(w, s, why); }},
            {"space pauses",
                [](AppWindow& w, DesktopSession& s, QString&) {
                    return steps::keyTogglesPlayback(w, s, QStringLiteral("space"), true);
                }},
            {"ctrl+k opens the palette and typing reaches it",
                [](AppWindow& w, DesktopSession&, QString&) {
                    return steps::typeIntoPalette(w, QStringLiteral("zqx"));
                }},
            {"treble boost raises the treble at the sink, and the next song plays",
                [](AppWindow& w, DesktopSession& s, QString& why) { return trebleBoostHeard(w, s, why); }},
            {"a playlist with a cover picked in its dialog",
                [](AppWindow& w, DesktopSession& s, QString& why) {
                    // A plain colour of its own, where the user keeps pictures.
                    const QString picture =
                        QDir::cleanPath(s.musicFolder() + QStringLiteral("/../Pictures/road-cover.png"));
                    QDir().mkpath(QFileInfo(picture).absolutePath());
                    QImage cover(64, 64, QImage::Format_RGB32);
                    cover.fill(playlistCover);
                    return cover.save(picture)
                        && steps::coverNewPlaylist(w, s, QStringLiteral("Road Mix"), picture, playlistCover, why)
                        && steps::goBack(w);
                }},
            {"mini mode",
                [&](AppWindow& w, DesktopSession&, QString&) { return steps::toggleMiniMode(w, true, full); }},
            {"mini mode off",
                [&](AppWindow& w, DesktopSession&, QString&) { return steps::toggleMiniMode(w, false, full); }},
            {"a second start brings the window forward and ends",
                [](AppWindow& w, DesktopSession& s, QString& why) {
                    s.run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Tavix Music$"),
                            QStringLiteral("windowminimize")});
                    const std::optional<int> code = s.startSecondCopy();
                    why = code ? QStringLiteral("the second copy ended with %1").arg(*code)
                               : QStringLiteral("the second copy did not end");
                    return code == 0 && s.appRunning() && w.find(20000);
                }},
            {"the hotkey ctrl+alt+space plays",
                [](AppWindow& w, DesktopSession& s, QString&) {
                    return steps::keyTogglesPlayback(w, s, QStringLiteral("ctrl+alt+space"), false);
                },
                false, true},
            {"the media key pauses",
                [](AppWindow& w, DesktopSession& s, QString&) {
                    if (steps::songHeard(s) < 0)
                        w.key(QStringLiteral("space"));
                    return steps::waitForSound(s, true)
                        && steps::keyTogglesPlayback(w, s, QStringLiteral("XF86AudioPlay"), true);
                },
                false, true},
            {"closed to the tray", closedToTray},
            {"shown again by a second start",
                [](AppWindow& w, DesktopSession& s, QString& why) {
                    const std::optional<int> code = s.startSecondCopy();
                    why = code ? QStringLiteral("the second copy ended with %1").arg(*code)
                               : QStringLiteral("the second copy did not end");
                    return code == 0 && s.appRunning() && w.find(20000);
                }},
            {"closed to the tray again", closedToTray},
            {"the tray menu's play and pause reach the player",
                [](AppWindow&, DesktopSession& s, QString& why) { return steps::trayTogglesPlayback(s, why); }},
            {"the tray menu's next plays the queue's next song",
                [&](AppWindow&, DesktopSession& s, QString& why) {
                    return steps::trayNextPlaysTheNextSong(s, played.titles, why);
                }},
            {"shown again from the tray icon",
                [](AppWindow& w, DesktopSession& s, QString& why) {
                    const bool clicked = steps::clickTrayIcon(s, false);
                    why = clicked ? QString() : QStringLiteral("no tray icon");
                    return clicked && w.find(20000);
                }},
            // With the window on the screen, the tray's window under it, as a user quits from
            // the tray without closing the window first, and from the tray alone.
            {"quit from the tray menu, the window shown, ends the program", quitFromTray},
            {"closed to the tray once more", closedToTray},
            {"quit from the tray menu, the window in the tray, ends the program", quitFromTray},
            // The window closed at the session's end goes (not to the tray), the program ends
            // and the window's size is in the state file. Wine ends a program that answered the
            // session's end on its own, so its exit code is wine's.
            {"the session's end ends the program and keeps the window's size",
                [&](AppWindow& w, DesktopSession& s, QString& why) {
                    s.run(QStringLiteral("wineboot"), {QStringLiteral("--end-session")}, 60000);
                    w.find(20000);
                    w.key(QStringLiteral("alt+F4"));
                    if (!s.waitForAppExit(60000)) {
                        why = QStringLiteral("the program did not end");
                        return false;
                    }
                    QFile state(QDir(s.localAppData()).filePath(QStringLiteral("Tavix Music/window_state.txt")));
                    why = QStringLiteral("the state file %1 does not hold the window's width %2")
                              .arg(state.fileName())
                              .arg(full.width());
                    return state.open(QIODevice::ReadOnly)
                        && QString::fromUtf8(state.readAll()).contains(QString::number(full.width()));
                },
                false, false, true},
            {"an update's installer runs once the program has ended",
                [&](AppWindow& w, DesktopSession& s, QString& why) { return updateHandOff(w, s, program, why); }, false,
                false, true},
        });
    for (const Step& step : table) {
        SCOPED_TRACE(step.name);
        QString why;
        bool done = step.act(window, session, why);
        // Under wine a key can reach the window before it has the focus back: a tab or a
        // section is asked for once more, with the window activated again.
        if (!done && step.again) {
            window.find(20000);
            done = step.act(window, session, why);
        }
        // In the tray, or with the program gone, the window has no picture to keep.
        const bool shown = windowShown(session);
        if (shown)
            window.parkPointer();
        const QString kept = shown ? keep(QString::fromStdString(step.name), window.settled())
            : session.appRunning() ? QStringLiteral("the window is in the tray")
                                   : QStringLiteral("the program is gone");
        if (!done && !shown && session.appRunning())
            why += QStringLiteral(" [%1]").arg(steps::trayWindows(session));
        if (!done && step.goesOn) {
            ADD_FAILURE() << step.name << " did not come about (" << kept.toStdString() << "): " << why.toStdString();
            continue;
        }
        ASSERT_TRUE(done) << "the step did not come about (" << kept.toStdString() << "): " << why.toStdString() << "\n"
                          << session.appOutput().toStdString();
        ASSERT_TRUE(step.ends || session.appRunning()) << "the program is gone: " << session.appOutput().toStdString();
    }

    // A run without a fault leaves no line in the crash log.
    QFile faults(crashLog);
    EXPECT_TRUE(!faults.open(QIODevice::ReadOnly) || faults.readAll().trimmed().isEmpty())
        << "crash.log holds lines after a run without a fault";
}

// The equalizer stored on with gains of the user's own (the three highest bands at +12, so
// "custom") is in force from the start: the program starts and answers, the first song's treble
// is raised at the sink, and the next song plays with it raised too.
TEST(WindowsProgramUnderWine, TheEqualizerStoredOnAtStartRaisesTheTrebleAndTheNextSongPlays)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    const QString crashLog = freshCrashLog(program);
    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songSeconds = 8;
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    // The first run made the store; the equalizer goes into it while the program is away.
    ASSERT_TRUE(steps::waitForGuide(window));
    ASSERT_TRUE(steps::waitUntil([&] { return steps::chooseTrayItem(session, steps::TrayItem::Quit); }, 60000));
    ASSERT_EQ(session.waitForAppExit(60000), 0);
    {
        const QString appData = QDir::cleanPath(session.localAppData() + QStringLiteral("/../Roaming/Tavix Music"));
        PreferencesStore store(QDir(appData).filePath(QStringLiteral("preferences.sqlite")));
        store.set(PrefKeys::onboardingDone, true);
        store.set(PrefKeys::eqEnabled, true);
        store.set(PrefKeys::eqPreset, QStringLiteral("custom"));
        QStringList gains(7, QStringLiteral("0.0"));
        gains << QStringLiteral("12.0") << QStringLiteral("12.0") << QStringLiteral("12.0");
        store.set(PrefKeys::eqGains, gains);
    }
    ASSERT_TRUE(session.restartApp(session.environment().value(Endpoints::variableName(Endpoint::HostedService))));
    ASSERT_TRUE(window.find(180000)) << "the program did not start again: " << session.appOutput().toStdString();

    ASSERT_TRUE(window.runCommand(session.songTitles().value(0)) && steps::waitForSound(session, true, 30000))
        << "no song played: " << session.appOutput().toStdString();
    // Flat, the songs' treble overtone is 14 dB below their tone; the gains raise it by about 12.
    constexpr double flat = -14;
    constexpr double raisedBy = 6;
    const std::optional<double> first = steps::steadyTreble(session);
    ASSERT_TRUE(first.has_value()) << "no treble heard";
    EXPECT_GT(*first, flat + raisedBy);
    const int last = int(session.songTitles().size()) - 1;
    ASSERT_TRUE(window.runCommand(session.songTitles().value(last))) << "the palette did not open";
    int heard = -1;
    EXPECT_TRUE(steps::waitUntil([&] { return (heard = steps::songHeard(session)) == last; }, 15000))
        << "heard song " << heard << " instead of " << last;
    const std::optional<double> next = steps::steadyTreble(session);
    ASSERT_TRUE(next.has_value()) << "no treble heard in the next song";
    EXPECT_GT(*next, flat + raisedBy);
    EXPECT_TRUE(session.appRunning());

    QFile faults(crashLog);
    EXPECT_TRUE(!faults.open(QIODevice::ReadOnly) || faults.readAll().trimmed().isEmpty())
        << "crash.log holds lines after a run without a fault";
}

// The pixels of the player bar (the window's bottom) in the yellow of the party popper's cone:
// the emoji drawn in colour. No cover, accent or text of the bar has that colour.
int emojiYellowInBar(const QImage& window)
{
    const QImage bar = window.copy(0, window.height() - 110, window.width(), 110);
    int yellow = 0;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) {
            const QColor c = bar.pixelColor(x, y);
            yellow += c.red() > 180 && c.green() > 120 && c.blue() < 90 && c.red() - c.blue() > 110;
        }
    }
    return yellow;
}

// A song titled with emoji, on Home, in the palette and in the bar, through three starts of the
// program: the title is drawn, and no start ends in a native fault.
TEST(WindowsProgramUnderWine, ASongTitledWithEmojiIsDrawnThroughThreeStarts)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    const QString crashLog = freshCrashLog(program);
    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songs = 1;
    options.songSeconds = 30;
    options.titles = {QString::fromUtf8("\U0001F3B5 Party \U0001F389")};
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    ASSERT_TRUE(steps::waitForGuide(window)) << keep(QStringLiteral("emoji guide"), window.settled()).toStdString();
    keep(QStringLiteral("emoji guide"), window.settled()); // its buttons in the interface's face
    ASSERT_TRUE(steps::skipGuide(window));

    // Home's recently added row draws the song's card, title and all.
    ASSERT_TRUE(steps::waitUntil(
        [&] { return steps::colourArea(window.settled(), DesktopSession::coverColour(0)) >= 2000; }, 60000))
        << "the song is not on Home: " << keep(QStringLiteral("emoji home"), window.settled()).toStdString();
    EXPECT_TRUE(session.appRunning()) << session.appOutput().toStdString();

    // Each start: found in the palette by the words of its title and played, the bar showing the
    // title's emoji; two starts more with the song in the library, each living on.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        QString why;
        if (start > 1) {
            ASSERT_TRUE(quitFromTray(window, session, why)) << why.toStdString();
        }
        ASSERT_TRUE(window.runCommand(QStringLiteral("Party")) && steps::waitForSound(session, true, 20000))
            << "the song did not play from the palette: "
            << keep(QStringLiteral("emoji palette %1").arg(start), window.settled()).toStdString();
        window.parkPointer();
        int yellow = 0;
        const bool drawn = steps::waitUntil([&] { return (yellow = emojiYellowInBar(window.settled())) >= 12; }, 20000);
        const QString kept = keep(QStringLiteral("emoji bar %1").arg(start), window.settled());
        EXPECT_TRUE(drawn) << "the bar shows " << yellow << " px of the emoji's colour: " << kept.toStdString();
        // A start that faults does so while the first titles are drawn.
        QThread::sleep(6);
        ASSERT_TRUE(session.appRunning()) << "the program is gone: " << session.appOutput().toStdString();
    }

    QFile faults(crashLog);
    EXPECT_TRUE(!faults.open(QIODevice::ReadOnly) || faults.readAll().trimmed().isEmpty())
        << "crash.log holds a native fault";
}

// Keyboard only, in a run of its own: Tab to a Home card, Enter opens it, Escape comes back.
TEST(WindowsProgramUnderWine, AHomeCardOpenedAndLeftByKeyboard)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    DesktopSession::Options options;
    options.windowsProgram = program;
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    ASSERT_TRUE(steps::waitForGuide(window) && steps::skipGuide(window)) << "the first-run guide did not go";
    QString log;
    bool done = steps::openHomeCardByKeyboard(window, QStringLiteral("Return"), log);
    // Under wine a key can reach the window before it has the focus back: once more, activated.
    if (!done && window.find(20000)) {
        log += QStringLiteral("again: ");
        done = steps::openHomeCardByKeyboard(window, QStringLiteral("Return"), log);
    }
    window.parkPointer();
    const QString kept = keep(QStringLiteral("a Home card by keyboard"), window.settled());
    EXPECT_TRUE(done) << log.toStdString() << " (" << kept.toStdString() << ")";
}

// The playlist page's menu, from its button at the window's top right, where the window stands
// as it opens, at the screen's right edge, past it and maximised, at 100 % and 150 %: the menu
// opens whole on the screen, toward the window, each entry's text ending inside it, before the
// entries' end padding.
class PlaylistMenuUnderWine : public ::testing::TestWithParam<int> {};

// The part of `after` that took the menu's surface colour since `before`: the menu's place.
QRect menuPlace(const QImage& before, const QImage& after)
{
    const QColor surface(0x2a, 0x2a, 0x2a);
    QRect place;
    for (int y = 0; y < after.height(); ++y) {
        int run = 0;
        for (int x = 0; x < after.width(); ++x) {
            const QColor c = after.pixelColor(x, y);
            const bool menu = after.pixel(x, y) != before.pixel(x, y) && std::abs(c.red() - surface.red()) <= 2
                && std::abs(c.green() - surface.green()) <= 2 && std::abs(c.blue() - surface.blue()) <= 2;
            run = menu ? run + 1 : 0;
            // Lines of the surface, not a stray pixel of a hovered button.
            if (run >= 24)
                place |= QRect(x - run + 1, y, run, 1);
        }
    }
    return place;
}

// The rightmost column of `part` that holds text (bright pixels), or -1.
int lastTextColumn(const QImage& picture, const QRect& part)
{
    int last = -1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            if (qGray(picture.pixel(x, y)) > 170)
                last = std::max(last, x);
        }
    }
    return last;
}

TEST_P(PlaylistMenuUnderWine, OpensWholeAtTheScreensEdgeAndMaximised)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    const int dpi = GetParam();
    const double scale = dpi / 96.0;
    const QString name = QStringLiteral("Road Mix");
    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songs = 1;
    options.dpi = dpi;
    // A playlist of the user's, and no first-run guide over the window.
    options.prepare = [&](const QString& appData) {
        PreferencesStore store(QDir(appData).filePath(QStringLiteral("preferences.sqlite")));
        store.set(PrefKeys::onboardingDone, true);
        LibraryChanges changes;
        LibraryCollections(store, changes).createPlaylist(name);
    };
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    ASSERT_TRUE(window.runCommand(name)) << "the playlist did not open";
    const QRect screen(QPoint(0, 0), options.screen);

    const auto opensWhole = [&](const QString& where) {
        SCOPED_TRACE(where.toStdString());
        window.parkPointer();
        window.settled();
        const QImage before = window.captureScreen(screen);
        const QPoint button(window.size().width() - int(34 * scale), int(74 * scale));
        window.click(button);
        QImage after;
        QRect menu;
        steps::waitUntil(
            [&] {
                after = window.captureScreen(screen);
                menu = menuPlace(before, after);
                return menu.width() > 100 * scale && menu.height() > 200 * scale;
            },
            10000);
        QThread::msleep(300); // drawn whole
        after = window.captureScreen(screen);
        menu = menuPlace(before, after);
        const QString kept = keep(QStringLiteral("playlist menu %1 dpi %2").arg(dpi).arg(where), after);
        const QRect frame = window.geometry();
        // Whole on the screen: a margin of the page around it, and the text of its entries ends
        // before their end padding (28 px), where a cut menu shows text up to its edge.
        const int textEnd = lastTextColumn(after, menu.adjusted(0, 4, 0, -4));
        EXPECT_TRUE(screen.adjusted(1, 1, -1, -1).contains(menu))
            << "menu at " << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height()
            << " on the screen " << screen.width() << "x" << screen.height() << ": " << kept.toStdString();
        EXPECT_TRUE(frame.contains(menu.topRight())) << "the menu's end edge leaves the window: " << kept.toStdString();
        EXPECT_LE(textEnd, menu.right() - int(16 * scale))
            << "text up to column " << textEnd << " of a menu ending at " << menu.right() << ": " << kept.toStdString();
        return menu;
    };
    const auto closeMenu = [&] {
        window.key(QStringLiteral("Escape"));
        window.parkPointer();
        return !window.settled().isNull();
    };

    opensWhole(QStringLiteral("as it opens"));
    closeMenu();
    ASSERT_TRUE(window.move(QPoint(screen.width() - window.size().width(), window.geometry().y())));
    opensWhole(QStringLiteral("at the right edge"));
    closeMenu();
    // Past that edge by 15 px, where a window as wide as the screen at (15, 15) stands, when the
    // window manager lets it go there (it keeps a window as wide as the screen on it).
    if (window.move(QPoint(screen.width() - window.size().width() + 15, window.geometry().y()), 3000)) {
        opensWhole(QStringLiteral("past the right edge"));
        closeMenu();
    }
    window.doubleClick(QPoint(window.size().width() / 2, int(12 * scale)));
    ASSERT_TRUE(steps::waitUntil([&] { return window.size().width() >= screen.width() - 2; }, 10000))
        << "the window was not maximised";
    window.settled();
    const QRect menu = opensWhole(QStringLiteral("maximised"));
    // Its last entry asks before the playlist goes: the dialog's picture is kept, to see its
    // buttons' face.
    const QImage page = window.settled();
    session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(menu.center().x()),
            QString::number(menu.bottom() - int(28 * scale)), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(steps::waitUntil(
        [&] { return tavix::test::ImageDifference::between(page, window.settled(), 4).share > 0.3; }, 10000))
        << "no dialog from the menu's last entry";
    window.parkPointer();
    keep(QStringLiteral("playlist delete dialog %1 dpi").arg(dpi), window.settled());
    closeMenu();
    EXPECT_TRUE(session.appRunning());
}

INSTANTIATE_TEST_SUITE_P(AtHundredAndHundredFiftyPercent, PlaylistMenuUnderWine, ::testing::Values(96, 144),
    ::testing::PrintToStringParamName());

// The player page in a window of 1200 x 700 (in the interface's units), in English at 100 % and
// in Arabic at 150 %, with a title of two lines: its volume row shows whole under the controls.
struct PageCase {
    int dpi;
    const char* language;
};
class PlayerPageUnderWine : public ::testing::TestWithParam<PageCase> {};

TEST_P(PlayerPageUnderWine, ShowsTheVolumeRowWhole)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    const PageCase c = GetParam();
    const double scale = c.dpi / 96.0;
    const bool rightToLeft = QLatin1String(c.language) == QLatin1String("ar");
    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songs = 1;
    options.songSeconds = 30;
    // A title that takes two lines of the column, where the rows below have the least room.
    options.titles = {QStringLiteral("A rather long song title that runs over two lines of the column")};
    options.dpi = c.dpi;
    options.screen = QSize(1920, 1200);
    options.prepare = [&](const QString& appData) {
        PreferencesStore store(QDir(appData).filePath(QStringLiteral("preferences.sqlite")));
        store.set(PrefKeys::onboardingDone, true);
        store.set(PrefKeys::appLanguage, QString::fromLatin1(c.language));
    };
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    const QSize size(int(1200 * scale), int(700 * scale));
    ASSERT_TRUE(window.move(QPoint(0, 0)) && window.resize(size))
        << "the window is " << window.size().width() << "x" << window.size().height();
    ASSERT_TRUE(window.runCommand(session.songTitles().value(0)) && steps::waitForSound(session, true, 20000));
    ASSERT_TRUE(steps::keyTogglesPlayback(window, session, QStringLiteral("space"), true));
    window.parkPointer();
    const QImage before = window.settled();
    const QPoint cover(int(50 * scale), size.height() - int(53 * scale));
    window.click(rightToLeft ? QPoint(size.width() - 1 - cover.x(), cover.y()) : cover);
    window.parkPointer();
    ASSERT_TRUE(steps::waitUntil(
        [&] { return tavix::test::ImageDifference::between(before, window.settled(), 4).share > 0.2; }, 10000));
    QThread::sleep(5);
    const QImage page = window.settled();
    const QString kept =
        keep(QStringLiteral("player page %1 dpi %2").arg(c.dpi).arg(QString::fromLatin1(c.language)), page);
    // The volume, full at the start, is the page's one long white line: its track.
    const int track = int(250 * scale);
    int lineAt = -1;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        for (int x = 0; x < page.width() && run < track; ++x)
            run = qGray(page.pixel(x, y)) > 230 ? run + 1 : 0;
        if (run >= track)
            lineAt = y;
    }
    EXPECT_GE(lineAt, 0) << "no volume row on the page: " << kept.toStdString();
    // Its thumb (12 px) and the page's margin below it.
    EXPECT_LT(lineAt, page.height() - int(16 * scale))
        << "the volume row at " << lineAt << " of " << page.height() << ": " << kept.toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEnglishAndArabic, PlayerPageUnderWine,
    ::testing::Values(PageCase{96, "en"}, PageCase{144, "ar"}), [](const ::testing::TestParamInfo<PageCase>& param) {
        return std::string(param.param.language) + "_" + std::to_string(param.param.dpi);
    });

// The hosted service on a thread of its own with one account that has a birth date and a
// country, so that the account's details show every row.
class AccountsService : public QThread {
public:
    AccountsService()
    {
        start();
        m_ready.acquire();
    }
    ~AccountsService() override
    {
        quit();
        wait();
    }
    QString baseUrl() const { return m_base; }

protected:
    void run() override
    {
        FakeHostedService service;
        FakeUser& user = service.addUser(QStringLiteral("u-1"), QStringLiteral("Amira Haddad"),
            QStringLiteral("amira@example.com"), QStringLiteral("amira"), QStringLiteral("pw-secret"));
        user.gender = QStringLiteral("female");
        user.birthdate = QStringLiteral("1994-06-18");
        user.country = QStringLiteral("DE");
        m_base = service.baseUrl();
        m_ready.release();
        exec();
    }

private:
    QString m_base;
    QSemaphore m_ready;
};

// The account's row in the list of accounts, and the details' region row with the flag at its
// start, at 1280 x 720.
constexpr QPoint accountRowAt(900, 253);
constexpr QRect regionRow(107, 581, 60, 48);
// The gold of the German flag's lowest band.
constexpr QRgb flagGold = 0xffffc600;

// Signed in, the account's details in the real window: the profile card's rows one under the
// other, the country's flag drawn, and its buttons in the interface's face.
TEST(WindowsProgramUnderWine, TheAccountDetailsShowEveryRowAndTheFlag)
{
    const QString program = windowsProgram();
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    AccountsService service;
    DesktopSession::Options options;
    options.windowsProgram = program;
    options.songs = 1;
    options.hostedService = service.baseUrl();
    options.prepare = [](const QString& appData) {
        PreferencesStore store(QDir(appData).filePath(QStringLiteral("preferences.sqlite")));
        store.set(PrefKeys::onboardingDone, true);
    };
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    ASSERT_TRUE(steps::submitSignIn(window, QStringLiteral("amira"), QStringLiteral("pw-secret")));
    window.parkPointer();
    // Signed in, the section shows the list of accounts, whose row opens the account's details.
    const auto opens = [&](QPoint at) {
        const QImage before = window.settled();
        window.click(at);
        window.parkPointer();
        return steps::waitUntil(
            [&] { return tavix::test::ImageDifference::between(before, window.settled(), 4).share > 0.1; }, 20000);
    };
    QThread::sleep(6);
    ASSERT_TRUE(opens(accountRowAt)) << "no details: "
                                     << keep(QStringLiteral("account list"), window.settled()).toStdString();
    // The country's flag, an emoji of the shipped colour face, is drawn once the details came.
    int gold = 0;
    steps::waitUntil(
        [&] {
            gold = steps::colourArea(window.settled().copy(regionRow), flagGold);
            return gold >= 20 || !session.appRunning();
        },
        20000);
    const QString kept = keep(QStringLiteral("account details"), window.settled());
    ASSERT_TRUE(session.appRunning()) << "the program is gone: " << session.appOutput().toStdString();
    EXPECT_GE(gold, 20) << "the region row shows " << gold << " px of the flag's gold: " << kept.toStdString();
}

} // namespace
