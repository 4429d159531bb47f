// TTelportDLL against the real Telport3.dll, the Telport3ip simulator and libraries
// that cannot be bound; a binding that fails hands its message to the caller.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "telport.h"
#include "text_convert.h"
#include "texts.h"
#include "wine_helpers.h"

using lintest::TTelportDLL;

namespace {

// A window of the test thread that records the notifications it is sent.
struct Notification {
    // The notification message id, one of the three that HostProc records.
    UINT message;
    int32_t code;
    std::string text;
    WPARAM wParam;
    // True when InSendMessageEx reports ISMEX_SEND, meaning the message came through SendMessage
    // from another thread; a message sent within this thread leaves it false.
    bool sentFromOtherThread;
};
// Global so the window procedure, which gets no pointer to the fixture, can append to it. SetUp
// clears it before each test.
std::vector<Notification> g_received;

// For the three notification messages, lParam points at a TNotifyData. Text is copied by Length,
// not up to a terminator, so embedded or unterminated bytes are kept exactly as sent. These
// messages return 0; every other message goes to the default procedure.
LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CALLERNUMBER || msg == WM_LINEERROR || msg == WM_LINEINFO) {
        const auto *data = reinterpret_cast<const TNotifyData *>(lParam);
        g_received.push_back({msg, data->Code, std::string(data->Text, static_cast<size_t>(data->Length)), wParam,
                              (InSendMessageEx(nullptr) & ISMEX_SEND) != 0});
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// Each test gets a fresh host window, which is passed as the owner to TTelportDLL::Create; the
// window class is registered once per suite.
class BindingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LintestTestHost";
        // A failed registration shows up as CreateWindowExW returning null in SetUp.
        RegisterClassW(&wc);
    }
    void SetUp() override
    {
        // The popup is never shown: without WS_VISIBLE it exists only to receive the library's
        // messages on the test thread.
        host_ = CreateWindowExW(0, L"LintestTestHost", L"host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host_, nullptr);
        g_received.clear();
    }
    void TearDown() override { DestroyWindow(host_); }

    // Creates a binding of the library in folder; a failure's message goes to *message.
    std::unique_ptr<TTelportDLL> Bind(const std::wstring &folder, uint8_t index, std::wstring *message)
    {
        // Seeded with a non-empty marker so the check below can tell that Create wrote the
        // out-parameter: a success must clear it and a failure must fill it.
        std::wstring failure = L"(unchanged)";
        std::unique_ptr<TTelportDLL> binding = TTelportDLL::Create(host_, folder, index, failure);
        EXPECT_EQ(binding == nullptr, !failure.empty()) << "a failed binding, and only that, has a message";
        // #32770 is the system dialog class that message boxes use; a visible one on this thread
        // would mean Create showed an error box instead of only returning the text.
        EXPECT_TRUE(wt::FindThreadWindow(GetCurrentThreadId(), L"#32770") == nullptr) << "the binding shows no box";
        // message may be null when the caller only needs success or failure.
        if (message)
            *message = failure;
        return binding;
    }

    HWND host_ = nullptr;
};

TEST_F(BindingTest, Telport3VersionAndKindsTwiceGive46)
{
    // Index 0 binds Telport3.dll from the test executable's own folder.
    auto dll = Bind(wt::ExeFolder(), 0, nullptr);
    ASSERT_TRUE(dll);
    EXPECT_EQ(dll->GetVersion(), 33554441u);
    // A fresh binding has no line open: LineState starts at -1, the same value a close after a
    // successful open leaves.
    EXPECT_EQ(dll->LineState, -1);
    EXPECT_FALSE(dll->ExtendMode);
    ASSERT_TRUE(dll->LoadKinds());
    EXPECT_EQ(dll->Kinds.size(), 46u);
    ASSERT_TRUE(dll->LoadKinds());
    EXPECT_EQ(dll->Kinds.size(), 46u) << "a second load replaces the list";
    // Extend mode changes what LoadKinds asks the library for; here the list grows from 46 to 48
    // entries.
    dll->SetExtendMode(true);
    ASSERT_TRUE(dll->LoadKinds());
    EXPECT_EQ(dll->Kinds.size(), 48u);
}

