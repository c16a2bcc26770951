// The real program on a desktop of its own, driven by keys and clicks as a user drives it.
// After every step the window must already show what a forced full repaint shows: a widget
// that claims pixels it did not paint, a cache keyed on too little or a snapshot left behind
// leaves old pixels on screen until something repaints over them.

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "KeyboardSteps.h"
#include "WindowSteps.h"
#include "support/ImageDifference.h"

using tavix::test::AppWindow;
using tavix::test::DesktopSession;
using tavix::test::ImageDifference;
namespace steps = tavix::test::steps;

namespace {

// Beyond noise: more than a caret, a second of the clock or a hover fading out.
constexpr double repaintNoise = 0.003;

class EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A free port for the hosted service: refusing until a test holds it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        s_hostedPort = probe.serverPort();
        probe.close();
        DesktopSession::Options options;
        options.hostedService = QStringLiteral("http://127.0.0.1:%1/music").arg(s_hostedPort);
        s_session = std::make_unique<DesktopSession>(options);
        if (!s_session->start()) {
            s_error = s_session->error();
            return;
        }
        s_window = std::make_unique<AppWindow>(*s_session);
        if (!s_window->find())
            s_error = QStringLiteral("the window did not show: ") + QString::fromUtf8(s_session->appOutput());
    }
    static void TearDownTestSuite()
    {
        s_window.reset();
        s_session.reset();
    }
    void SetUp() override
    {
        if (!s_error.isEmpty())
            FAIL() << s_error.toStdString();
        if (!s_session->appRunning())
            FAIL() << "the program is gone: " << s_session->appOutput().toStdString();
    }

    static AppWindow& window() { return *s_window; }
    static DesktopSession& session() { return *s_session; }

    // Keeps a picture in the build folder; its path.
    static QString keep(const QString& name, const QImage& picture)
    {
        const QDir out(QStringLiteral(TAVIX_E2E_OUT));
        out.mkpath(QStringLiteral("."));
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QString path = out.filePath(file + QStringLiteral(".png"));
        picture.save(path);
        return path;
    }

    // One step and its check: the settled window against the window after a forced full
    // repaint. On a difference both pictures are kept in the build folder.
    static void step(const QString& name, const std::function<bool(AppWindow&)>& act)
    {
        SCOPED_TRACE(name.toStdString());
        if (!act(window())) {
            const QString kept = keep(name + QStringLiteral(" failed"), window().capture());
            FAIL() << "the step could not be taken; the window as it was: " << kept.toStdString();
        }
        window().parkPointer();
        bool stable = false;
        const QImage shown = window().settled(&stable);
        ASSERT_FALSE(shown.isNull()) << "no capture of the window";
        EXPECT_TRUE(stable) << "the window kept changing";
        const QImage repainted = window().forcedRepaint();
        const ImageDifference d = ImageDifference::between(shown, repainted);
        // TAVIX_E2E_KEEP=1 keeps every step's pictures, to look at.
        if (d.share > repaintNoise || qEnvironmentVariableIsSet("TAVIX_E2E_KEEP")) {
            keep(name + QStringLiteral(" shown"), shown);
            const QString kept = keep(name + QStringLiteral(" repainted"), repainted);
            if (d.share > repaintNoise)
                ADD_FAILURE() << "a forced full repaint changed " << d.describe().toStdString() << " ("
                              << kept.toStdString() << ")";
        }
    }

    static inline std::unique_ptr<DesktopSession> s_session;
    static inline std::unique_ptr<AppWindow> s_window;
    static inline QString s_error;
    static inline quint16 s_hostedPort = 0;
};

TEST_F(EndToEndTest, FirstRunGuideAndItsSkip)
{
    step(QStringLiteral("first-run guide"), [](AppWindow& w) { return steps::waitForGuide(w); });
    step(QStringLiteral("guide skipped"), [](AppWindow& w) { return steps::skipGuide(w); });
    // Taken for the main thread, the loading thread would leave the shortcut keys unheard.
    EXPECT_FALSE(session().appOutput().contains("not created in the main() thread"))
        << session().appOutput().toStdString();
}

TEST_F(EndToEndTest, EveryTabAndAResizeOnEach)
{
    // Every tab after the one the program starts on, then back to that one.
    QStringList tour = steps::tabs();
    tour.append(tour.takeFirst());
    for (const QString& name : tour) {
        step(QStringLiteral("tab ") + name, [name](AppWindow& w) { return steps::openTab(w, name); });
        step(QStringLiteral("tab ") + name + QStringLiteral(" resized and back"),
            [](AppWindow& w) { return steps::resizeAndBack(w); });
    }
}

TEST_F(EndToEndTest, SettingsSectionsInMenuOrderAndBack)
{
    QStringList sections = steps::settingsSections();
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& section : sections)
            step(QStringLiteral("settings ") + section,
                [section](AppWindow& w) { return steps::openSection(w, section); });
        std::reverse(sections.begin(), sections.end());
    }
    step(QStringLiteral("settings resized and back"), [](AppWindow& w) { return steps::resizeAndBack(w); });
}

