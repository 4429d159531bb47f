// The real detail dialog "詳細設定" under Wine, driven through its controls from a
// second thread while the test's thread runs the dialog's modal loop: the page of
// each device code, the checks with their messages read from the real message
// boxes and the focus they leave, Enter moving the focus, the question, the bytes
// of "Telport3ip.ini" against the fixtures, a file that cannot be written, and a
// damaged file told about before the dialog shows what it could read.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "app_suite.h"
#include "ip_detail.h"
#include "main_form.h"
#include "set_ippbx.h"
#include "settings_check.h"
#include "texts.h"
#include "wine_helpers.h"

using namespace lintest;

namespace {

// Tests the detail-settings dialog by running ShowSetIPPBXDetail modally on the test's own thread
// while a worker thread, holding a Driver bound to that thread's id, finds the dialog, sets
// control texts with WM_SETTEXT, posts clicks and keys, reads and answers the message boxes it
// raises and stores what it saw. Everything observed goes into locals captured by reference and is
// checked only after Run has returned. Each test points the tool at a scratch folder, so whether
// "Telport3ip.ini" exists, and its bytes, can be compared with fixture files that Fixture reads
// from the LINTEST_FIXTURES_WIN folder. A few tests write a starting file there first.
std::string Fixture(const char *name)
{
    return wt::ReadBytes(std::wstring(LINTEST_FIXTURES_WIN) + L"\\" + std::wstring(name, name + strlen(name)));
}

// What one message box said, and the focus in the dialog's thread after it went.
struct BoxSeen {
    // Stays false when no message box of the thread appeared within the wait, and text, caption
    // and rect are then left empty.
    bool found = false;
    std::wstring text, caption;
    // Screen rectangle of the box, used to check that it is centred over the dialog.
    RECT rect = {};
};

// Drives the dialog from its own thread; every wait is bounded. Observations are
// kept and checked by the test's thread after the dialog has closed.
class Driver {
public:
    // Every window lookup goes by this thread id, because the dialog and its boxes belong to the
    // thread that runs the modal loop.
    explicit Driver(DWORD tid) : tid_(tid) {}

