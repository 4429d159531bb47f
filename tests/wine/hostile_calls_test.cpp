// Hostile calls: the real Telport3.dll under Wine called with arguments and in orders
// no careful host uses, on closed lines and on lines open over the virtual null-modem
// cable to the device simulator. Every output buffer lies between guard bytes that are
// checked after the call; every row runs twice. Besides the table: a host window
// destroyed under an open line, a dial right after the open, and a call that arrives
// during an ND history read. Started by tests/wine/serial_cable.sh (TP_DEVSIM_PORT,
// TP_SERIAL_COM).
#include <gtest/gtest.h>

#include "crash_report.h"
#include "devsim_client.h" // winsock2.h before windows.h
#include "beside_test.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../telport3/win/module_files.h"
#include "../printable.h"
#include "host_window.h"
#include "process_state.h"
#include "telport3.h"

namespace {

using tp_test::ComNumber;
using tp_test::DllPath;

struct Exports {
    HMODULE module = nullptr;
    PFN_GetTelport3Version version = nullptr;
    PFN_GetKinds2 kinds = nullptr;
    PFN_OpenCommLine open = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLine close = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;
    PFN_GetHistory history = nullptr;
    PFN_GetHistoryEx historyEx = nullptr;
    PFN_TelportDial dial = nullptr;
    PFN_TelportDialEx dialEx = nullptr;

