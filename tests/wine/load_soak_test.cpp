// Load and soak on real lines: the real Telport3.dll under Wine, the device simulator on
// the far end of the virtual null-modem cable (tests/wine/serial_cable.sh), the ITUSB.DLL
// simulator in the prefix's system directory for the USB lines.
//
// - a device that floods 100 KB without any record ending, or sends random bytes, leaves
//   the line working: the records after it arrive, each once;
// - records sent back to back, one every 10 ms, are all delivered, once each and in
//   order. The line pauses 100 ms after each record to let the device finish, so at that
//   rate they arrive later than they were sent: the device's bytes wait in the port (and
//   the cable) meanwhile, none is thrown away. ALEXON lines carry it: their record of a
//   10-digit number is 18 bytes, 9.4 ms at 19200 baud, so a record every 10 ms is
//   something a real ALEXON adapter can send; an ND record (32 bytes at 9600 baud,
//   7E1) takes 33 ms and could not;
// - lines opened and closed again and again give back every thread, handle and byte.
//
// Counts: TP_SOAK=long runs the full soak (a minute of records every 10 ms, 1,000 serial
// cycles, 200 USB and 200 ITMUX cycles); the default is a shorter run of the same tests.
// The long records test takes over ten minutes, longer than the cable world lets a
// program run by default (290 s), so raise that limit with it:
//   TP_SOAK=long TP_RUN_SECONDS=1750 ctest --preset win64 -R 'LoadLine|LoadUsb|TwoLines'
#include <gtest/gtest.h>

#include "devsim_client.h" // winsock2.h before windows.h
#include "beside_test.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host_window.h"
#include "itusb_sim_control.h"
#include "process_state.h"
#include "telport3.h"

namespace {

using tp_test::ComNumber;

bool LongSoak()
{
    const char *soak = std::getenv("TP_SOAK");
    return soak && std::strcmp(soak, "long") == 0;
}

// What the process holds, read before and after a run.
struct Figures {
    DWORD handles = 0;      // the count, or under Wine the slot of the next new handle
    int threads = 0;        // every thread of the process
    int libraryThreads = 0; // threads that began in Telport3.dll
    SIZE_T privateBytes = 0;
};

int ProcessThreadCount()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return count;
}

Figures Measure()
{
    Figures f;
    f.handles = HandleCount();
    f.threads = ProcessThreadCount();
    f.libraryThreads = LibraryThreadCount();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory),
                                sizeof memory))
        // Wine leaves PrivateUsage at 0 and reports the committed private memory as
        // PagefileUsage (as Windows does too).
        f.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    if (f.handles == 0) {
        // Wine answers GetProcessHandleCount with 0. The slot a new handle gets is the
        // lowest free one, so handles left open push it up: leaked handles show there.
        HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        f.handles = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(probe) / 4);
        CloseHandle(probe);
    }
    return f;
}

void Report(const char *what, const Figures &before, const Figures &after)
{
    std::printf("[figures] %s: handles %lu -> %lu, threads %d -> %d, library threads %d -> %d, "
                "private bytes %lu -> %lu\n",
                what, static_cast<unsigned long>(before.handles), static_cast<unsigned long>(after.handles),
                before.threads, after.threads, before.libraryThreads, after.libraryThreads,
                static_cast<unsigned long>(before.privateBytes), static_cast<unsigned long>(after.privateBytes));
    std::fflush(stdout);
}

// No growth: a leak of one handle, one thread or a few hundred bytes per cycle shows
// far above these margins after hundreds of cycles; the margins absorb what Wine and
// the test framework start or allocate on their own now and then.
void ExpectNoGrowth(const Figures &before, const Figures &after)
{
    EXPECT_EQ(after.libraryThreads, 0);
    EXPECT_LE(after.handles, before.handles + 8);
    EXPECT_LE(after.threads, before.threads + 2);
    EXPECT_LE(after.privateBytes, before.privateBytes + 512 * 1024);
}

