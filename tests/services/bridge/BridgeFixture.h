/*
 * Test fixture that builds a bridge on a loopback port chosen by the system. The bridge sits over
 * the player service from PlayerTestBase, a locale controller and a lyrics service. SetUp points
 * the lyrics endpoint at a fresh fake peer through an environment variable before anything else is
 * built. TearDown destroys the bridge before the locale it was given, and both before the base
 * class tears down the player. Tests call startBridge, then use get or post for a one-shot
 * request.
 */
#pragma once

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "services/bridge/BridgeClient.h"
#include "fakes/FakeHttpPeer.h"
#include "services/playback/PlayerTestBase.h"
#include "services/bridge/MinecraftBridge.h"
#include "services/locale/LocaleController.h"
#include "services/media/CoverArt.h"
#include "services/media/LyricsService.h"

// A bridge on a free loopback port over a player service with a fake audio player. Lyrics
// lookups that reach the network go to a fake LRCLIB that knows nothing.
class BridgeFixture : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        CoverArt::reset();
        lrclib = std::make_unique<tavix::test::FakeHttpPeer>();
        qputenv("TAVIX_ENDPOINT_LRCLIB", lrclib->baseUrl().toUtf8());
        locale = std::make_unique<LocaleController>(homeStore());
    }
    void TearDown() override
    {
        bridge.reset();
        locale.reset();
        qunsetenv("TAVIX_ENDPOINT_LRCLIB");
        PlayerTestBase::TearDown();
    }

    // With withPlayer false, the bridge gets a null player and a null locale. The bridge reads
    // time from steadyMs, so a test moves its clock by changing that field.
    void startBridge(BridgeLimits limits = {}, bool withPlayer = true)
    {
        bridge = std::make_unique<MinecraftBridge>(
            withPlayer ? service.get() : nullptr, withPlayer ? locale.get() : nullptr, &lyrics, homeSettings());
        bridge->setClock([this] { return steadyMs; });
        // Port 0 asks the system for a free port; a result of 0 means listening failed, and the
        // assertion returns from this helper.
        port = bridge->listen(0, limits);
        ASSERT_NE(port, 0);
    }

    BridgeAnswer get(const QByteArray& target) { return exchange(port, requestText("GET", target)); }
    BridgeAnswer post(const QByteArray& target) { return exchange(port, requestText("POST", target)); }
    // An empty or non-JSON body yields an empty object.
    static QJsonObject json(const BridgeAnswer& a) { return QJsonDocument::fromJson(a.body).object(); }

    // Encodes an image as PNG bytes in memory.
    static QByteArray pngOf(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    qint64 steadyMs = 100'000;
    quint16 port = 0;
    std::unique_ptr<tavix::test::FakeHttpPeer> lrclib;
    std::unique_ptr<LocaleController> locale;
    LyricsService lyrics;
    std::unique_ptr<MinecraftBridge> bridge;
};
