/*
 * Declares recording fakes of the system media transport controls, their display updater, music
 * and timeline properties, and the storage file and stream reference factories, all owned as plain
 * members of one FakeRuntime. The fakes refer to each other by reference without owning anything:
 * the runtime hands out the controls factory, the controls lead to the updater, and the updater
 * leads to the music properties and checks the picture reference. Every setter and lifecycle call
 * goes through one shared StepLog, which records it and turns it into E_FAIL when its name matches
 * failStep. Most getters answer E_NOTIMPL, so the log holds only setters and lifecycle calls.
 */
#pragma once

// Recording fakes of the system media controls and the storage classes for MediaSession: every
// call is logged as "Name" or "Name=value", and the step named in `failStep` fails.
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "host/win32/media/WinRtAbi.h"
#include "host/win32/media/WinRtRuntime.h"

namespace tavix::win32test {

using namespace tavix::win32::winrt;

// Records each call in order and decides its result. The name compared with failStep is the entry
// up to its first '='. With failStep Title, the entry Title=Song fails. An entry without '=' is
// compared whole, because find returns npos and substr then keeps the full string.
struct StepLog {
    std::vector<std::string> steps;
    // The name of the step that fails, without a value; the failing call is still logged first.
    std::string failStep;

    HRESULT step(const std::string& entry)
    {
        steps.push_back(entry);
        const std::string name = entry.substr(0, entry.find('='));
        return name == failStep ? E_FAIL : S_OK;
    }
};

// IUnknown and IInspectable for fakes owned by the test: counts, never deletes.
template <typename... Interfaces>
class FakeInspectable : public Interfaces... {
public:
    // The count is only tracked: reaching zero deletes nothing, because every fake is a member of
    // FakeRuntime or a test local. Tests compare refs with 1 to check that everything taken was
    // given back.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
    // Starts at 1, which stands for the owner; a balanced run leaves it at 1.
    long refs = 1;
};

class FakeRuntime;

// Serves both music interfaces from one object. The title, artist and album setters log their
// text, which is read back through the runtime because the HSTRINGs are the runtime's stored
// strings.
class FakeMusic final : public FakeInspectable<IMusicDisplayProperties, IMusicDisplayProperties2> {
public:
    FakeMusic(FakeRuntime& runtime, StepLog& log) : m_runtime(runtime), m_log(log) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE get_Title(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) override;
    HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AlbumArtist(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Artist(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Artist(HSTRING value) override;
    HRESULT STDMETHODCALLTYPE get_AlbumTitle(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AlbumTitle(HSTRING value) override;

private:
    FakeRuntime& m_runtime;
    StepLog& m_log;
};

// The single picture reference; the updater recognises it by its address.
class FakeReference final : public FakeInspectable<IRandomAccessStreamReference> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
};

class FakeUpdater final : public FakeInspectable<ISystemMediaTransportControlsDisplayUpdater> {
public:
    FakeUpdater(StepLog& log, FakeMusic& music, FakeReference& reference)
        : m_log(log), m_music(music), m_reference(reference)
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE get_Type(MediaPlaybackType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Type(MediaPlaybackType value) override
    {
        return m_log.step("Type=" + std::to_string(static_cast<int>(value)));
    }
    HRESULT STDMETHODCALLTYPE get_AppMediaId(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AppMediaId(HSTRING) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Thumbnail(IRandomAccessStreamReference**) override { return E_NOTIMPL; }
    // Logs picture when given the runtime's own reference, none for null and other for anything
    // else, so a test can see whether the thumbnail came from CreateFromFile.
    HRESULT STDMETHODCALLTYPE put_Thumbnail(IRandomAccessStreamReference* value) override
    {
        return m_log.step(std::string("Thumbnail=") + (value == &m_reference ? "picture" : value ? "other" : "none"));
    }
    // Hands out the shared music fake with an added reference, the same way COM getters return
    // interfaces.
    HRESULT STDMETHODCALLTYPE get_MusicProperties(IMusicDisplayProperties** value) override
    {
        m_music.AddRef();
        *value = &m_music;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VideoProperties(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ImageProperties(IInspectable**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyFromFileAsync(MediaPlaybackType, IStorageFile*, IInspectable**) override
    {
        return E_NOTIMPL;
    }
    // Both are only logged, so a test sees where in the sequence the display is cleared or
    // committed.
    HRESULT STDMETHODCALLTYPE ClearAll() override { return m_log.step("ClearAll"); }
    HRESULT STDMETHODCALLTYPE Update() override { return m_log.step("Update"); }

private:
    StepLog& m_log;
    FakeMusic& m_music;
    FakeReference& m_reference;
};

class FakeTimeline final : public FakeInspectable<ISystemMediaTransportControlsTimelineProperties> {
public:
    explicit FakeTimeline(StepLog& log) : m_log(log) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE get_StartTime(TimeSpan*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StartTime(TimeSpan v) override { return put("StartTime", v); }
    HRESULT STDMETHODCALLTYPE get_EndTime(TimeSpan*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_EndTime(TimeSpan v) override { return put("EndTime", v); }
    HRESULT STDMETHODCALLTYPE get_MinSeekTime(TimeSpan*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MinSeekTime(TimeSpan v) override { return put("MinSeekTime", v); }
    HRESULT STDMETHODCALLTYPE get_MaxSeekTime(TimeSpan*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MaxSeekTime(TimeSpan v) override { return put("MaxSeekTime", v); }
    HRESULT STDMETHODCALLTYPE get_Position(TimeSpan*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Position(TimeSpan v) override { return put("Position", v); }

private:
    // Logs the raw TimeSpan count, so the test's 61000 ms position appears as Position=610000000.
    HRESULT put(const char* name, TimeSpan value)
    {
        return m_log.step(std::string(name) + "=" + std::to_string(value.duration));
    }
    StepLog& m_log;
};

class FakeControls final : public FakeInspectable<ISystemMediaTransportControls, ISystemMediaTransportControls2> {
public:
    FakeControls(StepLog& log, FakeUpdater& updater) : m_log(log), m_updater(updater) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    HRESULT STDMETHODCALLTYPE get_PlaybackStatus(MediaPlaybackStatus*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_PlaybackStatus(MediaPlaybackStatus value) override
    {
        return m_log.step("PlaybackStatus=" + std::to_string(static_cast<int>(value)));
    }
    // Always gives the one updater, adding a reference that the caller is expected to release.
    HRESULT STDMETHODCALLTYPE get_DisplayUpdater(ISystemMediaTransportControlsDisplayUpdater** value) override
    {
        m_updater.AddRef();
        *value = &m_updater;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SoundLevel(int32_t*) override { return E_NOTIMPL; }
// Generates each Boolean getter and setter pair. The getter answers E_NOTIMPL and the setter logs
// Name=0 or Name=1 through std::to_string, giving entries such as IsStopEnabled=0.
#define TAVIX_FAKE_FLAG(Name)                                                                                          \
    HRESULT STDMETHODCALLTYPE get_##Name(Boolean*) override                                                            \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE put_##Name(Boolean value) override                                                       \
    {                                                                                                                  \
        return m_log.step(#Name "=" + std::to_string(value));                                                          \
    }
    TAVIX_FAKE_FLAG(IsEnabled)
    TAVIX_FAKE_FLAG(IsPlayEnabled)
    TAVIX_FAKE_FLAG(IsStopEnabled)
    TAVIX_FAKE_FLAG(IsPauseEnabled)
    TAVIX_FAKE_FLAG(IsRecordEnabled)
    TAVIX_FAKE_FLAG(IsFastForwardEnabled)
    TAVIX_FAKE_FLAG(IsRewindEnabled)
    TAVIX_FAKE_FLAG(IsPreviousEnabled)
    TAVIX_FAKE_FLAG(IsNextEnabled)
    TAVIX_FAKE_FLAG(IsChannelUpEnabled)
    TAVIX_FAKE_FLAG(IsChannelDownEnabled)
#undef TAVIX_FAKE_FLAG
    HRESULT STDMETHODCALLTYPE add_ButtonPressed(IButtonPressedHandler* added, EventToken* token) override
    {
        // Only a successful logged step stores the handler, with its own reference, and issues
        // token 7. A failing add_ButtonPressed leaves handler null.
        const HRESULT result = m_log.step("add_ButtonPressed");
        if (SUCCEEDED(result)) {
            added->AddRef();
            handler = added;
            token->value = 7;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE remove_ButtonPressed(EventToken token) override
    {
        // Releases only for the token it issued, so a null handler after remove_ButtonPressed=7
        // shows that the right token came back. The call is logged whether or not the token
        // matched.
        if (handler && token.value == 7) {
            handler->Release();
            handler = nullptr;
        }
        return m_log.step("remove_ButtonPressed=" + std::to_string(token.value));
    }

    HRESULT STDMETHODCALLTYPE get_AutoRepeatMode(int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_AutoRepeatMode(int32_t) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ShuffleEnabled(Boolean*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_ShuffleEnabled(Boolean) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_PlaybackRate(double*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_PlaybackRate(double) override
    {
        return E_NOTIMPL;
    }
    // The argument is ignored; the entry only marks that the timeline was committed after its
    // setters.
    HRESULT STDMETHODCALLTYPE UpdateTimelineProperties(ISystemMediaTransportControlsTimelineProperties*) override
    {
        return m_log.step("UpdateTimelineProperties");
    }

    // Public so tests can check whether a handler is still registered.
    IButtonPressedHandler* handler = nullptr;

private:
    StepLog& m_log;
    FakeUpdater& m_updater;
};

class FakeInterop final : public FakeInspectable<ISystemMediaTransportControlsInterop> {
public:
    FakeInterop(StepLog& log, FakeControls& controls) : m_log(log), m_controls(controls) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Logs first. A failed step returns its own error, and any interface other than the first
    // controls interface gives E_NOINTERFACE. Only success adds a reference to the controls.
    HRESULT STDMETHODCALLTYPE GetForWindow(HWND, REFIID iid, void** controls) override
    {
        const HRESULT result = m_log.step("GetForWindow");
        if (FAILED(result) || !IsEqualGUID(iid, IID_ISystemMediaTransportControls))
            return FAILED(result) ? result : E_NOINTERFACE;
        m_controls.AddRef();
        *controls = static_cast<ISystemMediaTransportControls*>(&m_controls);
        return S_OK;
    }

private:
    StepLog& m_log;
    FakeControls& m_controls;
};

class FakeFile final : public FakeInspectable<IStorageFile> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
};

// How the fake asynchronous open ends.
enum class OpenOutcome { Completes, CompletesOnAnotherThread, Fails, NeverEnds };

// Plays the asynchronous file open. put_Completed ends it as outcome says, GetResults gives the
// one FakeFile, and Cancel is only logged.
class FakeOperation final : public FakeInspectable<IStorageFileOperation, IAsyncInfo> {
public:
    FakeOperation(StepLog& log, FakeFile& file) : m_log(log), m_file(file) {}
    ~FakeOperation();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE put_Completed(IStorageFileCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE get_Completed(IStorageFileCompletedHandler**) override { return E_NOTIMPL; }
    // The file is referenced and written out before the step is logged, so a failing GetResults
    // still fills file.
    HRESULT STDMETHODCALLTYPE GetResults(IStorageFile** file) override
    {
        m_file.AddRef();
        *file = &m_file;
        return m_log.step("GetResults");
    }
    HRESULT STDMETHODCALLTYPE get_Id(UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Cancel() override { return m_log.step("Cancel"); }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }

    // Set by a test before the update that opens a picture, and read when put_Completed runs.
    OpenOutcome outcome = OpenOutcome::Completes;

private:
    StepLog& m_log;
    FakeFile& m_file;
    // Runs the delayed completion for CompletesOnAnotherThread; the destructor joins it.
    std::thread m_completer;
};

class FakeStorageStatics final : public FakeInspectable<IStorageFileStatics> {
public:
    FakeStorageStatics(FakeRuntime& runtime, StepLog& log, FakeOperation& operation)
        : m_runtime(runtime), m_log(log), m_operation(operation)
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path, IStorageFileOperation** operation) override;

private:
    FakeRuntime& m_runtime;
    StepLog& m_log;
    FakeOperation& m_operation;
};

class FakeStreamStatics final : public FakeInspectable<IRandomAccessStreamReferenceStatics> {
public:
    FakeStreamStatics(StepLog& log, FakeFile& file, FakeReference& reference)
        : m_log(log), m_file(file), m_reference(reference)
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE CreateFromFile(IStorageFile* file, IRandomAccessStreamReference** reference) override
    {
        // The plain entry is used only for the runtime's own file, so a test sees that the file
        // from GetResults was passed on unchanged.
        const HRESULT result = m_log.step(file == &m_file ? "CreateFromFile" : "CreateFromFile=other");
        if (FAILED(result))
            return result;
        m_reference.AddRef();
        *reference = &m_reference;
        return S_OK;
    }

private:
    StepLog& m_log;
    FakeFile& m_file;
    FakeReference& m_reference;
};

// The runtime with one of each object; strings are kept as texts the fakes read back.
class FakeRuntime final : public WinRtRuntime {
public:
    FakeRuntime();
    HRESULT getActivationFactory(const wchar_t* className, REFIID iid, void** factory) override;
    HRESULT activateInstance(const wchar_t* className, IInspectable** instance) override;
    HRESULT createString(const wchar_t* text, UINT32 length, HSTRING* string) override;
    void deleteString(HSTRING) override { ++deletedStrings; }

    std::string text(HSTRING string) const;

    // Members are declared in dependency order: each fake's initialiser takes references to
    // members above it. Those members are constructed first and destroyed last.
    StepLog log;
    FakeMusic music{*this, log};
    FakeReference reference;
    FakeUpdater updater{log, music, reference};
    FakeTimeline timeline{log};
    FakeControls controls{log, updater};
    FakeInterop interop{log, controls};
    FakeFile file;
    FakeOperation operation{log, file};
    FakeStorageStatics storage{*this, log, operation};
    FakeStreamStatics streams{log, file, reference};
    // Compared by tests to check that every string the code under test created was also deleted.
    int createdStrings = 0;
    int deletedStrings = 0;

private:
    // A deque and not a vector, so handed-out HSTRING addresses survive later appends.
    std::deque<std::wstring> m_strings;
};

} // namespace tavix::win32test
