/*
 * Declares, as plain abstract C++ structs, the Windows Runtime types that the media session and
 * its handlers call. These are value types and enumerations laid out as the runtime passes them,
 * the activatable class names, fixed interface identifiers, and the signature strings from which
 * ParameterizedIid derives the delegate and async identifiers. The structs carry no
 * implementation: calls go through vtable slots, so a method's position, not its name, decides
 * what the system runs.
 */
#pragma once

// Our own declarations of the few Windows Runtime interfaces that the media session uses, written
// from their documented shapes, beside what the toolchain has (IInspectable, IAsyncInfo with
// AsyncStatus, the event token, IAgileObject). Each interface lists its methods in their vtable
// order, up to the last one the host calls; nothing after that is declared. Parameterised
// instances get their identifiers from ParameterizedIid.
#include <windows.h>
#include <asyncinfo.h>
#include <eventtoken.h>
#include <inspectable.h>

#include <cstdint>

namespace tavix::win32::winrt {

using Boolean = unsigned char;

// Passed by value to the timeline setters, so its layout must stay a single 64-bit count; one
// second is 10000000 units.
struct TimeSpan {
    int64_t duration; // 100 ns units
};

using EventToken = ::EventRegistrationToken;
using ::AsyncStatus;
using ::IAsyncInfo;

// The numeric values are what crosses the interface, so they must not be renumbered; MediaSession
// sends Playing, Paused and Closed.
enum class MediaPlaybackStatus : int32_t { Closed = 0, Changing = 1, Stopped = 2, Playing = 3, Paused = 4 };
// MediaSession sets Music before reading the music properties.
enum class MediaPlaybackType : int32_t { Unknown = 0, Music = 1, Video = 2, Image = 3 };

// Runtime class names; MediaSession passes them to the factory lookup or, for the timeline
// properties, to instance activation.
inline constexpr wchar_t kMediaControlsClass[] = L"Windows.Media.SystemMediaTransportControls";
inline constexpr wchar_t kTimelinePropertiesClass[] = L"Windows.Media.SystemMediaTransportControlsTimelineProperties";
inline constexpr wchar_t kStorageFileClass[] = L"Windows.Storage.StorageFile";
inline constexpr wchar_t kStreamReferenceClass[] = L"Windows.Storage.Streams.RandomAccessStreamReference";

// Fixed identifiers for the non-parameterised interfaces, used in QueryInterface and factory
// requests; each must match the struct it names.
inline constexpr GUID IID_ISystemMediaTransportControls{
    0x99fa3ff4, 0x1742, 0x42a6, {0x90, 0x2e, 0x08, 0x7d, 0x41, 0xf9, 0x65, 0xec}};
inline constexpr GUID IID_ISystemMediaTransportControls2{
    0xea98d2f6, 0x7f3c, 0x4af2, {0xa5, 0x86, 0x72, 0x88, 0x98, 0x08, 0xef, 0xb1}};
inline constexpr GUID IID_ISystemMediaTransportControlsInterop{
    0xddb0472d, 0xc911, 0x4a1f, {0x86, 0xd9, 0xdc, 0x3d, 0x71, 0xa9, 0x5f, 0x5a}};
inline constexpr GUID IID_ISystemMediaTransportControlsButtonPressedEventArgs{
    0xb7f47116, 0xa56f, 0x4dc8, {0x9e, 0x11, 0x92, 0x03, 0x1f, 0x4a, 0x87, 0xc2}};
inline constexpr GUID IID_ISystemMediaTransportControlsDisplayUpdater{
    0x8abbc53e, 0xfa55, 0x4ecf, {0xad, 0x8e, 0xc9, 0x84, 0xe5, 0xdd, 0x15, 0x50}};
inline constexpr GUID IID_ISystemMediaTransportControlsTimelineProperties{
    0x5125316a, 0xc3a2, 0x475b, {0x85, 0x07, 0x93, 0x53, 0x4d, 0xc8, 0x8f, 0x15}};
inline constexpr GUID IID_IMusicDisplayProperties{
    0x6bbf0c59, 0xd0a0, 0x4d26, {0x92, 0xa0, 0xf9, 0x78, 0xe1, 0xd1, 0x8e, 0x7b}};
inline constexpr GUID IID_IMusicDisplayProperties2{
    0x00368462, 0x97d3, 0x430b, {0xbd, 0x96, 0xce, 0x15, 0x2c, 0xd6, 0x7e, 0x5a}};
// The same value appears inside the storage-file signatures below.
inline constexpr GUID IID_IStorageFile{0xfa3f6186, 0x4214, 0x428c, {0xa6, 0x4c, 0x14, 0xc9, 0xac, 0x73, 0x15, 0xea}};
inline constexpr GUID IID_IStorageFileStatics{
    0x5984c710, 0xdaf2, 0x43c8, {0x8b, 0xb4, 0xa4, 0xd3, 0xea, 0xcf, 0xd0, 0x3f}};
inline constexpr GUID IID_IRandomAccessStreamReferenceStatics{
    0x857309dc, 0x3fbf, 0x4e7d, {0x98, 0x6f, 0xef, 0x3b, 0x1a, 0x07, 0xa9, 0x64}};

// The signatures of the parameterised instances; their identifiers are computed.
inline constexpr char kButtonPressedHandlerSignature[] =
    "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
    "rc(Windows.Media.SystemMediaTransportControls;{99fa3ff4-1742-42a6-902e-087d41f965ec});"
    "rc(Windows.Media.SystemMediaTransportControlsButtonPressedEventArgs;{b7f47116-a56f-4dc8-9e11-92031f4a87c2}))";
// The text is hashed byte for byte, so any change of spacing or case yields a different
// identifier; the adjacent literals join into one string.
inline constexpr char kStorageFileOperationSignature[] = "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};rc(Windows."
                                                         "Storage.StorageFile;{fa3f6186-4214-428c-a64c-14c9ac7315ea}))";
// The completed handler's signature, which FileOpenedHandler::iid hashes.
inline constexpr char kStorageFileCompletedSignature[] = "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};rc(Windows."
                                                         "Storage.StorageFile;{fa3f6186-4214-428c-a64c-14c9ac7315ea}))";

// Opaque: the host only passes these pointers on and releases them, so no methods are declared.
struct IStorageFile : IInspectable {};

struct IRandomAccessStreamReference : IInspectable {};

// Declared ahead because the completed handler and the operation refer to each other.
struct IStorageFileOperation;

// AsyncOperationCompletedHandler<StorageFile>
struct IStorageFileCompletedHandler : IUnknown {
    // Called when the operation ends, with Completed, Canceled or Error as the status.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IStorageFileOperation* operation, AsyncStatus status) = 0;
};

// IAsyncOperation<StorageFile>
struct IStorageFileOperation : IInspectable {
    // Setting the handler is how completion is awaited here; GetResults follows only after
    // Completed.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IStorageFileCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IStorageFileCompletedHandler** handler) = 0;
    // Hands back the file with a reference that the caller owns.
    virtual HRESULT STDMETHODCALLTYPE GetResults(IStorageFile** file) = 0;
};

struct IStorageFileStatics : IInspectable {
    // Starts the lookup and returns the operation at once; the result arrives through
    // put_Completed.
    virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path, IStorageFileOperation** operation) = 0;
};

struct IRandomAccessStreamReferenceStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateFromFile(IStorageFile* file, IRandomAccessStreamReference** reference) = 0;
};

// The getters are declared only to keep put_Title and put_Artist in their slots.
struct IMusicDisplayProperties : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AlbumArtist(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Artist(HSTRING value) = 0;
};

// Reached by QueryInterface from the music properties; if that fails, the album stays unset.
struct IMusicDisplayProperties2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTitle(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AlbumTitle(HSTRING value) = 0;
};

// Every slot up to Update must be present so that ClearAll and Update land where the system
// expects them.
struct ISystemMediaTransportControlsDisplayUpdater : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Type(MediaPlaybackType* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Type(MediaPlaybackType value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AppMediaId(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AppMediaId(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Thumbnail(IRandomAccessStreamReference** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Thumbnail(IRandomAccessStreamReference* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MusicProperties(IMusicDisplayProperties** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VideoProperties(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ImageProperties(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyFromFileAsync(
        MediaPlaybackType type, IStorageFile* file, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearAll() = 0;
    // MediaSession calls it after writing the texts and the cover, and again after ClearAll.
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
};

// Activated as a standalone object, filled with ticks, then handed to UpdateTimelineProperties.
struct ISystemMediaTransportControlsTimelineProperties : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StartTime(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EndTime(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_EndTime(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MinSeekTime(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MinSeekTime(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxSeekTime(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MaxSeekTime(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Position(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Position(TimeSpan value) = 0;
};

struct ISystemMediaTransportControlsButtonPressedEventArgs : IInspectable {
    // The button code is forwarded untranslated as the posted message's wParam.
    virtual HRESULT STDMETHODCALLTYPE get_Button(int32_t* button) = 0;
};

// Declared ahead because the handler's Invoke names the controls as its sender.
struct ISystemMediaTransportControls;

// TypedEventHandler<SystemMediaTransportControls, SystemMediaTransportControlsButtonPressedEventArgs>
struct IButtonPressedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(
        ISystemMediaTransportControls* sender, ISystemMediaTransportControlsButtonPressedEventArgs* args) = 0;
};

// All twenty-six property accessors sit before add_ButtonPressed, so each must stay in place for
// the event methods to reach the right slots.
struct ISystemMediaTransportControls : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(MediaPlaybackStatus* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PlaybackStatus(MediaPlaybackStatus value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DisplayUpdater(ISystemMediaTransportControlsDisplayUpdater** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SoundLevel(int32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsPlayEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPlayEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStopEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStopEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsPauseEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPauseEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRecordEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsRecordEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsFastForwardEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsFastForwardEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRewindEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsRewindEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsPreviousEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPreviousEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsNextEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsNextEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsChannelUpEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsChannelUpEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsChannelDownEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsChannelDownEnabled(Boolean value) = 0;
    // Returns a token that remove_ButtonPressed needs; MediaSession keeps it in m_token.
    virtual HRESULT STDMETHODCALLTYPE add_ButtonPressed(IButtonPressedHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ButtonPressed(EventToken token) = 0;
};

// UpdateTimelineProperties lives on the second controls interface.
struct ISystemMediaTransportControls2 : IInspectable {
    // The six settings accessors are declared only so that UpdateTimelineProperties takes the
    // seventh slot.
    virtual HRESULT STDMETHODCALLTYPE get_AutoRepeatMode(int32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AutoRepeatMode(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShuffleEnabled(Boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShuffleEnabled(Boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackRate(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PlaybackRate(double value) = 0;
    // Reached by QueryInterface on the controls each time a timeline is sent.
    virtual HRESULT STDMETHODCALLTYPE UpdateTimelineProperties(
        ISystemMediaTransportControlsTimelineProperties* value) = 0;
};

// Implemented by the controls class's activation factory.
struct ISystemMediaTransportControlsInterop : IInspectable {
    // Takes a window handle and returns the controls bound to that window, asked for by interface
    // identifier.
    virtual HRESULT STDMETHODCALLTYPE GetForWindow(HWND window, REFIID iid, void** controls) = 0;
};

} // namespace tavix::win32::winrt