    HWND Dialog()
    {
        // The first successful lookup is cached; if the 15 s wait fails, dialog_ stays null and
        // the next call waits again.
        if (!dialog_)
            dialog_ = wt::WaitForWindow([&] { return wt::FindThreadWindow(tid_, kSetIPPBXDetailClass); }, 15000);
        return dialog_;
    }
    // Null when the dialog was not found, since GetDlgItem then gets a null parent.
    HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    void Type(int id, const std::wstring &text)
    {
        DWORD_PTR r = 0;
        // Sends with a 5 s timeout and SMTO_ABORTIFHUNG so a stuck dialog thread cannot hold the
        // driver forever; the whole text is replaced in one message, not typed key by key.
        SendMessageTimeoutW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                            &r);
    }
    std::wstring Text(int id) { return wt::TextOf(Item(id)); }
    // Posted, so this returns at once; the click handler runs later on the dialog thread, and any
    // box it opens has to be picked up with Answer.
    void Click(int id) { PostMessageW(Item(id), BM_CLICK, 0, 0); }
    // A key as the keyboard would send it to the focused control.
    void Key(UINT vk)
    {
        HWND target = Focus();
        // lParam 1 is a repeat count of one; 0xC0000001 on the key-up sets the previous-state and
        // transition bits a real release carries.
        PostMessageW(target, WM_KEYDOWN, vk, 1);
        PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
        // Lets the key be handled so a FocusId right afterwards sees where the focus went.
        Settle();
    }
    HWND Focus()
    {
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        // GetGUIThreadInfo reports another thread's focus, which GetFocus on this thread cannot.
        GetGUIThreadInfo(tid_, &gui);
        return gui.hwndFocus;
    }
    // 0 when the dialog thread has no focused window.
    int FocusId() { return Focus() ? GetDlgCtrlID(Focus()) : 0; }
    // Lets the dialog's thread handle what was posted.
    void Settle()
    {
        // A sent message is delivered ahead of posted ones, so one round trip only shows the
        // thread is pumping; the pause and a second round trip give earlier posted clicks and keys
        // time to be handled.
        DWORD_PTR r = 0;
        SendMessageTimeoutW(Dialog(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        Sleep(50);
        SendMessageTimeoutW(Dialog(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    }
    // Waits for a message box of the dialog's thread, reads it and presses button.
    BoxSeen Answer(int button, const wchar_t *shot = nullptr, DWORD timeoutMs = 15000, bool mouse = false)
    {
        BoxSeen seen;
        // "#32770" is the dialog class message boxes use; the detail dialog has its own class, so
        // only a box matches.
        HWND box = wt::WaitForWindow([&] { return wt::FindThreadWindow(tid_, L"#32770"); }, timeoutMs);
        if (!box)
            return seen;
        // Waits up to 5 s for the box to become the thread's active window, so the picture and the
        // button press meet a fully shown box; after that it goes on regardless.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 5000) {
            GUITHREADINFO gui = {};
            gui.cbSize = sizeof gui;
            if (GetGUIThreadInfo(tid_, &gui) && gui.hwndActive == box)
                break;
            Sleep(20);
        }
        seen.found = true;
        seen.text = wt::MessageBoxText(box);
        seen.caption = wt::TextOf(box);
        GetWindowRect(box, &seen.rect);
        if (shot)
            Shot(shot, box);
        // Optional pause for watching the box; the modulo keeps it under 30 s, and a value atoi
        // cannot read gives no pause.
        if (const char *hold = getenv("LINTEST_BOX_HOLD_MS"))
            Sleep(static_cast<DWORD>(atoi(hold)) % 30000);
        // With mouse the real button is clicked on screen; otherwise the box gets the WM_COMMAND
        // its button would send.
        if (mouse)
            wt::ClickWithMouse(GetDlgItem(box, button));
        else
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        // The predicate returns null while the box exists, then the dialog; when the dialog was
        // not found yet (a notice shown before it), Dialog() waits inside the predicate for it to
        // appear.
        wt::WaitForWindow([&] { return IsWindow(box) ? nullptr : Dialog(); }, 5000);
        // After a final OK the dialog may already be gone, and then there is nothing to settle.
        if (IsWindow(Dialog()))
            Settle();
        return seen;
    }
    // No message box comes within ms.
    bool NoBoxFor(DWORD ms)
    {
        // True when no message box of the thread appears within ms.
        return wt::WaitForWindow([&] { return wt::FindThreadWindow(tid_, L"#32770"); }, ms) == nullptr;
    }
    // Saves the dialog, with a window over it (a message box, a hint), as a picture
    // (BMP) when LINTEST_SHOT_DIR is set.
    void Shot(const std::wstring &name, HWND over = nullptr)
    {
        wchar_t dir[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"LINTEST_SHOT_DIR", dir, MAX_PATH))
            return;
        // Gives the windows time to paint before the screen is copied.
        Sleep(400);
        RECT r, o;
        GetWindowRect(Dialog(), &r);
        // The union covers a box or hint that reaches past the dialog's edges.
        if (over && GetWindowRect(over, &o))
            UnionRect(&r, &r, &o);
        wt::SaveScreenImage(r, std::wstring(dir) + L"\\" + name + L".bmp");
    }
    // Whatever happened, the dialog does not stay up.
    void CloseIfOpen()
    {
        // Looked up afresh rather than from the cache, so it also works when the script never
        // waited for the dialog; posting WM_CLOSE ends the modal loop and lets Run return.
        HWND d = wt::FindThreadWindow(tid_, kSetIPPBXDetailClass);
        if (d)
            PostMessageW(d, WM_CLOSE, 0, 0);
    }

private:
    DWORD tid_;
    HWND dialog_ = nullptr;
};

class SetIPPBXTest : public wt::AppSuite {
protected:
    // Common controls, tooltips among the Win95 classes, are registered before the suite's own
    // setup.
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        AppSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        // Stands for the main window (its outer size), so the dialog is centred over it.
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE | WS_BORDER, 150, 60, 485, 520, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        // The predicate is never true, so this pumps for the full 50 ms and lets the owner be
        // shown before a dialog centres on it.
        wt::PumpUntil([] { return false; }, 50);
    }
    void TearDown() override { DestroyWindow(owner_); }

    // The settings file sits in the scratch folder handed to the tool in Run.
    std::wstring IniPath() const { return folder_.Path() + L"Telport3ip.ini"; }

    // Runs the dialog for the device on this thread while script drives it. With
    // boxFirst the script starts at once: a notice comes before the dialog shows.
    int Run(int32_t kind, const std::function<void(Driver &)> &script, const std::wstring &name = L"模擬 機器",
            bool boxFirst = false)
    {
        // Lives on Run's stack and is passed to the thread by address; Run waits up to 30 s for
        // the thread to end before returning.
        struct Ctx {
            Driver driver;
            const std::function<void(Driver &)> *script;
            bool boxFirst;
        } ctx{Driver(GetCurrentThreadId()), &script, boxFirst};
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto *c = static_cast<Ctx *>(p);
                // Without boxFirst the script only runs once the dialog appeared within 15 s; with
                // it the script starts at once so it can answer a notice shown before the dialog.
                if (c->boxFirst || c->driver.Dialog())
                    (*c->script)(c->driver);
                // Runs whether or not the script closed the dialog, so the modal call below always
                // returns.
                c->driver.CloseIfOpen();
                return 0;
            },
            &ctx, 0, nullptr);
        TToolContext tool(*app_);
        tool.SettingsFolder = folder_.Path();
        // Blocks in the dialog's modal loop until it closes; record_ receives DetailDone and
        // DetailDevice on a save.
        const int result = ShowSetIPPBXDetail(tool, owner_, name, kind, record_);
        // Keeps pumping while the worker finishes, so messages it sends into this thread are still
        // handled.
        wt::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000);
        CloseHandle(thread);
        return result;
    }

    HWND owner_ = nullptr;
    wt::ScratchFolder folder_;
    TDetailRecord record_;
};

