// Serial lines end to end: the real Telport3.dll opens COM<n>, whose other end is the
// device simulator on a virtual null-modem cable. What the device sees (settings,
// modem lines, set-up commands, ACKs, the reset at close) and what the host window
// receives are checked byte for byte. Started by tests/wine/serial_cable.sh, which
// puts TP_DEVSIM_PORT and TP_SERIAL_COM into the environment.
#include <gtest/gtest.h>

#include "crash_report.h"
#include "devsim_client.h" // winsock2.h before windows.h
#include "beside_test.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../telport3/win/module_files.h"
#include "../printable.h"
#include "host_window.h"
#include "itusb_sim_control.h"
#include "process_state.h"
#include "telport3.h"

namespace {

using tp_test::ComNumber;
using tp_test::DllPath;
using tp_test::ExePath;

// The exports, bound by name as a host binds them.
struct Exports {
    HMODULE module = nullptr;
    PFN_OpenCommLine open = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;

    bool Load()
    {
        module = LoadLibraryA(DllPath().c_str());
        if (!module)
            return false;
        open = EntryOf<PFN_OpenCommLine>(module, "OpenCommLine");
        openEx = EntryOf<PFN_OpenCommLineEx>(module, "OpenCommLineEx");
        closeEx = EntryOf<PFN_CloseCommLineEx>(module, "CloseCommLineEx");
        return open && openEx && closeEx;
    }
};

class SerialLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(dll_.Load()) << "LoadLibrary " << DllPath() << ": " << GetLastError();
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(dll_.module);
        dll_.module = nullptr;
    }
    void SetUp() override
    {
        const std::string ready = dev_.StartTest();
        ASSERT_TRUE(ready.empty()) << ready;
    }
    void TearDown() override
    {
        if (open_)
            dll_.closeEx(0);
        open_ = false;
    }

    int32_t Open(int32_t type, int32_t cti)
    {
        const int32_t result = dll_.openEx(0, host_.hwnd(), ComNumber(), type, cti);
        open_ = result == 0;
        return result;
    }
    // Returns the close's result and how long it took.
    int32_t Close(DWORD *ms)
    {
        const DWORD start = GetTickCount();
        const int32_t result = dll_.closeEx(0);
        *ms = GetTickCount() - start;
        open_ = false;
        return result;
    }
    // Waits until the device holds at least count bytes (delivering messages meanwhile).
    bool DeviceReceives(size_t count, DWORD timeoutMs)
    {
        return host_.PumpUntil([&] { return dev_.ReceivedBytes().size() >= count; }, timeoutMs);
    }

    static Exports dll_;
    DevsimClient dev_;
    HostWindow host_;
    bool open_ = false;
};
Exports SerialLine::dll_;

struct FamilyCase {
    const char *name;
    int32_t type;
    int32_t cti;
    // what the device sees of the port
    const char *baud, *data, *parity, *rtscts, *dtr, *rts;
    std::string setup;     // set-up commands, byte for byte
    const char *number;    // as the device sends it ("-": a ring without number)
    const char *text;      // as the host receives it
    bool ack;
    std::string atClose;   // what the close sends
};

