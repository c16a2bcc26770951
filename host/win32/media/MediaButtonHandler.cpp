/*
 * Implements the COM side of the button-pressed delegate. The interface query answers IUnknown,
 * IAgileObject and the computed delegate identifier. The count frees the object when it reaches
 * zero. Each press is forwarded as a posted window message with the button code in wParam.
 */
#include "host/win32/media/MediaButtonHandler.h"

#include "host/win32/media/ParameterizedIid.h"

namespace tavix::win32::winrt {

const GUID& MediaButtonHandler::iid()
{
    // Computed once, on first use, from the delegate's type signature.
    static const GUID id = ParameterizedIid(kButtonPressedHandlerSignature);
    return id;
}

HRESULT MediaButtonHandler::QueryInterface(REFIID requested, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(requested, IID_IUnknown) || IsEqualGUID(requested, __uuidof(IAgileObject))
        || IsEqualGUID(requested, iid())) {
        *object = static_cast<IButtonPressedHandler*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MediaButtonHandler::Release()
{
    const ULONG left = --m_count;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MediaButtonHandler::Invoke(
    ISystemMediaTransportControls*, ISystemMediaTransportControlsButtonPressedEventArgs* args)
{
    if (!args)
        return E_POINTER;
    int32_t button = 0;
    const HRESULT result = args->get_Button(&button);
    if (FAILED(result))
        return result;
    PostMessageW(m_window, m_message, static_cast<WPARAM>(button), 0);
    return S_OK;
}

} // namespace tavix::win32::winrt
