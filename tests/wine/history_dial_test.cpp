// Stored calls and dial-out of the serial devices end to end: the real Telport3.dll on
// one end of the virtual null-modem cable, the device simulator on the other (ND
// history queries answered from its list, every command line logged with the DTR
// level, every DTR change with its time), and the NDA vendor library's simulator
// loaded by the library from where it must be found, and from nowhere else.
// Started by tests/wine/serial_cable.sh (TP_DEVSIM_PORT, TP_SERIAL_COM).
#include <gtest/gtest.h>

#include "devsim_client.h" // winsock2.h before windows.h
#include "beside_test.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../simulators/nda_library_sim/nda_p1.h"
#include "../../telport3/win/module_files.h"
#include "../history_guard.h"
#include "../printable.h"
#include "host_window.h"
#include "telport3.h"

namespace {

using tp_test::ComNumber;

// Returns the folder of the running program with its trailing separator, by cutting the module
// path after the last backslash or slash; a path such as "C:\t\a.exe" gives "C:\t\", and a path
// with no separator gives "" because npos + 1 wraps to 0.
std::string ExeFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1);
}

// Builds "<temp>tp-history-<name>\" and creates it; a CreateDirectoryA that fails because the
// folder already exists is ignored, so runs reuse the same folder and whatever a previous run left
// in it.
std::string TempFolder(const std::string &name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "tp-history-" + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// FALSE lets the copy overwrite an existing file of that name instead of failing.
bool CopyInto(const std::string &from, const std::string &folder, const char *name)
{
    return CopyFileA(from.c_str(), (folder + name).c_str(), FALSE) != 0;
}

// The simulator is kept in a subfolder, so it sits beside neither the program nor a library folder
// until a test copies it there.
std::string NdaSimPath() { return ExeFolder() + "nda_sim\\NDA_P1.dll"; }

// One copy of Telport3.dll, loaded from a folder of the test's choosing and unloaded
// completely again (the receive threads hold references until they end).
struct Library {
    // Null while no copy is loaded; Unload checks it so that TearDown can call it after a failed
    // or skipped load.
    HMODULE module = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;
    PFN_GetHistoryEx historyEx = nullptr;
    PFN_GetHistory history = nullptr;
    PFN_TelportDialEx dialEx = nullptr;

    // All five exports must resolve; on false the module stays loaded in module, and the fixture's
    // TearDown frees it.
    bool Load(const std::string &path)
    {
        module = LoadLibraryA(path.c_str());
        if (!module)
            return false;
        openEx = EntryOf<PFN_OpenCommLineEx>(module, "OpenCommLineEx");
        closeEx = EntryOf<PFN_CloseCommLineEx>(module, "CloseCommLineEx");
        historyEx = EntryOf<PFN_GetHistoryEx>(module, "GetHistoryEx");
        history = EntryOf<PFN_GetHistory>(module, "GetHistory");
        dialEx = EntryOf<PFN_TelportDialEx>(module, "TelportDialEx");
        return openEx && closeEx && historyEx && history && dialEx;
    }
    // After FreeLibrary the module can stay mapped, so this polls by name up to 100 times at 20 ms
    // (about 2 s); a later LoadFrom from another folder then loads a fresh module instead of
    // getting the one still mapped.
    void Unload()
    {
        if (!module)
            return;
        FreeLibrary(module);
        module = nullptr;
        for (int i = 0; i < 100 && GetModuleHandleA("Telport3.dll"); ++i)
            Sleep(20);
    }
};

// The NDA simulator's controls, reached through the same module the library loads.
struct NdaSim {
    // Loading the same path the library later loads gives the same already loaded module, so
    // reset, setEntries and the log act on the instance the library calls.
    HMODULE module = nullptr;
    decltype(&NdaSim_Reset) reset = nullptr;
    decltype(&NdaSim_SetEntries) setEntries = nullptr;
    decltype(&NdaSim_SetFailures) setFailures = nullptr;
    decltype(&NdaSim_GetLog) getLog = nullptr;
    decltype(&NdaSim_SetKeepPort) setKeepPort = nullptr;

    // Same pattern as Library::Load: every control must resolve; on failure module is left set for
    // Unload.
    bool Load(const std::string &path)
    {
        module = LoadLibraryA(path.c_str());
        if (!module)
            return false;
        reset = EntryOf<decltype(reset)>(module, "NdaSim_Reset");
        setEntries = EntryOf<decltype(setEntries)>(module, "NdaSim_SetEntries");
        setFailures = EntryOf<decltype(setFailures)>(module, "NdaSim_SetFailures");
        getLog = EntryOf<decltype(getLog)>(module, "NdaSim_GetLog");
        setKeepPort = EntryOf<decltype(setKeepPort)>(module, "NdaSim_SetKeepPort");
        return reset && setEntries && setFailures && getLog && setKeepPort;
    }
    // One FreeLibrary balances the one LoadLibraryA of Load; the library's own reference, if any,
    // is released when it unloads.
    void Unload()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }
    // Zero-initialised first so fields the simulator does not fill read as 0.
    NdaSimLog Log()
    {
        NdaSimLog log{};
        getLog(&log);
        return log;
    }
};

