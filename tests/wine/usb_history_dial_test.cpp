// Stored calls and dial-out of the USB terminal adapters end to end: the real
// Telport3.dll under Wine with the ITUSB.DLL simulator in the prefix's system
// directory, a real host window, and the dial prompt found as a real window and
// operated through its button from a second thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../telport3/win/module_files.h"
#include "../history_guard.h"
#include "host_window.h"
#include "itusb_sim_control.h"
#include "telport3.h"

namespace {

// Entry points resolved once per suite from the loaded Telport3.dll. dialForm points at the
// exported variable itself, so *dialForm always reads the form pointer the library holds at that
// moment.
struct Exports {
    HMODULE module = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;
    PFN_GetHistoryEx historyEx = nullptr;
    PFN_TelportDialEx dialEx = nullptr;
    void **dialForm = nullptr; // the exported variable _DialForm
};

// A 39-byte stored call of the USB family: number digits (kind 0xFF) or a kind alone.
std::vector<BYTE> UsbEntry(BYTE kind, const std::string &digits, BYTE day)
{
    std::vector<BYTE> e(39, 0);
    e[0] = kind;
    e[1] = static_cast<BYTE>(digits.size());
    // Digits are packed two to a byte from byte 2, with the even-indexed digit in the high nibble.
    // For example, "117" gives e[1] = 3, e[2] = 0x11 and e[3] = 0x70. An empty digit string leaves
    // bytes 1 to 29 zero, which the kind-only entries rely on.
    for (size_t k = 0; k < digits.size(); ++k)
        e[2 + k / 2] |= static_cast<BYTE>(k % 2 == 0 ? (digits[k] - '0') << 4 : (digits[k] - '0'));
    // Bytes 30 to 32 come back as the record's eight-character Year text, whose last two
    // characters come from e[32]. The test below checks an entry built with day 0x07.
    e[30] = 0x26;
    e[31] = 0x01;
    e[32] = day;
    // Bytes 34 to 36 come back as the six-character Hour text: 0x10, 0x45 and 0x30 give "104530"
    // in the test below.
    e[34] = 0x10;
    e[35] = 0x45;
    e[36] = 0x30;
    return e;
}

// A 66-byte stored call of the ITMUX family: e[1] is set to 1, the kind goes at byte 2 and the
// number as plain characters from byte 4. The number has to fit in bytes 4 to 55, because the date
// fields start at byte 56.
std::vector<BYTE> TaEntry(BYTE kind, const std::string &number, BYTE day)
{
    std::vector<BYTE> e(66, 0);
    e[1] = 1;
    e[2] = kind;
    std::memcpy(e.data() + 4, number.data(), number.size());
    e[56] = 0x26;
    e[57] = 0x20;
    e[58] = 0x02;
    e[59] = day;
    // Bytes 61 to 63 come back as the Hour text: 0x08, 0x09 and 0x10 give "080910" in the ITMUX
    // history test.
    e[61] = 0x08;
    e[62] = 0x09;
    e[63] = 0x10;
    return e;
}

// One request the simulator recorded: its control code and the first 54 bytes of its input, as
// Requests copies them.
struct Request {
    DWORD code;
    std::vector<BYTE> in;
};

// Windows of this process's other threads, found by class and caption.
HWND WaitForWindow(const wchar_t *cls, const wchar_t *caption, DWORD ms)
{
    // Polls every 10 ms and accepts only a visible match, so a window still being built is not
    // taken. The unsigned tick difference stays correct across a GetTickCount wraparound. Returns
    // nullptr once ms have passed.
    const DWORD start = GetTickCount();
    for (;;) {
        HWND w = FindWindowW(cls, caption);
        if (w && IsWindowVisible(w))
            return w;
        if (GetTickCount() - start > ms)
            return nullptr;
        Sleep(10);
    }
}

// Reads at most 255 characters, so a longer text comes back cut short and would then fail the
// exact comparisons made with it.
std::wstring Text(HWND w)
{
    wchar_t buf[256] = {};
    GetWindowTextW(w, buf, 256);
    return buf;
}

// The texts of a window's static controls, in order.
std::vector<std::wstring> StaticTexts(HWND parent)
{
    // Walks the direct children in the order GetWindow yields them. The class name is compared
    // without case, and statics with no text are skipped.
    std::vector<std::wstring> texts;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        if (lstrcmpiW(cls, L"Static") == 0 && !Text(c).empty())
            texts.push_back(Text(c));
    }
    return texts;
}

// Returns the first direct child of any class whose text equals text exactly, or nullptr if none
// does.
HWND ChildWithText(HWND parent, const wchar_t *text)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (Text(c) == text)
            return c;
    return nullptr;
}