// Looks only at the dialog's direct children, matching class and exact text.
bool HasStaticText(HWND dialog, const std::wstring &text)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (wt::ClassOf(c) == L"Static" && wt::TextOf(c) == text)
            return true;
    return false;
}

// The hint a control carries: asked of the dialog's tooltip window.
std::wstring HintOf(HWND dialog, HWND control)
{
    struct Find {
        HWND tips = nullptr;
    } f;
    EnumThreadWindows(
        GetWindowThreadProcessId(dialog, nullptr),
        [](HWND w, LPARAM p) -> BOOL {
            // The first tooltip window of the dialog's thread that has an owner is taken as the
            // dialog's; FALSE stops the enumeration there.
            if (wt::ClassOf(w) == TOOLTIPS_CLASSW && GetWindow(w, GW_OWNER) != nullptr) {
                reinterpret_cast<Find *>(p)->tips = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    if (!f.tips)
        return L"(no hint window)";
    wchar_t text[1024] = {};
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = dialog;
    // The tool is looked up by the dialog handle with the control's handle as its id.
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = text;
    // wParam gives the size of the text buffer.
    SendMessageW(f.tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
    return text;
}

TEST_F(SetIPPBXTest, EachCodeShowsItsPageAndCancelWritesNothing)
{
    struct Case {
        int32_t code;
        DetailPage page;
        const wchar_t *shot;
        // Each of the three ways of closing is used by two of the six codes.
        int closeBy; // 0 キャンセル, 1 Escape, 2 the close box
        const wchar_t *name; // the device's name in the optical list; a made-up one for codes no list has
    };
    // 226 as the tool lists it: its picture is the guide's.
    const Case cases[] = {
        {211, DetailPage::Param1, L"detail-page1-211", 0, L"模擬 機器 211"},
        {226, DetailPage::Param2, L"detail-page2-226", 1, L"アイコム VE-AG1"},
        {241, DetailPage::Param3, L"detail-page3-241", 2, L"模擬 機器 241"},
        {255, DetailPage::Param4, L"detail-page4-255", 0, L"模擬 機器 255"},
        {299, DetailPage::Param5, L"detail-page5-299", 1, L"模擬 機器 299"},
        {230, DetailPage::Param9, L"detail-page9-230", 2, L"模擬 機器 230"},
    };
    // Read before the loop: the owner never moves, and every dialog must centre over it.
    RECT ownerRect;
    GetWindowRect(owner_, &ownerRect);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const DetailPageInfo &info = PageInfo(c.page);
        struct Seen {
            std::wstring caption, kind;
            int focusAtOpen = 0;
            bool kindReadOnly = false, kindTabStop = true, hostTabStop = false;
            std::vector<bool> password, tabStop;
            std::vector<wchar_t> mask;
            std::vector<UINT> limit;
            bool extraBox = true;
            std::vector<bool> captionShown, explanationShown;
            std::vector<std::wstring> hint;
            bool headerShown = false;
            RECT rect = {};
        } seen;
        // Host text is typed before closing, so the check that nothing is written also covers a
        // cancel with input in a box.
        const int result = Run(
            c.code,
            [&](Driver &d) {
                seen.caption = wt::TextOf(d.Dialog());
                GetWindowRect(d.Dialog(), &seen.rect);
                seen.kind = d.Text(idedtKind);
                seen.focusAtOpen = d.FocusId();
                seen.kindReadOnly = (GetWindowLongW(d.Item(idedtKind), GWL_STYLE) & ES_READONLY) != 0;
                seen.kindTabStop = (GetWindowLongW(d.Item(idedtKind), GWL_STYLE) & WS_TABSTOP) != 0;
                seen.hostTabStop = (GetWindowLongW(d.Item(idedtHost), GWL_STYLE) & WS_TABSTOP) != 0;
                for (size_t i = 0; i < info.boxCount; ++i) {
                    HWND box = d.Item(idPageBox + static_cast<int>(i));
                    seen.password.push_back((GetWindowLongW(box, GWL_STYLE) & ES_PASSWORD) != 0);
                    seen.tabStop.push_back((GetWindowLongW(box, GWL_STYLE) & WS_TABSTOP) != 0);
                    seen.mask.push_back(static_cast<wchar_t>(SendMessageW(box, EM_GETPASSWORDCHAR, 0, 0)));
                    seen.limit.push_back(static_cast<UINT>(SendMessageW(box, EM_GETLIMITTEXT, 0, 0)));
                    seen.captionShown.push_back(HasStaticText(d.Dialog(), info.boxes[i].caption));
                    seen.hint.push_back(HintOf(d.Dialog(), box));
                    seen.explanationShown.push_back(
                        HasStaticText(d.Dialog(), info.boxes[i].explanation[0]) &&
                        (!info.boxes[i].explanation[1] || HasStaticText(d.Dialog(), info.boxes[i].explanation[1])));
                }
                // A control with the next id after the page's boxes would mean boxes of another
                // page were created too.
                seen.extraBox = d.Item(idPageBox + static_cast<int>(info.boxCount)) != nullptr;
                seen.headerShown =
                    HasStaticText(d.Dialog(), kDetailHeader1) && HasStaticText(d.Dialog(), kDetailHeader2) &&
                    HasStaticText(d.Dialog(), kDetailAttention1) && HasStaticText(d.Dialog(), kDetailAttention2) &&
                    HasStaticText(d.Dialog(), kKindBox.caption) && HasStaticText(d.Dialog(), kHostBox.caption);
                d.Type(idedtHost, L"192.168.0.10");
                d.Shot(c.shot);
                if (c.closeBy == 0)
                    d.Click(idbtnCancel);
                else if (c.closeBy == 1)
                    d.Key(VK_ESCAPE);
                else
                    PostMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
            },
            c.name);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(seen.caption, L"詳細設定");
        EXPECT_EQ(seen.kind, c.name);
        EXPECT_EQ(seen.focusAtOpen, idedtHost);
        EXPECT_TRUE(seen.kindReadOnly);
        EXPECT_FALSE(seen.kindTabStop);
        EXPECT_TRUE(seen.hostTabStop);
        EXPECT_TRUE(seen.headerShown);
        EXPECT_FALSE(seen.extraBox) << "only the boxes of the shown page";
        ASSERT_EQ(seen.password.size(), info.boxCount);
        for (size_t i = 0; i < info.boxCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen.password[i], info.boxes[i].password);
            if (info.boxes[i].password) {
                EXPECT_EQ(seen.mask[i], L'*');
            }
            EXPECT_TRUE(seen.tabStop[i]);
            if (info.boxes[i].maxLength > 0)
                EXPECT_EQ(seen.limit[i], static_cast<UINT>(info.boxes[i].maxLength));
            else
                EXPECT_GT(seen.limit[i], 30000u);
            EXPECT_TRUE(seen.captionShown[i]);
            EXPECT_EQ(seen.hint[i], info.boxes[i].hint);
            EXPECT_TRUE(seen.explanationShown[i]);
        }
        // Centred over the owner (which lies well inside the work area).
        const long w = seen.rect.right - seen.rect.left, h = seen.rect.bottom - seen.rect.top;
        // Example: the owner is 485 wide at x 150, so a dialog 400 wide is expected at 150 + (485
        // − 400) / 2 = 150 + 42 = 192, with integer division.
        EXPECT_EQ(seen.rect.left, ownerRect.left + ((ownerRect.right - ownerRect.left) - w) / 2);
        EXPECT_EQ(seen.rect.top, ownerRect.top + ((ownerRect.bottom - ownerRect.top) - h) / 2);
        EXPECT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
        EXPECT_FALSE(record_.DetailDone);
    }
}

TEST_F(SetIPPBXTest, EnterMovesTheFocusAndNeverPressesSet)
{
    std::vector<int> order;
    std::vector<std::pair<DWORD, DWORD>> carets;
    bool noBox = false;
    std::wstring afterEnter;
    // Code 241 shows page 3, whose four boxes lie between the host box and 設定 in the Enter order.
    const int result = Run(241, [&](Driver &d) {
        d.Type(idedtHost, L"192.168.0.10");
        d.Type(idPageBox + 1, L"secret");
        // Caret put at the start, so the later check shows Enter moves the caret to the end rather
        // than keeping it where it was.
        SendMessageW(d.Item(idedtHost), EM_SETSEL, 0, 0); // caret at the start
        order.push_back(d.FocusId());
        for (int i = 0; i < 5; ++i) {
            d.Key(VK_RETURN);
            order.push_back(d.FocusId());
            DWORD from = 0, to = 0;
            SendMessageW(d.Focus(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            carets.push_back({from, to});
        }
        // 設定 would have raised a box (an error or the question); none within 800 ms after the
        // fifth Enter.
        noBox = d.NoBoxFor(800); // Enter on the last box did not press 設定
        afterEnter = d.Text(idedtHost);
        d.Click(idbtnCancel);
    });
    EXPECT_EQ(result, IDCANCEL);
    const std::vector<int> expected = {idedtHost, idPageBox, idPageBox + 1, idPageBox + 2, idPageBox + 3, idbtnSet};
    EXPECT_EQ(order, expected);
    ASSERT_GE(carets.size(), 2u);
    // The second Enter lands on idPageBox + 1, holding the 6-character "secret", so the caret sits
    // at 6 with an empty selection.
    EXPECT_EQ(carets[1], std::make_pair(DWORD(6), DWORD(6))) << "caret after the password, nothing selected";
    EXPECT_TRUE(noBox);
    EXPECT_EQ(afterEnter, L"192.168.0.10") << "Enter typed nothing into the box";
    EXPECT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SetIPPBXTest, ChecksShowTheirMessagesAndFocusThenNoAndCancelWriteNothing)
{
    struct Step {
        // Page 1 of code 211: the first box is the extension number, the second the telephone
        // number.
        const wchar_t *host, *from, *telno; // page 1 boxes: edtFrom1, edtTelno1
        const wchar_t *message;
        int focus;
    };
    const Step steps[] = {
        {L"", L"", L"", L"IPアドレスを入力してください  ", idedtHost},
        {L"192.168.00.10", L"", L"", L"正しいIPアドレスを入力してください  ", idedtHost},
        {L"１９２.168.0.10", L"", L"", L"正しいIPアドレスを入力してください  ", idedtHost},
        {L"192.168. 0.10", L"", L"", L"正しいIPアドレスを入力してください  ", idedtHost},
        {L" 192.168.0.10 ", L"", L"", L"内線番号を入力してください  ", idPageBox},
        {L"192.168.0.10", L"１０１", L"", L"内線番号は半角で入力してください  ", idPageBox},
        {L"192.168.0.10", L"ﾅｲｾﾝ101", L"", L"電話番号を入力してください  ", idPageBox + 1},
        {L"192.168.0.10", L"101", L"03 1234 5678", L"電話番号は半角の数字とハイフンで入力してください  ",
         idPageBox + 1},
        {L"192.168.0.10", L"101", L"０３-1234", L"電話番号は半角の数字とハイフンで入力してください  ", idPageBox + 1},
        {L"192.168.0.10", L"101", L"03-1234-5678", L"入力した内容で設定をおこないます  \r\nよろしいですか？  ", 0},
    };
    std::vector<BoxSeen> boxes;
    std::vector<int> focus;
    std::vector<std::pair<DWORD, DWORD>> hostCaret;
    RECT dialogRect = {};
    const int result = Run(211, [&](Driver &d) {
        GetWindowRect(d.Dialog(), &dialogRect);
        for (const Step &s : steps) {
            d.Type(idedtHost, s.host);
            d.Type(idPageBox, s.from);
            d.Type(idPageBox + 1, s.telno);
            d.Click(idbtnSet);
            // boxes.size() is the index of the current step, so this compares with the previous
            // step's message; only the first box of each message is photographed.
            const bool first = boxes.empty() || wcscmp(steps[boxes.size() - 1].message, s.message) != 0;
            const std::wstring shot = L"detail-message-" + std::to_wstring(boxes.size());
            // No to the question.
            boxes.push_back(d.Answer(s.focus ? IDOK : IDNO, first ? shot.c_str() : nullptr));
            focus.push_back(d.FocusId());
            DWORD from = 0, to = 0;
            // The host caret is read after every box, whether or not the focus went there.
            SendMessageW(d.Item(idedtHost), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            hostCaret.push_back({from, to});
        }
        d.Click(idbtnCancel);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.size(), sizeof steps / sizeof steps[0]);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(boxes[i].found);
        EXPECT_EQ(boxes[i].text, steps[i].message);
        EXPECT_EQ(boxes[i].caption, kToolCaption);
        // Centred over the dialog.
        const long bw = boxes[i].rect.right - boxes[i].rect.left, bh = boxes[i].rect.bottom - boxes[i].rect.top;
        // Message boxes are centred over the dialog the same way the dialog is over its owner.
        EXPECT_EQ(boxes[i].rect.left, dialogRect.left + ((dialogRect.right - dialogRect.left) - bw) / 2);
        EXPECT_EQ(boxes[i].rect.top, dialogRect.top + ((dialogRect.bottom - dialogRect.top) - bh) / 2);
        // Focus 0 marks the question, after which no focus is checked.
        if (steps[i].focus) {
            EXPECT_EQ(focus[i], steps[i].focus);
        }
    }
    // The refused address: caret after its last character.
    EXPECT_EQ(hostCaret[1], std::make_pair(DWORD(13), DWORD(13)));
    EXPECT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES) << "No, then キャンセル: no file";
    EXPECT_FALSE(record_.DetailDone);
}

TEST_F(SetIPPBXTest, EveryBoxRefusesCharactersTheFileCannotHold)
{
    // "한" (Hangul) has no Shift-JIS form: in any box of any page it is refused with
    // the box's message and the focus there, and nothing is written.
    const auto valid = [](DetailField f) -> std::wstring {
        switch (f) {
        case DetailField::Host: return L"192.168.0.10";
        case DetailField::From: return L"101";
        case DetailField::Telno: return L"0312345678";
        case DetailField::User: return L"201";
        case DetailField::Password: return L"secret";
        }
        return L"";
    };
    // Drops the caption's last character, the "：", which the message leaves out.
    const auto caption = [](const wchar_t *c) { return std::wstring(c).substr(0, wcslen(c) - 1); }; // without "："
    for (const int32_t code : {211, 226, 241, 255, 299, 230}) {
        SCOPED_TRACE(code);
        const DetailPageInfo &info = PageInfo(PageForKind(code));
        // Host first, then the page's boxes; index i maps to idPageBox + i − 1 for i ≥ 1.
        std::vector<const DetailBox *> order = {&kHostBox};
        for (size_t i = 0; i < info.boxCount; ++i)
            order.push_back(&info.boxes[i]);
        std::vector<BoxSeen> seen;
        std::vector<int> focus;
        Run(code, [&](Driver &d) {
            for (size_t bad = 0; bad < order.size(); ++bad) {
                for (size_t i = 0; i < order.size(); ++i) {
                    const std::wstring v = valid(order[i]->field);
                    d.Type(i == 0 ? idedtHost : idPageBox + static_cast<int>(i - 1),
                           i == bad ? v.substr(0, 2) + L"한" + v.substr(2) : v);
                }
                d.Click(idbtnSet);
                // One 設定 press and one answered box for each bad box, so seen and focus line up
                // with order.
                seen.push_back(d.Answer(IDNO)); // No, should the question come
                focus.push_back(d.FocusId());
            }
            d.Click(idbtnCancel);
        });
        ASSERT_EQ(seen.size(), order.size());
        for (size_t bad = 0; bad < order.size(); ++bad) {
            SCOPED_TRACE(bad);
            // Example: host caption "IPアドレス：" gives "IPアドレスに使用できない文字が含まれています  ".
            EXPECT_EQ(seen[bad].text, caption(order[bad]->caption) + L"に使用できない文字が含まれています  ");
            EXPECT_EQ(focus[bad], bad == 0 ? idedtHost : idPageBox + static_cast<int>(bad - 1));
        }
        EXPECT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
        EXPECT_FALSE(record_.DetailDone);
    }
}

TEST_F(SetIPPBXTest, SaveWritesExactlyThePageKeysAndRecordsTheDevice)
{
    BoxSeen question, done;
    const int result = Run(241, [&](Driver &d) {
        // Leading and trailing spaces and half-width katakana go in; the file must still equal the
        // fixture byte for byte.
        d.Type(idedtHost, L" 192.168.1.20");
        d.Type(idPageBox, L"201 ");
        d.Type(idPageBox + 1, L"ｱｲｳabc");
        d.Type(idPageBox + 2, L"0311112222,0333334444");
        d.Type(idPageBox + 3, L"202");
        d.Click(idbtnSet);
        question = d.Answer(IDYES);
        done = d.Answer(IDOK, L"detail-saved");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(question.text, L"入力した内容で設定をおこないます  \r\nよろしいですか？  ");
    EXPECT_EQ(done.text, L"設定が完了しました  ");
    EXPECT_EQ(wt::ReadBytes(IniPath()), Fixture("ip_page3_new.ini"));
    EXPECT_TRUE(record_.DetailDone);
    // The saved device code is recorded along with DetailDone.
    EXPECT_EQ(record_.DetailDevice, 241);
}

TEST_F(SetIPPBXTest, PageFourSavedEmptyKeepsTheEarlierDevicesKeys)
{
    // An earlier device's settings are in place before the dialog opens.
    ASSERT_TRUE(wt::WriteBytes(IniPath(), Fixture("ip_earlier_device.ini")));
    std::wstring hostShown, telnoShown;
    BoxSeen question;
    const int result = Run(255, [&](Driver &d) {
        hostShown = d.Text(idedtHost);
        telnoShown = d.Text(idPageBox);
        d.Type(idedtHost, L"192.168.0.10");
        // The page-4 box is emptied; the save must still keep the earlier device's keys as the
        // fixture has them.
        d.Type(idPageBox, L"");
        d.Click(idbtnSet);
        question = d.Answer(IDYES);
        d.Answer(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(hostShown, L"10.0.0.5") << "the boxes start from the file";
    EXPECT_EQ(telnoShown, L"0312345678,0312345679");
    // With the earlier file present, the question asks to set again rather than to set.
    EXPECT_EQ(question.text, L"入力した内容で再設定します  \r\nよろしいですか？  ");
    EXPECT_EQ(wt::ReadBytes(IniPath()), Fixture("ip_page4_over_earlier.ini"));
    EXPECT_TRUE(record_.DetailDone);
    EXPECT_EQ(record_.DetailDevice, 255);
}

TEST_F(SetIPPBXTest, ReadOnlyFileIsRefusedAndLeftIntact)
{
    const std::string old = Fixture("ip_earlier_device.ini");
    ASSERT_TRUE(wt::WriteBytes(IniPath(), old));
    // The tool cannot write the file, so the save must fail after the question is answered Yes.
    ASSERT_TRUE(SetFileAttributesW(IniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    BoxSeen question, error;
    bool stillOpen = false;
    const int result = Run(299, [&](Driver &d) {
        d.Type(idedtHost, L"192.168.0.10");
        d.Click(idbtnSet);
        question = d.Answer(IDYES, L"detail-question-again");
        error = d.Answer(IDOK, L"detail-write-refused");
        // No box follows the error within 500 ms and the dialog is still shown: the failed save
        // did not close it.
        stillOpen = d.NoBoxFor(500) && IsWindowVisible(d.Dialog());
        d.Click(idbtnCancel);
    });
    // Cleared before any assertion can return early, so the scratch folder can be removed
    // afterwards.
    SetFileAttributesW(IniPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(question.found);
    ASSERT_TRUE(error.found);
    EXPECT_EQ(error.text, DetailSaveFailedText(IniPath())) << "no completion message";
    EXPECT_TRUE(stillOpen) << "the dialog stays open";
    EXPECT_EQ(wt::ReadBytes(IniPath()), old);
    // No temporary file is left beside the settings file.
    EXPECT_EQ(GetFileAttributesW((IniPath() + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(record_.DetailDone) << "nothing recorded";
}

// A damaged "Telport3ip.ini": the notice names the file (and the lines it could not
// read) before the dialog shows; it is answered with a mouse click. The dialog then
// starts from what could be read, and a save keeps the unreadable lines as they were;
// a file too large to read is never written over.
TEST_F(SetIPPBXTest, DamagedFileIsToldFirstAndKeptOnSave)
{
    // The explicit length 13 keeps the embedded zero byte, which constructing from the literal
    // alone would stop at.
    const std::string garbage = std::string("\x01\x82\xff\x00\x7f garbage", 13);
    const std::string damaged = "[IPPBX]\r\nHost=10.0.0.5\r\n" + garbage + "\r\nUser=301\r\n";
    std::string huge = "[IPPBX]\r\nHost=10.0.0.9\r\n";
    // A megabyte of ';' puts the file over 1 MB, so none of it is read.
    huge += std::string(1024 * 1024, ';');
    struct Case {
        const char *name;
        std::string bytes;
        bool wholeFile; // nothing of it could be read
        const wchar_t *hostShown;
    } cases[] = {
        {"a line of random bytes", damaged, false, L"10.0.0.5"},
        {"larger than 1 MB", huge, true, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wt::WriteBytes(IniPath(), c.bytes));
        // Reset for each case, so DetailDone reflects only this case's save.
        record_ = TDetailRecord();
        BoxSeen notice, question, after;
        std::wstring hostShown;
        const int result = Run(
            241,
            [&](Driver &d) {
                // The notice comes before the dialog, answered with a real mouse click.
                notice = d.Answer(IDOK, c.wholeFile ? L"detail-file-unreadable" : L"detail-lines-unreadable", 15000,
                                  true);
                hostShown = d.Text(idedtHost);
                d.Type(idedtHost, L"192.168.1.20");
                d.Type(idPageBox, L"201");
                d.Type(idPageBox + 1, L"abc");
                d.Type(idPageBox + 2, L"0311112222");
                d.Type(idPageBox + 3, L"202");
                d.Click(idbtnSet);
                question = d.Answer(IDYES);
                after = d.Answer(IDOK);
                // In the whole-file case the save fails and the dialog stays open, so it is
                // cancelled; in the other the completion OK closes it.
                if (c.wholeFile)
                    d.Click(idbtnCancel);
            },
            L"模擬 機器", true);
        ASSERT_TRUE(notice.found) << "no notice before the dialog";
        EXPECT_EQ(notice.text, c.wholeFile ? UnreadableSettingsFileText(IniPath())
                                           : UnreadableSettingsLinesText(IniPath(), {3}));
        EXPECT_EQ(hostShown, c.hostShown);
        EXPECT_NE(question.text.find(L"よろしいですか"), std::wstring::npos) << question.text;
        const std::string now = wt::ReadBytes(IniPath());
        if (c.wholeFile) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(after.text, DetailSaveFailedText(IniPath()));
            EXPECT_TRUE(now == c.bytes) << "the file it could not read was written over";
            EXPECT_FALSE(record_.DetailDone);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(after.text, L"設定が完了しました  ");
            // The unreadable line is written back with its line ends intact.
            EXPECT_NE(now.find("\r\n" + garbage + "\r\n"), std::string::npos) << "the unreadable line was lost";
            EXPECT_NE(now.find("Host=192.168.1.20"), std::string::npos);
            EXPECT_NE(now.find("User=201"), std::string::npos);
            EXPECT_TRUE(record_.DetailDone);
        }
    }
}

} // namespace