    bool Load()
    {
        module = LoadLibraryA(DllPath().c_str());
        if (!module)
            return false;
        version = EntryOf<PFN_GetTelport3Version>(module, "GetTelport3Version");
        kinds = EntryOf<PFN_GetKinds2>(module, "GetKinds2");
        open = EntryOf<PFN_OpenCommLine>(module, "OpenCommLine");
        openEx = EntryOf<PFN_OpenCommLineEx>(module, "OpenCommLineEx");
        close = EntryOf<PFN_CloseCommLine>(module, "CloseCommLine");
        closeEx = EntryOf<PFN_CloseCommLineEx>(module, "CloseCommLineEx");
        history = EntryOf<PFN_GetHistory>(module, "GetHistory");
        historyEx = EntryOf<PFN_GetHistoryEx>(module, "GetHistoryEx");
        dial = EntryOf<PFN_TelportDial>(module, "TelportDial");
        dialEx = EntryOf<PFN_TelportDialEx>(module, "TelportDialEx");
        return version && kinds && open && openEx && close && closeEx && history && historyEx && dial &&
               dialEx;
    }
};

// An output buffer of size bytes, zero-filled, between 64 guard bytes on each side.
class Guarded {
public:
    explicit Guarded(size_t size) : size_(size), bytes_(kGuard + size + kGuard, kGuardByte)
    {
        std::memset(bytes_.data() + kGuard, 0, size);
    }
    template <typename T> T *As() { return reinterpret_cast<T *>(bytes_.data() + kGuard); }
    int32_t &Int() { return *As<int32_t>(); }
    bool Zero() const
    {
        for (size_t i = 0; i < size_; ++i)
            if (bytes_[kGuard + i] != 0)
                return false;
        return true;
    }
    // "" when both guards hold, else where they were written.
    std::string Guards() const
    {
        for (size_t i = 0; i < kGuard; ++i) {
            if (bytes_[i] != kGuardByte)
                return " WRITTEN-BEFORE";
            if (bytes_[kGuard + size_ + i] != kGuardByte)
                return " WRITTEN-AFTER";
        }
        return "";
    }

private:
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kGuardByte = 0xA5;
    size_t size_;
    std::vector<unsigned char> bytes_;
};

DWORD WINAPI RunJob(LPVOID fn)
{
    (*static_cast<const std::function<void()> *>(fn))();
    return 0;
}

// Runs fn on a thread of its own while this thread keeps delivering messages (the
// line's notifications go to this thread's window); joined before returning.
void OnSecondThread(HostWindow &host, const std::function<void()> &fn)
{
    HANDLE thread = CreateThread(nullptr, 0, RunJob, const_cast<std::function<void()> *>(&fn), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    host.PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 60000);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the second thread's call did not return";
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

std::string Num(long long v) { return std::to_string(v); }

// The lines a row may need open on line 0 while it runs.
enum class Line {
    None,   // nothing open
    Nd,     // NTT adapter 30 (type 2) holding three stored calls
    Alexon, // ALEXON ALEX-TD503 alpha (type 15), set-up commands out
};

class Hostile : public ::testing::Test {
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
        const std::string ready = dev_.StartTest(true);
        ASSERT_TRUE(ready.empty()) << ready;
    }
    void TearDown() override
    {
        dll_.closeEx(0);
        dll_.closeEx(1);
    }

    // Opens line 0 for the row, set-up finished and the device's log cleared.
    void OpenLine(Line line)
    {
        dll_.closeEx(0);
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
        if (line == Line::None)
            return;
        if (line == Line::Nd) {
            ASSERT_EQ(dev_.Cmd("history clear"), "OK");
            for (const char *n : {"0312345678", "P", "09011112222"})
                ASSERT_EQ(dev_.Cmd(std::string("history add ") + n + " at=01020304").substr(0, 2), "OK");
            ASSERT_EQ(dll_.openEx(0, host_.hwnd(), ComNumber(), 2, 1), 0);
            host_.PumpFor(100);
        } else {
            ASSERT_EQ(dll_.openEx(0, host_.hwnd(), ComNumber(), 15, 1), 0);
            ASSERT_EQ(dev_.Cmd("waitfor 5000 ATG55=0\\r\\n").substr(0, 2), "OK");
            host_.PumpFor(200); // the purge after the last set-up command
        }
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
    }

    // What the device received since the row's call, once a dial's purge is past.
    std::string Sent()
    {
        host_.PumpFor(300);
        const std::string bytes = Printable(dev_.ReceivedBytes());
        dev_.Cmd("clear");
        return "sent=" + bytes;
    }

    // A history read into a guarded buffer of room records with *count = claimed.
    std::string History(int32_t index, int32_t room, int32_t claimed)
    {
        Guarded count(sizeof(int32_t));
        count.Int() = claimed;
        Guarded buffer(static_cast<size_t>(room) * sizeof(THistoryRecord));
        const int32_t result = dll_.historyEx(index, count.As<int32_t>(), buffer.As<THistoryRecord>());
        std::string out = "result=" + Num(result) + " count=" + Num(count.Int()) + count.Guards() + buffer.Guards();
        if (result == 0 && count.Int() > 0)
            out += " first=" + std::string(buffer.As<THistoryRecord>()[0].Number);
        if (result != 0 && !buffer.Zero())
            out += " BUFFER-WRITTEN";
        return out;
    }

    std::string Open(int32_t index, HWND host, int32_t port, int32_t type)
    {
        const int32_t result = dll_.openEx(index, host, port, type, 1);
        if (result == 0)
            dll_.closeEx(index);
        return "result=" + Num(result);
    }

    static Exports dll_;
    DevsimClient dev_;
    HostWindow host_;
};
Exports Hostile::dll_;

struct Row {
    const char *name;
    Line line;
    // Makes the call(s) and says what came of them.
    std::function<std::string()> call;
    std::string expected;
};

TEST_F(Hostile, EveryExportWithArgumentsNoHostShouldPass)
{
    const std::string digits1000(1000, '7');
    const std::string noDigits1000(1000, '-');
    HWND destroyed = nullptr;
    {
        HostWindow gone;
        destroyed = gone.hwnd();
    }
    const std::vector<Row> rows = {
        // ---- version and kinds ----
        {"version into a guarded int", Line::None, [&] {
             Guarded v(4);
             dll_.version(v.As<int32_t>());
             dll_.version(nullptr);
             return "version=" + Num(static_cast<uint32_t>(v.Int())) + v.Guards();
         }, "version=33554441"},
        {"kinds: null count, null buffer", Line::None, [&] {
             dll_.kinds(1, nullptr, nullptr);
             dll_.kinds(0, nullptr, reinterpret_cast<TKindRecord *>(1));
             return std::string("returned");
         }, "returned"},
        {"kinds: count query with odd modes", Line::None, [&] {
             std::string out;
             for (int32_t mode : {1, 0, -1, 2, INT_MIN}) {
                 Guarded c(4);
                 dll_.kinds(mode, c.As<int32_t>(), nullptr);
                 out += Num(c.Int()) + c.Guards() + " ";
             }
             return out;
         }, "48 46 46 46 46 "},
        {"kinds: buffer one record short of 48", Line::None, [&] {
             Guarded c(4);
             c.Int() = 47;
             Guarded b(47 * sizeof(TKindRecord));
             dll_.kinds(1, c.As<int32_t>(), b.As<TKindRecord>());
             return "count=" + Num(c.Int()) + " last=" + Num(b.As<TKindRecord>()[46].TypeCode) + c.Guards() +
                    b.Guards();
         }, "count=47 last=14"},
        {"kinds: count 1, negative and huge counts", Line::None, [&] {
             std::string out;
             for (int32_t claimed : {1, -1, INT_MIN}) {
                 Guarded c(4);
                 c.Int() = claimed;
                 Guarded b(sizeof(TKindRecord));
                 dll_.kinds(0, c.As<int32_t>(), b.As<TKindRecord>());
                 out += Num(c.Int()) + ":" + (b.Zero() ? "untouched" : Num(b.As<TKindRecord>()[0].TypeCode)) +
                        c.Guards() + b.Guards() + " ";
             }
             return out;
         }, "1:1 -1:untouched -2147483648:untouched "},
        {"kinds: a count with a null buffer writes nothing", Line::None, [&] {
             Guarded c(4);
             c.Int() = 48;
             dll_.kinds(1, c.As<int32_t>(), nullptr);
             return "count=" + Num(c.Int()) + c.Guards();
         }, "count=48"},
        // ---- open ----
        {"open: line index -1, 2, INT_MIN", Line::None, [&] {
             return Open(-1, host_.hwnd(), ComNumber(), 2) + " " + Open(2, host_.hwnd(), ComNumber(), 2) + " " +
                    Open(INT_MIN, host_.hwnd(), ComNumber(), 2);
         }, "result=11 result=11 result=11"},
        {"open: ports -1, 256, 10000, INT_MAX", Line::None, [&] {
             std::string out;
             for (int32_t port : {-1, 256, 10000, INT_MAX})
                 out += Open(1, host_.hwnd(), port, 2) + " ";
             return out;
         }, "result=1 result=1 result=1 result=1 "},
        {"open: unknown type codes", Line::None, [&] {
             std::string out;
             for (int32_t type : {0, 11, 44, -1, INT_MIN, INT_MAX, 10000})
                 out += Open(1, host_.hwnd(), ComNumber(), type) + " ";
             return out;
         }, "result=10 result=10 result=10 result=10 result=10 result=10 result=10 "},
        {"open: window handles that name no window", Line::None, [&] {
             std::string out;
             for (HWND w : {HWND(nullptr), reinterpret_cast<HWND>(0x12345), destroyed}) {
                 out += Open(0, w, ComNumber(), 15) + " " + Open(1, w, 0, 34) + " ";
                 out += dev_.Cmd("lines").find("open=0") != std::string::npos ? "closed " : "PORT-OPENED ";
             }
             return out;
         }, "result=13 result=13 closed result=13 result=13 closed result=13 result=13 closed "},
        {"open: the line that is open", Line::Alexon, [&] {
             const int32_t again = dll_.openEx(0, host_.hwnd(), ComNumber(), 2, 1);
             const int32_t other = dll_.openEx(1, host_.hwnd(), ComNumber(), 15, 1);
             dll_.dialEx(0, 1, "123"); // the open line still dials as an ALEXON line
             return "again=" + Num(again) + " other=" + Num(other) + " " + Sent();
         }, "again=12 other=1 sent=AT\\x5CD1/123\\x0D\\x0A"},
        // Several bad arguments at once: the line index is checked first, then whether
        // the line is open, the type code, the window, and last the port (which USB
        // kinds never look at).
        {"open: several bad arguments, the first check wins", Line::None, [&] {
             return Open(2, nullptr, -1, 0) + " " + Open(1, nullptr, -1, 0) + " " + Open(1, nullptr, -1, 2) + " " +
                    Open(1, destroyed, 300, 34) + " " + Open(1, host_.hwnd(), -1, 34);
         }, "result=11 result=10 result=13 result=13 result=31"},
        {"open: the line that is open, every other argument bad", Line::Alexon, [&] {
             const std::string again = Open(0, nullptr, -1, 0);
             dll_.dialEx(0, 1, "1"); // still the ALEXON line: the refused open recorded nothing
             return again + " " + Sent();
         }, "result=12 sent=AT\\x5CD1/1\\x0D\\x0A"},
        // CTISet: 0 picks the plain set-up form; every other value the "=1" form, as 1.
        {"open: CTISet 0, 1 and other values on an Aterm line", Line::None, [&] {
             std::string out;
             for (int32_t cti : {0, 1, 2, -1, INT_MIN}) {
                 if (dll_.openEx(0, host_.hwnd(), ComNumber(), 30, cti) != 0)
                     return out + "NOT-OPENED";
                 dev_.Cmd("waitfor 5000 AT$C16");
                 out += Num(cti) + ":" + Sent() + " ";
                 dll_.closeEx(0);
                 dev_.Cmd("waitclosed 5000");
                 dev_.Cmd("clear");
             }
             return out;
         }, "0:sent=AT$A16\\x0D\\x0AAT$B16\\x0D\\x0AAT$C16\\x0D\\x0A "
            "1:sent=AT$A16=1\\x0D\\x0AAT$B16=1\\x0D\\x0AAT$C16=1\\x0D\\x0A "
            "2:sent=AT$A16=1\\x0D\\x0AAT$B16=1\\x0D\\x0AAT$C16=1\\x0D\\x0A "
            "-1:sent=AT$A16=1\\x0D\\x0AAT$B16=1\\x0D\\x0AAT$C16=1\\x0D\\x0A "
            "-2147483648:sent=AT$A16=1\\x0D\\x0AAT$B16=1\\x0D\\x0AAT$C16=1\\x0D\\x0A "},
        // ---- close ----
        {"close: line index -1, 2, INT_MAX", Line::None, [&] {
             return Num(dll_.closeEx(-1)) + Num(dll_.closeEx(2)) + Num(dll_.closeEx(INT_MAX));
         }, "111"},
        {"close: without an open, on both lines", Line::None, [&] {
             return Num(dll_.closeEx(1)) + Num(dll_.close()) + " " + Sent();
         }, "11 sent="},
        // ---- history ----
        {"history: line index -1, 2", Line::Nd, [&] { return History(-1, 3, 3) + " | " + History(2, 3, 3); },
         "result=1 count=3 | result=1 count=3"},
        {"history: null count, null buffer", Line::Nd, [&] {
             Guarded count(4);
             count.Int() = 3;
             THistoryRecord one[3] = {};
             return Num(dll_.historyEx(0, nullptr, one)) + Num(dll_.historyEx(0, count.As<int32_t>(), nullptr)) +
                    Num(dll_.history(0, nullptr, nullptr)) + " count=" + Num(count.Int()) + count.Guards();
         }, "111 count=3"},
        {"history: negative counts", Line::Nd, [&] { return History(0, 1, -1) + " | " + History(0, 1, INT_MIN); },
         "result=1 count=-1 | result=1 count=-2147483648"},
        {"history: count 0", Line::Nd, [&] { return History(0, 0, 0); }, "result=0 count=0"},
        {"history: buffer one record short of the list", Line::Nd, [&] { return History(0, 2, 2); },
         "result=0 count=2 first=0312345678"},
        {"history: a count far above the list", Line::Nd, [&] { return History(0, 150, 150); },
         "result=0 count=3 first=0312345678"},
        {"history: on a line that keeps no list", Line::Alexon, [&] { return History(0, 1, 1); },
         "result=10 count=1"},
        {"history: line 1 whose ND open failed", Line::Nd, [&] {
             const std::string open = Open(1, host_.hwnd(), -1, 2);
             return open + " " + History(1, 1, 1);
         }, "result=1 result=1 count=1"},
        {"history: from a second thread", Line::Nd, [&] {
             std::string out;
             OnSecondThread(host_, [&] { out = History(0, 3, 3); });
             return out;
         }, "result=0 count=3 first=0312345678"},
        // ---- dial ----
        {"dial: null number", Line::Alexon, [&] {
             dll_.dialEx(0, 9, nullptr);
             dll_.dial(9, nullptr);
             return Sent();
         }, "sent="},
        {"dial: numbers without digits", Line::Alexon, [&] {
             for (const char *n : {"", "-", "abc", "\x82\x4F\x82\x50" /* full-width 0 1 */})
                 dll_.dialEx(0, 1, n);
             dll_.dialEx(0, 1, noDigits1000.c_str());
             return Sent();
         }, "sent="},
        {"dial: a number of 1000 digits", Line::Alexon, [&] {
             dll_.dialEx(0, 1, digits1000.c_str());
             return Sent();
         }, "sent=AT\\x5CD1/7777777777777777777\\x0D\\x0A"},
        {"dial: telephone ports -1, 256, 10000, INT_MIN", Line::Alexon, [&] {
             std::string out;
             for (int32_t port : {-1, 256, 10000, INT_MIN}) {
                 dll_.dialEx(0, port, "1");
                 out += Sent() + " ";
             }
             return out;
         }, "sent=AT\\x5CD-1/1\\x0D\\x0A sent=AT\\x5CD256/1\\x0D\\x0A sent=AT\\x5CD10000/1\\x0D\\x0A "
            "sent=AT\\x5CD-2147483648/1\\x0D\\x0A "},
        {"dial: line index -1, 2 and a line never opened", Line::Alexon, [&] {
             dll_.dialEx(-1, 1, "123");
             dll_.dialEx(2, 1, "123");
             dll_.dialEx(1, 1, "123");
             return Sent();
         }, "sent="},
        {"dial: on a line that cannot dial", Line::Nd, [&] {
             dll_.dialEx(0, 1, "123");
             return Sent();
         }, "sent="},
        {"dial: from a second thread", Line::Alexon, [&] {
             OnSecondThread(host_, [&] { dll_.dialEx(0, 2, "0312345678"); });
             return Sent();
         }, "sent=AT\\x5CD2/0312345678\\x0D\\x0A"},
        // ---- a second thread and the line's own calls ----
        {"second thread: the close while a call waits for this thread", Line::None, [&] {
             host_.notes.clear();
             if (dll_.openEx(0, host_.hwnd(), ComNumber(), 9, 1) != 0)
                 return std::string("not opened");
             host_.PumpFor(200);
             dev_.Cmd("record 9 0312345678");
             Sleep(600); // the receive thread now waits in SendMessage for this thread
             int32_t closed = 0;
             OnSecondThread(host_, [&] { closed = dll_.closeEx(0); });
             return "notes=" + Num(static_cast<long long>(host_.notes.size())) + " close=" + Num(closed) + " " +
                    dev_.Cmd("waitclosed 3000") + " threads=" + Num(LibraryThreadCount());
         }, "notes=1 close=1 OK threads=0"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OpenLine(row.line);
        if (HasFatalFailure())
            return;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round == 1 ? "first call" : "called again");
            EXPECT_EQ(row.call(), row.expected);
        }
    }
}

