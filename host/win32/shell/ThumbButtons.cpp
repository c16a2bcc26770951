/*
 * Builds the three thumbnail button records and hands them to the taskbar list object. update
 * makes and initialises the object when there is none, and drops it again when initialising fails.
 * It adds the buttons once and afterwards only refreshes them, tracked by m_added; the preview
 * tooltip is set only once the buttons are in. release clears the object and m_added together, so
 * the next update starts over.
 */
#include "host/win32/shell/ThumbButtons.h"

#include <algorithm>
#include <array>

#include "host/core/desktop/TrayMenu.h"

namespace tavix::win32 {

namespace {

THUMBBUTTON button(int32_t id, HICON icon, const std::u16string& label, bool enabled)
{
    THUMBBUTTON record{};
    record.dwMask = THB_ICON | THB_TOOLTIP | THB_FLAGS;
    record.iId = static_cast<UINT>(id);
    record.hIcon = icon;
    const std::u16string tip = host::thumbTooltipText(label);
    // One unit is kept for the terminator; a tooltip longer than the field is cut to the field's
    // length minus one.
    const size_t units = std::min(tip.size(), std::size(record.szTip) - 1);
    // char16_t and wchar_t are both UTF-16 units on Windows, so a unit-by-unit copy keeps the
    // text.
    std::copy_n(tip.data(), units, record.szTip);
    record.szTip[units] = L'\0';
    // Without a track the buttons stay in place but are disabled.
    record.dwFlags = enabled ? THBF_ENABLED : THBF_DISABLED;
    return record;
}

} // namespace

ITaskbarList3* ThumbButtons::createTaskbarList()
{
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(
            CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, reinterpret_cast<void**>(&list))))
        return nullptr;
    return list;
}

void ThumbButtons::release()
{
    if (m_list)
        m_list->Release();
    m_list = nullptr;
    m_added = false;
}

void ThumbButtons::update(HWND window, const ThumbButtonState& state)
{
    if (!m_list) {
        m_list = m_factory();
        if (!m_list)
            return;
        // Released so the next update asks the factory for a fresh object.
        if (FAILED(m_list->HrInit())) {
            release();
            return;
        }
    }
    const host::TrayLabels& labels = *state.labels;
    std::array<THUMBBUTTON, 3> buttons{
        button(host::kThumbPrevious, state.prev, labels.prev, state.hasTrack),
        button(host::kThumbPlayPause, state.playing ? state.pause : state.play,
            state.playing ? labels.pause : labels.play, state.hasTrack),
        button(host::kThumbNext, state.next, labels.next, state.hasTrack),
    };
    // After a successful add only updates are sent; forgetAdded resets the flag when the taskbar
    // recreates the window's button.
    if (m_added)
        m_list->ThumbBarUpdateButtons(window, static_cast<UINT>(buttons.size()), buttons.data());
    else
        m_added = SUCCEEDED(m_list->ThumbBarAddButtons(window, static_cast<UINT>(buttons.size()), buttons.data()));
    // A failed add leaves m_added false, so the next update adds again and no tooltip is set
    // meanwhile.
    if (!m_added)
        return;
    const std::wstring title(state.title.begin(), state.title.end());
    // With no track, null is passed instead of the title.
    m_list->SetThumbnailTooltip(window, state.hasTrack ? title.c_str() : nullptr);
}

} // namespace tavix::win32
