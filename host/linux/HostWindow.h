#pragma once

#include <QByteArray>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "host/core/HostChannel.h"
#include "host/core/WindowActions.h"
#include "host/core/WindowGeometry.h"

class DesktopFeatures;

// The host's one window: frameless, opened at the remembered size, its restored size saved
// 400 ms after the last change; it carries the app's root view, acts on the channel's window
// methods and owns the channel and the desktop features, which answer the rest.
class HostWindow : public QWidget, public tavix::host::WindowActions {
    Q_OBJECT
public:
    HostWindow();
    ~HostWindow() override;

    // Joins the app: answers go out through `sendToApp`.
    void connectApp(std::function<void(const std::vector<uint8_t>&)> sendToApp);
    void receiveFromApp(const QByteArray& bytes);
    // Takes the app's root view (the top-level widget "tavixRootView") into the window.
    void adoptRootView();
    // A second start asked for the window.
    void showFromSecondStart();

    // Shown, raised and active again, as a restore from the taskbar brings it back.
    void bringBack();
    // The host's events to the app.
    void notifyHidden(bool hidden);
    void notifyMedia(const char* action);

    // WindowActions
    void minimize() override;
    void toggleMaximize() override;
    void requestClose() override;
    void quit() override;
    bool isMaximized() override;
    bool inMiniMode() override { return m_miniMode; }
    void startDrag(Done done) override;
    void startResize(int32_t edge, Done done) override;
    void resizeBy(int32_t dx, int32_t dy) override;
    void setMiniMode(bool enabled) override;

Q_SIGNALS:
    // The window is closing for good: the app should finish now, before the program ends.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double scale() const;
    int32_t dpi() const;
    tavix::host::Size physicalOuterSize() const;
    tavix::host::Rect physicalWorkArea() const;
    bool sizeMaySave() const;
    void saveSizeIfRestored();
    void applyMinimumSize();
    void reportHiddenLater();
    // Ends the app's own loops and closes again once they have ended.
    void closeOutOfNestedLoops();

    QTimer m_saveTimer;
    QTimer m_hiddenCheck;
    bool m_miniMode = false;
    bool m_maximizedBeforeMini = false;
    bool m_maximizedBeforeMinimize = false;
    bool m_closing = false;
    bool m_quitting = false;
    QRect m_rectBeforeMini;
    std::unique_ptr<DesktopFeatures> m_features;
    // Last, so it goes first: its answers reach the window and the features.
    std::unique_ptr<tavix::host::HostChannel> m_channel;
};
