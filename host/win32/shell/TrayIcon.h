#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace tavix::win32 {

// The notification-area icon of the host window: id 1, the program's icon and a tip; its
// callback arrives as WM_APP_TRAY with the mouse message in lParam.
class TrayIcon {
public:
    using NotifyFunction = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;
    static constexpr UINT kIconId = 1;
    static constexpr int kProgramIconResource = 101;

    explicit TrayIcon(NotifyFunction notify = &Shell_NotifyIconW) : m_notify(std::move(notify)) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Shows the icon, or only refreshes the tip when it is shown already.
    void add(HWND window, const std::u16string& tip);
    void remove();
    void updateTip(const std::u16string& tip);
    // The notification area was rebuilt: the icon is gone without a delete.
    void forgetShown() { m_shown = false; }
    bool shown() const { return m_shown; }

private:
    NOTIFYICONDATAW record(UINT flags, const std::u16string* tip) const;
    void destroyImage();

    NotifyFunction m_notify;
    HWND m_window = nullptr;
    HICON m_image = nullptr;
    bool m_shown = false;
};

} // namespace tavix::win32
