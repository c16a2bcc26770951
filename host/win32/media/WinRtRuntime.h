#pragma once

#include <windows.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <string_view>

namespace tavix::win32::winrt {

// The runtime's activation and string functions; the system's by default, a fake in tests.
class WinRtRuntime {
public:
    virtual ~WinRtRuntime() = default;
    virtual HRESULT getActivationFactory(const wchar_t* className, REFIID iid, void** factory) = 0;
    virtual HRESULT activateInstance(const wchar_t* className, IInspectable** instance) = 0;
    virtual HRESULT createString(const wchar_t* text, UINT32 length, HSTRING* string) = 0;
    virtual void deleteString(HSTRING string) = 0;
};

// combase.dll, loaded on first use from the system folder only and looked up by name: a copy
// planted beside the program is never taken.
class SystemWinRtRuntime final : public WinRtRuntime {
public:
    ~SystemWinRtRuntime() override;

    HRESULT getActivationFactory(const wchar_t* className, REFIID iid, void** factory) override;
    HRESULT activateInstance(const wchar_t* className, IInspectable** instance) override;
    HRESULT createString(const wchar_t* text, UINT32 length, HSTRING* string) override;
    void deleteString(HSTRING string) override;

private:
    bool load();

    // The toolchain's declarations; the functions are looked up, never linked.
    using GetFactoryFn = decltype(&::RoGetActivationFactory);
    using ActivateFn = decltype(&::RoActivateInstance);
    using CreateStringFn = decltype(&::WindowsCreateString);
    using DeleteStringFn = decltype(&::WindowsDeleteString);

    bool m_tried = false;
    HMODULE m_library = nullptr;
    GetFactoryFn m_getFactory = nullptr;
    ActivateFn m_activate = nullptr;
    CreateStringFn m_createString = nullptr;
    DeleteStringFn m_deleteString = nullptr;
};

// A runtime string for the length of a call.
class WinRtString {
public:
    WinRtString(WinRtRuntime& runtime, std::wstring_view text) : m_runtime(runtime)
    {
        if (FAILED(runtime.createString(text.data(), static_cast<UINT32>(text.size()), &m_string)))
            m_string = nullptr;
    }
    ~WinRtString()
    {
        if (m_string)
            m_runtime.deleteString(m_string);
    }
    WinRtString(const WinRtString&) = delete;
    WinRtString& operator=(const WinRtString&) = delete;

    // Null is the empty string.
    HSTRING get() const { return m_string; }

private:
    WinRtRuntime& m_runtime;
    HSTRING m_string = nullptr;
};

// Releases a COM reference at the end of a scope.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* object) : m_object(object) {}
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    void reset()
    {
        if (m_object)
            m_object->Release();
        m_object = nullptr;
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T** put()
    {
        reset();
        return &m_object;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

private:
    T* m_object = nullptr;
};

} // namespace tavix::win32::winrt
