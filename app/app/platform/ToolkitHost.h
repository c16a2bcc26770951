#pragma once

class QWidget;

// Where the app's toolkit and its root view come from. The Linux host runs Qt itself and adopts
// the root view; the Windows host runs only the system's message loop, so there the app makes
// its QApplication and puts the root view into the host's view window.
class ToolkitHost {
public:
    // True when a QApplication exists for the app once this returns (made here when the host
    // has none and the platform allows it). The arguments must outlive the call only.
    static bool start(int argc, const char* const* argv);
    // Makes `root` a child filling `parentWindow` (a native window of the host); nothing when
    // the host adopts the root view itself (`parentWindow` null or a Qt host).
    static void placeRootView(QWidget* root, void* parentWindow);
    // The start-up body has filled `root` (the shell, or its failure text): the host may show
    // its window, whose first paint then draws that. Once, after placeRootView.
    static void rootViewFilled(QWidget* root);
    // After the app has released its views and services: ends what `start` made.
    static void finish();
};
