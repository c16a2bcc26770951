// The tray icon, tray menu, thumbnail buttons and process limits against recording fakes: what
// the shell and the job calls are given, which wine cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/desktop/TrayMenu.h"
#include "host/win32/process/PerformanceLimits.h"
#include "host/win32/shell/ThumbButtons.h"
#include "host/win32/shell/TrayIcon.h"
#include "host/win32/shell/TrayPopupMenu.h"

namespace tavix::win32test {

namespace {

// One recorded notify call: the message and a copy of the structure as it was when the call was
// made, so later calls cannot change what was recorded.
struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAW data;
};

// A made-up window handle that the fakes only compare and never pass to a real window function.
HWND fakeWindow()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
}

} // namespace

TEST(TrayIcon, AddsOnceThenRefreshesTheTipAndRetriesAFailedAdd)
{
    std::vector<NotifyCall> calls;
    BOOL answer = FALSE;
    {
        // The sender records each call and answers with whatever `answer` holds at that moment, so
        // the shell can refuse the first add and accept the later ones.
        win32::TrayIcon icon([&](DWORD message, NOTIFYICONDATAW* data) {
            calls.push_back({message, *data});
            return answer;
        });
        // With the shell refusing (answer FALSE), the icon must not count as shown, and the next
        // add is expected to send NIM_ADD again rather than NIM_MODIFY.
        icon.add(fakeWindow(), host::trayTipText(false, u""));
        EXPECT_FALSE(icon.shown()) << "the shell refused";
        answer = TRUE;
        // A 200-character title makes the tip longer than szTip can hold. The tip is expected to
        // end at 127 characters, which leaves the last of szTip's 128 slots for the terminating
        // null.
        const std::u16string title(200, u'x');
        icon.add(fakeWindow(), host::trayTipText(true, title));
        EXPECT_TRUE(icon.shown());
        // Once the icon is shown, a further add only refreshes the tip: NIM_MODIFY with NIF_TIP
        // alone.
        icon.add(fakeWindow(), host::trayTipText(true, u"Song"));
        // Removing twice, and then destroying the icon at the closing brace, must produce exactly
        // one NIM_DELETE.
        icon.remove();
        icon.remove();
    }
    // Four calls are expected: the refused add, the accepted add, the tip refresh and the single
    // delete.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_ADD));
    const NOTIFYICONDATAW& added = calls[1].data;
    EXPECT_EQ(added.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(added.hWnd, fakeWindow());
    EXPECT_EQ(added.uID, 1u);
    EXPECT_EQ(added.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(added.uCallbackMessage, static_cast<UINT>(WM_APP + 1));
    const std::wstring tip(added.szTip);
    // 127 is the 128-element szTip less its terminating null. The fixed first line plus the 200
    // x's was cut to this length.
    EXPECT_EQ(tip.size(), 127u);
    // The tip starts with a fixed first line ending in a newline and is followed by the title, as
    // the modify call with "Song" shows below.
    EXPECT_EQ(tip.substr(0, 12), L"Tavix Music\n");
    EXPECT_EQ(calls[2].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(calls[2].data.uFlags, static_cast<UINT>(NIF_TIP));
    EXPECT_EQ(std::wstring(calls[2].data.szTip), L"Tavix Music\nSong");
    EXPECT_EQ(calls[3].message, static_cast<DWORD>(NIM_DELETE)) << "one delete, none at destruction";
    EXPECT_EQ(calls[3].data.uID, 1u);
}

TEST(TrayMenu, WithoutATrackThePlaybackItemsAreGreyAndWhilePlayingTheMiddleSaysPause)
{
    host::TrayLabels labels;
    // Both flags are false here, which is the no-track, not-playing case that the test name
    // describes.
    HMENU idle = win32::buildTrayMenu(host::trayMenuItems(labels, false, false));
    ASSERT_NE(idle, nullptr);
    // Seven entries are laid out as 2001, a separator, 2002 to 2004, a separator, then 2005. The
    // by-position separator checks at positions 1 and 5 confirm this layout.
    ASSERT_EQ(GetMenuItemCount(idle), 7);
    // GetMenuDefaultItem returns a command id here because fByPos is FALSE, and 2001 must be the
    // item marked as default.
    EXPECT_EQ(GetMenuDefaultItem(idle, FALSE, 0), 2001u);
    // Without a track, only the three playback commands are greyed, while 2001 and 2005 stay
    // usable.
    for (UINT id : {2002u, 2003u, 2004u})
        EXPECT_TRUE(GetMenuState(idle, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    for (UINT id : {2001u, 2005u})
        EXPECT_FALSE(GetMenuState(idle, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_TRUE(GetMenuState(idle, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(idle, 5, MF_BYPOSITION) & MF_SEPARATOR);
    DestroyMenu(idle);

    // With both flags true, the middle playback command 2003 shows the default "Pause" label from
    // TrayLabels and is enabled.
    HMENU playing = win32::buildTrayMenu(host::trayMenuItems(labels, true, true));
    wchar_t text[64] = {};
    GetMenuStringW(playing, 2003, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"Pause");
    EXPECT_FALSE(GetMenuState(playing, 2003, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(playing);
}

namespace {

// An ITaskbarList3 that records only the thumbnail-button calls and the tooltip into `log`; every
// other method answers E_NOTIMPL. AddRef and Release only move `refs` and never delete anything,
// because the fake lives on the test's stack.
class FakeTaskbarList final : public ITaskbarList3 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    // Answers initResult, so a test can make initialisation fail.
    HRESULT STDMETHODCALLTYPE HrInit() override { return initResult; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT count, LPTHUMBBUTTON buttons) override
    {
        log.push_back("add");
        // Keeps a copy of the passed buttons, so the assertions see the array exactly as it was at
        // the call.
        last.assign(buttons, buttons + count);
        return addResult;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT count, LPTHUMBBUTTON buttons) override
    {
        log.push_back("update");
        last.assign(buttons, buttons + count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR tip) override
    {
        // A null tooltip is logged as "tooltip none", which is what the empty title produces in
        // the test below.
        log.push_back(tip ? "tooltip " + std::string(tip, tip + wcslen(tip)) : "tooltip none");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

    // Starts at 1, the reference carried by the pointer the factory returns. The tests expect 0
    // once the wrapper has released it.
    long refs = 1;
    HRESULT initResult = S_OK;
    HRESULT addResult = S_OK;
    std::vector<std::string> log;
    std::vector<THUMBBUTTON> last;
};

// Turns small integers into distinct icon handles that are only ever compared by value.
HICON icon(uintptr_t value)
{
    return reinterpret_cast<HICON>(value);
}

} // namespace

TEST(ThumbButtons, AddedOnceThenRefreshedWithTheLabelsStateAndTooltip)
{
    FakeTaskbarList list;
    host::TrayLabels labels;
    labels.pause = u"Pausieren";
    win32::ThumbButtons buttons([&] { return &list; });
    // The state has no track, is not playing, has an empty title and four distinct icons. The
    // assertions show the middle button taking the second icon when not playing and the third
    // while playing.
    win32::ThumbButtonState state{&labels, false, false, u"", icon(1), icon(2), icon(3), icon(4)};
    // The first update adds all three buttons with ids 1001 to 1003. Each has icon, tooltip and
    // flags in its mask, and each is disabled because there is no track.
    buttons.update(fakeWindow(), state);
    ASSERT_EQ(list.last.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.last[i].iId, 1001u + i);
        EXPECT_EQ(list.last[i].dwMask, static_cast<THUMBBUTTONMASK>(THB_ICON | THB_TOOLTIP | THB_FLAGS));
        EXPECT_EQ(list.last[i].dwFlags, static_cast<THUMBBUTTONFLAGS>(THBF_DISABLED)) << "no track";
    }
    EXPECT_EQ(list.last[1].hIcon, icon(2));
    // "Previous" comes from the default TrayLabels; only the pause label was overridden.
    EXPECT_EQ(std::wstring(list.last[0].szTip), L"Previous");

    state.playing = true;
    state.hasTrack = true;
    state.title = u"Song";
    buttons.update(fakeWindow(), state);
    // Buttons are added once, and the next update uses the update call instead. A tooltip call
    // follows each button call: null for the empty title, then the title text once there is one.
    EXPECT_EQ(list.log, (std::vector<std::string>{"add", "tooltip none", "update", "tooltip Song"}));
    EXPECT_EQ(list.last[1].hIcon, icon(3));
    // While playing, the middle button's tooltip uses the overridden pause label.
    EXPECT_EQ(std::wstring(list.last[1].szTip), L"Pausieren");
    EXPECT_EQ(list.last[2].dwFlags, static_cast<THUMBBUTTONFLAGS>(THBF_ENABLED));
    // release() drops the single reference, taking refs from 1 to 0.
    buttons.release();
    EXPECT_EQ(list.refs, 0);
}

TEST(ThumbButtons, AFailedInitialisationOrAddLeavesNoButtonsAndNoTooltip)
{
    host::TrayLabels labels;
    // The icons are null because this test checks only which calls are made.
    win32::ThumbButtonState state{&labels, false, true, u"Song", nullptr, nullptr, nullptr, nullptr};
    FakeTaskbarList refusing;
    refusing.initResult = E_FAIL;
    win32::ThumbButtons uninitialised([&] { return &refusing; });
    // When HrInit fails, no buttons exist and nothing reaches the fake's log, yet the reference is
    // still released (refs is 0).
    uninitialised.update(fakeWindow(), state);
    EXPECT_FALSE(uninitialised.exists());
    EXPECT_TRUE(refusing.log.empty());
    EXPECT_EQ(refusing.refs, 0);

    FakeTaskbarList full;
    full.addResult = E_FAIL;
    win32::ThumbButtons notAdded([&] { return &full; });
    // A refused add leaves added() false and is tried again on the next update, which gives two
    // "add" entries. No tooltip is set after either failed add.
    notAdded.update(fakeWindow(), state);
    notAdded.update(fakeWindow(), state);
    EXPECT_FALSE(notAdded.added());
    EXPECT_EQ(full.log, (std::vector<std::string>{"add", "add"}));
}

namespace {

// Records each process-limit call as one text line, so the order and the arguments can be compared
// in a single assertion. createJob numbers its handles 1, 2 and so on, and assignToJob answers
// assignWorks.
class RecordingLimitCalls final : public win32::ProcessLimitCalls {
public:
    void setWorkingSet(SIZE_T minimum, SIZE_T maximum, DWORD flags) override
    {
        log.push_back(
            "workingSet " + std::to_string(minimum) + " " + std::to_string(maximum) + " " + std::to_string(flags));
    }
    void trimWorkingSet() override { log.push_back("trim"); }
    HANDLE createJob() override
    {
        log.push_back("createJob");
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(++jobs));
    }
    bool assignToJob(HANDLE job) override
    {
        log.push_back("assign " + std::to_string(reinterpret_cast<uintptr_t>(job)));
        return assignWorks;
    }
    void setCpuRate(HANDLE job, DWORD flags, DWORD rate) override
    {
        log.push_back("cpu " + std::to_string(reinterpret_cast<uintptr_t>(job)) + " " + std::to_string(flags) + " "
            + std::to_string(rate));
    }
    void closeJob(HANDLE job) override { log.push_back("close " + std::to_string(reinterpret_cast<uintptr_t>(job))); }

    std::vector<std::string> log;
    bool assignWorks = true;
    int jobs = 0;
};

} // namespace

TEST(PerformanceLimits, HardWorkingSetMaximumAndOneJobWhoseCapFollowsTheShare)
{
    RecordingLimitCalls calls;
    // SIZE_T(-1) as text, the value expected for both working-set bounds whenever no memory limit
    // applies.
    const std::string all = std::to_string(static_cast<SIZE_T>(-1));
    {
        win32::PerformanceLimits limits(calls);
        // Assignment fails on the first apply. The expected log shows job 1 being created, the
        // assignment tried and job 1 closed, with no CPU cap ever set on it.
        calls.assignWorks = false;
        limits.apply(256, 50); // the job cannot hold the process: tried again later
        calls.assignWorks = true;
        // The retry creates job 2, assigns the process to it and caps it. Share 50 becomes rate
        // 5000 (share times 100). Memory 256 becomes a maximum of 268435456 bytes (256 × 1048576)
        // with a minimum of 16777216 bytes.
        limits.apply(256, 50);
        // Zeros lift both limits. The working-set bounds return to SIZE_T(-1), and job 2's cap is
        // set to flags 0 and rate 0; the job is kept rather than closed.
        limits.apply(0, 0);
        // A negative memory value gives the same unlimited working set as zero. Share 25 reuses
        // job 2 with rate 2500, so no second createJob appears.
        limits.apply(-1, 25);
        limits.trimMemory();
    }
    // The final "close 2" comes from the destructor at the closing brace, after the "trim" from
    // trimMemory.
    EXPECT_EQ(calls.log,
        (std::vector<std::string>{"workingSet 16777216 268435456 6", "createJob", "assign 1", "close 1",
            "workingSet 16777216 268435456 6", "createJob", "assign 2", "cpu 2 5 5000",
            "workingSet " + all + " " + all + " 10", "cpu 2 0 0", "workingSet " + all + " " + all + " 10",
            "cpu 2 5 2500", "trim", "close 2"}));

    RecordingLimitCalls untouched;
    // A limits object that never receives a nonzero share never creates a job; it makes only the
    // working-set call.
    win32::PerformanceLimits noJob(untouched);
    noJob.apply(0, 0);
    EXPECT_EQ(untouched.log, (std::vector<std::string>{"workingSet " + all + " " + all + " 10"})) << "no job made";
}

} // namespace tavix::win32test