const FamilyCase kFamilies[] = {
    {"ND type 2", 2, 1, "9600", "7", "E", "1", "0", "1", "", "0312345678", "0312345678", true, ""},
    {"ND type 9", 9, 1, "9600", "7", "E", "1", "0", "1", "", "0451112222", "0451112222", true, ""},
    {"NDA type 3", 3, 1, "4800", "8", "N", "0", "1", "0", "", "03-1234-5678", "0312345678", false, ""},
    {"FSK type 5", 5, 1, "38400", "8", "N", "1", "0", "1", "", "0312345678", "0312345678", false, ""},
    {"ALEXON type 10", 10, 1, "19200", "8", "N", "1", "0", "1", "ATG41=0\r\nATG42=0\r\n", "-", "$", false, ""},
    {"ALEXON type 15", 15, 0, "19200", "8", "N", "1", "0", "1", "ATG41=0\r\nATG42=0\r\nATG55=0\r\n",
     "0312345678", "0312345678", false, ""},
    {"INS type 13, CTISet 0", 13, 0, "19200", "8", "N", "1", "0", "1", "AT$D12\r\n", "0312345678",
     "0312345678", false, ""},
    {"INS type 13, CTISet 1", 13, 1, "19200", "8", "N", "1", "0", "1", "AT$D12=0\r\n", "C", "C", false, ""},
    {"INS type 18, CTISet 0", 18, 0, "19200", "8", "N", "1", "0", "1", "AT$A16\r\nAT$B16\r\nAT$C16\r\n",
     "0312345678", "0312345678", false, ""},
    {"INS type 18, CTISet 1", 18, 1, "19200", "8", "N", "1", "0", "1",
     "AT$A16=1\r\nAT$B16=1\r\nAT$C16=1\r\n", "P", "P", false, ""},
    {"Aterm type 30", 30, 1, "19200", "8", "N", "1", "0", "1", "AT$A16=1\r\nAT$B16=1\r\nAT$C16=1\r\n",
     "0312345678", "0312345678", false, ""},
    {"MN128 type 50", 50, 1, "19200", "8", "N", "1", "0", "1", "ATZ\r\nAT&F!T2W3\r\nAT#H1\r\n", "0312345678",
     "0312345678", false, "ATZ\r\n"},
};

TEST_F(SerialLine, EachFamilyFromOpenToClose)
{
    for (const FamilyCase &c : kFamilies) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        host_.notes.clear();
        const long long openedAt = dev_.Now();
        ASSERT_EQ(Open(c.type, c.cti), 0);

        // The port as the device sees it.
        const std::string settings = dev_.Cmd("settings");
        EXPECT_EQ(DevsimClient::Field(settings, "baud"), c.baud) << settings;
        EXPECT_EQ(DevsimClient::Field(settings, "data"), c.data) << settings;
        EXPECT_EQ(DevsimClient::Field(settings, "parity"), c.parity) << settings;
        EXPECT_EQ(DevsimClient::Field(settings, "stop"), "1") << settings;
        EXPECT_EQ(DevsimClient::Field(settings, "rtscts"), c.rtscts) << settings;
        const std::string lines = dev_.Cmd("lines");
        EXPECT_EQ(DevsimClient::Field(lines, "open"), "1") << lines;
        EXPECT_EQ(DevsimClient::Field(lines, "dtr"), c.dtr) << lines;
        EXPECT_EQ(DevsimClient::Field(lines, "rts"), c.rts) << lines;

        // Set-up commands, byte for byte, then time for the purge that follows the last.
        if (c.setup.empty()) {
            host_.PumpFor(300);
            EXPECT_EQ(Printable(dev_.ReceivedBytes()), "") << "nothing is sent at open";
        } else {
            EXPECT_TRUE(DeviceReceives(c.setup.size(), 4000));
            const std::vector<DevsimClient::Chunk> chunks = dev_.Received();
            std::string got;
            for (const auto &chunk : chunks)
                got += chunk.bytes;
            EXPECT_EQ(Printable(got), Printable(c.setup));
            if (c.type == 50 && !chunks.empty()) {
                const long long delay = chunks.front().timeMs - openedAt;
                EXPECT_GE(delay, 400) << "MN128 waits 500 ms before its first command";
                EXPECT_LE(delay, 3000);
            }
            // Commands go out 100 ms apart. Judge the span from the first command to the
            // start of the last one: a reader held back by a loaded machine can merge or
            // shift single chunks, but cannot shorten the whole span much.
            size_t commands = 0;
            for (size_t at = c.setup.find("\r\n"); at != std::string::npos; at = c.setup.find("\r\n", at + 2))
                ++commands;
            const size_t lastStart = c.setup.rfind("AT");
            size_t seen = 0;
            long long lastStartMs = chunks.empty() ? 0 : chunks.front().timeMs;
            for (const auto &chunk : chunks) {
                if (seen <= lastStart && lastStart < seen + chunk.bytes.size())
                    lastStartMs = chunk.timeMs;
                seen += chunk.bytes.size();
            }
            if (commands >= 2 && !chunks.empty()) {
                EXPECT_GE(lastStartMs - chunks.front().timeMs, static_cast<long long>(75 * (commands - 1)))
                    << "set-up commands are paced";
            }
            host_.PumpFor(300);
            ASSERT_EQ(dev_.Cmd("clear"), "OK");
        }

        // One record in, one notification out.
        const std::string sent = dev_.Cmd(std::string("record ") + std::to_string(c.type) + " " + c.number);
        ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
        ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000)) << "sent " << sent;
        host_.PumpFor(150); // a second notification would come now
        ASSERT_EQ(host_.notes.size(), 1u);
        const Notification &n = host_.notes[0];
        EXPECT_EQ(n.message, static_cast<UINT>(WM_CALLERNUMBER));
        EXPECT_EQ(n.code, 12);
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.length, static_cast<int32_t>(n.text.size()));
        EXPECT_EQ(n.wParam, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)));
        EXPECT_EQ(Printable(dev_.ReceivedBytes()), c.ack ? "\\x06" : "") << "acknowledgement";

        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        DWORD ms = 0;
        EXPECT_EQ(Close(&ms), 1);
        EXPECT_LT(ms, c.atClose.empty() ? 1000u : 1500u) << "close returns promptly";
        EXPECT_EQ(dev_.Cmd("waitclosed 3000"), "OK");
        const std::string after = dev_.Cmd("lines");
        EXPECT_EQ(DevsimClient::Field(after, "dtr"), "0") << after;
        EXPECT_EQ(Printable(dev_.ReceivedBytes()), Printable(c.atClose)) << "sent at close";
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SerialLine, NdAcknowledgesEveryRecordOnceEvenWhenSplit)
{
    ASSERT_EQ(Open(1, 1), 0);
    host_.PumpFor(200);
    const char *const numbers[] = {"0312345678", "09011112222", "P"};
    for (const char *number : numbers) {
        SCOPED_TRACE(number);
        const size_t before = host_.notes.size();
        const std::string sent = dev_.Cmd(std::string("record 1 ") + number + " pieces=4 pause=40");
        ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
        ASSERT_TRUE(host_.PumpUntil([&] { return host_.notes.size() > before; }, 3000));
        EXPECT_EQ(host_.notes.back().text, number);
    }
    host_.PumpFor(200);
    EXPECT_EQ(host_.notes.size(), 3u);
    EXPECT_EQ(Printable(dev_.ReceivedBytes()), "\\x06\\x06\\x06");
}