TEST_F(BindingTest, SelectKindAndCloseAfterAFailedOpen)
{
    auto dll = Bind(wt::ExeFolder(), 0, nullptr);
    ASSERT_TRUE(dll);
    ASSERT_TRUE(dll->LoadKinds());
    // A reference into Kinds; it stays valid only while the list is not reloaded.
    const TKindRecord &second = dll->Kinds.at(1);
    ASSERT_TRUE(dll->SelectKind(second.TypeCode));
    // The selected record must equal the list entry byte for byte, padding included.
    EXPECT_EQ(std::memcmp(&dll->SelectedKind, &second, sizeof second), 0);
    EXPECT_FALSE(dll->SelectKind(987654));
    EXPECT_EQ(dll->SelectedKind.TypeCode, second.TypeCode) << "an unknown code keeps the selection";
    ASSERT_TRUE(dll->SelectKind(0));
    const TKindRecord zero = {};
    EXPECT_EQ(std::memcmp(&dll->SelectedKind, &zero, sizeof zero), 0);

    // A type code that no family serves: the open fails with 10, and closing then
    // leaves the failed state as it is.
    dll->SetDeviceType(987654);
    dll->SetPort(1);
    dll->OpenLine();
    EXPECT_EQ(dll->LineState, TP_OPEN_UNSUPPORTED);
    dll->CloseLine();
    EXPECT_EQ(dll->LineState, TP_OPEN_UNSUPPORTED);
    // OpenLineEx with the same settings fails the same way and keeps the state.
    dll->OpenLineEx(0, 0);
    EXPECT_EQ(dll->LineState, TP_OPEN_UNSUPPORTED);
}

TEST_F(BindingTest, LibrariesThatCannotBeBoundShowTheExactMessage)
{
    struct Case {
        const wchar_t *source; // built test library, or nullptr: no library file at all
        uint8_t index;
        std::wstring message;
    };
    // Index 1 names Telport3ip.dll and index 0 Telport3.dll. The same broken library reports the
    // file name it was loaded under, and a missing file gives the LoadLibrary message instead of a
    // GetProcAddress one.
    const Case cases[] = {
        {L"broken_no_dial.dll", 1,
         L"TelportDial (Telport3ip.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  "},
        {L"broken_no_openex.dll", 1,
         L"OpenCommLineEx (Telport3ip.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  "},
        {L"broken_no_dial.dll", 0,
         L"TelportDial (Telport3.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  "},
        {nullptr, 1, L"Telport3ip.dll LoadLibrary Error  \r\nDLLのロードに失敗しました  "},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE takes narrow text, so the wide message is converted to Shift-JIS for the
        // failure report.
        SCOPED_TRACE(lintest::ToSjis(c.message));
        // A new empty folder for each case, removed with its contents when the iteration ends.
        wt::ScratchFolder folder;
        if (c.source) {
            // The built library is copied under the name that the index expects, so Create finds
            // it in this folder.
            ASSERT_TRUE(folder.Copy(wt::ExeFolder() + c.source, lintest::LibraryFileName(c.index)));
        }
        std::wstring message;
        auto dll = Bind(folder.Path(), c.index, &message);
        EXPECT_FALSE(dll);
        EXPECT_EQ(message, c.message);
        if (c.source) {
            // The library was released again: the file can be deleted.
            EXPECT_TRUE(DeleteFileW((folder.Path() + lintest::LibraryFileName(c.index)).c_str()));
        }
    }
}

TEST_F(BindingTest, TheSameNameInTheCurrentFolderIsNotLoaded)
{
    // A library that cannot be bound lies in the current folder; the tool's folder
    // has the real one, which is the one loaded.
    wt::ScratchFolder current;
    ASSERT_TRUE(current.Copy(wt::ExeFolder() + L"broken_no_dial.dll", L"Telport3.dll"));
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    // The current directory is changed only around the bind and restored before any assertion can
    // end the test early.
    SetCurrentDirectoryW(current.Path().c_str());
    auto dll = Bind(wt::ExeFolder(), 0, nullptr);
    SetCurrentDirectoryW(saved);
    ASSERT_TRUE(dll);
    // The real library's version shows that the copy in the current folder was not the one bound.
    EXPECT_EQ(dll->GetVersion(), 33554441u);
}

