/*
 * Turns the host's menu items into a Win32 popup menu and shows it at the cursor. buildTrayMenu
 * appends separators and labelled items in order and marks the default one. showTrayMenu owns the
 * menu only for the call and destroys it once tracking returns.
 */
#include "host/win32/shell/TrayPopupMenu.h"

#include <string>

namespace tavix::win32 {

HMENU buildTrayMenu(const std::vector<host::TrayMenuItem>& items)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (const host::TrayMenuItem& item : items) {
        if (item.isSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // Each UTF-16 unit is widened as is into the wide label.
        const std::wstring label(item.label.begin(), item.label.end());
        AppendMenuW(
            menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(item.id), label.c_str());
        // Chosen by command id, since FALSE means not by position.
        if (item.isDefault)
            SetMenuDefaultItem(menu, static_cast<UINT>(item.id), FALSE);
    }
    return menu;
}

void showTrayMenu(HWND window, const std::vector<host::TrayMenuItem>& items)
{
    HMENU menu = buildTrayMenu(items);
    if (!menu)
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    // Tracking blocks until the menu closes; without TPM_RETURNCMD the choice is sent to the
    // window as WM_COMMAND.
    TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
    // Safe to destroy here because the choice has already been sent to the window.
    DestroyMenu(menu);
}

} // namespace tavix::win32
