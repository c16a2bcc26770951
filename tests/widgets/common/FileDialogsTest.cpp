#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/RootTheme.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/common/FileDialogs.h"

using tavix::test::await;

namespace {

class FileDialogsTest : public tavix::test::TempHomeTest {};

double luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

QFileDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

TEST_F(FileDialogsTest, DialogsOpenInTheUsersFoldersWithReadableNames)
{
    QDir().mkpath(homeFile(QStringLiteral("Documents")));
    QDir().mkpath(homeFile(QStringLiteral("Music")));
    QWidget window;
    RootTheme::apply(&window, RootTheme::defaultAccent);
    window.resize(900, 600);
    window.show();

    const struct {
        const char* name;
        std::function<QCoro::Task<std::optional<QString>>()> open;
        QString folder;
    } cases[] = {
        {"import",
            [&] { return FileDialogs::pickOpenFile(&window, QStringLiteral("Import"), {QStringLiteral("m3u8")}); },
            homeFile(QStringLiteral("Documents"))},
        {"export",
            [&] {
                return FileDialogs::pickSavePath(&window, QStringLiteral("Export"), QStringLiteral("Road Trip.m3u8"));
            },
            homeFile(QStringLiteral("Documents"))},
        {"folder", [&] { return FileDialogs::pickFolder(&window); }, homeFile(QStringLiteral("Music"))},
        {"image, without a pictures folder", [&] { return FileDialogs::pickImage(&window); },
            homeFile(QStringLiteral("."))},
    };
    for (const auto& c : cases) {
        QString folder;
        double contrast = -1;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = openDialog();
            ASSERT_TRUE(dialog) << c.name;
            folder = dialog->directory().absolutePath();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (field && field->isVisible()) {
                field->setText(QStringLiteral("Road Trip"));
                const QImage picture = field->grab().toImage();
                const QRgb ground = picture.pixel(picture.width() - 8, picture.height() / 2);
                contrast = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width() / 2; ++x)
                        contrast = std::max(contrast, std::abs(luminance(picture.pixel(x, y)) - luminance(ground)));
            }
            dialog->reject();
        });
        EXPECT_EQ(await(c.open()), std::nullopt) << c.name;
        EXPECT_EQ(folder, QDir(c.folder).absolutePath()) << c.name;
        if (contrast >= 0) {
            EXPECT_GT(contrast, 0.5) << c.name;
        }
    }
}

} // namespace
