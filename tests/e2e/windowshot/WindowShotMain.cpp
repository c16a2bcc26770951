// Shows screens in the real program's window on a desktop of its own and captures them there,
// where a user sees them: after the screens before, through the keys and clicks a user uses.
//
//   tavix_window_shot NAME WxH OUT.png [--lang CODE]
//   tavix_window_shot --all DIR WxH [--lang CODE]
//   tavix_window_shot --list
//
// The language is chosen in the settings as a user chooses it, before the window takes its size.
// Exit status: 0 captured, 2 unknown screen name, 1 any other failure.

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>
#include <functional>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "WindowSteps.h"
#include "app/navigation/TabRegistry.h"
#include "models/settings/AppLanguage.h"

using tavix::test::AppWindow;
using tavix::test::DesktopSession;
namespace steps = tavix::test::steps;

namespace {

// The state every screen step works on: the program's window and desktop session by reference, the
// language chosen with --lang, whether that language reads right to left, and the WxH size asked
// for, which the mini-mode steps use to leave mini mode again.
struct Context {
    AppWindow& window;
    DesktopSession& session;
    QString language;
    bool rightToLeft = false;
    QSize size;
};

// A screen: how to show it from the shell, and how to leave it for the next one.
struct WindowScreen {
    QString name;
    std::function<bool(Context&)> show;
    // By default leaving a screen needs nothing and counts as done; only screens that put
    // something over the page or change the window give their own leave.
    std::function<bool(Context&)> leave = [](Context&) { return true; };
};

QList<WindowScreen> screens()
{
    QList<WindowScreen> list;
    // The settings tab is shown by its sections.
    for (const TabEntry& entry : TabRegistry::all()) {
        // Every tab but settings becomes a screen named as the tab and shown by opening it in the
        // chosen language.
        if (entry.id != TabId::settings) {
            list.append(
                {entry.name, [tab = entry.name](Context& c) { return steps::openTab(c.window, tab, c.language); }});
        }
    }
    // Each settings section becomes its own screen, named "settings." plus the section.
    for (const QString& section : steps::settingsSections()) {
        list.append({QStringLiteral("settings.") + section,
            [section](Context& c) { return steps::openSection(c.window, section, c.language); }});
    }
    // Shared leave for overlays: press Escape, and count it done when the window gives back a
    // settled picture.
    auto escape = [](Context& c) {
        c.window.key(QStringLiteral("Escape"));
        return !c.window.settled().isNull();
    };
    list.append({QStringLiteral("palette"),
        [](Context& c) {
            c.window.key(QStringLiteral("ctrl+k"));
            return !c.window.settled().isNull();
        },
        escape});
    list.append({QStringLiteral("player.screen"),
        [](Context& c) {
            return steps::openTab(c.window, QStringLiteral("home"), c.language)
                && steps::pauseASong(c.window, c.session) && steps::openPlayerPage(c.window, c.rightToLeft);
        },
        [](Context& c) { return steps::closePlayerPage(c.window, c.rightToLeft); }});
    // Unlike player.screen this does not open the home tab first; it pauses a song and opens the
    // queue sheet from wherever the window stands.
    list.append({QStringLiteral("player.queue"),
        [](Context& c) {
            return steps::pauseASong(c.window, c.session) && steps::openQueueSheet(c.window, c.rightToLeft);
        },
        escape});
    list.append(
        {QStringLiteral("player.mini"), [](Context& c) { return steps::toggleMiniMode(c.window, true, c.size); },
            [](Context& c) { return steps::toggleMiniMode(c.window, false, c.size); }});
    // Last: the keyboard's focus cue stays once shown.
    list.append({QStringLiteral("home.keyboard"), [](Context& c) {
                     // Has no leave of its own, so the default one applies.
                     if (!steps::openTab(c.window, QStringLiteral("home"), c.language))
                         return false;
                     for (int i = 0; i < 6; ++i)
                         c.window.key(QStringLiteral("Tab"));
                     return !c.window.settled().isNull();
                 }});
    return list;
}

// The first-run guide stands over the window at the start; it is a screen of its own in English.
const QString guideName = QStringLiteral("onboarding.welcome");

bool parseSize(const QString& text, QSize& size)
{
    // Each side takes three or four digits: "1280x720" passes, "90x100" and "1280x720x2" do not.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$")).match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return true;
}

void usage()
{
    std::fprintf(stderr,
        "usage: screenshot --window NAME WxH OUT.png [--lang CODE]\n"
        "       screenshot --window --all DIR WxH [--lang CODE]\n"
        "       screenshot --window --list\n");
}

bool save(const QImage& picture, const QString& name, const QString& path, bool stable)
{
    // A null picture and a failed PNG write are both reported as not captured, and the caller
    // counts either as one failure.
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "screenshot: %s could not be captured to %s\n", qPrintable(name), qPrintable(path));
        return false;
    }
    // A picture that did not settle is still saved, only marked "(still moving)".
    std::printf("%s -> %s%s\n", qPrintable(name), qPrintable(path), stable ? "" : " (still moving)");
    return true;
}