TEST_F(BindingTest, LibraryWithoutKindsLoadsNone)
{
    wt::ScratchFolder folder;
    ASSERT_TRUE(folder.Copy(wt::ExeFolder() + L"broken_no_kinds.dll", L"Telport3.dll"));
    auto dll = Bind(folder.Path(), 0, nullptr);
    ASSERT_TRUE(dll);
    // Binding succeeds even when the library offers no kinds; LoadKinds then reports false and
    // leaves the list empty.
    EXPECT_FALSE(dll->LoadKinds());
    EXPECT_TRUE(dll->Kinds.empty());
}

// The Telport3ip simulator in a folder of its own, with a script file per test.
class SimulatorTest : public BindingTest {
protected:
    // Copies the simulator, writes its script file (named Telport3ip without an extension) and
    // binds index 1. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value; a failed copy shows up as a null binding.
    std::unique_ptr<TTelportDLL> BindSimulator(const std::string &script)
    {
        EXPECT_TRUE(folder_.Copy(wt::ExeFolder() + L"Telport3ip.dll", L"Telport3ip.dll"));
        EXPECT_TRUE(folder_.Write(L"Telport3ip", script));
        return Bind(folder_.Path(), 1, nullptr);
    }
    // Lives as long as the test, so the library stays in place while bound and the script can be
    // rewritten between calls.
    wt::ScratchFolder folder_;
};