// A control's rectangle in its parent's client area.
RECT ClientRectOf(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // Maps both corners at once, reading the RECT as two POINTs, from screen coordinates into the
    // parent's client area.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// A real left click in the middle of a window, as the user makes it: the pointer moved
// there and the button pressed and released through the system's input queue.
void ClickOn(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    // Centre of the window in screen coordinates; the click lands on whichever window is topmost
    // at that point.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    SetCursorPos(x, y);
    INPUT in[3] = {};
    for (INPUT &i : in)
        i.type = INPUT_MOUSE;
    // Absolute mouse coordinates run from 0 to 65535 across the screen. On a 1280-pixel-wide
    // screen, x = 640 gives 640 * 65535 / 1279 = 32793.
    in[0].mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in[0].mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
}

// Makes the creation of every dial prompt on this thread fail after the window got as
// far as WM_NCCREATE: a CBT hook subclasses the new window, whose WM_CREATE then
// answers -1 (as a form whose creation handler fails). Right after the window has
// released the form, the heap blocks the form's memory goes back to are handed out
// again, filled with a pattern: a library that still wrote into the form, or freed
// it a second time, spoils the pattern.
class FailingPromptCreation {
public:
    // self_ is static, so only one instance may live at a time. The hook covers only the calling
    // thread, which must be the thread that creates the prompt, the one calling TelportDialEx.
    FailingPromptCreation()
    {
        self_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &FailingPromptCreation::Cbt, nullptr, GetCurrentThreadId());
    }
    // Unhooks before freeing the blocks, so no further prompt is subclassed while the blocks go
    // back to the heap.
    ~FailingPromptCreation()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        for (unsigned char *block : blocks_)
            std::free(block);
        self_ = nullptr;
    }
    bool Hooked() const { return hook_ != nullptr; }
    int Failed() const { return failed_; }
    // Blocks whose pattern changed after they were handed out.
    int SpoiledBlocks() const
    {
        // Each block counts once, at its first byte that no longer holds kPattern.
        int spoiled = 0;
        for (size_t i = 0; i < blocks_.size(); ++i)
            for (size_t k = 0; k < sizes_[i]; ++k)
                if (blocks_[i][k] != kPattern) {
                    ++spoiled;
                    break;
                }
        return spoiled;
    }

private:
    static constexpr unsigned char kPattern = 0x5A;

    static LRESULT CALLBACK Cbt(int code, WPARAM wParam, LPARAM lParam)
    {
        // Runs before the new window gets any message. Only windows of class TDialForm are
        // subclassed; every other creation passes through unchanged.
        if (code == HCBT_CREATEWND && self_) {
            wchar_t cls[32] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 32);
            if (lstrcmpW(cls, L"TDialForm") == 0)
                self_->original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                    reinterpret_cast<HWND>(wParam), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        FailingPromptCreation *self = self_;
        // Answering -1 without calling the saved procedure makes the creation fail. By then
        // WM_NCCREATE has already gone through the form's own procedure.
        if (message == WM_CREATE) {
            ++self->failed_;
            return -1;
        }
        // Every other message, WM_NCDESTROY included, reaches the form's procedure first. The
        // blocks are taken only after that procedure has returned from WM_NCDESTROY.
        const LRESULT result = CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
        if (message == WM_NCDESTROY)
            self->TakeFreedBlocks();
        return result;
    }
    void TakeFreedBlocks()
    {
        // Thirty-one sizes from 16 to 256 bytes in steps of 8, eight blocks of each, make 248
        // allocations over the small sizes the freed memory may be handed out again in. A failed
        // malloc is simply skipped.
        for (size_t size = 16; size <= 256; size += 8)
            for (int n = 0; n < 8; ++n) {
                unsigned char *block = static_cast<unsigned char *>(std::malloc(size));
                if (!block)
                    continue;
                std::memset(block, kPattern, size);
                blocks_.push_back(block);
                sizes_.push_back(size);
            }
    }

    // Lets the static hook and window procedures reach the live instance; it is set in the
    // constructor and cleared in the destructor.
    static FailingPromptCreation *self_;
    HHOOK hook_ = nullptr;
    // The form's procedure saved at HCBT_CREATEWND. Only one is kept, which matches the single
    // prompt creation the test expects.
    WNDPROC original_ = nullptr;
    // Counts the WM_CREATE messages answered with -1; the test expects exactly one.
    int failed_ = 0;
    std::vector<unsigned char *> blocks_;
    std::vector<size_t> sizes_;
};
FailingPromptCreation *FailingPromptCreation::self_ = nullptr;