// Expects mmddhhmm to hold at least 8 characters and splits it into four 2-character fields;
// "03150930" gives Month "03", Day "15", Hour "09", Minute "30". The date fields get no
// terminator, while the text is cut to leave its last byte zero from the memset.
NdaSimEntry Entry(const char *text, const char *mmddhhmm)
{
    NdaSimEntry e;
    std::memset(&e, 0, sizeof e);
    std::strncpy(e.Text, text, sizeof e.Text - 1);
    std::memcpy(e.Month, mmddhhmm, 2);
    std::memcpy(e.Day, mmddhhmm + 2, 2);
    std::memcpy(e.Hour, mmddhhmm + 4, 2);
    std::memcpy(e.Minute, mmddhhmm + 6, 2);
    return e;
}

// The record's raw bytes, padding included, so comparisons are byte-exact rather than field by
// field.
std::string Bytes(const THistoryRecord &r) { return std::string(reinterpret_cast<const char *>(&r), sizeof r); }

// Number zero-padded (or cut) to 16 bytes, then "YYYYMMDD", two zero bytes, "hhmmss", two zero
// bytes: 16 + 8 + 2 + 6 + 2 = 34 bytes for any number.
std::string Expected(const std::string &number, const std::string &yyyymmdd, const std::string &hhmmss)
{
    std::string out = number;
    out.resize(16, '\0');
    return out + yyyymmdd + std::string(2, '\0') + hhmmss + std::string(2, '\0');
}

// Today's local date and a month/day after it (none on 31 December).
struct Dates {
    std::string year, lastYear, today, later; // "YYYY", "YYYY", "MMDD", "MMDD" or ""
};

// Month and day are zero-padded so d.today + "0930" forms the devsim's MMDDhhmm form directly.
Dates LocalDates()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char buf[16];
    Dates d;
    std::snprintf(buf, sizeof buf, "%04u", now.wYear);
    d.year = buf;
    std::snprintf(buf, sizeof buf, "%04u", now.wYear - 1u);
    d.lastYear = buf;
    std::snprintf(buf, sizeof buf, "%02u%02u", now.wMonth, now.wDay);
    d.today = buf;
    // later is the first of next month (month 5 gives "0601"); in December it is 31 December, and
    // on 31 December itself nothing lies after today, so later stays empty and callers fall back
    // to today.
    if (now.wMonth < 12) {
        std::snprintf(buf, sizeof buf, "%02u01", now.wMonth + 1u);
        d.later = buf;
    } else if (now.wDay < 31) {
        d.later = "1231";
    }
    return d;
}

// A command line the device received, with the host's DTR at its arrival.
struct HostLine {
    // The device's arrival time in milliseconds, comparable with the times DtrChanges returns.
    long long ms;
    bool dtr;
    std::string text;
};

// Splits a devsim reply "OK <count> item item ..." into its items; any reply not starting with "OK
// " gives none. The search starts at index 3 to skip the count, so "OK 2 a b" gives {"a", "b"} and
// "OK 0" gives nothing; two spaces in a row would give an empty item.
std::vector<std::string> Items(const std::string &reply)
{
    std::vector<std::string> items;
    if (reply.rfind("OK ", 0) != 0)
        return items;
    size_t at = reply.find(' ', 3); // after the count
    while (at != std::string::npos) {
        const size_t start = at + 1;
        at = reply.find(' ', start);
        items.push_back(reply.substr(start, at == std::string::npos ? std::string::npos : at - start));
    }
    return items;
}