// The host destroys its window while the line is open, before a call comes or while
// the receive thread waits in SendMessage to it: the close still returns promptly,
// leaves no thread behind, and the line opens again for a new window.
TEST_F(Hostile, HostWindowDestroyedUnderAnOpenLine)
{
    struct Case {
        const char *name;
        bool destroyBeforeTheCall;
    };
    for (const Case c : {Case{"destroyed before a call comes", true},
                         Case{"destroyed while the receive thread waits in SendMessage", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        std::unique_ptr<HostWindow> window(new HostWindow);
        ASSERT_EQ(dll_.openEx(0, window->hwnd(), ComNumber(), 9, 1), 0);
        window->PumpFor(200);
        if (c.destroyBeforeTheCall)
            window.reset();
        const std::string sent = dev_.Cmd("record 9 0312345678");
        ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
        Sleep(600); // the record is handled; no message of this thread is delivered
        window.reset();
        EXPECT_EQ(dev_.Cmd("waitfor 2000 \\x06").substr(0, 2), "OK") << "the call was acknowledged";

        const DWORD start = GetTickCount();
        EXPECT_EQ(dll_.closeEx(0), 1);
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_EQ(LibraryThreadCount(), 0);
        EXPECT_EQ(dev_.Cmd("waitclosed 3000"), "OK");

        host_.notes.clear();
        ASSERT_EQ(dll_.openEx(0, host_.hwnd(), ComNumber(), 9, 1), 0) << "opened again";
        host_.PumpFor(200);
        ASSERT_EQ(dev_.Cmd("record 9 0451112222").rfind("OK", 0), 0u);
        ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000));
        EXPECT_EQ(host_.notes[0].text, "0451112222");
        EXPECT_EQ(host_.notes.size(), 1u) << "nothing of the old window's call came here";
        EXPECT_EQ(dll_.closeEx(0), 1);
        ASSERT_EQ(dev_.Cmd("waitclosed 3000"), "OK");
    }
}