TEST_F(SimulatorTest, VersionComesFromTheScriptFile)
{
    // Bound with an empty script. Each case rewrites the file, and the next GetVersion must
    // reflect the new contents.
    auto dll = BindSimulator("");
    ASSERT_TRUE(dll);
    struct Case {
        const char *file;
        uint32_t version;
    };
    // Section and key match regardless of case, and hex is read with a 0x or $ prefix as well as
    // decimal. 16777472 is 0x01000100, the same value an empty file gives.
    const Case cases[] = {
        {"[Simulator]\r\nVersion=0x01000003\r\n", 0x01000003u},
        {"[simulator]\r\nversion=$01000002\r\n", 0x01000002u},
        {"[Simulator]\r\nVersion=16777472\r\n", 0x01000100u},
        {"", 0x01000100u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(folder_.Write(L"Telport3ip", c.file));
        EXPECT_EQ(dll->GetVersion(), c.version);
    }
}

TEST_F(SimulatorTest, KindsAreTheIpDeviceCodes)
{
    auto dll = BindSimulator("");
    ASSERT_TRUE(dll);
    ASSERT_TRUE(dll->LoadKinds());
    // Five single codes plus the ranges 221–230 and 250–261: 27 codes in all.
    std::set<int32_t> expected = {211, 241, 270, 271, 299};
    for (int32_t c = 221; c <= 230; ++c)
        expected.insert(c);
    for (int32_t c = 250; c <= 261; ++c)
        expected.insert(c);
    std::set<int32_t> codes;
    for (const TKindRecord &k : dll->Kinds) {
        SCOPED_TRACE(k.TypeCode);
        codes.insert(k.TypeCode);
        // Bounded by the array size so an unterminated name is never read past the record; a
        // length equal to the size means there is no terminator.
        const size_t len = strnlen(k.Name, sizeof k.Name);
        EXPECT_GT(len, 0u);
        EXPECT_LT(len, sizeof k.Name) << "zero-terminated";
        // Name is Shift-JIS, so it is converted before the wide text is searched for.
        EXPECT_NE(lintest::FromSjis(std::string(k.Name, len)).find(L"模擬"), std::wstring::npos)
            << "named as simulated";
        EXPECT_EQ(k.USBFlag, 0);
    }
    EXPECT_EQ(codes, expected);
    // Comparing the sizes as well catches duplicate codes, which the set would merge.
    EXPECT_EQ(dll->Kinds.size(), expected.size());
}

TEST_F(SimulatorTest, OpenFailsAsConfigured)
{
    // OpenResult sets the value the simulator's open returns, which becomes LineState; closing a
    // line that never opened keeps that value.
    auto dll = BindSimulator("[Simulator]\r\nOpenResult=31\r\n");
    ASSERT_TRUE(dll);
    dll->OpenLine();
    EXPECT_EQ(dll->LineState, 31);
    dll->CloseLine();
    EXPECT_EQ(dll->LineState, 31);
}

TEST_F(SimulatorTest, ScriptedNotificationsReachTheOwnerFromAThreadOfTheLibrary)
{
    // Texts in Shift-JIS: "着信" 92 85 90 4D, "ソ" 83 5C.
    auto dll = BindSimulator("[Simulator]\r\nOpenResult=0\r\n[Script]\r\n"
                             "Step1=0,Caller,12,0312345678\r\n"
                             "Step2=10,Error,1,\x92\x85\x90\x4D\r\n"
                             "Step3=10,Error,199,x\r\n"
                             "Step4=10,ERROR,200,a,b\r\n"
                             "Step5=10,Info,7,\x83\x5C\r\n"
                             "Step6=bad step\r\n");
    ASSERT_TRUE(dll);
    dll->OpenLineEx(0, 1);
    ASSERT_EQ(dll->LineState, 0);
    // The notifications are sent from another thread, so they are only delivered while this thread
    // retrieves messages; PumpUntil does that until five have arrived or 15 s have passed.
    EXPECT_TRUE(wt::PumpUntil([] { return g_received.size() >= 5; }, 15000));
    dll->CloseLine();
    EXPECT_EQ(dll->LineState, -1);
    struct Expected {
        UINT message;
        int32_t code;
        std::string text;
    };
    const Expected expected[] = {{WM_CALLERNUMBER, 12, "0312345678"}, {WM_LINEERROR, 1, "\x92\x85\x90\x4D"},
                                 {WM_LINEERROR, 199, "x"},          {WM_LINEERROR, 200, "a,b"},
                                 {WM_LINEINFO, 7, "\x83\x5C"}};
    ASSERT_EQ(g_received.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_received[i].message, expected[i].message);
        EXPECT_EQ(g_received[i].code, expected[i].code);
        EXPECT_EQ(g_received[i].text, expected[i].text);
        // wParam carries the module handle of the executable.
        EXPECT_EQ(g_received[i].wParam, reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr)));
        EXPECT_TRUE(g_received[i].sentFromOtherThread);
    }
}

TEST_F(SimulatorTest, CloseEndsTheScriptThreadWithoutHanging)
{
    // A long wait in the script: close must not sit it out.
    auto dll = BindSimulator("[Script]\r\nStep1=0,Caller,12,1\r\nStep2=600000,Caller,12,2\r\n");
    ASSERT_TRUE(dll);
    dll->OpenLine();
    ASSERT_EQ(dll->LineState, 0);
    // The first step has no delay, so exactly one notification arrives before the long wait
    // begins.
    ASSERT_TRUE(wt::PumpUntil([] { return g_received.size() == 1; }, 15000));
    // Unsigned subtraction of tick counts stays correct across a wrap of GetTickCount.
    const DWORD start = GetTickCount();
    dll->CloseLine();
    EXPECT_LT(GetTickCount() - start, 60000u) << "far below the script's ten minutes";
    // The delayed second step never fires.
    EXPECT_EQ(g_received.size(), 1u);

    // A thread that sends without pause to the closing thread's window: close
    // delivers those messages while it waits, so it ends too.
    ASSERT_TRUE(folder_.Write(L"Telport3ip", "[Simulator]\r\nRepeat=1\r\n[Script]\r\nStep1=0,Caller,12,3\r\n"));
    // Reopened on the same binding after the earlier close.
    dll->OpenLine();
    ASSERT_EQ(dll->LineState, 0);
    dll->CloseLine();
    EXPECT_EQ(dll->LineState, -1);
    // The line slot is free again.
    dll->OpenLine();
    EXPECT_EQ(dll->LineState, 0);
    dll->CloseLine();
}

} // namespace
