/*
 * Shows, updates and removes one notification-area icon through m_notify, rebuilding the full
 * record each time from the window, the fixed id and the current image. m_shown gates every call:
 * add only adds when the icon is not shown, and updateTip and remove do nothing unless it is. The
 * image is loaded on the first add, reused when the icon is added again after forgetShown, and
 * destroyed only after a delete or in the destructor.
 */
#include "host/win32/shell/TrayIcon.h"

#include <algorithm>

#include "host/core/TrayLabels.h"
#include "host/win32/HostMessages.h"

namespace tavix::win32 {

TrayIcon::~TrayIcon()
{
    remove();
    // Still needed after remove: after forgetShown the image can exist while m_shown is false.
    destroyImage();
}

NOTIFYICONDATAW TrayIcon::record(UINT flags, const std::u16string* tip) const
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = m_window;
    data.uID = kIconId;
    data.uFlags = flags;
    data.uCallbackMessage = WM_APP_TRAY;
    data.hIcon = m_image;
    if (tip) {
        // The tip is cut to the field's length minus one, keeping room for the terminator.
        const size_t units = std::min(tip->size(), std::size(data.szTip) - 1);
        std::copy_n(tip->data(), units, data.szTip);
        data.szTip[units] = L'\0';
    }
    return data;
}

void TrayIcon::destroyImage()
{
    if (m_image)
        DestroyIcon(m_image);
    m_image = nullptr;
}

void TrayIcon::add(HWND window, const std::u16string& tip)
{
    if (m_shown) {
        updateTip(tip);
        return;
    }
    m_window = window;
    if (!m_image) {
        // Loaded at the small-icon size the system reports.
        m_image = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconResource),
            IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    }
    NOTIFYICONDATAW data = record(NIF_MESSAGE | NIF_ICON | NIF_TIP, &tip);
    // A refused add leaves m_shown false, so a later add retries and remove sends no delete.
    m_shown = m_notify(NIM_ADD, &data) == TRUE;
}

void TrayIcon::remove()
{
    if (!m_shown)
        return;
    NOTIFYICONDATAW data = record(0, nullptr);
    m_notify(NIM_DELETE, &data);
    m_shown = false;
    destroyImage(); // only once no icon uses it
}

void TrayIcon::updateTip(const std::u16string& tip)
{
    if (!m_shown)
        return;
    NOTIFYICONDATAW data = record(NIF_TIP, &tip);
    m_notify(NIM_MODIFY, &data);
}

} // namespace tavix::win32
