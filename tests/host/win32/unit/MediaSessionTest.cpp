// MediaSession against recording fakes of the system media controls (wine has none).
#include <gtest/gtest.h>

#include "host/win32/media/MediaButtonHandler.h"
#include "host/win32/media/MediaSession.h"
#include "host/win32/media/ParameterizedIid.h"
#include "tests/host/win32/unit/FakeWinRt.h"

namespace tavix::win32test {

using Steps = std::vector<std::string>;

namespace {

// The calls a successful init makes, in order: every button but stop enabled, then the button
// handler registered.
const Steps kInitSteps = {"ControlsFactory", "GetForWindow", "IsEnabled=1", "IsPlayEnabled=1", "IsPauseEnabled=1",
    "IsNextEnabled=1", "IsPreviousEnabled=1", "IsStopEnabled=0", "add_ButtonPressed"};

} // namespace

// Every test starts from an initialised session with the init steps cleared, so the log holds only
// the test body's calls.
class MediaSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.init(HWND_MESSAGE, WM_APP + 3));
        runtime.log.steps.clear();
    }
    // The defaults appear in the log as Position=610000000 and EndTime=1800000000.
    void update(const std::u16string& thumbnail, int64_t positionMs = 61000, int64_t durationMs = 180000)
    {
        session.update(u"Song", u"Band", u"Album", true, positionMs, durationMs, thumbnail);
    }
    // Returns the log so far and leaves it empty for the next check.
    Steps takeSteps() { return std::exchange(runtime.log.steps, {}); }

    // Declared before session, so the session is destroyed first and still finds its runtime while
    // it releases.
    FakeRuntime runtime;
    win32::MediaSession session{runtime};
};

// Checks one fixed parameterized signature against its expected IID, and the SHA-1 helper it
// depends on by the first and last bytes of one digest.
TEST(ParameterizedIid, FollowsTheRuntimesNameBasedAlgorithm)
{
    EXPECT_EQ(win32::winrt::guidSignature(
                  win32::winrt::ParameterizedIid("pinterface({faa585ea-6214-4217-afda-7f46de5869b3};string)")),
        "{e2fcc7c1-3bfc-5a0b-b2b0-72e769d1cb7e}");
    const auto digest = win32::winrt::sha1("abc");
    EXPECT_EQ(digest[0], 0xa9);
    EXPECT_EQ(digest[19], 0x9d);
}

TEST(MediaSessionInit, EnablesEveryButtonButStopAndUndoesItselfOnAFailingStep)
{
    {
        FakeRuntime runtime;
        win32::MediaSession session(runtime);
        ASSERT_TRUE(session.init(HWND_MESSAGE, WM_APP + 3));
        EXPECT_EQ(runtime.log.steps, kInitSteps);
        EXPECT_NE(runtime.controls.handler, nullptr);
        runtime.log.steps.clear();
        // Release must remove the handler with the issued token, then disable the controls.
        session.release();
        EXPECT_EQ(runtime.log.steps, (Steps{"remove_ButtonPressed=7", "IsEnabled=0"}));
        EXPECT_EQ(runtime.controls.handler, nullptr);
        EXPECT_EQ(runtime.controls.refs, 1) << "the controls are let go";
    }
    // Each named step fails in turn. Init must return false, stay uninitialised, give back the
    // controls reference and stop at that step.
    for (const char* failing :
        {"ControlsFactory", "GetForWindow", "IsPauseEnabled", "IsStopEnabled", "add_ButtonPressed"}) {
        FakeRuntime runtime;
        runtime.log.failStep = failing;
        win32::MediaSession session(runtime);
        EXPECT_FALSE(session.init(HWND_MESSAGE, WM_APP + 3)) << failing;
        EXPECT_FALSE(session.initialised());
        EXPECT_EQ(runtime.controls.refs, 1) << failing;
        // rfind at position 0 tests that the last entry begins with the failing name, which also
        // matches entries like IsPauseEnabled=1.
        EXPECT_EQ(runtime.log.steps.back().rfind(failing, 0), 0u) << failing << "nothing after the failing step";
    }
}

TEST_F(MediaSessionTest, AnUpdateSetsTextsPictureStatusAndTimelineInOrder)
{
    update(u"C:\\covers\\a.jpg");
    EXPECT_EQ(takeSteps(),
        (Steps{"Type=1", "Title=Song", "Artist=Band", "QueryAlbum", "AlbumTitle=Album",
            "GetFileFromPathAsync=C:\\covers\\a.jpg", "put_Completed", "GetResults", "CreateFromFile",
            "Thumbnail=picture", "Update", "PlaybackStatus=3", "StartTime=0", "MinSeekTime=0", "Position=610000000",
            "MaxSeekTime=1800000000", "EndTime=1800000000", "UpdateTimelineProperties"}));
    // Every string created during the update must also be deleted.
    EXPECT_EQ(runtime.createdStrings, runtime.deletedStrings);

    // The same path (every position update) is not opened again; no duration keeps the timeline;
    // a negative position counts as 0.
    session.update(u"Song", u"", u"", false, 0, 0, u"C:\\covers\\a.jpg");
    EXPECT_EQ(takeSteps(),
        (Steps{"Type=1", "Title=Song", "Artist=", "QueryAlbum", "AlbumTitle=", "Update", "PlaybackStatus=4"}));
    update(u"C:\\covers\\a.jpg", -5);
    // With the path unchanged no open happens, so Position is index 9: Type, Title, Artist,
    // QueryAlbum, AlbumTitle, Update, PlaybackStatus, StartTime, MinSeekTime, Position.
    EXPECT_EQ(takeSteps()[9], "Position=0");
    update(u"");
    EXPECT_EQ(takeSteps()[5], "Thumbnail=none");
}