TEST_F(SerialLine, NdaHoldsDtrHighUntilTheClose)
{
    ASSERT_EQ(dev_.Cmd("lines").find("open=0"), 3u);
    ASSERT_EQ(Open(3, 1), 0);
    for (int i = 0; i < 3; ++i) {
        host_.PumpFor(200);
        const std::string lines = dev_.Cmd("lines");
        EXPECT_EQ(DevsimClient::Field(lines, "dtr"), "1") << lines;
        EXPECT_EQ(DevsimClient::Field(lines, "rts"), "0") << lines;
    }
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
    const std::string lines = dev_.Cmd("lines");
    EXPECT_EQ(DevsimClient::Field(lines, "open"), "0") << lines;
    EXPECT_EQ(DevsimClient::Field(lines, "dtr"), "0") << lines;
}

TEST_F(SerialLine, CloseLeavesNoThreadOrHandleBehind)
{
    // A first cycle lets the process settle whatever it creates once.
    DWORD ms = 0;
    {
        SCOPED_TRACE("warm-up");
        ASSERT_EQ(Open(15, 1), 0);
        host_.PumpFor(400);
        ASSERT_EQ(Close(&ms), 1);
    }

    ASSERT_EQ(LibraryThreadCount(), 0);
    const DWORD handles = HandleCount();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Open(15, 1), 0);
        EXPECT_EQ(LibraryThreadCount(), 1) << "one receive thread per line";
        host_.PumpFor(400); // set-up done, the thread waits for events
        EXPECT_EQ(Close(&ms), 1);
        EXPECT_LT(ms, 1000u);
        EXPECT_EQ(LibraryThreadCount(), 0);
        EXPECT_EQ(HandleCount(), handles);
    }
}

TEST_F(SerialLine, CloseDeliversANotificationTheThreadIsBlockedIn)
{
    ASSERT_EQ(Open(9, 1), 0);
    host_.PumpFor(200);
    const std::string sent = dev_.Cmd("record 9 0312345678");
    ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
    // No messages delivered: after its 100 ms pause the receive thread waits in
    // SendMessage for this thread.
    Sleep(600);
    ASSERT_TRUE(host_.notes.empty());
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
    EXPECT_LT(ms, 2000u);
    ASSERT_EQ(host_.notes.size(), 1u) << "delivered while the close waited";
    EXPECT_EQ(host_.notes[0].text, "0312345678");
}

