/*
 * Checks that the music-folder import of AppServices' downloads service opens a file dialog with
 * an mp3 filter, and that a rejected dialog yields an empty result and a cancelled pick.
 */
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "services/desktop/WindowChannel.h"
#include "services/library/MusicFolderService.h"
#include "support/Await.h"
#include "support/TempHome.h"

using tavix::test::await;

namespace {

class AppServicesTest : public tavix::test::TempHomeTest {};

} // namespace

TEST_F(AppServicesTest, TheMusicFoldersImportAsksThroughTheFileDialog)
{
    WindowChannel channel;
    // Only settings, channel and pictures are given; the remaining five arguments are null.
    AppServices services(homeSettings(), channel, homePictures(), nullptr, nullptr, nullptr, nullptr, nullptr);
    QString filters;
    QTimer answer;
    // The 10 ms timer saves the name filters of the first file dialog that becomes the active
    // modal widget, then rejects it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters().join(QLatin1Char(' '));
            dialog->reject();
        }
    });
    answer.start(10);
    QString failure;
    try {
        EXPECT_TRUE(await(services.downloads()->importFromPicker()).isEmpty());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(services.downloads()->lastPickCancelled());
    EXPECT_TRUE(filters.contains(QStringLiteral("*.mp3"))) << filters.toStdString();
}
