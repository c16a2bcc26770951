#pragma once

#include <windows.h>

#include <atomic>

#include "host/win32/media/WinRtAbi.h"

namespace tavix::win32::winrt {

// The controls' button-pressed handler. It runs on a thread of the system, so it is free-threaded
// (agile, an atomic count) and touches nothing of the host: it only posts the button's code to
// the window as `message`.
class MediaButtonHandler final : public IButtonPressedHandler {
public:
    static const GUID& iid();

    MediaButtonHandler(HWND window, UINT message) : m_window(window), m_message(message) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Invoke(
        ISystemMediaTransportControls* sender, ISystemMediaTransportControlsButtonPressedEventArgs* args) override;

private:
    ~MediaButtonHandler() = default;

    std::atomic<ULONG> m_count{1};
    HWND m_window;
    UINT m_message;
};

} // namespace tavix::win32::winrt