class UsbHistoryDial : public ::testing::Test {
protected:
    // Runs once for the whole suite: the library stays loaded across tests, while the simulator is
    // installed and loaded per test in SetUp.
    static void SetUpTestSuite()
    {
        dll_.module = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
        ASSERT_NE(dll_.module, nullptr);
        dll_.openEx = EntryOf<PFN_OpenCommLineEx>(dll_.module, "OpenCommLineEx");
        dll_.closeEx = EntryOf<PFN_CloseCommLineEx>(dll_.module, "CloseCommLineEx");
        dll_.historyEx = EntryOf<PFN_GetHistoryEx>(dll_.module, "GetHistoryEx");
        dll_.dialEx = EntryOf<PFN_TelportDialEx>(dll_.module, "TelportDialEx");
        dll_.dialForm = EntryOf<void **>(dll_.module, "_DialForm");
        ASSERT_TRUE(dll_.openEx && dll_.closeEx && dll_.historyEx && dll_.dialEx && dll_.dialForm);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(dll_.module);
        ItusbSim::Remove();
    }
    void SetUp() override
    {
        // A driver module still loaded here means some earlier reference was never released. The
        // dial tests check exactly that release, so each test must start without one.
        ASSERT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "driver still loaded from before";
        ASSERT_TRUE(ItusbSim::Install()) << GetLastError();
        ASSERT_TRUE(sim_.Load());
        setUsbStored_ = EntryOf<PFN_Sim_SetUsbStoredCalls>(sim_.module, "Sim_SetUsbStoredCalls");
        setTaStored_ = EntryOf<PFN_Sim_SetTaStoredCalls>(sim_.module, "Sim_SetTaStoredCalls");
        setDialAnswers_ = EntryOf<PFN_Sim_SetDialAnswers>(sim_.module, "Sim_SetDialAnswers");
        setReadyScript_ = EntryOf<PFN_Sim_SetDialReadyScript>(sim_.module, "Sim_SetDialReadyScript");
        setSilent_ = EntryOf<PFN_Sim_SetSilent>(sim_.module, "Sim_SetSilent");
        getRequest_ = EntryOf<PFN_Sim_GetRequest>(sim_.module, "Sim_GetRequest");
        failNextOfCode_ = EntryOf<PFN_Sim_FailNextOfCode>(sim_.module, "Sim_FailNextOfCode");
        ASSERT_TRUE(setUsbStored_ && setTaStored_ && setDialAnswers_ && setReadyScript_ && setSilent_ &&
                    getRequest_ && failNextOfCode_);
        // Clears the simulator's state, recorded requests and counters, so Requests and counter()
        // reflect only the current test.
        sim_.reset();
    }
    void TearDown() override
    {
        // The line is closed first, then the test's own reference to the simulator is released, so
        // the next SetUp can check that none is left.
        if (open_)
            dll_.closeEx(0);
        open_ = false;
        sim_.Unload();
    }
    // Opens the line and waits until its thread holds the driver (the first poll, or
    // the device open).
    void Open(int32_t type)
    {
        // Port 0, with the last argument 1 as in every test here. A nonzero result stops the test
        // at once.
        ASSERT_EQ(dll_.openEx(0, host_.hwnd(), 0, type, 1), 0);
        open_ = true;
        // Types 32 and 34 poll the status block, so the first poll shows the thread holds the
        // driver. The other types arm a notification instead, counted as SIM_COUNT_ARMED.
        const int which = type == 32 || type == 34 ? SIM_COUNT_STATUS_POLLS : SIM_COUNT_ARMED;
        ASSERT_TRUE(host_.PumpUntil([&] { return sim_.counter(which) >= 1; }, 5000));
    }
    std::vector<Request> Requests()
    {
        std::vector<Request> out;
        // Index -1 with no buffer asks only for the number of recorded requests. Each request is
        // then fetched by index into a 54-byte buffer.
        const LONG n = getRequest_(-1, nullptr, nullptr, 0);
        for (LONG i = 0; i < n; ++i) {
            Request r{0, std::vector<BYTE>(54)};
            getRequest_(i, &r.code, r.in.data(), 54);
            out.push_back(r);
        }
        return out;
    }
    std::vector<DWORD> Codes()
    {
        std::vector<DWORD> codes;
        for (const Request &r : Requests())
            codes.push_back(r.code);
        return codes;
    }
    void SetProgress(int port, BYTE waiting)
    {
        // One byte per port index from 0 to 6: nonzero means the device still waits for the
        // handset on that port, zero means the call went out. The first argument 1 is the answer
        // that accepts the dial; UsbFailureBoxesCarryTheirTexts passes 0 to make the device refuse
        // it.
        BYTE progress[7] = {};
        progress[port] = waiting;
        setDialAnswers_(1, progress);
    }