struct Exports {
    HMODULE module = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;

    bool Load()
    {
        module = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
        if (!module)
            return false;
        openEx = reinterpret_cast<PFN_OpenCommLineEx>(
            reinterpret_cast<void *>(GetProcAddress(module, "OpenCommLineEx")));
        closeEx = reinterpret_cast<PFN_CloseCommLineEx>(
            reinterpret_cast<void *>(GetProcAddress(module, "CloseCommLineEx")));
        return openEx && closeEx;
    }
};

// The number of the nth call of a run: distinct, 10 digits.
std::string NumberOf(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "03%08d", n);
    return text;
}

// A record as devsim's "record" command sends it, escaped for its text commands.
std::string EscapedAlexonRecord(const std::string &number)
{
    return "RING\\s:\\s" + number + "\\r";
}

class LoadLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dll_.Load()) << GetLastError(); }
    static void TearDownTestSuite() { FreeLibrary(dll_.module); }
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

    int32_t Open(int32_t type)
    {
        const int32_t result = dll_.openEx(0, host_.hwnd(), ComNumber(), type, 1);
        open_ = result == 0;
        return result;
    }
    void Close()
    {
        EXPECT_EQ(dll_.closeEx(0), 1);
        open_ = false;
    }
    // Waits until the family's set-up commands (setupBytes of them) are out, then for
    // the purge behind the last one.
    void SettleSetup(size_t setupBytes)
    {
        if (setupBytes) {
            ASSERT_TRUE(host_.PumpUntil([&] { return dev_.ReceivedBytes().size() >= setupBytes; }, 10000));
        }
        host_.PumpFor(300);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
    }
    // Sends without waiting for the bytes to be written: the host keeps delivering
    // the notifications the line sends meanwhile.
    void SendAsync(const std::string &command)
    {
        ASSERT_EQ(dev_.Cmd("async " + command).rfind("OK", 0), 0u) << command.substr(0, 80);
    }
    bool NotesReach(size_t count, DWORD ms)
    {
        return host_.PumpUntil([&] { return host_.notes.size() >= count; }, ms);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Notification &n : host_.notes)
            out.push_back(n.message == WM_CALLERNUMBER ? n.text : "error " + std::to_string(n.code));
        return out;
    }

    static Exports dll_;
    DevsimClient dev_;
    HostWindow host_;
    bool open_ = false;
};
Exports LoadLine::dll_;

struct FloodCase {
    const char *name;
    int32_t type;
    const char *family; // devsim's name for the record that follows the flood
    const char *number;
    size_t setupBytes; // what the line sends the device at open
};

// One row per record ending: ETX STX, ETX, "/C", "FSKEND", CR, two CR LF, "RING" + CR LF.
const FloodCase kFloods[] = {
    {"ND type 1", 1, "nd", "0312345678", 0},
    {"ND type 9", 9, "nd-etx", "0451112222", 0},
    {"NDA type 3", 3, "nda", "0612345678", 0},
    {"FSK type 5", 5, "fsk", "0722223333", 0},
    {"ALEXON type 10", 10, "alexon", "0811112222", sizeof "ATG41=0\r\nATG42=0\r\n" - 1},
    {"INS type 13", 13, "ins", "0922223333", sizeof "AT$D12=0\r\n" - 1},
    {"MN128 type 50", 50, "mn128", "0112345678", sizeof "ATZ\r\nAT&F!T2W3\r\nAT#H1\r\n" - 1},
};

// 100 KB that ends no record of any family and holds none of their keywords.
std::string FloodText()
{
    const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789.,;=+_";
    std::string text;
    while (text.size() < 100 * 1024)
        text += pattern;
    text.resize(100 * 1024);
    return text;
}