// Closing from inside the handler of the line's own notification is a host error; the
// library must not hang or free the thread twice: the inner close finds the line
// already being closed and returns at once.
TEST_F(SerialLine, CloseFromTheHandlerDuringACloseReturnsAtOnce)
{
    ASSERT_EQ(Open(9, 1), 0);
    host_.PumpFor(200);
    const std::string sent = dev_.Cmd("record 9 0312345678");
    ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
    Sleep(600); // the receive thread now waits in SendMessage for this thread
    int32_t inner = -1;
    host_.onNote = [&] { inner = dll_.closeEx(0); };
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
    host_.onNote = nullptr;
    EXPECT_LT(ms, 2000u);
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(host_.notes.size(), 1u);
    EXPECT_EQ(dev_.Cmd("waitclosed 3000"), "OK") << "the port was given back";
}

TEST_F(SerialLine, PortHeldByAnotherProgramGives1)
{
    // Another process holds the port until told to let go.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, "Telport3SerialTestRelease");
    HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, "Telport3SerialTestHolding");
    ASSERT_TRUE(release && holding);
    std::string command = "\"" + ExePath() + "\" --hold-port COM" + std::to_string(ComNumber());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const bool held = WaitForSingleObject(holding, 20000) == WAIT_OBJECT_0;

    const int32_t result = held ? Open(2, 1) : -1;

    SetEvent(release);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(release);
    CloseHandle(holding);

    ASSERT_TRUE(held) << "the holder did not open the port";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(LibraryThreadCount(), 0) << "no receive thread";

    // Freed by the other program, the port opens again.
    ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
    EXPECT_EQ(Open(2, 1), 0);
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
}

TEST_F(SerialLine, SecondLineOnTheSamePortGives1AndLeavesTheFirstAlone)
{
    ASSERT_EQ(Open(9, 1), 0);
    EXPECT_EQ(dll_.openEx(1, host_.hwnd(), ComNumber(), 15, 1), 1);
    EXPECT_EQ(LibraryThreadCount(), 1) << "no thread for the failed line";
    EXPECT_EQ(dll_.closeEx(1), 1) << "closing the line that never opened touches nothing";

    // Line 0 still works.
    ASSERT_EQ(dev_.Cmd("record 9 0312345678").rfind("OK", 0), 0u);
    ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000));
    EXPECT_EQ(host_.notes[0].text, "0312345678");
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
}

TEST_F(SerialLine, PlainOpenUsesLineZeroAndTheSetForm)
{
    ASSERT_EQ(dll_.open(host_.hwnd(), ComNumber(), 18), 0);
    open_ = true;
    EXPECT_TRUE(DeviceReceives(30, 3000));
    EXPECT_EQ(Printable(dev_.ReceivedBytes()), "AT$A16=1\\x0D\\x0AAT$B16=1\\x0D\\x0AAT$C16=1\\x0D\\x0A");
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
}

TEST_F(SerialLine, PortsAboveNineOpenByTheirDevicePath)
{
    const char *high = std::getenv("TP_SERIAL_COM_HIGH");
    ASSERT_NE(high, nullptr) << "serial_cable.sh names the cable's second port";
    ASSERT_EQ(dll_.openEx(0, host_.hwnd(), std::atoi(high), 9, 1), 0) << "COM" << high;
    open_ = true;
    host_.PumpFor(200);
    ASSERT_EQ(dev_.Cmd("record 9 0312345678").rfind("OK", 0), 0u);
    ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000));
    EXPECT_EQ(host_.notes[0].text, "0312345678");
    EXPECT_EQ(Printable(dev_.ReceivedBytes()), "\\x06");
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
    EXPECT_EQ(dev_.Cmd("waitclosed 3000"), "OK");
    // Numbers no port has are refused as a missing port, with no thread.
    for (int32_t port : {-1, -12, 256, 1000}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(dll_.openEx(0, host_.hwnd(), port, 9, 1), 1);
        EXPECT_EQ(LibraryThreadCount(), 0);
    }
}

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A record followed, in the same burst, by more bytes than the receive buffer holds
// is still reported: the overflow discards what follows the record, not the record.
TEST_F(SerialLine, ARecordFollowedByALongBurstIsStillReported)
{
    ASSERT_EQ(Open(15, 1), 0);
    EXPECT_TRUE(DeviceReceives(27, 4000)); // the three set-up commands
    host_.PumpFor(300);
    const std::string burst = "RING : 0312345678\r" + std::string(290, 'y');
    ASSERT_EQ(dev_.Cmd("sendhex " + Hex(burst)).rfind("OK", 0), 0u);
    ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000)) << "the call was lost";
    EXPECT_EQ(host_.notes[0].text, "0312345678");
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
}