    // Static, so the DLL handle and entry points survive from one test of the suite to the next.
    static Exports dll_;
    ItusbSim sim_;
    HostWindow host_;
    bool open_ = false;
    PFN_Sim_SetUsbStoredCalls setUsbStored_ = nullptr;
    PFN_Sim_SetTaStoredCalls setTaStored_ = nullptr;
    PFN_Sim_SetDialAnswers setDialAnswers_ = nullptr;
    PFN_Sim_SetDialReadyScript setReadyScript_ = nullptr;
    PFN_Sim_SetSilent setSilent_ = nullptr;
    PFN_Sim_GetRequest getRequest_ = nullptr;
    PFN_Sim_FailNextOfCode failNextOfCode_ = nullptr;
};
Exports UsbHistoryDial::dll_;

// ---- stored calls -----------------------------------------------------------------------

TEST_F(UsbHistoryDial, UsbPagesReversedWithinCount)
{
    // Entry 7 is a kind-only call of kind 0x01, and the other 24 carry numbers 0312345100 to
    // 0312345124, so each reversed result can be matched by its index.
    std::vector<BYTE> entries;
    for (int i = 0; i < 25; ++i) {
        const auto e = i == 7 ? UsbEntry(0x01, "", 0x07) : UsbEntry(0xFF, "0312345" + std::to_string(100 + i), 0x10);
        entries.insert(entries.end(), e.begin(), e.end());
    }
    setUsbStored_(entries.data(), 25);
    Open(32);

    // count 5: 5 / 10 = 0 pages, nothing asked of the device.
    THistoryRecord small[6] = {};
    // A guard record one past the count catches any write beyond it.
    small[5] = Guard();
    int32_t count = 5;
    ASSERT_EQ(dll_.historyEx(0, &count, small), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(IsGuard(small[5]));

    // The guard sits at index 50, just past the count of 50 passed in.
    std::vector<THistoryRecord> buffer(51, THistoryRecord{});
    buffer[50] = Guard();
    count = 50;
    ASSERT_EQ(dll_.historyEx(0, &count, buffer.data()), 0);
    ASSERT_EQ(count, 25);
    EXPECT_STREQ(buffer[0].Number, "0312345124") << "the device's last entry comes first";
    EXPECT_STREQ(buffer[24].Number, "0312345100");
    // Reversal puts device entry 7 at index 24 - 7 = 17, and its kind 0x01 comes back as the
    // number "P".
    EXPECT_STREQ(buffer[17].Number, "P");
    EXPECT_EQ(std::string(buffer[17].Year, 8), "20260107");
    EXPECT_EQ(std::string(buffer[0].Hour, 6), "104530");
    // Index 25, the first slot past the 25 results, stays zeroed.
    EXPECT_EQ(buffer[25].Number[0], 0);
    EXPECT_TRUE(IsGuard(buffer[50]));
    // Pages 0, 1, 2: the third ends with kind 0x4E.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The first input byte of each request is the page index, 0, 1 and 2 in order, because 25
    // entries need three pages of ten.
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(requests[p].code, 0x80000010u);
        EXPECT_EQ(requests[p].in[0], p);
    }

    // A first entry of kind 0x4E ends the read at once.
    sim_.reset();
    setUsbStored_(nullptr, 0);
    count = 50;
    ASSERT_EQ(dll_.historyEx(0, &count, buffer.data()), 0);
    EXPECT_EQ(count, 0);
    // Exactly one page is read before the end marker stops the read.
    EXPECT_EQ(Requests().size(), 1u);

    // Two failed reads of a page running: 1, count untouched.
    failNextOfCode_(0x80000010, 2);
    count = 50;
    EXPECT_EQ(dll_.historyEx(0, &count, buffer.data()), 1);
    // The count keeps the 50 it was given; it is not set to zero.
    EXPECT_EQ(count, 50);
}

