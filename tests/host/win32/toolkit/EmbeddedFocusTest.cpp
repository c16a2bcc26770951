// The keyboard on its way to the app's root view inside the host's real window classes: the
// frameless window, the engine's view and the root view as the app places it, under the native
// loop. The focus must end on the root view's window whenever the host's window is active, and
// typed keys must reach the focused field.
#include <windows.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/platform/ToolkitHost.h"
#include "host/win32/Win32Window.h"
#include "host/win32/engine/EngineView.h"

namespace {

template <typename Done>
bool dispatchUntil(Done done, DWORD timeoutMs = 5000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

void typeText(const wchar_t* text)
{
    std::vector<INPUT> inputs;
    for (const wchar_t* c = text; *c; ++c) {
        INPUT key{};
        key.type = INPUT_KEYBOARD;
        key.ki.wScan = *c;
        key.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(key);
        key.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(key);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The host's window with the engine's view as its content, as the host builds them.
class HostFrame : public tavix::win32::Win32Window {
public:
    tavix::engine::EngineView view{800, 500};

protected:
    bool initialize() override
    {
        setContentView(view.nativeWindow());
        return true;
    }
};

class EmbeddedFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As in the host: the app places its root view into the engine's view while it starts,
        // then the hidden window adopts the view and is shown.
        root = new QWidget;
        field = new QLineEdit(root);
        (new QVBoxLayout(root))->addWidget(field);
        ToolkitHost::placeRootView(root, frame.view.nativeWindow());
        rootWindow = reinterpret_cast<HWND>(root->winId());
        field->setFocus();
        ASSERT_TRUE(frame.open(L"Tavix Music", {40, 40}, {900, 600}));
        frame.reveal();
        SetForegroundWindow(frame.handle());
    }
    void TearDown() override
    {
        delete root;
        frame.dispose();
    }

    // The keyboard is where the app can use it: on the root view's window, which Qt counts as
    // its active window, with the field focused.
    bool keyboardInTheRootView()
    {
        return dispatchUntil([&] {
            return GetFocus() == rootWindow && QGuiApplication::focusWindow() == root->windowHandle()
                && field->hasFocus();
        });
    }
    // Typed text arrives in the field.
    bool typingReachesTheField(const wchar_t* text, const QString& expected)
    {
        if (!keysArrive())
            return false;
        typeText(text);
        return dispatchUntil([&] { return field->text() == expected; });
    }
    // Under X the window manager activates a window it maps once more, after the window has
    // looked active already, and for that moment the desktop has the keyboard: keys typed then
    // never come. So a probe key is typed until one arrives; one still in the queue is waited
    // for, and the field is left empty.
    bool keysArrive()
    {
        field->clear();
        const bool arrived = dispatchUntil([&] {
            if (!field->text().isEmpty())
                return true;
            if (HIWORD(GetQueueStatus(QS_KEY)) == 0)
                typeText(L"x");
            return false;
        });
        dispatchUntil([] { return HIWORD(GetQueueStatus(QS_KEY)) == 0; });
        QCoreApplication::processEvents();
        field->clear();
        return arrived;
    }

    HostFrame frame;
    QWidget* root = nullptr;
    QLineEdit* field = nullptr;
    HWND rootWindow = nullptr;
};

TEST_F(EmbeddedFocusTest, TheKeyboardReachesTheRootViewOnEveryWayBackToTheWindow)
{
    ASSERT_TRUE(keyboardInTheRootView()) << "after the window was shown, the focus is on " << GetFocus();
    EXPECT_TRUE(typingReachesTheField(L"abc", QStringLiteral("abc")));

    // The frame itself is given the focus (the system does so on activation).
    SetFocus(frame.handle());
    EXPECT_TRUE(keyboardInTheRootView()) << "after the frame took the focus";

    // A dialog of the app's own opens and closes.
    {
        QDialog dialog(root);
        auto* inner = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(inner);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(dispatchUntil([&] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }));
        dialog.hide();
    }
    SetForegroundWindow(frame.handle());
    EXPECT_TRUE(keyboardInTheRootView()) << "after a dialog closed";
    EXPECT_TRUE(typingReachesTheField(L"de", QStringLiteral("de")));

    // Hidden to the tray and shown again, as the tray's show does it.
    ShowWindow(frame.handle(), SW_HIDE);
    ASSERT_TRUE(dispatchUntil([&] { return !IsWindowVisible(frame.handle()); }));
    ShowWindow(frame.handle(), SW_SHOW);
    SetForegroundWindow(frame.handle());
    EXPECT_TRUE(keyboardInTheRootView()) << "after the window came back from the tray";
    EXPECT_TRUE(typingReachesTheField(L"fg", QStringLiteral("fg")));

    // Minimised and restored.
    ShowWindow(frame.handle(), SW_MINIMIZE);
    ASSERT_TRUE(dispatchUntil([&] { return IsIconic(frame.handle()) != FALSE; }));
    ShowWindow(frame.handle(), SW_RESTORE);
    SetForegroundWindow(frame.handle());
    EXPECT_TRUE(keyboardInTheRootView()) << "after the window was restored";
}

// A modal native dialog disables the root view's window while it is open: the focus given to
// the view then goes nowhere, and comes to the root view once it can take it.
TEST_F(EmbeddedFocusTest, AfterADisabledRootViewIsEnabledAgainTheFocusComesBackToIt)
{
    ASSERT_TRUE(keyboardInTheRootView());
    EnableWindow(rootWindow, FALSE);
    SetFocus(frame.view.nativeWindow());
    EnableWindow(rootWindow, TRUE);
    SetForegroundWindow(frame.handle());
    SetFocus(frame.handle());
    EXPECT_TRUE(keyboardInTheRootView());
    EXPECT_TRUE(typingReachesTheField(L"hi", QStringLiteral("hi")));
}

} // namespace