// Each item is "ms:dtr:text" with the text escaped; "\s" stands for a space (items are split on
// spaces) and a backslash before any other character keeps that character. "1520:1:AT!D4;1234"
// becomes {1520, true, "AT!D4;1234"}; items lacking two colons are skipped.
std::vector<HostLine> HostLines(DevsimClient &dev)
{
    std::vector<HostLine> lines;
    for (const std::string &item : Items(dev.Cmd("hostlines"))) {
        const size_t a = item.find(':'), b = item.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        std::string text;
        const std::string escaped = item.substr(b + 1);
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 1 < escaped.size()) {
                text += escaped[i + 1] == 's' ? ' ' : escaped[i + 1];
                ++i;
            } else {
                text += escaped[i];
            }
        }
        lines.push_back({std::atoll(item.c_str()), item[a + 1] == '1', text});
    }
    return lines;
}

// (time, level) per change of the host's DTR.
std::vector<std::pair<long long, bool>> DtrChanges(DevsimClient &dev)
{
    // Each item is "ms:level"; atoll stops at the colon, so it reads the time alone.
    std::vector<std::pair<long long, bool>> changes;
    for (const std::string &item : Items(dev.Cmd("dtrlog"))) {
        const size_t colon = item.find(':');
        if (colon != std::string::npos)
            changes.emplace_back(std::atoll(item.c_str()), item[colon + 1] == '1');
    }
    return changes;
}

// Fixture for one open line, index 0, of a Telport3.dll copy chosen per test; open_ records
// whether TearDown still has to close it.
class SerialHistoryDial : public ::testing::Test {
protected:
    void SetUp() override
    {
        // StartTest returns "" once the device simulator is ready for a new test, else a reason
        // that the assertion prints.
        const std::string ready = dev_.StartTest(true);
        ASSERT_TRUE(ready.empty()) << ready;
    }
    // The line is closed before the library is unloaded because closeEx lives in that module; the
    // current folder is restored because one test changes it.
    void TearDown() override
    {
        if (open_)
            lib_.closeEx(0);
        open_ = false;
        lib_.Unload();
        nda_.Unload();
        SetCurrentDirectoryA(ExeFolder().c_str());
    }

    void LoadFrom(const std::string &folder)
    {
        // GetLastError is printed to tell a missing file from a failed load.
        ASSERT_TRUE(lib_.Load(folder + "Telport3.dll")) << folder << ": " << GetLastError();
    }
    int32_t Open(int32_t type)
    {
        const int32_t result = lib_.openEx(0, host_.hwnd(), ComNumber(), type, 1);
        open_ = result == 0;
        return result;
    }
    // Waits until the line's set-up commands are out and forgets them.
    void SettleAndClear(DWORD ms)
    {
        // Pumping lets the set-up commands go out; the clear then empties the device's logs so
        // later checks see only what the test itself provokes.
        host_.PumpFor(ms);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
    }
    // One call from the device reaches the host as it should.
    void ExpectCallNotified(const char *family, const char *number, const char *text)
    {
        host_.notes.clear();
        // The devsim sends a call of the given family with this number toward the host.
        const std::string sent = dev_.Cmd(std::string("record ") + family + " " + number);
        ASSERT_EQ(sent.rfind("OK", 0), 0u) << sent;
        // The notification comes by message to this thread's window, so it is waited for by
        // pumping, for at most 3 s.
        ASSERT_TRUE(host_.PumpUntil([&] { return !host_.notes.empty(); }, 3000)) << "no notification";
        EXPECT_EQ(host_.notes[0].text, text);
    }

    Library lib_;
    NdaSim nda_;
    DevsimClient dev_;
    HostWindow host_;
    bool open_ = false;
};

// ---- ND adapters ------------------------------------------------------------------------