TEST_F(UsbHistoryDial, ItmuxBufferReversedAndAnUnansweredReadGivesNothingAfterFiveSeconds)
{
    std::vector<BYTE> entries;
    // Three entries in device order; the third is the newest, so reversal brings it first.
    for (const auto &e : {TaEntry(0xFF, "0312345678", 0x01), TaEntry(0x03, "", 0x02), TaEntry(0xFF, "0451234567", 0x03)})
        entries.insert(entries.end(), e.begin(), e.end());
    setTaStored_(entries.data(), 3);
    Open(36);

    THistoryRecord buffer[3] = {THistoryRecord{}, THistoryRecord{}, Guard()};
    // With a count of 2 of the 3 stored, only the last two device entries return, newest first,
    // and buffer[2] has to stay a guard.
    int32_t count = 2;
    ASSERT_EQ(dll_.historyEx(0, &count, buffer), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(buffer[0].Number, "0451234567");
    // Device entry 2, kind 0x03 with no number, comes back as the number "C".
    EXPECT_STREQ(buffer[1].Number, "C");
    EXPECT_EQ(std::string(buffer[1].Year, 8), "20260202");
    EXPECT_EQ(std::string(buffer[1].Hour, 6), "080910");
    EXPECT_TRUE(IsGuard(buffer[2]));

    // The simulator stops answering; the read gives up after its wait, still returns 0 and sets
    // count to 0.
    setSilent_(1);
    count = 2;
    const DWORD start = GetTickCount();
    ASSERT_EQ(dll_.historyEx(0, &count, buffer), 0);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(count, 0);
    // The bounds around five seconds leave room for tick granularity and scheduling under Wine.
    EXPECT_GE(took, 4800u);
    EXPECT_LT(took, 8000u);
}

TEST_F(UsbHistoryDial, NegativeCountIsRefusedAndLeftAsItWas)
{
    // One type of each family: 32 for USB and 36 for ITMUX.
    for (int32_t type : {32, 36}) {
        SCOPED_TRACE(type);
        sim_.reset();
        Open(type);
        // INT32_MIN is included as the extreme of the negative range.
        for (int32_t count : {-1, -10, INT32_MIN}) {
            SCOPED_TRACE(count);
            THistoryRecord buffer[1] = {Guard()};
            int32_t inOut = count;
            EXPECT_EQ(dll_.historyEx(0, &inOut, buffer), TP_HISTORY_FAILED);
            EXPECT_EQ(inOut, count);
            EXPECT_TRUE(IsGuard(buffer[0]));
        }
        EXPECT_TRUE(Codes().empty()) << "nothing asked of the device";
        // Closed inside the loop so the next type opens fresh; open_ is cleared so TearDown does
        // not close the line again.
        dll_.closeEx(0);
        open_ = false;
    }
}

// ---- dial-out ---------------------------------------------------------------------------

TEST_F(UsbHistoryDial, UsbDialPromptUpUntilCancelPressed)
{
    // Type 34 of the USB family. The ready script answers three questions with 2 and the fourth
    // with 1, one answer per question.
    Open(34);
    const BYTE ready[] = {2, 2, 2, 1};
    setReadyScript_(ready, 4);
    SetProgress(2, 1); // waiting for the handset on port 2

    // Everything below is written by the user thread and read by the main thread only after join,
    // which orders those accesses.
    std::atomic<bool> checked{false};
    std::atomic<DWORD> promptAfterMs{0};
    RECT window = {}, client = {}, cancel = {}, label1 = {}, label2 = {};
    std::vector<std::wstring> labels;
    void *formWhileUp = nullptr;
    LOGFONTW font = {};
    bool hasIcon = false;
    HICON iconShown = nullptr;
    RECT icon = {};
    const DWORD start = GetTickCount();
    std::thread user([&] {
        // Waits up to 15 s, since the prompt appears only after all the ready questions have been
        // answered.
        HWND prompt = WaitForWindow(L"TDialForm", L"ダイヤル発信", 15000);
        if (!prompt)
            return;
        promptAfterMs = GetTickCount() - start;
        GetWindowRect(prompt, &window);
        GetClientRect(prompt, &client);
        // Read from the user thread while the prompt is up; the main thread is still inside
        // TelportDialEx at this point.
        formWhileUp = *dll_.dialForm;
        labels = StaticTexts(prompt);
        HWND l1 = ChildWithText(prompt, L"発信準備が完了しました");
        HWND l2 = ChildWithText(prompt, L"現在鼓動している受話器を取ることで発信します");
        if (l1) {
            label1 = ClientRectOf(l1);
            HFONT f = reinterpret_cast<HFONT>(SendMessageW(l1, WM_GETFONT, 0, 0));
            if (f)
                GetObjectW(f, sizeof font, &font);
        }
        // Keeps the last child that answers STM_GETICON with a handle; a child returning 0 shows
        // no icon.
        for (HWND c = GetWindow(prompt, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (HICON shown = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0))) {
                hasIcon = true;
                iconShown = shown;
                icon = ClientRectOf(c);
            }
        if (l2)
            label2 = ClientRectOf(l2);
        HWND button = ChildWithText(prompt, L"キャンセル");
        if (button) {
            cancel = ClientRectOf(button);
            Sleep(300); // the prompt stays up meanwhile
            // SendMessageW blocks this thread until the prompt's thread, the main thread pumping
            // inside TelportDialEx, has handled the click.
            SendMessageW(button, BM_CLICK, 0, 0);
        }
        checked = true;
    });
    // Returns only after the prompt has closed; the user thread works the prompt in the meantime.
    dll_.dialEx(0, 2, "03-1234-5678");
    user.join();

    ASSERT_TRUE(checked) << "no prompt";
    EXPECT_GE(promptAfterMs.load(), 500u + 3 * 500u) << "three answers 'not yet' before 'ready'";
    // Exact pixel geometry of the prompt and its controls, compared as the library lays them out.
    EXPECT_EQ(window.left, 303);
    EXPECT_EQ(window.top, 444);
    EXPECT_EQ(client.right, 311);
    EXPECT_EQ(client.bottom, 97);
    EXPECT_EQ(cancel.left, 224);
    EXPECT_EQ(cancel.top, 60);
    EXPECT_EQ(cancel.right - cancel.left, 75);
    EXPECT_EQ(cancel.bottom - cancel.top, 25);
    EXPECT_EQ(label1.left, 56);
    EXPECT_EQ(label1.top, 12);
    EXPECT_EQ(label2.left, 56);
    EXPECT_EQ(label2.top, 32);
    EXPECT_EQ(label2.right - label2.left, 243);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"ＭＳ Ｐゴシック");
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_TRUE(hasIcon) << "imgIcon shows the form's icon";
    // This host's icon group has a name, not a number (MAINICON, as the tool's own).
    const HICON hostIcon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 32, 32, LR_SHARED));
    ASSERT_NE(hostIcon, nullptr) << "the test program carries MAINICON";
    EXPECT_EQ(iconShown, hostIcon) << "the host program's own icon, found by its name";
    EXPECT_EQ(icon.left, 12);
    EXPECT_EQ(icon.top, 12);
    EXPECT_EQ(icon.right - icon.left, 33);
    EXPECT_EQ(icon.bottom - icon.top, 33);
    EXPECT_NE(formWhileUp, nullptr) << "_DialForm while the prompt is up";
    EXPECT_EQ(*dll_.dialForm, nullptr) << "and null after";
    EXPECT_EQ(FindWindowW(L"TDialForm", nullptr), nullptr);

    // The dial, four questions, progress reads, then the cancel with the very request.
    const auto requests = Requests();
    ASSERT_GE(requests.size(), 7u);
    // In the dial request, byte 1 is the digit count, 10 with the dashes dropped, followed by the
    // digits two per byte as in UsbEntry: "0312345678" gives 0x03 0x12 0x34 0x56 0x78.
    EXPECT_EQ(requests.front().code, 0x80000015u);
    EXPECT_EQ(std::vector<BYTE>(requests.front().in.begin(), requests.front().in.begin() + 8),
              (std::vector<BYTE>{8, 10, 0x03, 0x12, 0x34, 0x56, 0x78, 0}));
    EXPECT_EQ(requests.front().in[30], 0x04) << "port 2";
    // Requests 1 to 4 are the four questions answered by the four-entry ready script.
    for (size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(requests[i].code, 0x80000016u);
    // Request 5 is the first progress read, made once the device has answered that it is ready.
    EXPECT_EQ(requests[5].code, 0x80000018u);
    EXPECT_EQ(requests.back().code, 0x80000017u);
    EXPECT_EQ(std::vector<BYTE>(requests.back().in.begin(), requests.back().in.begin() + 31),
              std::vector<BYTE>(requests.front().in.begin(), requests.front().in.begin() + 31));
}

