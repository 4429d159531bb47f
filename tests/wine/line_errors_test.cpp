// Line errors and a device that goes away, end to end: the real Telport3.dll on the
// virtual cable, the device simulator raising each error condition (`lineerror`) or
// leaving (`unplug`) and coming back (`plug`), and a host window that records what
// arrives. Wine reports no error flags through ClearCommError, so the cable's flags
// are added to the DLL's own ClearCommError calls (tools/nullmodem/win/cable_errors.h).
#include <gtest/gtest.h>

#include "devsim_client.h" // winsock2.h before windows.h
#include "beside_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tools/nullmodem/win/cable_errors.h"
#include "host_window.h"
#include "telport3.h"

namespace {

using tp_test::ComNumber;
using tp_test::DllPath;

const std::string kNumber = "0312345678";

class LineErrors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded once for the whole program, as a host keeps it.
        static HMODULE loaded = LoadLibraryA(DllPath().c_str());
        module_ = loaded;
        ASSERT_NE(module_, nullptr);
        open_ = reinterpret_cast<PFN_OpenCommLineEx>(reinterpret_cast<void *>(GetProcAddress(module_, "OpenCommLineEx")));
        close_ = reinterpret_cast<PFN_CloseCommLineEx>(reinterpret_cast<void *>(GetProcAddress(module_, "CloseCommLineEx")));
        ASSERT_TRUE(open_ && close_);
        ASSERT_TRUE(cable::InstallLineErrors(module_)) << "no cable state file, or no ClearCommError import";
        ASSERT_TRUE(dev_.Connect(DevsimClient::PortFromEnvironment()));
        ASSERT_EQ(dev_.Cmd("plug").substr(0, 2), "OK");
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        cable_errors_take(cable::MappedState()); // nothing left from an earlier test
    }
    void TearDown() override
    {
        if (open_line_)
            close_(0);
        dev_.Cmd("plug");
    }

    void Open()
    {
        ASSERT_EQ(open_(0, host_.hwnd(), ComNumber(), 1, 1), TP_OPEN_OK);
        open_line_ = true;
        ASSERT_EQ(dev_.Cmd("waitopen 10000"), "OK");
    }
    void Close()
    {
        const DWORD start = GetTickCount();
        EXPECT_EQ(close_(0), 1);
        const DWORD ms = GetTickCount() - start;
        open_line_ = false;
        std::printf("close took %lu ms\n", static_cast<unsigned long>(ms));
        EXPECT_LT(ms, 2000u) << "the close hung";
    }
    size_t Count(UINT message) const
    {
        size_t n = 0;
        for (const Notification &note : host_.notes)
            n += note.message == message;
        return n;
    }
    // Raises a line error at the device and waits for the host's WM_LINEERROR. Wine's
    // wait takes the error counters when it starts, so an error raised while the
    // receive thread is not waiting (just opened, or busy with the last event) makes
    // no event there, unlike on Windows; and a ClearCommError that asks for the queue
    // before a read takes them as on Windows, without a message. So every 2 s without
    // a message (at most 5 times): flags still untaken get one more event, taken ones
    // are raised again.
    const Notification *RaiseError(const std::string &flags)
    {
        const size_t before = Count(WM_LINEERROR);
        if (dev_.Cmd("lineerror " + flags).substr(0, 2) != "OK")
            return nullptr;
        cable_state *state = cable::MappedState();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (host_.PumpUntil([&] { return Count(WM_LINEERROR) > before; }, 2000))
                break;
            if (__atomic_load_n(&state->error_flags, __ATOMIC_ACQUIRE) != 0)
                __atomic_fetch_add(&state->error_events, 1u, __ATOMIC_ACQ_REL);
            else if (dev_.Cmd("lineerror " + flags).substr(0, 2) != "OK")
                return nullptr;
        }
        return NextError(before);
    }
    // Waits for the next WM_LINEERROR; null after 15 s.
    const Notification *NextError(size_t before)
    {
        host_.PumpUntil([&] { return Count(WM_LINEERROR) > before; }, 15000);
        for (const Notification &note : host_.notes)
            if (note.message == WM_LINEERROR && before-- == 0)
                return &note;
        return nullptr;
    }
    // The line takes calls: one sent (again, when the host's purge of an error event
    // met it on the way) reaches the host as its number.
    void ExpectCallArrives()
    {
        const size_t before = Count(WM_CALLERNUMBER);
        bool arrived = false;
        for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
            ASSERT_EQ(dev_.Cmd("record nd " + kNumber).substr(0, 2), "OK");
            arrived = host_.PumpUntil([&] { return Count(WM_CALLERNUMBER) > before; }, 5000);
        }
        ASSERT_TRUE(arrived) << "no call after the error";
        EXPECT_EQ(host_.notes.back().text, kNumber);
    }

    HMODULE module_ = nullptr;
    PFN_OpenCommLineEx open_ = nullptr;
    PFN_CloseCommLineEx close_ = nullptr;
    bool open_line_ = false;
    HostWindow host_;
    DevsimClient dev_;
};