TEST_F(SerialHistoryDial, NdHistoryEndsAtTheFirstBlankReplyWithoutAckOrNotification)
{
    // Loads the copy beside the test program.
    LoadFrom(ExeFolder());
    const Dates d = LocalDates();
    for (int32_t type : {2, 9}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(dev_.Cmd("history clear"), "OK");
        // The devsim answers each add with the list's new size.
        ASSERT_EQ(dev_.Cmd("history add 0312345678 at=" + d.today + "0930"), "OK 1");
        ASSERT_EQ(dev_.Cmd(std::string("history add P at=") + (d.later.empty() ? d.today : d.later) + "2359"),
                  "OK 2");
        ASSERT_EQ(Open(type), 0);
        SettleAndClear(200);
        host_.notes.clear();

        // Thirty records of room plus a guard at index 30 that must survive the read.
        std::vector<THistoryRecord> buffer(31, THistoryRecord{});
        buffer[30] = Guard();
        int32_t count = 30;
        ASSERT_EQ(lib_.historyEx(0, &count, buffer.data()), 0);
        // The third query's reply is blank, which ends the list, so two records come back out of
        // 30 slots.
        ASSERT_EQ(count, 2) << "record 3 came back blank";
        EXPECT_EQ(Printable(Bytes(buffer[0])), Printable(Expected("0312345678", d.year + d.today, "093000")));
        // A call whose month and day lie after today was received last year.
        EXPECT_EQ(Printable(Bytes(buffer[1])),
                  Printable(d.later.empty() ? Expected("P", d.year + d.today, "235900")
                                            : Expected("P", d.lastYear + d.later, "235900")));
        EXPECT_EQ(buffer[2].Number[0], 0);
        EXPECT_TRUE(IsGuard(buffer[30]));
        // Three queries: two records and the blank reply that ended the read.
        EXPECT_EQ(dev_.Cmd("queries").substr(0, 5), "OK 3 ");
        host_.PumpFor(300);
        EXPECT_TRUE(host_.notes.empty()) << "replies are not notified";
        EXPECT_EQ(dev_.ReceivedBytes().find('\x06'), std::string::npos) << "replies are not acknowledged";

        // A call right after the read is notified and acknowledged again.
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        ExpectCallNotified(type == 9 ? "nd-etx" : "nd", "0451234567", "0451234567");
        host_.PumpFor(200);
        EXPECT_NE(dev_.ReceivedBytes().find('\x06'), std::string::npos);

        // Each pass closes and waits until the device sees the port closed, so the next type opens
        // afresh.
        lib_.closeEx(0);
        open_ = false;
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
    }
}

TEST_F(SerialHistoryDial, NdHistoryNeverWritesPastCount)
{
    LoadFrom(ExeFolder());
    // Five stored calls, numbered 0312345670 to 0312345674.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(dev_.Cmd("history add 031234567" + std::to_string(i) + " at=01010000").substr(0, 2), "OK");
    ASSERT_EQ(Open(2), 0);
    SettleAndClear(200);

    THistoryRecord buffer[3] = {THistoryRecord{}, THistoryRecord{}, Guard()};
    int32_t count = 2;
    ASSERT_EQ(lib_.history(12345, &count, buffer), 0) << "GetHistory reads line 0";
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(buffer[1].Number, "0312345671");
    EXPECT_TRUE(IsGuard(buffer[2]));
    // Two queries for count 2: the read stops at count without asking for a third.
    EXPECT_EQ(dev_.Cmd("queries").substr(0, 5), "OK 2 ");

    // An adapter that stops answering ends the list where it is.
    ASSERT_EQ(dev_.Cmd("history answer 0"), "OK");
    THistoryRecord more[6] = {};
    count = 5;
    // The read must give up within 3 s and return success with count 0, not an error.
    const DWORD start = GetTickCount();
    ASSERT_EQ(lib_.historyEx(0, &count, more), 0);
    EXPECT_EQ(count, 0);
    EXPECT_LT(GetTickCount() - start, 3000u);
}