TEST_F(UsbHistoryDial, UsbPromptClosesItselfWhenTheHandsetIsLifted)
{
    // The device thread sets the port's progress byte to 0 after the prompt has been up for 500
    // ms, and the prompt must then close with no user action.
    Open(32);
    SetProgress(1, 1);
    std::atomic<bool> seen{false};
    std::thread device([&] {
        if (WaitForWindow(L"TDialForm", L"ダイヤル発信", 10000)) {
            seen = true;
            Sleep(500);
            SetProgress(1, 0); // the call went out
        }
    });
    const DWORD start = GetTickCount();
    dll_.dialEx(0, 1, "117");
    const DWORD took = GetTickCount() - start;
    device.join();
    EXPECT_TRUE(seen);
    // dialEx has to return soon after the prompt closes itself.
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(*dll_.dialForm, nullptr);
    // When the call went out, no request of the cancel code may appear.
    for (DWORD code : Codes())
        EXPECT_NE(code, 0x80000017u) << "no cancel";
}

TEST_F(UsbHistoryDial, PromptOutlivesTheLineThreadUnloadingTheDriver)
{
    // The line's thread ends on two failed polls while the prompt is up and unloads
    // the driver; this test lets go of its own reference too. The dial keeps reading
    // progress until Cancel, so it must hold the driver itself.
    Open(32);
    SetProgress(1, 1);
    std::atomic<bool> pressed{false};
    std::thread user([&] {
        HWND prompt = WaitForWindow(L"TDialForm", L"ダイヤル発信", 10000);
        if (!prompt)
            return;
        // Polls are counted from here. Code 17 fails twice, and the loop below waits until both
        // failing polls have happened, up to 10 s.
        const LONG polls = sim_.counter(SIM_COUNT_STATUS_POLLS);
        failNextOfCode_(17, 2);
        const DWORD start = GetTickCount();
        while (sim_.counter(SIM_COUNT_STATUS_POLLS) < polls + 2 && GetTickCount() - start < 10000)
            Sleep(20);
        // Drops the test's own reference to the driver, so only the library's references remain.
        sim_.Unload();
        Sleep(1500); // the thread reports 313 and unloads; progress reads go on meanwhile
        HWND button = ChildWithText(prompt, L"キャンセル");
        if (button) {
            SendMessageW(button, BM_CLICK, 0, 0);
            pressed = true;
        }
    });
    dll_.dialEx(0, 1, "117");
    user.join();

    ASSERT_TRUE(pressed) << "no prompt, or no Cancel button";
    EXPECT_EQ(*dll_.dialForm, nullptr);
    // Lets the posted line error reach the host window before the notes are scanned.
    host_.PumpFor(200);
    bool lineError = false;
    for (const Notification &n : host_.notes)
        lineError = lineError || (n.message == WM_LINEERROR && n.code == 313);
    EXPECT_TRUE(lineError) << "the line's thread ended on the failed polls";
    // With the test's reference gone, the module unloads only if the dial released its own
    // reference after Cancel.
    EXPECT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "the dial let go of the driver";
}