// Calls close together reach the host each once and in order, whatever the gap
// between them: in one write, 30 ms and 300 ms apart, and while the host's window
// procedure is busy for 6 s with the first of five. Every ND record gets its ACK.
struct Spacing { const char *name; int gapMs; int calls; DWORD busyMs; };

class CallsCloseTogether : public SerialLine {
protected:
    void EveryFamily(std::vector<Spacing> spacings);
};

TEST_F(CallsCloseTogether, InOneWriteAnd30And300MsApart)
{
    EveryFamily({{"one write", 0, 2, 0}, {"30 ms apart", 30, 3, 0}, {"300 ms apart", 300, 3, 0}});
}

TEST_F(CallsCloseTogether, WhileTheHostIsBusy6Seconds)
{
    EveryFamily({{"host busy 6 s", 600, 5, 6000}});
}

void CallsCloseTogether::EveryFamily(std::vector<Spacing> spacings)
{
    const char *const families[] = {"ND type 2",      "ND type 9", "NDA type 3", "FSK type 5", "ALEXON type 15",
                                    "INS type 18, CTISet 1", "Aterm type 30", "MN128 type 50"};
    for (const char *family : families) {
        const FamilyCase *c = nullptr;
        for (const FamilyCase &f : kFamilies)
            if (std::strcmp(f.name, family) == 0)
                c = &f;
        ASSERT_NE(c, nullptr) << family;
        SCOPED_TRACE(c->name);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        ASSERT_EQ(Open(c->type, c->cti), 0);
        EXPECT_TRUE(DeviceReceives(c->setup.size(), 4000));
        host_.PumpFor(300);
        for (const Spacing &spacing : spacings) {
            SCOPED_TRACE(spacing.name);
            ASSERT_EQ(dev_.Cmd("clear"), "OK");
            host_.notes.clear();
            std::vector<std::string> numbers, records;
            for (int i = 0; i < spacing.calls; ++i) {
                numbers.push_back("03" + std::string(8, static_cast<char>('1' + i)));
                const std::string built = dev_.Cmd("build " + std::to_string(c->type) + " " + numbers.back());
                ASSERT_EQ(built.rfind("OK ", 0), 0u) << built;
                records.push_back(built.substr(3));
            }
            std::string command;
            if (spacing.gapMs == 0) {
                command = "send ";
                for (const std::string &r : records)
                    command += r;
            } else {
                command = "async sendsplit " + std::to_string(spacing.gapMs) + " ";
                for (size_t i = 0; i < records.size(); ++i)
                    command += (i ? "|" : "") + records[i];
            }
            bool busy = spacing.busyMs != 0;
            host_.onNote = [&] {
                if (busy) {
                    busy = false;
                    Sleep(spacing.busyMs);
                }
            };
            ASSERT_EQ(dev_.Cmd(command).rfind("OK", 0), 0u) << command;
            EXPECT_TRUE(host_.PumpUntil([&] { return host_.notes.size() >= numbers.size(); },
                                        spacing.busyMs + 2000 + spacing.calls * (spacing.gapMs + 400)));
            host_.PumpFor(400); // a repeated notification would come now
            host_.onNote = nullptr;
            std::vector<std::string> got;
            for (const Notification &n : host_.notes)
                got.push_back(n.text);
            EXPECT_EQ(got, numbers);
            EXPECT_EQ(Printable(dev_.ReceivedBytes()),
                      c->ack ? Printable(std::string(numbers.size(), '\x06')) : "")
                << "acknowledgements";
        }
        DWORD ms = 0;
        EXPECT_EQ(Close(&ms), 1);
        EXPECT_EQ(dev_.Cmd("waitclosed 3000"), "OK");
        if (HasFatalFailure())
            return;
    }
}

