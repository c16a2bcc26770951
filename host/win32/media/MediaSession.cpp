/*
 * Drives the system media controls of one window through hand-declared Windows Runtime interfaces.
 * init gets the controls from the class's interop factory, enables the transport buttons and
 * registers a handler that posts presses to the window; release undoes all of that. update writes
 * the texts and then the cover, commits them, and sets the playback status and, when a duration is
 * known, the timeline. clear closes the session and wipes the display.
 */
#include "host/win32/media/MediaSession.h"

#include <algorithm>
#include <atomic>

#include "host/win32/media/MediaButtonHandler.h"
#include "host/win32/media/ParameterizedIid.h"

namespace tavix::win32 {

using namespace winrt;

namespace {

// Reinterprets the UTF-16 text as wchar_t without copying, which works because wchar_t is 16 bits
// on Windows; the view is only valid while `text` lives.
std::wstring_view wide(const std::u16string& text)
{
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

// Signals once the file's asynchronous open has finished. Invoked on any thread, so agile; it
// keeps its own event, which outlives a waiter that gave up.
class FileOpenedHandler final : public IStorageFileCompletedHandler {
public:
    static const GUID& iid()
    {
        static const GUID id = ParameterizedIid(kStorageFileCompletedSignature);
        return id;
    }

    // The event is manual-reset and starts unset, so once Invoke signals it every later wait
    // returns at once; a null event makes waitFor report failure.
    FileOpenedHandler() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(requested, IID_IUnknown) || IsEqualGUID(requested, __uuidof(IAgileObject))
            || IsEqualGUID(requested, iid())) {
            *object = static_cast<IStorageFileCompletedHandler*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IStorageFileOperation*, AsyncStatus status) override
    {
        // The status is stored before the event is set, so a waiter woken by the event reads the
        // final status.
        m_status.store(status);
        SetEvent(m_event);
        return S_OK;
    }

    bool waitFor(DWORD milliseconds) const
    {
        return m_event && WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0;
    }
    AsyncStatus status() const { return m_status.load(); }

private:
    ~FileOpenedHandler()
    {
        if (m_event)
            CloseHandle(m_event);
    }

    std::atomic<ULONG> m_count{1};
    std::atomic<AsyncStatus> m_status{AsyncStatus::Started};
    HANDLE m_event;
};

// TimeSpan counts 100 ns units, so one millisecond is 10000 ticks; 250 ms becomes 2500000.
constexpr int64_t kTicksPerMs = 10000;

TimeSpan ticks(int64_t milliseconds)
{
    return TimeSpan{milliseconds * kTicksPerMs};
}

} // namespace

bool MediaSession::init(HWND window, UINT message)
{
    // A second init first drops the earlier controls and their handler.
    release();
    ComRef<ISystemMediaTransportControlsInterop> interop;
    ComRef<ISystemMediaTransportControls> controls;
    // The chain stops at the first failing call; play, pause, next and previous are enabled, and
    // stop is kept off.
    bool ok = SUCCEEDED(m_runtime.getActivationFactory(
                  kMediaControlsClass, IID_ISystemMediaTransportControlsInterop, interop.putVoid()))
        && SUCCEEDED(interop->GetForWindow(window, IID_ISystemMediaTransportControls, controls.putVoid()))
        && SUCCEEDED(controls->put_IsEnabled(1)) && SUCCEEDED(controls->put_IsPlayEnabled(1))
        && SUCCEEDED(controls->put_IsPauseEnabled(1)) && SUCCEEDED(controls->put_IsNextEnabled(1))
        && SUCCEEDED(controls->put_IsPreviousEnabled(1)) && SUCCEEDED(controls->put_IsStopEnabled(0));
    if (ok) {
        // The handler is created with a count of one; that local count is dropped right after
        // registration, so a failed registration frees the handler at once.
        auto* handler = new MediaButtonHandler(window, message);
        ok = SUCCEEDED(controls->add_ButtonPressed(handler, &m_token));
        handler->Release(); // the controls hold it while registered
    }
    // m_controls is set only after every step has succeeded, so a failed init leaves initialised()
    // false.
    if (!ok)
        return false;
    m_controls = controls.get();
    m_controls->AddRef();
    return true;
}

void MediaSession::release()
{
    if (!m_controls)
        return;
    // The handler is removed with the token from init before the controls are disabled and let go;
    // the token is then reset.
    m_controls->remove_ButtonPressed(m_token);
    m_controls->put_IsEnabled(0);
    m_controls->Release();
    m_controls = nullptr;
    m_token = {};
}

// Sets the type to Music before asking for the music properties. Title and artist are required. A
// failing album write alone also makes the result false, and update then stops before committing
// anything.
bool MediaSession::setTexts(ISystemMediaTransportControlsDisplayUpdater& updater, const std::u16string& title,
    const std::u16string& artist, const std::u16string& album)
{
    ComRef<IMusicDisplayProperties> music;
    ComRef<IMusicDisplayProperties2> music2;
    const WinRtString titleText(m_runtime, wide(title));
    const WinRtString artistText(m_runtime, wide(artist));
    const WinRtString albumText(m_runtime, wide(album));
    if (FAILED(updater.put_Type(MediaPlaybackType::Music)) || FAILED(updater.get_MusicProperties(music.put())) || !music
        || FAILED(music->put_Title(titleText.get())) || FAILED(music->put_Artist(artistText.get())))
        return false;
    // Without the second interface the track still shows, only without its album.
    if (FAILED(music->QueryInterface(IID_IMusicDisplayProperties2, music2.putVoid())) || !music2)
        return true;
    return SUCCEEDED(music2->put_AlbumTitle(albumText.get()));
}

// Starts the asynchronous path lookup, attaches a completion handler and waits on its event on
// this thread. On success the caller receives the file with the reference that GetResults gave.
IStorageFile* MediaSession::openFile(const std::u16string& path)
{
    ComRef<IStorageFileStatics> statics;
    if (FAILED(m_runtime.getActivationFactory(kStorageFileClass, IID_IStorageFileStatics, statics.putVoid())))
        return nullptr;
    const WinRtString pathText(m_runtime, wide(path));
    ComRef<IStorageFileOperation> operation;
    if (FAILED(statics->GetFileFromPathAsync(pathText.get(), operation.put())) || !operation)
        return nullptr;
    ComRef<FileOpenedHandler> handler(new FileOpenedHandler());
    if (FAILED(operation->put_Completed(handler.get())))
        return nullptr;
    if (!handler->waitFor(kThumbnailWaitMs)) {
        // A stuck storage broker must not freeze the window: give the picture up.
        ComRef<IAsyncInfo> info;
        if (SUCCEEDED(operation->QueryInterface(__uuidof(IAsyncInfo), info.putVoid())))
            info->Cancel();
        return nullptr;
    }
    IStorageFile* file = nullptr;
    // A signalled wait can still carry an error or a cancellation; only Completed leads to
    // GetResults.
    if (handler->status() != AsyncStatus::Completed || FAILED(operation->GetResults(&file)))
        return nullptr;
    return file;
}

IRandomAccessStreamReference* MediaSession::openThumbnail(const std::u16string& path)
{
    ComRef<IStorageFile> file(openFile(path));
    ComRef<IRandomAccessStreamReferenceStatics> statics;
    IRandomAccessStreamReference* reference = nullptr;
    if (!file
        || FAILED(m_runtime.getActivationFactory(
            kStreamReferenceClass, IID_IRandomAccessStreamReferenceStatics, statics.putVoid()))
        || FAILED(statics->CreateFromFile(file.get(), &reference)))
        return nullptr;
    return reference;
}

void MediaSession::setThumbnail(ISystemMediaTransportControlsDisplayUpdater& updater, const std::u16string& path)
{
    // Only a new path is opened; a failed one is not tried again until another came in between.
    if (path == m_lastThumbnail)
        return;
    m_lastThumbnail = path;
    // An empty path puts a null thumbnail reference in place of a cover.
    ComRef<IRandomAccessStreamReference> reference(path.empty() ? nullptr : openThumbnail(path));
    updater.put_Thumbnail(reference.get());
}

// Builds a fresh timeline object each time: start and the seek minimum at zero, the position
// clamped to zero or more, and the end and seek maximum at the duration. For 90000 ms of 200000,
// that gives 900000000 and 2000000000 ticks. Nothing is sent unless every step succeeded.
void MediaSession::setTimeline(int64_t positionMs, int64_t durationMs)
{
    ComRef<IInspectable> instance;
    ComRef<ISystemMediaTransportControlsTimelineProperties> timeline;
    ComRef<ISystemMediaTransportControls2> controls2;
    const bool ok = SUCCEEDED(m_runtime.activateInstance(kTimelinePropertiesClass, instance.put())) && instance
        && SUCCEEDED(instance->QueryInterface(IID_ISystemMediaTransportControlsTimelineProperties, timeline.putVoid()))
        && SUCCEEDED(timeline->put_StartTime(ticks(0))) && SUCCEEDED(timeline->put_MinSeekTime(ticks(0)))
        && SUCCEEDED(timeline->put_Position(ticks(std::max<int64_t>(positionMs, 0))))
        && SUCCEEDED(timeline->put_MaxSeekTime(ticks(durationMs)))
        && SUCCEEDED(timeline->put_EndTime(ticks(durationMs)))
        && SUCCEEDED(m_controls->QueryInterface(IID_ISystemMediaTransportControls2, controls2.putVoid()));
    if (ok)
        controls2->UpdateTimelineProperties(timeline.get());
}

void MediaSession::update(const std::u16string& title, const std::u16string& artist, const std::u16string& album,
    bool playing, int64_t positionMs, int64_t durationMs, const std::u16string& thumbnail)
{
    if (!m_controls)
        return;
    ComRef<ISystemMediaTransportControlsDisplayUpdater> updater;
    if (FAILED(m_controls->get_DisplayUpdater(updater.put())) || !updater
        || !setTexts(*updater.get(), title, artist, album))
        return;
    // The cover follows the texts and Update commits both; a failure in setTexts skips the cover,
    // the status and the timeline.
    setThumbnail(*updater.get(), thumbnail);
    if (FAILED(updater->Update()))
        return;
    if (FAILED(m_controls->put_PlaybackStatus(playing ? MediaPlaybackStatus::Playing : MediaPlaybackStatus::Paused)))
        return;
    // A duration of zero or less sends no timeline.
    if (durationMs > 0)
        setTimeline(positionMs, durationMs);
}

void MediaSession::clear()
{
    if (!m_controls)
        return;
    // Forgetting the last cover path makes the next update open the cover again, even for the same
    // path.
    m_lastThumbnail.clear();
    ComRef<ISystemMediaTransportControlsDisplayUpdater> updater;
    // The status is set to Closed first; the display is wiped and committed only if that call and
    // the updater lookup succeed.
    if (FAILED(m_controls->put_PlaybackStatus(MediaPlaybackStatus::Closed))
        || FAILED(m_controls->get_DisplayUpdater(updater.put())) || !updater || FAILED(updater->ClearAll()))
        return;
    updater->Update();
}

} // namespace tavix::win32
