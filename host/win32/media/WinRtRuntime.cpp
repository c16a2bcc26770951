/*
 * Loads combase.dll once from the system folder and looks up four runtime functions by name, so
 * the host can use activation and runtime strings without linking them. Every public method calls
 * load first; when any function is missing, the calls return E_NOTIMPL and deleteString does
 * nothing. Class names become runtime strings through WinRtString on this same object, which
 * deletes them when the call returns.
 */
#include "host/win32/media/WinRtRuntime.h"

namespace tavix::win32::winrt {

namespace {

template <typename F>
F lookUp(HMODULE library, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace

SystemWinRtRuntime::~SystemWinRtRuntime()
{
    // Only a library that loaded is freed; the looked-up pointers are unusable after this.
    if (m_library)
        FreeLibrary(m_library);
}

bool SystemWinRtRuntime::load()
{
    if (!m_tried) {
        // Set before loading, so a failed load is never retried.
        m_tried = true;
        m_library = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (m_library) {
            m_getFactory = lookUp<GetFactoryFn>(m_library, "RoGetActivationFactory");
            m_activate = lookUp<ActivateFn>(m_library, "RoActivateInstance");
            m_createString = lookUp<CreateStringFn>(m_library, "WindowsCreateString");
            m_deleteString = lookUp<DeleteStringFn>(m_library, "WindowsDeleteString");
        }
    }
    // Rechecked on every call, so a library missing even one function keeps failing.
    return m_getFactory && m_activate && m_createString && m_deleteString;
}

HRESULT SystemWinRtRuntime::getActivationFactory(const wchar_t* className, REFIID iid, void** factory)
{
    *factory = nullptr;
    if (!load())
        return E_NOTIMPL;
    // A failed string creation leaves the name null, and the call still goes ahead with it.
    const WinRtString name(*this, className);
    return m_getFactory(name.get(), iid, factory);
}

HRESULT SystemWinRtRuntime::activateInstance(const wchar_t* className, IInspectable** instance)
{
    *instance = nullptr;
    if (!load())
        return E_NOTIMPL;
    const WinRtString name(*this, className);
    return m_activate(name.get(), instance);
}

HRESULT SystemWinRtRuntime::createString(const wchar_t* text, UINT32 length, HSTRING* string)
{
    *string = nullptr;
    if (!load())
        return E_NOTIMPL;
    return m_createString(text, length, string);
}

void SystemWinRtRuntime::deleteString(HSTRING string)
{
    if (load())
        m_deleteString(string);
}

} // namespace tavix::win32::winrt
