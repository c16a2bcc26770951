/*
 * Drives keyboard and wheel events through a shown window to check how kit controls answer Enter
 * and the mouse wheel. Each test gets a fresh 600 by 400 top-level window, and the fixture also
 * constructs a ControlInput alongside it. Its helpers deliver events the way the platform does:
 * key presses go to whichever widget has focus, and wheel events are marked spontaneous. The tests
 * cover a confirmation dialog awaited as a coroutine, several kinds of button, a drop-down, and a
 * scrolled page whose controls must leave the wheel to the page unless focused.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

#include "support/Await.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/controls/ControlInput.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/Icons.h"

using tavix::test::spinUntil;

namespace {

class ControlInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
    }
    void TearDown() override
    {
        window.reset();
        // Lets events left queued by the destroyed widgets run before the next test starts.
        QCoreApplication::processEvents();
    }

    void showAndFocus(QWidget* widget)
    {
        window->show();
        // focusWidget() is only set inside the active window, so the window is activated before
        // the widget is focused.
        QApplication::setActiveWindow(window.get());
        // TabFocusReason marks this as a keyboard focus move, as pressing Tab would.
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([widget] { return widget->hasFocus(); }, 2000));
    }

    // A press as the platform delivers it: to the focused widget, through the filters.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers synchronously, so anything the handler does directly has happened
        // when press returns; queued reactions still need a spin.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    // One notch of the wheel over the middle of `widget`, as the window system sends it: Qt then
    // offers it to the parents when the widget leaves it.
    static void wheel(QWidget* widget, int notches)
    {
        const QPointF at = QRectF(widget->rect()).center();
        // One notch is 120 in eighths of a degree; negative notches turn the wheel toward the
        // user, which scrolls a page down.
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Delivering through the application's notify passes the event through filters, as
        // window-system events are.
        qApp->notify(widget, &event);
    }

    ControlInput input;
    std::unique_ptr<QWidget> window;
};

// Plain Return and keypad Enter must activate; the same keys with Control or Alt must not.
struct EnterKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool activates;
};
const EnterKey enterKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, true},
    {Qt::Key_Enter, Qt::KeypadModifier, true},
    {Qt::Key_Return, Qt::ControlModifier, false},
    {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, false},
};

} // namespace

TEST_F(ControlInputTest, EnterConfirmsTheFocusedButtonOfADialog)
{
    // Each key gets its own dialog; for the keys that must not activate, the dialog is then
    // dismissed so none is left open for the next round.
    for (const EnterKey& enter : enterKeys) {
        bool answer = false;
        bool resumed = false;
        // answer and then resumed are set only once the dialog's result arrives, so resumed tells
        // whether the dialog has finished.
        auto ask = [&]() -> QCoro::Task<> {
            auto asking = confirmDestructive(
                window.get(), QStringLiteral("Delete?"), QStringLiteral("Gone for good."), QStringLiteral("Delete"));
            answer = co_await std::move(asking);
            resumed = true;
        };
        window->show();
        auto task = ask();
        QPushButton* confirm = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                // The topmost overlay is looked up on every spin because the dialog may appear
                // only after events run; its button is found by its text.
                QWidget* dialog = Overlays::topContent(window.get());
                for (QPushButton* b : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>()) {
                    if (b->text() == QStringLiteral("Delete"))
                        confirm = b;
                }
                return confirm != nullptr;
            },
            2000));
        showAndFocus(confirm);
        press(enter.key, enter.modifiers);
        if (enter.activates) {
            ASSERT_TRUE(spinUntil([&] { return resumed; }, 2000)) << enter.key << " " << enter.modifiers;
            EXPECT_TRUE(answer);
        } else {
            // Spinning on a condition that never holds just runs 50 ms of events, giving a wrongly
            // handled key time to act.
            spinUntil([] { return false; }, 50);
            EXPECT_FALSE(resumed) << enter.key << " " << enter.modifiers;
            EXPECT_EQ(Overlays::count(window.get()), 1);
            // Dismissing ends the coroutine with false, as the expectation below shows.
            Overlays::dismissTop(window.get());
            ASSERT_TRUE(spinUntil([&] { return resumed; }, 2000));
            EXPECT_FALSE(answer);
        }
    }
}

TEST_F(ControlInputTest, EnterActivatesEveryKindOfFocusedControlOnce)
{
    auto* layout = new QVBoxLayout(window.get());
    auto* icon = new IconButton(Icons::close, window.get());
    auto* chip = new ChoiceChip(QStringLiteral("Mon"), window.get());
    chip->setCheckable(true);
    auto* toggle = new ToggleSwitch(window.get());
    auto* plain = new QPushButton(QStringLiteral("Update"), window.get());
    for (QWidget* w : QList<QWidget*>{icon, chip, toggle, plain})
        layout->addWidget(w);
    // Each button receives all four keys, so exactly two clicks means both activating keys worked
    // once and neither modified key did.
    for (QAbstractButton* button : QList<QAbstractButton*>{icon, chip, toggle, plain}) {
        int clicks = 0;
        const auto connection = QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        showAndFocus(button);
        for (const EnterKey& enter : enterKeys)
            press(enter.key, enter.modifiers);
        EXPECT_EQ(clicks, 2) << button->metaObject()->className();
        QObject::disconnect(connection);
    }
    // The checkable chip and the toggle each took two clicks, which returns them to unchecked.
    EXPECT_FALSE(chip->isChecked()) << "toggled twice";
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ControlInputTest, EnterOpensAFocusedDropDownAndTheRowsOfItsListTakeEnterThemselves)
{
    auto* combo = new QComboBox(window.get());
    combo->addItems({QStringLiteral("All songs"), QStringLiteral("Road trip")});
    showAndFocus(combo);
    // Keypad Enter must open the popup; index 0 after hiding it shows the same Enter did not also
    // pick a row.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    combo->hidePopup();
    EXPECT_EQ(combo->currentIndex(), 0);
}

// A page taller than its view with one control of each kind the wheel changes, and room above
// and below so the page can scroll both ways.
TEST_F(ControlInputTest, TheWheelOverAControlWithoutTheFocusScrollsThePageAndLeavesTheValue)
{
    auto* layout = new QVBoxLayout(window.get());
    auto* page = new QScrollArea(window.get());
    page->setWidgetResizable(true);
    layout->addWidget(page);
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    auto* combo = new QComboBox(column);
    combo->addItems({QStringLiteral("All songs"), QStringLiteral("Road trip"), QStringLiteral("Calm")});
    combo->setCurrentIndex(1);
    auto* slider = new QSlider(Qt::Horizontal, column);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* spin = new QSpinBox(column);
    spin->setRange(0, 100);
    spin->setValue(50);
    // Spacing of 900 px above and below pushes the controls beyond the 400 px window, giving the
    // page room to scroll both ways.
    rows->addSpacing(900);
    for (QWidget* w : QList<QWidget*>{combo, slider, spin})
        rows->addWidget(w);
    rows->addSpacing(900);
    page->setWidget(column);
    // This slider sits outside the scroll area; it takes the focus away from each control and
    // shows the wheel still works where no page scrolls.
    auto* outside = new QSlider(Qt::Horizontal, window.get());
    outside->setRange(0, 100);
    outside->setValue(50);
    layout->addWidget(outside);
    window->show();
    QApplication::setActiveWindow(window.get());
    QScrollBar* bar = page->verticalScrollBar();

    const struct {
        QWidget* control;
        std::function<int()> value;
    } controls[] = {
        {combo, [combo] { return combo->currentIndex(); }},
        {slider, [slider] { return slider->value(); }},
        {spin, [spin] { return spin->value(); }},
    };
    for (const auto& c : controls) {
        const char* kind = c.control->metaObject()->className();
        // Each control starts unfocused, so the first notch tests the unfocused case.
        outside->setFocus();
        // Bringing the control into view puts the wheel on it while leaving room for the page to
        // scroll down.
        page->ensureWidgetVisible(c.control);
        ASSERT_TRUE(spinUntil([&] { return !c.control->visibleRegion().isEmpty(); }, 2000)) << kind;
        const int before = c.value();
        const int scrolled = bar->value();
        wheel(c.control, -1);
        EXPECT_EQ(c.value(), before) << kind;
        EXPECT_GT(bar->value(), scrolled) << kind << ": the page scrolls instead";
        EXPECT_FALSE(c.control->hasFocus()) << kind << ": the wheel gives no focus";

        // With the focus the control takes the wheel, as a user who chose it expects.
        page->ensureWidgetVisible(c.control);
        c.control->setFocus();
        ASSERT_TRUE(spinUntil([&] { return c.control->hasFocus(); }, 2000)) << kind;
        wheel(c.control, -1);
        // Only a change is required, not its direction, since the kinds of control differ.
        EXPECT_NE(c.value(), before) << kind;
    }

    // Outside a scrolled page nothing is in the way.
    window->setFocus();
    // With no scrolling parent to defer to, the outside slider takes the notch and moves off 50.
    wheel(outside, 1);
    EXPECT_NE(outside->value(), 50);
    EXPECT_FALSE(ControlInput::passesWheelOn(bar)) << "the page's own scroll bar keeps the wheel";
}