// A USB line (the ITUSB.DLL simulator installed in this prefix) and a serial line
// open at once, each with its own host window: each delivers its own calls.
TEST_F(SerialLine, UsbLineAndSerialLineAtOnce)
{
    ASSERT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr);
    ASSERT_TRUE(ItusbSim::Install());
    ItusbSim sim;
    ASSERT_TRUE(sim.Load());
    HostWindow usbHost;
    ASSERT_EQ(Open(9, 1), 0);
    ASSERT_EQ(dll_.openEx(1, usbHost.hwnd(), 0, 34, 1), 0);
    EXPECT_EQ(LibraryThreadCount(), 2);
    host_.PumpFor(1200); // the USB thread has its start block

    const std::vector<BYTE> call = ItusbSim::CallStatus(0xFF, "0451112222", 0x30);
    sim.setCallStatus(call.data());
    ASSERT_EQ(dev_.Cmd("record 9 0312345678").rfind("OK", 0), 0u);
    ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty() && !usbHost.notes.empty(); }, 4000));
    host_.PumpFor(1200);
    ASSERT_EQ(host_.notes.size(), 1u);
    ASSERT_EQ(usbHost.notes.size(), 1u);
    EXPECT_EQ(host_.notes[0].text, "0312345678");
    EXPECT_EQ(usbHost.notes[0].text, "0451112222");

    EXPECT_EQ(dll_.closeEx(1), 1);
    DWORD ms = 0;
    EXPECT_EQ(Close(&ms), 1);
    EXPECT_EQ(LibraryThreadCount(), 0);
    sim.Unload();
    ItusbSim::Remove();
}

// The host unloads the library with a line still open: the receive thread keeps the
// module loaded and goes on working; closing later (after loading it again) unloads it.
// Returns 0 when all went as described, else the number of the step that did not.
// Runs in a process of its own: under Wine 8 a library loaded again after an unload
// that followed overlapped serial waits crashes the loader (seen with a 20-line DLL).
int UnloadScenario()
{
    DevsimClient dev;
    if (!dev.Connect(DevsimClient::PortFromEnvironment()) || dev.Cmd("rts 1") != "OK" ||
        dev.Cmd("waitclosed 5000") != "OK")
        return 1;
    HostWindow host;
    Exports dll;
    if (!dll.Load() || dll.openEx(1, host.hwnd(), ComNumber(), 9, 1) != 0)
        return 2;
    host.PumpFor(200);
    FreeLibrary(dll.module);
    if (GetModuleHandleA("Telport3.dll") != dll.module)
        return 3; // the receive thread's reference is gone
    if (dev.Cmd("record 9 0312345678").rfind("OK", 0) != 0)
        return 4;
    if (!host.PumpUntil([&] { return !host.notes.empty(); }, 3000) || host.notes[0].text != "0312345678")
        return 5; // the line stopped working
    if (LoadLibraryA(DllPath().c_str()) != dll.module || dll.closeEx(1) != 1)
        return 6;
    FreeLibrary(dll.module);
    if (GetModuleHandleA("Telport3.dll") != nullptr)
        return 7; // the closed line still holds the library
    return 0;
}

TEST(SerialLineUnload, OpenLineKeepsTheLibraryLoaded)
{
    std::string command = "\"" + ExePath() + "\" --unload-scenario";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(pi.hProcess, 99);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u) << "the scenario failed at step " << code;
}

} // namespace

// Besides the tests: "--hold-port COMn" opens the port and keeps it until the test
// signals, standing in for another program that uses the port; "--unload-scenario"
// runs UnloadScenario.
int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(ReportCrash);
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0) {
        HANDLE port = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE)
            return 2;
        HANDLE holding = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Telport3SerialTestHolding");
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, "Telport3SerialTestRelease");
        if (holding)
            SetEvent(holding);
        if (release)
            WaitForSingleObject(release, 30000);
        CloseHandle(port);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--unload-scenario") == 0)
        return UnloadScenario();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