// A screen that moves by design (the player page's colour blobs) is captured after a few seconds.
QImage capture(AppWindow& window, bool* stable)
{
    // The 5000 passed to settled bounds the wait; stable comes back false when the picture had not
    // settled, which save then reports.
    window.parkPointer();
    return window.settled(stable, 5000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString language = QStringLiteral("en");
    // --lang may stand anywhere; the flag and its value are taken out together so the checks below
    // see only the other arguments.
    const qsizetype lang = args.indexOf(QStringLiteral("--lang"));
    if (lang >= 0) {
        language = args.value(lang + 1);
        args.remove(lang, 2);
        if (!AppLanguage::isOffered(language)) {
            std::fprintf(stderr, "screenshot: unknown language %s\n", qPrintable(language));
            return 1;
        }
    }
    const QList<WindowScreen> all = screens();
    // --list is honoured only with no other argument left, and prints the guide first, then every
    // screen in the order they run.
    if (args == QStringList{QStringLiteral("--list")}) {
        std::printf("%s\n", qPrintable(guideName));
        for (const WindowScreen& s : all)
            std::printf("%s\n", qPrintable(s.name));
        return 0;
    }
    const bool everything = args.value(0) == QLatin1String("--all");
    if (everything)
        args.removeFirst();
    QSize size;
    // Index 1 is the size in both forms: [DIR, WxH] for --all and [NAME, WxH, OUT.png] otherwise.
    if (args.size() != (everything ? 2 : 3) || !parseSize(args.value(everything ? 1 : 1), size)) {
        usage();
        return 1;
    }
    QList<WindowScreen> chosen;
    bool guide = false;
    if (everything) {
        chosen = all;
        // With --all the first-run guide is captured only in English, since it shows before any
        // language can be chosen.
        guide = language == QLatin1String("en");
    } else if (args[0] == guideName) {
        if (language != QLatin1String("en")) {
            std::fprintf(stderr, "screenshot: the first-run guide shows before a language can be chosen\n");
            return 1;
        }
        guide = true;
    } else {
        // Names are matched exactly; with no match the exit status is 2, unlike every other
        // failure.
        for (const WindowScreen& s : all) {
            if (s.name == args[0])
                chosen.append(s);
        }
        if (chosen.isEmpty()) {
            std::fprintf(stderr, "screenshot: unknown window screen %s (see --list)\n", qPrintable(args[0]));
            return 2;
        }
    }
    const QString out = everything ? QString() : args[2];
    const QDir dir(everything ? args[0] : QString());
    if (everything && !dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "screenshot: cannot make %s\n", qPrintable(args[0]));
        return 1;
    }
    // With --all each picture goes to DIR/NAME.png; otherwise every picture goes to OUT.png.
    auto target = [&](const QString& name) { return everything ? dir.filePath(name + QStringLiteral(".png")) : out; };

    DesktopSession::Options options;
    // The desktop is at least 1600x1000 and always 80 pixels larger than the window each way:
    // 1920x1080 gives a 2000x1160 desktop.
    options.screen = QSize(std::max(1600, size.width() + 80), std::max(1000, size.height() + 80));
    DesktopSession session(options);
    if (!session.start()) {
        std::fprintf(stderr, "screenshot: %s\n", qPrintable(session.error()));
        return 1;
    }
    AppWindow window(session);
    // The first-run guide stands over the window at start, so its appearance is the sign the
    // program is ready.
    if (!window.find() || !steps::waitForGuide(window)) {
        std::fprintf(stderr, "screenshot: the window or its first-run guide did not show: %s\n",
            session.appOutput().constData());
        return 1;
    }
    // Screens that fail to show or save are counted and the run goes on; any count above zero ends
    // with status 1.
    int failures = 0;
    if (guide) {
        bool stable = false;
        window.resize(size);
        const QImage picture = capture(window, &stable);
        failures += save(picture, guideName, target(guideName), stable) ? 0 : 1;
        // The window goes back to 1280x720 before the guide is skipped and the language chosen, so
        // those steps do not depend on the WxH asked for.
        window.resize(QSize(1280, 720));
        // Asked for the guide alone, the run ends here with 0 or 1.
        if (!everything)
            return failures;
    }
    if (!steps::skipGuide(window)) {
        std::fprintf(stderr, "screenshot: the first-run guide did not close\n");
        return 1;
    }
    Context context{window, session, language, AppLanguage::isRightToLeft(language), size};
    if (language != QLatin1String("en")) {
        // The language rows stand where the wide settings page puts them.
        QImage english;
        // The settled English picture of the language section is handed to chooseLanguage.
        if (!steps::openSection(window, QStringLiteral("language")) || (english = window.settled()).isNull()
            || !steps::chooseLanguage(window, language, english)) {
            std::fprintf(stderr, "screenshot: the language %s could not be chosen\n", qPrintable(language));
            return 1;
        }
    }
    // The size is taken only now, after the language, as a user would choose it.
    if (!window.resize(size)) {
        std::fprintf(stderr, "screenshot: the window did not take the size %dx%d\n", size.width(), size.height());
        return 1;
    }
    for (const WindowScreen& screen : chosen) {
        // Checked before each screen so a program that has ended is reported with its output
        // instead of as a run of failed screens.
        if (!session.appRunning()) {
            std::fprintf(stderr, "screenshot: the program is gone: %s\n", session.appOutput().constData());
            return 1;
        }
        if (!screen.show(context)) {
            std::fprintf(stderr, "screenshot: %s could not be shown\n", qPrintable(screen.name));
            ++failures;
            continue;
        }
        bool stable = false;
        const QImage picture = capture(window, &stable);
        failures += save(picture, screen.name, target(screen.name), stable) ? 0 : 1;
        // A screen that cannot be left ends the run, since each next screen starts from where the
        // last one left the window.
        if (!screen.leave(context)) {
            std::fprintf(stderr, "screenshot: %s could not be left\n", qPrintable(screen.name));
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}
