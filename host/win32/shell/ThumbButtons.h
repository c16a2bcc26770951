#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>

#include "host/core/TrayLabels.h"

namespace tavix::win32 {

// What the three thumbnail buttons show.
struct ThumbButtonState {
    const host::TrayLabels* labels = nullptr;
    bool playing = false;
    bool hasTrack = false;
    std::u16string title;
    HICON prev = nullptr;
    HICON play = nullptr;
    HICON pause = nullptr;
    HICON next = nullptr;
};

// The previous, play or pause and next buttons in the taskbar's thumbnail preview, and the
// preview's tooltip, through the taskbar list object.
class ThumbButtons {
public:
    // Makes the taskbar list object (not yet initialised); null when it cannot.
    using Factory = std::function<ITaskbarList3*()>;
    static ITaskbarList3* createTaskbarList();

    explicit ThumbButtons(Factory factory = &ThumbButtons::createTaskbarList) : m_factory(std::move(factory)) {}
    ~ThumbButtons() { release(); }
    ThumbButtons(const ThumbButtons&) = delete;
    ThumbButtons& operator=(const ThumbButtons&) = delete;

    // Makes the object when there is none, then adds or refreshes the buttons.
    void update(HWND window, const ThumbButtonState& state);
    // The taskbar made the window's button anew: the buttons are to be added again.
    void forgetAdded() { m_added = false; }
    bool exists() const { return m_list != nullptr; }
    bool added() const { return m_added; }
    void release();

private:
    Factory m_factory;
    ITaskbarList3* m_list = nullptr;
    bool m_added = false;
};

} // namespace tavix::win32
