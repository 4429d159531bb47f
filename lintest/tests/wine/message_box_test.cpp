// CenteredMessageBox with real message boxes: where each mode puts the box, what it
// returns, and the window state it leaves behind.
#include <gtest/gtest.h>
#include <windows.h>

#include "app_suite.h"
#include "message_box.h"
#include "placement.h"
#include "texts.h"
#include "wine_helpers.h"

namespace {

// Fixture with two visible popup windows: the owner at 100,100 (400x300) and a separate window at
// 600,100 that lies to the right of the owner, so the two do not overlap.
class MessageBoxTest : public wt::AppSuite {
protected:
    void SetUp() override
    {
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        other_ = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        ASSERT_NE(other_, nullptr);
        // The predicate never becomes true, so this pumps messages for the whole timeout of 100
        // and lets both windows finish showing before a test starts.
        wt::PumpUntil([] { return false; }, 100);
    }
    void TearDown() override
    {
        DestroyWindow(owner_);
        DestroyWindow(other_);
    }
    HWND owner_ = nullptr, other_ = nullptr;
};

TEST_F(MessageBoxTest, ModeZeroCentresTheBoxOverItsOwner)
{
    RECT ownerRect;
    GetWindowRect(owner_, &ownerRect);
    // The watcher is set up before the call because CenteredMessageBox does not return until the
    // box is dismissed; it is given this thread's id and the button to press.
    wt::BoxWatcher watcher(GetCurrentThreadId(), IDOK);
    // Shift-JIS arguments, converted with code page 932 inside.
    const int result = lintest::CenteredMessageBox(*app_, owner_, "\x83\x65\x83\x58\x83\x67", "\x8C\xA9\x8F\x6F\x82\xB5",
                                                   MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    watcher.Join();
    ASSERT_TRUE(watcher.found);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(watcher.text, L"テスト");
    EXPECT_EQ(watcher.caption, L"見出し");
    // The expected corner comes from CentreOver applied to the owner's rect and the box's own
    // measured rect, so the check does not depend on the box's size.
    const lintest::ScreenPoint expected = lintest::CentreOver(
        {ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom},
        {watcher.rect.left, watcher.rect.top, watcher.rect.right, watcher.rect.bottom});
    EXPECT_EQ(watcher.rect.left, expected.X);
    EXPECT_EQ(watcher.rect.top, expected.Y);
}

TEST_F(MessageBoxTest, OtherModesPutTheCornerAtTheGivenPoint)
{
    // Modes 1 and 3 must both put the box's top-left corner exactly at the given 37,53;
    // SCOPED_TRACE tags any failure with the mode.
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        wt::BoxWatcher watcher(GetCurrentThreadId(), IDNO);
        const int result = lintest::CenteredMessageBox(*app_, owner_, std::wstring(L"はい/いいえ"), lintest::kToolCaption,
                                                       MB_YESNO | MB_ICONQUESTION, mode, 37, 53);
        watcher.Join();
        ASSERT_TRUE(watcher.found);
        EXPECT_EQ(result, IDNO);
        EXPECT_EQ(watcher.rect.left, 37);
        EXPECT_EQ(watcher.rect.top, 53);
    }
}

TEST_F(MessageBoxTest, ModeTwoLeavesThePlaceToTheSystemAndRestoresTheWindows)
{
    wt::BoxWatcher watcher(GetCurrentThreadId(), IDYES);
    const int result = lintest::CenteredMessageBox(*app_, owner_, std::wstring(L"確認"), lintest::kToolCaption,
                                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 2, 37, 53);
    watcher.Join();
    ASSERT_TRUE(watcher.found);
    EXPECT_EQ(result, IDYES);
    // The same 37,53 is passed as in the corner modes, so landing there would mean the point was
    // applied in mode 2.
    EXPECT_FALSE(watcher.rect.left == 37 && watcher.rect.top == 53) << "no hook placed the box";
    // After the box closes, both windows must be enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(IsWindowEnabled(other_));
}

TEST_F(MessageBoxTest, OtherWindowsAreDisabledWhileTheBoxIsUp)
{
    // A watcher that looks at the other window before pressing the button.
    struct Look {
        HWND other;
        DWORD tid;
        BOOL enabledDuring = TRUE;
        bool found = false;
        static DWORD WINAPI Run(LPVOID p)
        {
            auto *self = static_cast<Look *>(p);
            // Waits up to 15000 for a dialog-class window (#32770) belonging to the test thread,
            // then pauses 200 before sampling the other window's state.
            HWND box = wt::WaitForWindow([&] { return wt::FindThreadWindow(self->tid, L"#32770"); }, 15000);
            if (!box)
                return 0;
            Sleep(200);
            self->found = true;
            self->enabledDuring = IsWindowEnabled(self->other);
            // The click is posted, not sent, so this thread does not block on the dialog's thread.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        }
    } look{other_, GetCurrentThreadId()};
    // The thread reads look on this stack frame, so the wait below must finish before look's
    // fields are checked.
    HANDLE thread = CreateThread(nullptr, 0, Look::Run, &look, 0, nullptr);
    lintest::CenteredMessageBox(*app_, owner_, std::wstring(L"待機"), lintest::kToolCaption, MB_OK, 0, 0, 0);
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    ASSERT_TRUE(look.found);
    EXPECT_FALSE(look.enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(other_));
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

} // namespace