// Reads one after the other each give the device's own list, also after a read that
// gave up on a reply which then came late: no reply answers a later query.
TEST_F(SerialHistoryDial, NdReadsInARowGiveTheListEvenAfterALateReply)
{
    LoadFrom(ExeFolder());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(dev_.Cmd("history add 031234567" + std::to_string(i) + " at=01010000").substr(0, 2), "OK");
    ASSERT_EQ(Open(2), 0);
    SettleAndClear(200);

    // An ASSERT inside the lambda ends only that read, so the later reads still run.
    auto readAll = [&](const char *what) {
        SCOPED_TRACE(what);
        THistoryRecord buffer[30] = {};
        int32_t count = 30;
        ASSERT_EQ(lib_.historyEx(0, &count, buffer), 0);
        ASSERT_EQ(count, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(std::string(buffer[i].Number), "031234567" + std::to_string(i)) << i;
    };
    readAll("first");
    readAll("second");

    // The adapter does not answer in time; its reply comes after the read gave up.
    ASSERT_EQ(dev_.Cmd("history answer 0"), "OK");
    THistoryRecord none[2] = {};
    int32_t count = 2;
    ASSERT_EQ(lib_.historyEx(0, &count, none), 0);
    EXPECT_EQ(count, 0);
    // The late reply is sent unasked after the read gave up; the reads below must not take it as
    // an answer to their first query.
    ASSERT_EQ(dev_.Cmd("send \\x020101 00000399999999          \\x03").rfind("OK", 0), 0u);
    // Pumping lets the late frame arrive and be handled before the next read starts.
    host_.PumpFor(300);
    ASSERT_EQ(dev_.Cmd("history answer 1"), "OK");
    readAll("after a late reply");
    readAll("and again");
    EXPECT_TRUE(host_.notes.empty()) << "nothing of this is a call";
}

// ---- NDA adapter ------------------------------------------------------------------------

class NdaHistory : public SerialHistoryDial {
protected:
    // A copy beside the program would be found by the library and change what these tests see.
    void SetUp() override
    {
        SerialHistoryDial::SetUp();
        DeleteFileA((ExeFolder() + "NDA_P1.dll").c_str()); // a copy a failed run left behind
    }
    void TearDown() override
    {
        // The base TearDown unloads both modules first, so the copy is no longer loaded when it is
        // deleted.
        SerialHistoryDial::TearDown();
        DeleteFileA((ExeFolder() + "NDA_P1.dll").c_str());
    }
    // Telport3.dll in a folder of its own, with or without the simulator beside it.
    std::string LibraryFolder(const char *name, bool withSimulator)
    {
        const std::string folder = TempFolder(name);
        EXPECT_TRUE(CopyInto(ExeFolder() + "Telport3.dll", folder, "Telport3.dll"));
        // Removes a simulator a previous run left in this reused folder, so "without" really means
        // without.
        DeleteFileA((folder + "NDA_P1.dll").c_str());
        if (withSimulator) {
            EXPECT_TRUE(CopyInto(NdaSimPath(), folder, "NDA_P1.dll"));
        }
        return folder;
    }
    int32_t Read(int32_t &count, THistoryRecord *buffer)
    {
        return lib_.historyEx(0, &count, buffer);
    }
};

TEST_F(NdaHistory, ReadThroughTheVendorLibraryWithTheLineClosedMeanwhile)
{
    // The library and the simulator share one folder, where the library must look.
    const std::string folder = LibraryFolder("beside", true);
    LoadFrom(folder);
    ASSERT_TRUE(nda_.Load(folder + "NDA_P1.dll"));
    nda_.reset();
    const Dates d = LocalDates();
    const NdaSimEntry entries[] = {
        Entry("0312345678", (d.today + "0930").c_str()),
        Entry("1234567", (d.today + "0931").c_str()), // 7 digits: no record
        Entry("\xCB\xC2\xB3\xC1", (d.today + "1000").c_str()), // ﾋﾂｳﾁ
        Entry("09012345678", ((d.later.empty() ? d.today : d.later) + "2200").c_str()),
    };
    nda_.setEntries(entries, 4);
    ASSERT_EQ(Open(3), 0);
    SettleAndClear(200);
    ASSERT_EQ(DevsimClient::Field(dev_.Cmd("lines"), "dtr"), "1");
    // The number of port setting changes so far, compared after the read to show the port was set
    // up again.
    const int setsBefore = std::atoi(DevsimClient::Field(dev_.Cmd("settings"), "sets").c_str());
    ASSERT_GT(setsBefore, 0);

    THistoryRecord buffer[11];
    for (auto &r : buffer)
        r = THistoryRecord{};
    buffer[10] = Guard();
    int32_t count = 10;
    ASSERT_EQ(Read(count, buffer), 0);
    // Three records; buffer[10] holds the guard and must stay untouched.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Printable(Bytes(buffer[0])), Printable(Expected("0312345678", d.year + d.today, "093000")));
    EXPECT_EQ(Printable(Bytes(buffer[1])), Printable(Expected("P", d.year + d.today, "100000")));
    EXPECT_EQ(Printable(Bytes(buffer[2])),
              Printable(d.later.empty() ? Expected("09012345678", d.year + d.today, "220000")
                                        : Expected("09012345678", d.lastYear + d.later, "220000")));
    EXPECT_TRUE(IsGuard(buffer[10]));

    const NdaSimLog log = nda_.Log();
    // One NDA_Init, one NDA_GetHistoryData and one NDA_Exit per read, and the port is not left
    // open.
    EXPECT_EQ(log.InitCalls, 1);
    EXPECT_EQ(log.InitPortBusy, 0) << "the line let go of the port before NDA_Init";
    EXPECT_EQ(log.GetHistoryCalls, 1);
    EXPECT_EQ(log.ExitCalls, 1);
    EXPECT_EQ(log.PortOpenNow, 0);
    EXPECT_STREQ(log.LastPortName, ("COM" + std::to_string(ComNumber())).c_str());
    // The settings the vendor library received: 4800 baud, 8 data bits, 1 stop bit, parity 0.
    EXPECT_EQ(log.LastParams.Reserved, 0);
    EXPECT_EQ(log.LastParams.Speed, 4800);
    EXPECT_EQ(log.LastParams.DataBits, 8);
    EXPECT_EQ(log.LastParams.StopBits, 1);
    EXPECT_EQ(log.LastParams.Parity, 0);
    EXPECT_EQ(log.LastMode, 1);

    // The line was opened again: its port settings were applied anew, DTR is up, and
    // calls arrive.
    const int setsAfter = std::atoi(DevsimClient::Field(dev_.Cmd("settings"), "sets").c_str());
    EXPECT_GT(setsAfter, setsBefore);
    EXPECT_EQ(DevsimClient::Field(dev_.Cmd("lines"), "dtr"), "1");
    EXPECT_EQ(DevsimClient::Field(dev_.Cmd("lines"), "open"), "1");
    ExpectCallNotified("nda", "0451234567", "0451234567");
}

TEST_F(NdaHistory, FailuresOfTheLibraryGiveOneAndTheLineComesBack)
{
    const std::string folder = LibraryFolder("failing", true);
    LoadFrom(folder);
    ASSERT_TRUE(nda_.Load(folder + "NDA_P1.dll"));
    struct Case {
        const char *name;
        int32_t failInit, failRead;
        int32_t exits;
    };
    // A failing NDA_Init is followed by no NDA_Exit; a failing read by exactly one.
    const Case cases[] = {{"NDA_Init fails", 1, 0, 0}, {"NDA_GetHistoryData fails", 0, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nda_.reset();
        nda_.setFailures(c.failInit, c.failRead);
        ASSERT_EQ(Open(3), 0);
        SettleAndClear(200);
        THistoryRecord buffer[10] = {};
        int32_t count = 10;
        // A failed read returns 1 and leaves count as the caller set it.
        EXPECT_EQ(Read(count, buffer), 1);
        EXPECT_EQ(count, 10) << "count untouched";
        EXPECT_EQ(nda_.Log().ExitCalls, c.exits);
        EXPECT_EQ(nda_.Log().PortOpenNow, 0);
        // The line reopened after the failed read and still receives calls.
        ExpectCallNotified("nda", "0312345678", "0312345678");
        lib_.closeEx(0);
        open_ = false;
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
    }
}

TEST_F(NdaHistory, ReopenRefusedAfterTheReadIsReportedAndTheSlotOpensAgain)
{
    const std::string folder = LibraryFolder("kept", true);
    LoadFrom(folder);
    ASSERT_TRUE(nda_.Load(folder + "NDA_P1.dll"));
    nda_.reset();
    nda_.setKeepPort(1); // the vendor library still holds the port after NDA_Exit
    ASSERT_EQ(Open(3), 0);
    SettleAndClear(200);
    host_.notes.clear();

    // The records read before the reopen failed are still returned with result 0.
    THistoryRecord buffer[10] = {};
    int32_t count = 10;
    EXPECT_EQ(Read(count, buffer), 0) << "the records read stand";
    EXPECT_EQ(count, 3);
    ASSERT_EQ(nda_.Log().PortOpenNow, 1);
    // The host hears of it at once, from within the read.
    ASSERT_EQ(host_.notes.size(), 1u);
    EXPECT_EQ(host_.notes[0].message, static_cast<UINT>(WM_LINEERROR));
    EXPECT_EQ(host_.notes[0].code, TP_LINEERROR_REOPEN);
    // "履歴の読み出し後に回線を開き直せませんでした。" in Shift-JIS
    EXPECT_EQ(Printable(host_.notes[0].text),
              Printable("\x97\x9A\x97\xF0\x82\xCC\x93\xC7\x82\xDD\x8F\x6F\x82\xB5\x8C\xE3\x82\xC9\x89\xF1\x90\xFC\x82"
                        "\xF0\x8A\x4A\x82\xAB\x92\xBC\x82\xB9\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42"));
    // length counts the text's bytes without its terminating zero.
    EXPECT_EQ(host_.notes[0].length, static_cast<int32_t>(host_.notes[0].text.size()));
    // wParam carries the host program's module handle.
    EXPECT_EQ(host_.notes[0].wParam, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)));
    open_ = false;

    // Once the port is free, the same slot opens again and calls arrive.
    nda_.setKeepPort(0);
    // The same index opens again, so the refused reopen left the slot free.
    ASSERT_EQ(Open(3), 0);
    SettleAndClear(200);
    ExpectCallNotified("nda", "0451234567", "0451234567");
}

