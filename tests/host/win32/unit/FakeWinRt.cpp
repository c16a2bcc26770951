/*
 * Implements the out-of-line members of the recording WinRT fakes: interface lookup, the logged
 * setters, the fake asynchronous file open and the runtime that stores strings. Every object is
 * handed out through hand, which adds a reference as COM expects, and every setter goes through
 * the shared StepLog, so a test can read the call order and make one named step fail. FakeRuntime
 * resolves class names to the single fake of each kind it owns. Its HSTRINGs are addresses of wide
 * strings it keeps, which text turns back into narrow text for the log.
 */
#include "tests/host/win32/unit/FakeWinRt.h"

namespace tavix::win32test {

namespace {

// Follows the COM rule that a handed-out interface carries its own reference: adds one, writes the
// pointer through out and reports S_OK. Callers cast to the exact interface first, because for
// classes with several bases the pointer differs per interface.
template <typename T>
HRESULT hand(T* object, void** out)
{
    object->AddRef();
    *out = object;
    return S_OK;
}

} // namespace

HRESULT FakeMusic::QueryInterface(REFIID iid, void** object)
{
    // Asking for the second music interface is logged as QueryAlbum, so setting failStep to
    // QueryAlbum plays a system without it and the lookup answers E_NOINTERFACE.
    if (IsEqualGUID(iid, IID_IMusicDisplayProperties2))
        return m_log.step("QueryAlbum") == S_OK ? hand(static_cast<IMusicDisplayProperties2*>(this), object)
                                                : E_NOINTERFACE;
    if (IsEqualGUID(iid, IID_IMusicDisplayProperties))
        return hand(static_cast<IMusicDisplayProperties*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeMusic::put_Title(HSTRING value)
{
    return m_log.step("Title=" + m_runtime.text(value));
}

HRESULT FakeMusic::put_Artist(HSTRING value)
{
    return m_log.step("Artist=" + m_runtime.text(value));
}

HRESULT FakeMusic::put_AlbumTitle(HSTRING value)
{
    return m_log.step("AlbumTitle=" + m_runtime.text(value));
}

HRESULT FakeTimeline::QueryInterface(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, IID_ISystemMediaTransportControlsTimelineProperties))
        return hand(static_cast<ISystemMediaTransportControlsTimelineProperties*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeControls::QueryInterface(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, IID_ISystemMediaTransportControls))
        return hand(static_cast<ISystemMediaTransportControls*>(this), object);
    if (IsEqualGUID(iid, IID_ISystemMediaTransportControls2))
        return hand(static_cast<ISystemMediaTransportControls2*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

// Joins a completer thread that may still be running, so its delayed Invoke cannot reach this
// object after destruction.
FakeOperation::~FakeOperation()
{
    if (m_completer.joinable())
        m_completer.join();
}

HRESULT FakeOperation::QueryInterface(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, __uuidof(IAsyncInfo)))
        return hand(static_cast<IAsyncInfo*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

// A failed log step returns before any handler call. Otherwise the open ends as outcome says:
// inside this call for Completes and Fails, never for NeverEnds, and about 20 ms later on a second
// thread for CompletesOnAnotherThread.
HRESULT FakeOperation::put_Completed(IStorageFileCompletedHandler* handler)
{
    const HRESULT result = m_log.step("put_Completed");
    if (FAILED(result))
        return result;
    switch (outcome) {
    case OpenOutcome::Completes: handler->Invoke(this, AsyncStatus::Completed); break;
    case OpenOutcome::Fails: handler->Invoke(this, AsyncStatus::Error); break;
    case OpenOutcome::CompletesOnAnotherThread:
        // The handler has to outlive this call, so the thread holds its own reference and releases
        // it after invoking.
        handler->AddRef();
        // Assigning over a joinable std::thread calls std::terminate, so an earlier completer is
        // joined before the member is replaced.
        if (m_completer.joinable())
            m_completer.join();
        m_completer = std::thread([this, handler] {
            Sleep(20);
            handler->Invoke(this, AsyncStatus::Completed);
            handler->Release();
        });
        break;
    case OpenOutcome::NeverEnds: break;
    }
    return S_OK;
}

HRESULT FakeStorageStatics::GetFileFromPathAsync(HSTRING path, IStorageFileOperation** operation)
{
    const HRESULT result = m_log.step("GetFileFromPathAsync=" + m_runtime.text(path));
    if (FAILED(result))
        return result;
    return hand(static_cast<IStorageFileOperation*>(&m_operation), reinterpret_cast<void**>(operation));
}

FakeRuntime::FakeRuntime() = default;

// Only three pairs of class name and interface resolve; anything else gives REGDB_E_CLASSNOTREG
// with factory already nulled. Only the controls factory passes through the log, as
// ControlsFactory, so init can be made to fail at its first step.
HRESULT FakeRuntime::getActivationFactory(const wchar_t* className, REFIID iid, void** factory)
{
    const std::wstring name(className);
    *factory = nullptr;
    if (name == kMediaControlsClass && IsEqualGUID(iid, IID_ISystemMediaTransportControlsInterop)) {
        if (FAILED(log.step("ControlsFactory")))
            return E_FAIL;
        return hand(&interop, factory);
    }
    if (name == kStorageFileClass && IsEqualGUID(iid, IID_IStorageFileStatics))
        return hand(&storage, factory);
    if (name == kStreamReferenceClass && IsEqualGUID(iid, IID_IRandomAccessStreamReferenceStatics))
        return hand(&streams, factory);
    return REGDB_E_CLASSNOTREG;
}

HRESULT FakeRuntime::activateInstance(const wchar_t* className, IInspectable** instance)
{
    *instance = nullptr;
    if (std::wstring(className) != kTimelinePropertiesClass)
        return REGDB_E_CLASSNOTREG;
    return hand(static_cast<IInspectable*>(&timeline), reinterpret_cast<void**>(instance));
}

// Strings are copied into a deque, whose elements keep their addresses when more are appended, so
// each HSTRING stays valid for the runtime's life. createdStrings lets a test match creations
// against deleteString calls.
HRESULT FakeRuntime::createString(const wchar_t* text, UINT32 length, HSTRING* string)
{
    ++createdStrings;
    m_strings.emplace_back(text, length);
    *string = reinterpret_cast<HSTRING>(&m_strings.back());
    return S_OK;
}

// A null HSTRING reads as empty. Characters below 0x80 are kept and any other becomes '?', so a
// path such as C:\covers\a.jpg is logged unchanged.
std::string FakeRuntime::text(HSTRING string) const
{
    if (!string)
        return {};
    const auto* wide = reinterpret_cast<const std::wstring*>(string);
    std::string out;
    for (wchar_t c : *wide)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace tavix::win32test
