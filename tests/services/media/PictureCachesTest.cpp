#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "services/media/PictureCaches.h"
#include "support/Await.h"

namespace {

TEST(PictureCaches, AFetchOutlivesItsCachesOnTheirClient)
{
    // HTTP clients that are still there once the pending deletions are done.
    const auto clients = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()->findChildren<QNetworkAccessManager*>().size();
    };
    const auto before = clients();
    tavix::test::FakeHttpPeer peer;
    peer.on("GET", QStringLiteral("/late.png")).serveBytes("picture", "image/png").delayHead(300);
    auto caches = std::make_unique<PictureCaches>();
    auto fetching = caches->fetch(peer.url(QStringLiteral("/late.png")), 5000);
    caches.reset();
    EXPECT_EQ(tavix::test::await(std::move(fetching)), QByteArray("picture"));
    // The client goes with the last fetch it carried.
    EXPECT_TRUE(tavix::test::spinUntil([&] { return clients() == before; }));
}

} // namespace