TEST_F(NdaHistory, FoundBesideTheHostProgramButNeverInTheCurrentFolder)
{
    // No simulator beside the library, a copy in a separate planted folder.
    const std::string folder = LibraryFolder("alone", false);
    const std::string planted = TempFolder("planted");
    ASSERT_TRUE(CopyInto(NdaSimPath(), planted, "NDA_P1.dll"));
    LoadFrom(folder);
    ASSERT_EQ(Open(3), 0);
    SettleAndClear(200);

    // Neither beside the library nor beside the program: a copy in the current folder
    // is not taken, and the line was never closed for it.
    ASSERT_TRUE(SetCurrentDirectoryA(planted.c_str()));
    THistoryRecord buffer[10] = {};
    int32_t count = 10;
    // Not found: result 1, count untouched, and the module was never loaded.
    EXPECT_EQ(Read(count, buffer), 1);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(GetModuleHandleA("NDA_P1.dll"), nullptr);
    // No DTR change shows the line was not closed for a library it could not find.
    EXPECT_TRUE(DtrChanges(dev_).empty()) << dev_.Cmd("dtrlog");
    ExpectCallNotified("nda", "0312345678", "0312345678");

    // Beside the host program it is found (the simulator's three sample calls).
    ASSERT_TRUE(CopyInto(NdaSimPath(), ExeFolder(), "NDA_P1.dll"));
    count = 10;
    // nda_ was never loaded here, so the read gives the simulator's default list.
    EXPECT_EQ(Read(count, buffer), 0);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(buffer[0].Number, "0312345678");
    EXPECT_STREQ(buffer[1].Number, "P");
}