TEST_F(UsbHistoryDial, QuitPendingDuringThePromptWaitsUntilTheDialHasEnded)
{
    // The host's loop is ending (WM_QUIT posted) when it dials. The prompt must still
    // answer the user, the loop must not spin, and the quit must reach the host's own
    // loop once, after the dial.
    Open(32);
    // Port 1 keeps waiting for the handset, so the prompt stays up until it is clicked.
    SetProgress(1, 1);
    std::atomic<bool> clicked{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<double> callsPerSecond{0};
    std::thread user([&] {
        HWND prompt = WaitForWindow(L"TDialForm", L"ダイヤル発信", 15000);
        if (!prompt)
            return;
        // Driver calls over about one second with the prompt up; a loop spinning on the pending
        // WM_QUIT would push this rate far past the bound.
        const LONG before = sim_.counter(SIM_COUNT_CONTROL_CALLS);
        const DWORD start = GetTickCount();
        Sleep(1000);
        callsPerSecond = (sim_.counter(SIM_COUNT_CONTROL_CALLS) - before) * 1000.0 /
                         static_cast<double>(GetTickCount() - start);
        HWND button = ChildWithText(prompt, L"キャンセル");
        if (!button)
            return;
        // A real click through the input queue, so the prompt's message loop must retrieve and
        // dispatch it. A BM_CLICK from here would arrive as a sent message instead.
        ClickOn(button);
        clicked = true;
        // A prompt that does not answer the click: the device stops waiting, so that
        // the dial ends all the same.
        const DWORD clickedAt = GetTickCount();
        while (IsWindow(prompt) && GetTickCount() - clickedAt < 5000)
            Sleep(20);
        if (IsWindow(prompt)) {
            gaveUp = true;
            SetProgress(1, 0);
        }
    });
    // Puts WM_QUIT into this thread's queue before the dial, with the exit code 7 checked below.
    PostQuitMessage(7);
    dll_.dialEx(0, 1, "117");
    user.join();

    ASSERT_TRUE(clicked) << "no prompt, or no Cancel button";
    EXPECT_FALSE(gaveUp) << "the prompt did not answer the click";
    const std::vector<DWORD> codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0x80000017u), codes.end()) << "the cancel request";
    EXPECT_LT(callsPerSecond.load(), 100.0) << "driver calls a second while the prompt was up";
    EXPECT_EQ(*dll_.dialForm, nullptr);
    MSG msg;
    // The quit must still be queued after the dial, with its exit code 7, and only once.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is kept for the host";
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "and posted once";
}

