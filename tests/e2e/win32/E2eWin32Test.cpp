// The Windows program under wine on a desktop of its own, driven by keys and clicks as a user
// drives it: one table of steps, in order, each waiting for its effect. Every step's picture
// is kept in the build folder (pictures/) to look at.

#include <QDir>
#include <QImage>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "WindowSteps.h"

using tavix::test::AppWindow;
using tavix::test::DesktopSession;
namespace steps = tavix::test::steps;

namespace {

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

// How many pixels of the picture have about that colour.
int colourArea(const QImage& picture, QRgb colour)
{
    int area = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - qRed(colour)) <= 6 && std::abs(qGreen(line[x]) - qGreen(colour)) <= 6
                && std::abs(qBlue(line[x]) - qBlue(colour)) <= 6)
                ++area;
        }
    }
    return area;
}

struct Step {
    std::string name;
    std::function<bool(AppWindow&, DesktopSession&, QString& why)> act;
    bool again = false; // may be taken twice: it only shows a place
};

TEST(WindowsProgramUnderWine, EveryStepOfTheTable)
{
    const QString program = qEnvironmentVariable("TAVIX_E2E_WIN32_PROGRAM");
    ASSERT_TRUE(QFile::exists(program)) << "no Windows program at TAVIX_E2E_WIN32_PROGRAM: " << program.toStdString();
    DesktopSession::Options options;
    options.windowsProgram = program;
    DesktopSession session(options);
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find(180000)) << "the window did not show: " << session.appOutput().toStdString();
    const QSize full = window.size();
    QImage english;
    steps::Playback played;

    std::vector<Step> table = {
        {"first-run guide", [](AppWindow& w, DesktopSession&, QString&) { return steps::waitForGuide(w); }},
        {"guide skipped", [](AppWindow& w, DesktopSession&, QString&) { return steps::skipGuide(w); }},
        {"home lists the songs",
            [](AppWindow& w, DesktopSession& s, QString& why) {
                // Each song's cover, a plain colour of its own, in the recently added row.
                const QImage home = w.settled();
                for (int song = 0; song < s.songTitles().size(); ++song) {
                    const int area = colourArea(home, DesktopSession::coverColour(song));
                    why += QStringLiteral("cover %1: %2 px; ").arg(song).arg(area);
                    if (area < 2000)
                        return false;
                }
                return true;
            }},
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
                    return played.titles == s.songTitles() && !played.timeLabelMoved.contains(false);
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
        window.parkPointer();
        const QString kept = keep(QString::fromStdString(step.name), window.settled());
        ASSERT_TRUE(done) << "the step did not come about (" << kept.toStdString() << "): " << why.toStdString() << "\n"
                          << session.appOutput().toStdString();
        ASSERT_TRUE(session.appRunning()) << "the program is gone: " << session.appOutput().toStdString();
    }

    // The session ends and the window is closed: it goes (not to the tray), the program ends
    // and the window's size is in the state file. Wine ends a program that answered the
    // session's end on its own, so its exit code is wine's.
    session.run(QStringLiteral("wineboot"), {QStringLiteral("--end-session")}, 60000);
    window.find(20000);
    window.key(QStringLiteral("alt+F4"));
    EXPECT_TRUE(session.waitForAppExit(60000).has_value()) << session.appOutput().toStdString();
    QFile state(QDir(session.localAppData()).filePath(QStringLiteral("Tavix Music/window_state.txt")));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly)) << "no window-state file at " << state.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(state.readAll()).contains(QString::number(full.width())))
        << "the state file does not hold the window's width " << full.width();
}

} // namespace