// ---- dial-out ---------------------------------------------------------------------------

TEST_F(SerialHistoryDial, AtBackslashDSendsTheDigitsOnly)
{
    LoadFrom(ExeFolder());
    // Type 14 with a longer settle for its set-up commands.
    ASSERT_EQ(Open(14), 0);
    SettleAndClear(800);
    struct Case {
        int32_t port;
        const char *number;
        std::string line;
    };
    // Dashes are dropped; "(03)" followed by 22 digits yields 24 digits, of which the first 19 are
    // sent.
    const Case cases[] = {
        {2, "03-1234-5678", "AT\\D2/0312345678"},
        // Full-width digits are dropped, and at most 19 digits go out.
        {1, "\x82\x4F\x82\x52(03)1234567890123456789012", "AT\\D1/0312345678901234567"},
        // A number without digits dials nothing: see the hostile calls' table.
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_EQ(dev_.Cmd("clear"), "OK");
        const DWORD start = GetTickCount();
        lib_.dialEx(0, c.port, c.number);
        const DWORD took = GetTickCount() - start;
        // The dial blocks for at least 90 ms and returns within 2 s.
        EXPECT_GE(took, 90u);
        EXPECT_LT(took, 2000u);
        ASSERT_EQ(dev_.Cmd("waitfor 3000 \\r\\n").substr(0, 2), "OK");
        const auto lines = HostLines(dev_);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.line);
        EXPECT_FALSE(lines[0].dtr);
    }
    EXPECT_TRUE(DtrChanges(dev_).empty());
}