TEST_F(LoadLine, AFloodWithoutARecordEndingLeavesTheNextRecordsWhole)
{
    const std::string flood = FloodText();
    // Memory across the rows: from the end of the first (the test's own buffers for the
    // flood are then in place) to the end of the last.
    Figures first;
    for (const FloodCase &c : kFloods) {
        SCOPED_TRACE(c.name);
        host_.notes.clear();
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        ASSERT_EQ(Open(c.type), 0);
        SettleSetup(c.setupBytes);
        const Figures before = Measure();
        // Two calls after the flood: the first lands behind its last bytes, the second
        // in a buffer of its own.
        SendAsync("send " + flood);
        SendAsync(std::string("record ") + c.family + " " + c.number);
        ASSERT_TRUE(NotesReach(1, 60000)) << "no call after the flood";
        SendAsync(std::string("record ") + c.family + " 0120123456");
        ASSERT_TRUE(NotesReach(2, 10000));
        host_.PumpFor(400);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.number, "0120123456"}));
        if (c.type == 1 || c.type == 9) {
            EXPECT_EQ(dev_.ReceivedBytes(), "\x06\x06") << "one ACK per record";
        }
        const Figures after = Measure();
        Report(c.name, before, after);
        if (&c == &kFloods[0])
            first = after;
        Close();
    }
    const Figures last = Measure();
    Report("floods, after the first row to the end", first, last);
    EXPECT_LE(last.privateBytes, first.privateBytes + 256 * 1024);
}

TEST_F(LoadLine, RandomBytesLeaveTheLineWorking)
{
    // ALEXON lines: a CR anywhere ends a record, so random bytes are cut into many short
    // records; none holds "RING", so none yields a call. A seeded generator: the same
    // bytes every run.
    std::mt19937 random(20240521);
    std::string hex;
    const size_t count = LongSoak() ? 100 * 1024 : 16 * 1024;
    for (size_t i = 0; i < count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(random() & 0xFF));
        hex += pair;
    }
    ASSERT_EQ(Open(10), 0);
    SettleSetup(sizeof "ATG41=0\r\nATG42=0\r\n" - 1);
    // The same bytes twice; memory is compared from the end of the first round (the
    // test's own command buffers then in place) to the end of the second.
    SendAsync("sendhex " + hex);
    SendAsync("record alexon 0300000000");
    ASSERT_TRUE(NotesReach(1, 120000));
    host_.notes.clear();
    const Figures before = Measure();
    SendAsync("sendhex " + hex);
    std::vector<std::string> expected;
    for (int i = 1; i <= 5; ++i) {
        expected.push_back(NumberOf(i));
        SendAsync("record alexon " + NumberOf(i));
    }
    ASSERT_TRUE(NotesReach(expected.size(), 120000)) << host_.notes.size();
    host_.PumpFor(400);
    EXPECT_EQ(Texts(), expected);
    const Figures after = Measure();
    Report("random bytes", before, after);
    EXPECT_LE(after.privateBytes, before.privateBytes + 512 * 1024);
    Close();
}

TEST_F(LoadLine, ARecordEvery10MsIsDeliveredOnceEachInOrder)
{
    // A minute of records in the long soak, three seconds otherwise. Each takes the
    // line's 100 ms pause, so delivering lasts about ten times as long as sending.
    const int records = LongSoak() ? 6000 : 300;
    std::vector<std::string> expected;
    std::string pieces;
    for (int i = 1; i <= records; ++i) {
        expected.push_back(NumberOf(i));
        pieces += (i > 1 ? "|" : "") + EscapedAlexonRecord(NumberOf(i));
    }
    host_.notes.reserve(records + 16);
    ASSERT_EQ(Open(15), 0);
    SettleSetup(sizeof "ATG41=0\r\nATG42=0\r\nATG55=0\r\n" - 1);
    // One record first, so what the first delivery allocates is counted as "before".
    SendAsync("record alexon 0399999999");
    ASSERT_TRUE(NotesReach(1, 10000));
    host_.notes.clear();
    const Figures before = Measure();

    const DWORD start = GetTickCount();
    SendAsync("sendsplit 10 " + pieces);
    const bool all = NotesReach(records, static_cast<DWORD>(records) * 250 + 30000);
    const DWORD deliveredMs = GetTickCount() - start;
    host_.PumpFor(500); // nothing more may come
    const Figures after = Measure();
    Report("a record every 10 ms", before, after);
    std::printf("[counts] sent %d, delivered %zu, in %lu ms\n", records, host_.notes.size(),
                static_cast<unsigned long>(deliveredMs));
    ASSERT_TRUE(all) << "delivered " << host_.notes.size() << " of " << records;
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(dev_.Cmd("drain 5000"), "OK");
    EXPECT_EQ(after.libraryThreads, 1);
    EXPECT_LE(after.handles, before.handles + 8);
    EXPECT_LE(after.privateBytes, before.privateBytes + 512 * 1024);
    Close();
}