// A dial made at once after the open waits for the line's set-up commands: the device
// receives the set-up lines whole, then the dial, nothing lost to the purges between.
TEST_F(Hostile, DialRightAfterTheOpenWaitsForTheSetUp)
{
    struct Case {
        const char *name;
        int32_t type;
        std::string setup, dial;
    };
    const Case cases[] = {
        {"ALEXON type 15", 15, "ATG41=0\r\nATG42=0\r\nATG55=0\r\n", "AT\\D1/123\r\n"},
        {"Aterm type 30", 30, "AT$A16=1\r\nAT$B16=1\r\nAT$C16=1\r\n", "AT!D1;123\r\n"},
        {"MN128 type 50", 50, "ATZ\r\nAT&F!T2W3\r\nAT#H1\r\n", "AT!T2\r\nATD123;1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        ASSERT_EQ(dll_.openEx(0, host_.hwnd(), ComNumber(), c.type, 1), 0);
        dll_.dialEx(0, 1, "123");
        host_.PumpFor(300);
        const std::vector<DevsimClient::Chunk> chunks = dev_.Received();
        std::string got;
        for (const auto &chunk : chunks)
            got += chunk.bytes;
        EXPECT_EQ(Printable(got), Printable(c.setup + c.dial));
        // The log's times: the dial's first byte came after the set-up's last.
        long long setupEnd = -1, dialStart = -1;
        size_t at = 0;
        for (const auto &chunk : chunks) {
            const size_t end = at + chunk.bytes.size();
            if (at < c.setup.size())
                setupEnd = chunk.timeMs;
            if (end > c.setup.size() && dialStart < 0)
                dialStart = chunk.timeMs;
            at = end;
        }
        EXPECT_GE(dialStart, setupEnd);
        EXPECT_EQ(dll_.closeEx(0), 1);
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
    }
}

// A call rings in during an ND history read, right before the reply to one query. On
// the adapters whose calls end with ETX STX the call is told from the replies: the
// list comes back whole, without the call, and the call is acknowledged and notified
// once, after the read. (Adapters whose calls end with ETX alone send calls in the
// very form of a reply; the guides say so.)
TEST_F(Hostile, CallDuringAnNdHistoryReadIsNotifiedAfterTheRead)
{
    for (int ringBefore : {1, 2, 4}) { // the first query, one in the middle, the blank end
        SCOPED_TRACE("call before the reply to query " + std::to_string(ringBefore));
        OpenLine(Line::Nd);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(dev_.Cmd("history ring " + std::to_string(ringBefore) + " nd 0399998888"), "OK");
        host_.notes.clear();

        THistoryRecord records[5] = {};
        int32_t count = 5;
        ASSERT_EQ(dll_.historyEx(0, &count, records), 0); // on this thread, as a host reads
        ASSERT_TRUE(host_.notes.empty()) << "nothing is delivered during the read";
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(records[0].Number, "0312345678");
        EXPECT_STREQ(records[1].Number, "P");
        EXPECT_STREQ(records[2].Number, "09011112222");

        ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000)) << "the call was lost";
        host_.PumpFor(300);
        ASSERT_EQ(host_.notes.size(), 1u);
        EXPECT_EQ(host_.notes[0].text, "0399998888");
        const std::string bytes = dev_.ReceivedBytes();
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x06'), 1) << Printable(bytes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(ReportCrash);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