struct ErrorCase {
    const char *raised; // devsim's lineerror argument
    int32_t code;
    const char *text;
};

TEST_F(LineErrors, EachConditionReachesTheHostAndTheLineKeepsReceiving)
{
    const ErrorCase cases[] = {
        {"break", 1, "中断信号を受信しました。"},
        {"frame", 2, "フレームエラーが発生しました。"},
        {"parity", 3, "パリティエラーが発生しました。"},
        {"rxover", 4, "受信バッファオーバーフローが発生しました。"},
        {"overrun", 5, "データ損失がおこりました。"},
        {"txfull", 6, "送信バッファがいっぱいです。"},
        {"ioe", 7, "I/Oエラーが発生しました。"},
        {"mode", 8, "モードがサポートされていません。"},
        {"pto", 9, "タイムアウトが発生しました。"},
        {"dns", 10, "パラレルデバイスが選択されていません。"},
        // Several flags in one event: the first in the table's order, one message.
        {"frame,rxover", 2, "フレームエラーが発生しました。"},
        {"dns,overrun,break", 1, "中断信号を受信しました。"},
    };
    Open();
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.raised);
        const size_t before = Count(WM_LINEERROR);
        const Notification *note = RaiseError(c.raised);
        ASSERT_NE(note, nullptr) << "no WM_LINEERROR";
        EXPECT_EQ(note->code, c.code);
        EXPECT_EQ(note->text, c.text);
        EXPECT_EQ(note->length, static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(note->wParam, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)));
        EXPECT_EQ(Count(WM_LINEERROR), before + 1) << "one message per error event";
        ExpectCallArrives();
    }
    // An error event whose flags hold none of the ten tells the host nothing; the
    // line still takes calls.
    const size_t before = Count(WM_LINEERROR);
    EXPECT_EQ(RaiseError("0x0020"), nullptr);
    ExpectCallArrives();
    EXPECT_EQ(Count(WM_LINEERROR), before);
    Close();
}

TEST_F(LineErrors, DeviceThatGoesAwayIsToldCloseReturnsAndReopenWorks)
{
    Open();
    ExpectCallArrives();
    const size_t before = Count(WM_LINEERROR);
    ASSERT_EQ(dev_.Cmd("unplug"), "OK");
    const Notification *note = NextError(before);
    ASSERT_NE(note, nullptr) << "the host never heard that the device went away";
    EXPECT_EQ(note->code, TP_LINEERROR_DEVICE_GONE);
    EXPECT_EQ(note->text, "機器との接続が切れました。");
    EXPECT_EQ(note->length, static_cast<int32_t>(note->text.size()));
    // Told once, however long the device stays away.
    host_.PumpFor(1000);
    EXPECT_EQ(Count(WM_LINEERROR), before + 1);
    Close();

    ASSERT_EQ(dev_.Cmd("plug"), "OK");
    Open();
    ExpectCallArrives();
    Close();
}

TEST_F(LineErrors, DeviceThatComesBackIsHeardOnTheOpenLine)
{
    Open();
    const size_t before = Count(WM_LINEERROR);
    ASSERT_EQ(dev_.Cmd("unplug"), "OK");
    ASSERT_NE(NextError(before), nullptr);
    ASSERT_EQ(dev_.Cmd("plug"), "OK");
    ExpectCallArrives();
    // A second going is told again.
    ASSERT_EQ(dev_.Cmd("unplug"), "OK");
    const Notification *again = NextError(before + 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->code, TP_LINEERROR_DEVICE_GONE);
    Close();
}

TEST_F(LineErrors, CloseWhileTheDeviceIsAwayReturns)
{
    Open();
    ASSERT_EQ(dev_.Cmd("unplug"), "OK");
    Close(); // whether or not the thread has noticed yet
    EXPECT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