TEST_F(LoadLine, SerialOpenCloseCyclesGiveEverythingBack)
{
    const int cycles = 1000;
    // Warm-up: the first open loads what stays loaded.
    ASSERT_EQ(Open(2), 0);
    Close();
    const Figures before = Measure();
    int reported = 0;
    for (int i = 0; i < cycles; ++i) {
        ASSERT_EQ(Open(2), 0) << "cycle " << i;
        if (i % 50 == 0) {
            // Now and then a call on the line, to show each open line works.
            host_.notes.clear();
            SendAsync("record nd " + NumberOf(i));
            ASSERT_TRUE(NotesReach(1, 10000)) << "cycle " << i;
            EXPECT_EQ(host_.notes.front().text, NumberOf(i));
            ++reported;
        }
        Close();
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK") << "cycle " << i;
    }
    host_.PumpFor(200);
    const Figures after = Measure();
    Report("serial open/close cycles", before, after);
    std::printf("[counts] %d serial cycles, %d calls reported\n", cycles, reported);
    ExpectNoGrowth(before, after);
}

// Both line slots open at once, each on a cable of its own (COM3 and COM4), each with
// its own host window.
class TwoLines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dll_.Load()); }
    static void TearDownTestSuite() { FreeLibrary(dll_.module); }
    void SetUp() override
    {
        const char *second = std::getenv("TP_DEVSIM2_PORT");
        ASSERT_TRUE(second && std::getenv("TP_SERIAL_COM2")) << "no second cable (serial_cable.sh --second-com)";
        ASSERT_TRUE(dev_[0].Connect(DevsimClient::PortFromEnvironment()));
        ASSERT_TRUE(dev_[1].Connect(std::atoi(second)));
        for (DevsimClient &dev : dev_) {
            ASSERT_EQ(dev.Cmd("dtr 1"), "OK");
            ASSERT_EQ(dev.Cmd("rts 1"), "OK");
            ASSERT_EQ(dev.Cmd("waitclosed 5000"), "OK");
            ASSERT_EQ(dev.Cmd("clear"), "OK");
        }
    }
    void TearDown() override
    {
        for (int32_t line = 0; line < 2; ++line)
            if (open_[line])
                dll_.closeEx(line);
    }
    // Delivers messages until each window holds its count.
    bool NotesReach(size_t first, size_t second, DWORD ms)
    {
        return host_[0].PumpUntil([&] { return host_[0].notes.size() >= first && host_[1].notes.size() >= second; },
                                  ms);
    }
    static std::vector<std::string> Texts(const HostWindow &host)
    {
        std::vector<std::string> out;
        for (const Notification &n : host.notes)
            out.push_back(n.text);
        return out;
    }

    static Exports dll_;
    DevsimClient dev_[2];
    HostWindow host_[2];
    bool open_[2] = {false, false};
};
Exports TwoLines::dll_;

