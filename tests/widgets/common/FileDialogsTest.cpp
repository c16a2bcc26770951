/*
 * Checks the app's file dialogs. Each picker must open in the expected folder of the temporary
 * home, with a file name field readable against its background. A dialog asked for from a popup
 * menu item must start only after the menu's click has been handled. DialogWatch hooks the Show
 * events of any QFileDialog application-wide, so a test can inspect and reject the dialog from
 * inside its own modal loop. The picker's task then resolves to nullopt, which the tests await or
 * connect to.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "app/root/RootTheme.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/overlays/PopupMenu.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

class FileDialogsTest : public tavix::test::TempHomeTest {};

// Relative luminance in 0..1 from the Rec. 709 weights, used to measure text contrast.
double luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// Calls `seen` on the next turn of the event loop after each of Qt's file dialogs shows (from
// inside the dialog's own loop); `shown` is told at once.
class DialogWatch : public QObject {
public:
    explicit DialogWatch(std::function<void(QFileDialog*)> seen, std::function<void()> shown = {})
        : m_seen(std::move(seen)), m_shown(std::move(shown))
    {
        // An application-wide filter sees the Show event of dialogs created anywhere, including
        // inside FileDialogs.
        qApp->installEventFilter(this);
    }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            if (m_shown)
                m_shown();
            // The dialog may be gone by the next turn; the guard then turns the deferred call into
            // a no-op.
            QPointer<QFileDialog> guard(dialog);
            QTimer::singleShot(0, this, [this, guard] {
                if (guard)
                    m_seen(guard.data());
            });
        }
        // Never consumes the event, so the dialog shows normally.
        return false;
    }

private:
    std::function<void(QFileDialog*)> m_seen;
    std::function<void()> m_shown;
};

TEST_F(FileDialogsTest, DialogsOpenInTheUsersFoldersWithReadableNames)
{
    // No Pictures folder is made, so the image picker is expected to fall back to the home itself.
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
        const DialogWatch watch([&](QFileDialog* dialog) {
            folder = dialog->directory().absolutePath();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Only dialogs showing a name field are checked for contrast; others leave contrast at
            // -1 and skip that check.
            if (field && field->isVisible()) {
                field->setText(QStringLiteral("Road Trip"));
                const QImage picture = field->grab().toImage();
                // The background is sampled 8 pixels from the right edge at mid-height, past the
                // typed text. The left half is then scanned for the largest luminance gap to it.
                const QRgb ground = picture.pixel(picture.width() - 8, picture.height() / 2);
                contrast = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width() / 2; ++x)
                        contrast = std::max(contrast, std::abs(luminance(picture.pixel(x, y)) - luminance(ground)));
            }
            // Rejecting closes the dialog, so the picker yields nullopt.
            dialog->reject();
        });
        EXPECT_EQ(await(c.open()), std::nullopt) << c.name;
        EXPECT_EQ(folder, QDir(c.folder).absolutePath()) << c.name;
        if (contrast >= 0) {
            EXPECT_GT(contrast, 0.5) << c.name;
        }
    }
}

// A menu's item that asks for a dialog: the dialog's loop starts only once the menu's click has
// been handled, since the menu deletes itself once closed and its click handling goes on after
// the item has run.
TEST_F(FileDialogsTest, ADialogAskedForFromAMenuOpensOnceTheMenusClickIsHandled)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QPointer<QMenu> menu = Kit::popupMenu(&window, QStringLiteral("8px"));
    QAction* item = menu->addAction(QStringLiteral("Change cover"));
    std::optional<std::optional<QString>> picked;
    QObject::connect(item, &QAction::triggered, &window, [&] {
        QCoro::connect(FileDialogs::pickImage(&window), &window, [&](std::optional<QString> path) { picked = path; });
    });
    bool clicking = false;
    std::optional<bool> clickingWhenShown;
    const DialogWatch watch([](QFileDialog* dialog) { dialog->reject(); }, [&] { clickingWhenShown = clicking; });

    menu->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
    // clicking is true only while mouseClick runs; if the dialog showed inside the click,
    // clickingWhenShown would record true.
    clicking = true;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    clicking = false;

    ASSERT_TRUE(spinUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(clickingWhenShown, std::optional<bool>(false));
    // The outer optional shows the task finished; the inner one is empty because the dialog was
    // rejected.
    EXPECT_EQ(*picked, std::nullopt);
    // The menu deletes itself after closing, leaving the QPointer null.
    EXPECT_TRUE(spinUntil([&] { return menu.isNull(); }));
}

} // namespace
