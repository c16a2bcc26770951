/*
 * Provides a test base that builds the app's root view inside a plain window, over a fake audio
 * player and a fake host, all kept in the temporary home of TempHomeTest. SetUp makes the services
 * that outlive any single root. makeRoot then builds an AppComposition over those services and a
 * fresh TavixMusicApp, replacing any earlier root. TearDown releases the window before those
 * services.
 */
#pragma once

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "app/start/AppComposition.h"
#include "app/root/TavixMusicApp.h"
#include "fakes/FakeAudioPlayer.h"
#include "fakes/FakeHost.h"
#include "services/accounts/CrashReporter.h"
#include "services/desktop/DesktopIntegration.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/playback/EqualizerService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/theme/ThemeController.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/kit/controls/ControlInput.h"
#include "widgets/shell/PushedPageBar.h"

// The root view in a window of its own, over a fake audio player and a fake host.
class RootFixture : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        host = std::make_unique<tavix::test::FakeHost>(channel);
        theme = std::make_unique<ThemeController>(homeStore());
        auto player = std::make_unique<tavix::test::FakeAudioPlayer>();
        // fake keeps a raw pointer to the player whose ownership moves into handler, so it is
        // valid only while handler lives.
        fake = player.get();
        handler = std::make_unique<SongAudioHandler>(std::move(player));
        equalizer = std::make_unique<EqualizerService>(homeStore());
    }
    void TearDown() override
    {
        delete window;
        window = nullptr;
        // Spins the event loop briefly after the window goes, so pending events are processed
        // before the services below are released.
        tavix::test::spinUntil([] { return false; }, 20);
        // services, built over the objects below, is released before any of them.
        services.reset();
        equalizer.reset();
        handler.reset();
        theme.reset();
        host.reset();
        TempHomeTest::TearDown();
    }

    // Makes and shows the root at `width` × `height`.
    TavixMusicApp* makeRoot(int width = 1280, int height = 800, bool show = true)
    {
        // A root made before goes with its window first.
        delete window;
        // Each call builds a new AppComposition; assigning it releases the previous one only after
        // that root's window was deleted above.
        services = std::make_unique<AppComposition>(channel, homeSettings(), crashReporter,
            AppComposition::Parts{.pictures = homePictures(),
                .performance = performance,
                .equalizer = *equalizer,
                .handler = *handler,
                .theme = *theme});
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new TavixMusicApp(*services, window);
        layout->addWidget(root);
        window->resize(width, height);
        if (show) {
            window->show();
            tavix::test::spinUntil([] { return false; }, 30);
        }
        return root;
    }

    void settle(int ms = 30)
    {
        tavix::test::spinUntil([] { return false; }, ms);
    }

    // The keys and the wheel as the program's session has them.
    ControlInput input;
    // channel is declared before performance, which is initialized from it; members are built in
    // declaration order.
    WindowChannel channel;
    std::unique_ptr<tavix::test::FakeHost> host;
    PerformanceService performance{channel, homeStore(), homePictures().covers()};
    std::unique_ptr<ThemeController> theme;
    tavix::test::FakeAudioPlayer* fake = nullptr;
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<EqualizerService> equalizer;
    CrashReporter crashReporter{homeStore(), [] { return std::optional<QString>(); }};
    std::unique_ptr<AppComposition> services;
    QPointer<QWidget> window;
    // Owned by window as its child. It is not cleared when window is deleted elsewhere, so tests
    // that delete window also set this to null.
    TavixMusicApp* root = nullptr;
};