TEST_F(TwoLines, InterleavedCallsReachEachLinesOwnWindow)
{
    const int com[2] = {ComNumber(), std::atoi(std::getenv("TP_SERIAL_COM2"))};
    // An ND adapter (acknowledged, 7E1) on line 0, an FSK adapter on line 1.
    const int32_t type[2] = {2, 5};
    const char *family[2] = {"nd", "fsk"};
    for (int32_t line = 0; line < 2; ++line) {
        ASSERT_EQ(dll_.openEx(line, host_[line].hwnd(), com[line], type[line], 1), 0) << "line " << line;
        open_[line] = true;
    }
    EXPECT_EQ(DevsimClient::Field(dev_[0].Cmd("settings"), "baud"), "9600");
    EXPECT_EQ(DevsimClient::Field(dev_[1].Cmd("settings"), "baud"), "38400");

    const int calls = 20;
    std::vector<std::string> expected[2];
    for (int i = 1; i <= calls; ++i) {
        for (int line = 0; line < 2; ++line) {
            const std::string number = NumberOf(line * 1000 + i);
            expected[line].push_back(number);
            ASSERT_EQ(dev_[line].Cmd(std::string("async record ") + family[line] + " " + number).rfind("OK", 0), 0u);
        }
    }
    ASSERT_TRUE(NotesReach(calls, calls, 60000)) << host_[0].notes.size() << " " << host_[1].notes.size();
    host_[0].PumpFor(400);
    EXPECT_EQ(LibraryThreadCount(), 2) << "one receive thread per line";
    EXPECT_EQ(Texts(host_[0]), expected[0]);
    EXPECT_EQ(Texts(host_[1]), expected[1]);
    EXPECT_EQ(dev_[0].ReceivedBytes(), std::string(calls, '\x06')) << "one ACK per ND record";
    EXPECT_EQ(dev_[1].ReceivedBytes(), "") << "nothing goes to the FSK adapter";

    // Closing one line leaves the other alone.
    EXPECT_EQ(dll_.closeEx(0), 1);
    open_[0] = false;
    ASSERT_EQ(dev_[0].Cmd("waitclosed 5000"), "OK");
    EXPECT_EQ(DevsimClient::Field(dev_[1].Cmd("lines"), "open"), "1");
    ASSERT_EQ(dev_[1].Cmd("async record fsk 0120999999").rfind("OK", 0), 0u);
    ASSERT_TRUE(NotesReach(calls, calls + 1, 10000));
    EXPECT_EQ(host_[1].notes.back().text, "0120999999");
    EXPECT_EQ(host_[0].notes.size(), static_cast<size_t>(calls));
    EXPECT_EQ(dll_.closeEx(1), 1);
    open_[1] = false;
    EXPECT_EQ(LibraryThreadCount(), 0);
}

class LoadUsb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(dll_.Load());
        ASSERT_TRUE(ItusbSim::Install()) << GetLastError();
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(dll_.module);
        ItusbSim::Remove();
    }
    static Exports dll_;
    HostWindow host_;
};
Exports LoadUsb::dll_;

TEST_F(LoadUsb, UsbAndItmuxOpenCloseCyclesGiveEverythingBack)
{
    const int cycles = LongSoak() ? 200 : 50;
    for (int32_t type : {32, 36}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(dll_.openEx(0, host_.hwnd(), 0, type, 1), 0);
        host_.PumpFor(300);
        dll_.closeEx(0);
        const Figures before = Measure();
        for (int i = 0; i < cycles; ++i) {
            ASSERT_EQ(dll_.openEx(0, host_.hwnd(), 0, type, 1), 0) << "cycle " << i;
            // Long enough for the thread to load the driver and reach its first wait.
            host_.PumpFor(30);
            ASSERT_EQ(dll_.closeEx(0), 1);
        }
        host_.PumpFor(200);
        const Figures after = Measure();
        Report(type == 32 ? "USB open/close cycles" : "ITMUX open/close cycles", before, after);
        ExpectNoGrowth(before, after);
        EXPECT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "driver left loaded";
        EXPECT_TRUE(host_.notes.empty()) << "no line error on a clean open and close";
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