TEST_F(UsbHistoryDial, PromptThatCannotBeCreatedCancelsTheDialAndLeavesItsMemoryAlone)
{
    Open(32);
    SetProgress(1, 1);
    {
        // The scope ends before the checks below, unhooking and freeing the pattern blocks.
        FailingPromptCreation failing;
        ASSERT_TRUE(failing.Hooked());
        // With the prompt's creation failing, the dial returns without any user action.
        dll_.dialEx(0, 1, "117");
        EXPECT_EQ(failing.Failed(), 1) << "one prompt creation, failed in WM_CREATE";
        // Checked inside the scope, while the pattern blocks are still held.
        EXPECT_EQ(failing.SpoiledBlocks(), 0) << "the library used the form after its window had freed it";
    }
    EXPECT_EQ(*dll_.dialForm, nullptr);
    EXPECT_EQ(FindWindowW(L"TDialForm", nullptr), nullptr);
    const std::vector<DWORD> codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 0x80000017u) << "without a prompt the dial is cancelled";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x80000018u), 0) << "no progress read without a prompt";
}

TEST_F(UsbHistoryDial, UsbFailureBoxesCarryTheirTexts)
{
    Open(32);
    // Each case sets the device's answer to the dial and whether the dial request itself fails.
    struct Case {
        const char *name;
        bool failDial;
        BYTE ready;
        std::vector<std::wstring> texts;
    };
    const Case cases[] = {
        {"the dial request fails", true, 1, {L"ダイヤル発信失敗"}},
        {"the device says no", false, 0, {L"ダイヤル発信失敗\n受話器を置いた状態で発信ボタンを押してください"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim_.reset();
        BYTE progress[7] = {};
        // A ready answer of 0 makes the device refuse the dial; the progress bytes are all zero.
        setDialAnswers_(c.ready, progress);
        // Fails the next dial request, code 0x80000015, once.
        if (c.failDial)
            failNextOfCode_(0x80000015, 1);
        std::vector<std::wstring> texts;
        std::wstring caption;
        std::thread user([&] {
            // Message boxes have the dialog class #32770, and their caption is the library's file
            // name.
            HWND box = WaitForWindow(L"#32770", L"Telport3.dll", 10000);
            if (!box)
                return;
            caption = Text(box);
            // The second case's text is a single static holding a line break, not two statics.
            texts = StaticTexts(box);
            // Posted rather than sent, so this thread does not wait on the box's thread; IDOK
            // closes the box and lets dialEx return.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        dll_.dialEx(0, 1, "0312345678");
        user.join();
        EXPECT_EQ(caption, L"Telport3.dll");
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(FindWindowW(L"TDialForm", nullptr), nullptr) << "no prompt after a failure";
    }
}

TEST_F(UsbHistoryDial, ItmuxDialCarriesTheTaRequestAndWaitsAtMostFiveSeconds)
{
    // Type 38 of the ITMUX family, where the dial makes one request and shows no prompt.
    Open(38);
    DWORD start = GetTickCount();
    dll_.dialEx(0, 3, "03-1234-5678");
    EXPECT_LT(GetTickCount() - start, 2000u);
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Request code 67: byte 0 is the digit count, and the digits follow as plain characters from
    // byte 1. The 12 characters of "03-1234-5678" give 10 digits.
    EXPECT_EQ(requests[0].code, 67u);
    EXPECT_EQ(requests[0].in[0], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(requests[0].in.data() + 1), 10), "0312345678");
    EXPECT_EQ(requests[0].in[53], 2) << "port 3";

    // Left unanswered, the dial waits about five seconds and then returns.
    setSilent_(1);
    start = GetTickCount();
    dll_.dialEx(0, 1, "1");
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 4800u);
    EXPECT_LT(took, 8000u);
}

TEST_F(UsbHistoryDial, PortFourSendsNothing)
{
    // Port 4 on one type of each family: no request is made and no prompt appears.
    for (int32_t type : {32, 36}) {
        SCOPED_TRACE(type);
        sim_.reset();
        Open(type);
        dll_.dialEx(0, 4, "0312345678");
        EXPECT_TRUE(Codes().empty());
        EXPECT_EQ(FindWindowW(L"TDialForm", nullptr), nullptr);
        dll_.closeEx(0);
        open_ = false;
    }
}

} // namespace
