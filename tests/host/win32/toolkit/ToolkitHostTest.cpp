// The app's Qt under a native message loop, as the Windows host runs it: no QEventLoop::exec,
// only GetMessage-style dispatching, with the root view inside a native window of the host.
#include <windows.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

#include "app/platform/NativeFaultLog.h"
#include "app/platform/ToolkitHost.h"

namespace {

// The host's loop, with a time limit: dispatches every message until `done` holds.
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

// A plain native window standing for the host's view.
HWND makeHostWindow(int width, int height)
{
    static const wchar_t* kClass = L"TavixToolkitTestHost";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, kClass, L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

QSize physicalSize(const QWidget& widget)
{
    const qreal ratio = widget.windowHandle() ? widget.windowHandle()->devicePixelRatio() : 1.0;
    return QSize(
        static_cast<int>(std::lround(widget.width() * ratio)), static_cast<int>(std::lround(widget.height() * ratio)));
}

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ToolkitHost::start(0, nullptr)); }
    void TearDown() override
    {
        ToolkitHost::finish();
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the toolkit outlived its finish";
    }
};

TEST(ToolkitHostTest, StartMakesOneApplicationThatStartingAgainKeeps)
{
    QCoreApplication* first = QCoreApplication::instance();
    ASSERT_NE(qobject_cast<QApplication*>(first), nullptr);
    EXPECT_TRUE(ToolkitHost::start(0, nullptr));
    EXPECT_EQ(QCoreApplication::instance(), first);
}

// Without an event loop Qt leaves objects given to deleteLater alone: they must still go, after
// the events posted before them.
TEST(ToolkitHostTest, DeferredDeletionsHappenUnderTheNativeLoop)
{
    struct Case {
        const char* name;
        bool fromTimer; // handed to deleteLater inside a timer's slot rather than at top level
    };
    for (const Case& c : {Case{"top level", false}, Case{"inside a timer slot", true}}) {
        SCOPED_TRACE(c.name);
        QPointer<QObject> object = new QObject;
        bool queuedRan = false;
        bool queuedRanBeforeDeletion = false;
        QObject::connect(object, &QObject::destroyed, [&] { queuedRanBeforeDeletion = queuedRan; });
        auto hand = [&] {
            QMetaObject::invokeMethod(
                qApp, [&] { queuedRan = true; }, Qt::QueuedConnection);
            object->deleteLater();
        };
        if (c.fromTimer)
            QTimer::singleShot(10, qApp, hand);
        else
            hand();
        EXPECT_TRUE(dispatchUntil([&] { return object.isNull(); })) << "never deleted";
        EXPECT_TRUE(queuedRan);
        EXPECT_TRUE(queuedRanBeforeDeletion) << "deleted ahead of an event posted before";
    }
}

TEST(ToolkitHostTest, RootViewFillsTheHostWindowFollowsItsSizeAndTakesTheFocus)
{
    HWND host = makeHostWindow(640, 400);
    ASSERT_NE(host, nullptr);
    auto* root = new QWidget;
    auto* edit = new QLineEdit(root);
    (new QVBoxLayout(root))->addWidget(edit);
    ToolkitHost::placeRootView(root, host);
    const auto child = reinterpret_cast<HWND>(root->winId());
    EXPECT_EQ(GetParent(child), host);
    EXPECT_TRUE(dispatchUntil([&] { return root->isVisible() && physicalSize(*root) == QSize(640, 400); }))
        << root->width() << "x" << root->height();

    // The engine's view sizes the child with itself.
    SetWindowPos(child, nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(dispatchUntil([&] { return physicalSize(*root) == QSize(500, 300); }))
        << root->width() << "x" << root->height();

    edit->setFocus();
    SetForegroundWindow(host);
    SetFocus(child);
    EXPECT_TRUE(dispatchUntil([&] { return QGuiApplication::focusWindow() == root->windowHandle(); }));
    EXPECT_TRUE(dispatchUntil([&] { return edit->hasFocus(); }));

    delete root;
    EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr) << "the root view left its window behind";
    DestroyWindow(host);
}

// A widget that counts the LanguageChange events it is given.
class LanguageWatcher : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};

// The app retranslates itself on the application's LanguageChange, which Qt hands only to
// top-level windows: the root view inside the host's window must get it too.
TEST(ToolkitHostTest, TheRootViewInsideTheHostWindowHearsOfALanguageChange)
{
    HWND host = makeHostWindow(320, 200);
    ASSERT_NE(host, nullptr);
    auto* root = new QWidget;
    auto* page = new LanguageWatcher(root);
    ToolkitHost::placeRootView(root, host);
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
    EXPECT_TRUE(dispatchUntil([&] { return page->changes > 0; })) << "the page was never told";
    EXPECT_EQ(page->changes, 1);
    delete root;
    DestroyWindow(host);
}

// No root view without a host window: the host adopts it itself, or there is none.
TEST(ToolkitHostTest, WithoutAHostWindowTheRootViewStaysItsOwn)
{
    QWidget root;
    ToolkitHost::placeRootView(&root, nullptr);
    EXPECT_TRUE(root.isWindow());
    EXPECT_FALSE(root.isVisible());
    EXPECT_EQ(root.windowHandle(), nullptr);
}

// A fault that nothing handles is written to crash.log before the process ends; the handling in
// place before (here one that ends the process quietly, as the system's would) still runs.
constexpr char faultOption[] = "--tavix-fault=";

[[noreturn]] void faultWithLogAt(const char* logPath)
{
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    NativeFaultLog::install(QString::fromLocal8Bit(logPath));
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    ExitProcess(1);
}

TEST(NativeFaultLogTest, AnUnhandledFaultIsWrittenToCrashLogWithWhereItHappened)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"tavix-fault-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log.c_str());
    const std::string logUtf8 = QString::fromStdWString(log).toLocal8Bit().toStdString();
    std::wstring commandLine =
        L"\"" + std::wstring(self) + L"\" " + std::wstring(faultOption, faultOption + sizeof(faultOption) - 1) + log;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

    QFile file(QString::fromStdWString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing was logged";
    const QString entry = QString::fromUtf8(file.readAll());
    file.close();
    file.remove();
    const QStringList lines = entry.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << entry.toStdString();
    // The log's entry form: local time, the message, then the stack lines.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} Native fault: "
                                                  "access violation \\(0xc0000005\\) writing 0x0 at "
                                                  "win32_toolkit_tests\\.exe\\+0x[0-9a-f]+$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("#0 win32_toolkit_tests.exe+0x"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\n#1 "))) << "no frame below the fault: " << entry.toStdString();
    EXPECT_TRUE(entry.endsWith(QStringLiteral("\n"))) << entry.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], faultOption, sizeof(faultOption) - 1) == 0)
        faultWithLogAt(argv[1] + sizeof(faultOption) - 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
    return RUN_ALL_TESTS();
}