TEST_F(SerialHistoryDial, AtBangDRaisesDtrAroundTheCommand)
{
    LoadFrom(ExeFolder());
    ASSERT_EQ(Open(17), 0);
    SettleAndClear(500);
    const DWORD start = GetTickCount();
    lib_.dialEx(0, 4, "12-34"); // port 4 is written as given
    const DWORD took = GetTickCount() - start;
    // The dial blocks for at least 5.4 s, the time DTR stays up around the command.
    EXPECT_GE(took, 5400u);
    EXPECT_LT(took, 9000u);
    host_.PumpFor(100);

    const auto lines = HostLines(dev_);
    ASSERT_EQ(lines.size(), 1u) << dev_.Cmd("hostlines");
    // The dashes are dropped and the port goes in before the semicolon.
    EXPECT_EQ(lines[0].text, "AT!D4;1234");
    EXPECT_TRUE(lines[0].dtr) << "DTR is up when the command arrives";
    const auto changes = DtrChanges(dev_);
    // Exactly one raise and one drop of DTR.
    ASSERT_EQ(changes.size(), 2u) << dev_.Cmd("dtrlog");
    EXPECT_TRUE(changes[0].second);
    EXPECT_FALSE(changes[1].second);
    const long long beforeCommand = lines[0].ms - changes[0].first;
    const long long afterCommand = changes[1].first - lines[0].ms;
    // DTR rises 150 to 1500 ms before the command and falls 5 to 7.5 s after it.
    EXPECT_GE(beforeCommand, 150);
    EXPECT_LT(beforeCommand, 1500);
    EXPECT_GE(afterCommand, 5000);
    EXPECT_LT(afterCommand, 7500);
    EXPECT_EQ(DevsimClient::Field(dev_.Cmd("lines"), "dtr"), "0");
}

TEST_F(SerialHistoryDial, Mn128SelectsTheLineThenDials)
{
    LoadFrom(ExeFolder());
    ASSERT_EQ(Open(50), 0);
    SettleAndClear(1200);
    const DWORD start = GetTickCount();
    lib_.dialEx(0, 3, "0312345678");
    const DWORD took = GetTickCount() - start;
    // The dial blocks for at least 5.2 s in all.
    EXPECT_GE(took, 5200u);
    EXPECT_LT(took, 9000u);
    host_.PumpFor(100);
    const auto lines = HostLines(dev_);
    ASSERT_EQ(lines.size(), 2u) << dev_.Cmd("hostlines");
    EXPECT_EQ(lines[0].text, "AT!T2");
    EXPECT_EQ(lines[1].text, "ATD0312345678;3");
    // The two commands are sent 75 to 1500 ms apart.
    EXPECT_GE(lines[1].ms - lines[0].ms, 75);
    EXPECT_LT(lines[1].ms - lines[0].ms, 1500);
    // This type dials without touching DTR.
    EXPECT_TRUE(DtrChanges(dev_).empty());
}

TEST_F(SerialHistoryDial, DevicesThatCannotDialSendNothing)
{
    LoadFrom(ExeFolder());
    // For each of types 10, 13 and 2 the dial must send no byte at all.
    for (int32_t type : {10, 13, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(Open(type), 0);
        SettleAndClear(600);
        lib_.dialEx(0, 1, "0312345678");
        host_.PumpFor(300);
        // Nothing was received after SettleAndClear, so the dial sent no byte.
        EXPECT_EQ(Printable(dev_.ReceivedBytes()), "");
        lib_.closeEx(0);
        open_ = false;
        // Each type closes and waits for the device so the next opens cleanly.
        ASSERT_EQ(dev_.Cmd("waitclosed 5000"), "OK");
    }
}

} // namespace