TEST_F(EndToEndTest, ArabicAndBackToEnglish)
{
    QImage english;
    step(QStringLiteral("language section"), [&](AppWindow& w) {
        const bool opened = steps::openSection(w, QStringLiteral("language"));
        english = w.settled();
        return opened;
    });
    step(QStringLiteral("arabic"),
        [&](AppWindow& w) { return steps::chooseLanguage(w, QStringLiteral("ar"), english); });
    step(QStringLiteral("arabic at 900 px"), [](AppWindow& w) { return w.resize(QSize(900, w.size().height())); });
    step(QStringLiteral("arabic back to full width"),
        [](AppWindow& w) { return w.resize(QSize(1280, w.size().height())); });
    step(QStringLiteral("english again"),
        [&](AppWindow& w) { return steps::chooseLanguage(w, QStringLiteral("en"), english); });
    const ImageDifference back = ImageDifference::between(english, window().settled());
    EXPECT_LE(back.share, repaintNoise) << "English after Arabic differs from English before: "
                                        << back.describe().toStdString();
}

TEST_F(EndToEndTest, NarrowWindowAndMiniMode)
{
    const QSize full = window().size();
    step(QStringLiteral("home at 900 px"), [](AppWindow& w) {
        return steps::openTab(w, QStringLiteral("home")) && w.resize(QSize(900, w.size().height()));
    });
    step(QStringLiteral("full width again"), [full](AppWindow& w) { return w.resize(full); });
    step(QStringLiteral("mini mode"), [full](AppWindow& w) { return steps::toggleMiniMode(w, true, full); });
    step(QStringLiteral("mini mode off"), [full](AppWindow& w) { return steps::toggleMiniMode(w, false, full); });
}

TEST_F(EndToEndTest, ThreeSongsThroughTheAutomaticAdvance)
{
    const steps::Playback played = steps::playThrough(window(), session());
    ASSERT_EQ(played.titles.size(), session().songTitles().size()) << played.log.toStdString();
    for (int i = 0; i < played.titles.size(); ++i) {
        SCOPED_TRACE(played.titles[i].toStdString());
        EXPECT_NEAR(played.lengthsSeconds.value(i), session().songSeconds(), 0.5) << "the length MPRIS reports";
        EXPECT_TRUE(played.timeLabelMoved.value(i)) << "the player bar's time stood still for a second";
    }
}

TEST_F(EndToEndTest, ASongFromEachScriptsFolderSpaceAndThePalettesField)
{
    QString log;
    ASSERT_TRUE(steps::playEachByEar(window(), session(), log)) << log.toStdString();
    EXPECT_TRUE(steps::keyTogglesPlayback(window(), session(), QStringLiteral("space"), true)) << "Space did not pause";
    step(QStringLiteral("typing reaches the palette"),
        [](AppWindow& w) { return steps::typeIntoPalette(w, QStringLiteral("zqx")); });
}

TEST_F(EndToEndTest, PlayerPageAndQueueSheet)
{
    // Not a step of its own: Home redraws its mixes once the plays are counted.
    ASSERT_TRUE(steps::pauseASong(window(), session())) << "no song could be paused";
    step(QStringLiteral("low visual quality"), [](AppWindow& w) { return steps::chooseLowQuality(w); });
    step(QStringLiteral("player page"), [](AppWindow& w) { return steps::openPlayerPage(w); });
    step(QStringLiteral("player page closed"), [](AppWindow& w) { return steps::closePlayerPage(w); });
    step(QStringLiteral("queue sheet"), [](AppWindow& w) { return steps::openQueueSheet(w); });
    step(QStringLiteral("queue sheet closed"), [](AppWindow& w) {
        w.key(QStringLiteral("Escape"));
        return true;
    });
}

// A service that takes the sign-in and never answers: past the call's limit the card says so
// in the window's short message, as a refused connection does at once.
TEST_F(EndToEndTest, ASignInTheServiceHoldsEndsWithAMessage)
{
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, s_hostedPort)) << held.errorString().toStdString();
    ASSERT_TRUE(steps::submitSignIn(window(), QStringLiteral("amira"), QStringLiteral("pw-secret")))
        << "the sign-in card did not open";
    QElapsedTimer sinceSent;
    sinceSent.start();
    const QImage sent = window().capture();
    const bool shown = steps::waitForMessage(window(), sent, 30000);
    const qint64 shownAfterMs = sinceSent.elapsed();
    EXPECT_TRUE(held.hasPendingConnections() || held.waitForNewConnection(0))
        << "the sign-in never reached the service";
    // The card's timer starts after the key is sent, so the message cannot come before 20 s;
    // a second's slack covers nothing but a message that did not wait for the limit.
    const bool afterTheLimit = shownAfterMs >= 19000;
    if (!shown || !afterTheLimit || qEnvironmentVariableIsSet("TAVIX_E2E_KEEP")) {
        const QString kept = keep(QStringLiteral("sign-in held"), window().capture());
        EXPECT_TRUE(shown) << "no message 30 s after the sign-in was sent: " << kept.toStdString();
        EXPECT_TRUE(!shown || afterTheLimit) << "the message came " << shownAfterMs
                                             << " ms after the sign-in, before its 20 s limit: " << kept.toStdString();
    }
    window().key(QStringLiteral("Escape"));
}

// Keyboard only, on a desktop of its own so no row before leaves it another Home or focus:
// Tab to a Home card, the keypad's Enter opens it, Escape comes back.
TEST(EndToEndKeyboard, AHomeCardOpenedAndLeftByKeyboard)
{
    DesktopSession session(DesktopSession::Options{});
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    AppWindow window(session);
    ASSERT_TRUE(window.find()) << "the window did not show: " << session.appOutput().toStdString();
    ASSERT_TRUE(steps::waitForGuide(window) && steps::skipGuide(window)) << "the first-run guide did not go";
    QString log;
    EXPECT_TRUE(steps::openHomeCardByKeyboard(window, QStringLiteral("KP_Enter"), log)) << log.toStdString();
}

} // namespace