TEST_F(MediaSessionTest, AFailedPictureIsNotRetriedUntilAnotherPathCameAndAStuckOpenIsCancelled)
{
    runtime.operation.outcome = OpenOutcome::Fails;
    update(u"C:\\missing.jpg");
    Steps steps = takeSteps();
    EXPECT_EQ(Steps(steps.begin() + 5, steps.begin() + 8),
        (Steps{"GetFileFromPathAsync=C:\\missing.jpg", "put_Completed", "Thumbnail=none"}));
    update(u"C:\\missing.jpg");
    // The same failed path is not opened again, so Update follows AlbumTitle directly at index 5.
    EXPECT_EQ(takeSteps()[5], "Update");

    runtime.operation.outcome = OpenOutcome::NeverEnds;
    update(u"C:\\stuck.jpg");
    steps = takeSteps();
    EXPECT_EQ(Steps(steps.begin() + 5, steps.begin() + 9),
        (Steps{"GetFileFromPathAsync=C:\\stuck.jpg", "put_Completed", "Cancel", "Thumbnail=none"}));

    runtime.operation.outcome = OpenOutcome::CompletesOnAnotherThread;
    update(u"C:\\late.jpg");
    // Index 9 follows GetFileFromPathAsync, put_Completed, GetResults and CreateFromFile, so the
    // session waited for the completion from the other thread.
    EXPECT_EQ(takeSteps()[9], "Thumbnail=picture");
}

TEST_F(MediaSessionTest, ClearClosesTheEntryAndTheNextUpdateShowsThePictureAgain)
{
    update(u"C:\\a.jpg");
    takeSteps();
    session.clear();
    EXPECT_EQ(takeSteps(), (Steps{"PlaybackStatus=0", "ClearAll", "Update"}));
    update(u"C:\\a.jpg");
    // After clear, the same path is opened again at index 5.
    EXPECT_EQ(takeSteps()[5], "GetFileFromPathAsync=C:\\a.jpg");
}

TEST_F(MediaSessionTest, AFailingStepEndsTheUpdateThere)
{
    struct Case {
        const char* failing;
        const char* last;
    };
    // Each case pairs a failing step with the entry that must end the log: the failing call
    // itself, with nothing after it.
    for (const Case& c : {Case{"Title", "Title=Song"}, Case{"AlbumTitle", "AlbumTitle=Album"}, Case{"Update", "Update"},
             Case{"PlaybackStatus", "PlaybackStatus=3"}, Case{"Position", "Position=610000000"}}) {
        runtime.log.failStep = c.failing;
        update(u"");
        EXPECT_EQ(takeSteps().back(), c.last) << c.failing;
    }
    // A system without the second music interface still shows the track.
    runtime.log.failStep = "QueryAlbum";
    update(u"");
    EXPECT_EQ(takeSteps().back(), "UpdateTimelineProperties");
}

namespace {

// Answers get_Button with a fixed button and a fixed result, so a failing read can be played.
class FakeButtonArgs final : public FakeInspectable<ISystemMediaTransportControlsButtonPressedEventArgs> {
public:
    explicit FakeButtonArgs(HRESULT result, int32_t button) : m_result(result), m_button(button) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE get_Button(int32_t* button) override
    {
        *button = m_button;
        return m_result;
    }

private:
    HRESULT m_result;
    int32_t m_button;
};

} // namespace

TEST(MediaButtonHandler, IsAgileAndOnlyPostsTheButtonFromAnotherThread)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto* handler = new win32::winrt::MediaButtonHandler(window, WM_APP + 3);
    void* agile = nullptr;
    // A successful QueryInterface adds a reference, so each is released at once to keep the count
    // where new left it.
    ASSERT_EQ(handler->QueryInterface(__uuidof(IAgileObject), &agile), S_OK);
    handler->Release();
    void* typed = nullptr;
    ASSERT_EQ(
        handler->QueryInterface(win32::winrt::ParameterizedIid(win32::winrt::kButtonPressedHandlerSignature), &typed),
        S_OK);
    handler->Release();

    FakeButtonArgs next(S_OK, 6);
    FakeButtonArgs broken(E_FAIL, 1);
    HRESULT results[2] = {};
    // The second thread stands in for the system. The broken arguments must return their error and
    // post nothing, and the good ones post their button as wParam.
    std::thread system([&] {
        results[0] = handler->Invoke(nullptr, &broken);
        results[1] = handler->Invoke(nullptr, &next);
    });
    system.join();
    EXPECT_EQ(results[0], E_FAIL);
    EXPECT_EQ(results[1], S_OK);
    MSG message{};
    // The window belongs to this thread, so the post from the other thread is found in this
    // thread's queue.
    ASSERT_TRUE(PeekMessageW(&message, window, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_EQ(message.wParam, 6u);
    EXPECT_FALSE(PeekMessageW(&message, window, WM_APP + 3, WM_APP + 3, PM_REMOVE)) << "one post only";
    // Drops the reference new gave, which is the last one the test holds.
    handler->Release();
    DestroyWindow(window);
}

} // namespace tavix::win32test
