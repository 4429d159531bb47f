// The real Telport3.dll, loaded the way a host loads it: LoadLibrary by full path and
// GetProcAddress by name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "itusb_sim_control.h"
#include "telport3.h"

namespace {

// Returns the folder with its trailing separator. If the path has no separator, npos + 1 wraps to
// 0 and the result is empty.
std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The library is loaded once for the whole suite. A message-only window acts as the host that
// lines notify.
class Telport3Dll : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module_ = LoadLibraryW((ExeFolder() + L"Telport3.dll").c_str());
        ASSERT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
        // HWND_MESSAGE makes a window that is never shown and only receives messages.
        host_ = CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(host_);
        FreeLibrary(module_);
    }
    // A missing export fails the test through EXPECT, but a null pointer is still returned, so a
    // caller that goes on to use it will crash.
    template <typename T> static T Fn(const char *name)
    {
        FARPROC p = GetProcAddress(module_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(p);
    }
    static HMODULE module_;
    static HWND host_;
};
// Out-of-class definitions of the fixture's static members.
HMODULE Telport3Dll::module_;
HWND Telport3Dll::host_;

TEST_F(Telport3Dll, ExportsAllElevenNames)
{
    for (const char *name : {"GetTelport3Version", "GetKinds2", "OpenCommLine", "OpenCommLineEx",
                             "CloseCommLine", "CloseCommLineEx", "GetHistory", "GetHistoryEx",
                             "TelportDial", "TelportDialEx", "_DialForm"})
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    // _DialForm is looked up as a data export; the pointer stored in it is read, not called.
    void **dialForm = EntryOf<void **>(module_, "_DialForm");
    ASSERT_NE(dialForm, nullptr);
    EXPECT_EQ(*dialForm, nullptr) << "no dial prompt exists";
}

TEST_F(Telport3Dll, VersionIs2009)
{
    auto getVersion = Fn<PFN_GetTelport3Version>("GetTelport3Version");
    int32_t version = 0;
    getVersion(&version);
    // The version is read as unsigned, so the comparison does not depend on the sign of the packed
    // value.
    EXPECT_EQ(static_cast<uint32_t>(version), 0x02000009u);
    getVersion(nullptr); // refused quietly
}

TEST_F(Telport3Dll, KindsCountQueryThenFill)
{
    auto getKinds = Fn<PFN_GetKinds2>("GetKinds2");
    struct Case { int32_t mode; int32_t count; const char *last; };
    const Case cases[] = {
        {0, 46, "NTT-ME MN128\x83\x56\x83\x8A\x81\x5B\x83\x59"}, // "NTT-ME MN128シリーズ"
        {1, 48, "ALEXON ALEX-128/HG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        int32_t count = 0;
        // A null buffer asks only for the count.
        getKinds(c.mode, &count, nullptr);
        ASSERT_EQ(count, c.count);

        // The count query leaves a buffer alone.
        std::vector<TKindRecord> buffer(count + 1);
        std::memset(buffer.data(), 0xFF, buffer.size() * sizeof(TKindRecord));
        int32_t zero = 0;
        // A zero count with a buffer is treated as a query as well. The count is written and the
        // 0xFF bytes stay untouched.
        getKinds(c.mode, &zero, buffer.data());
        EXPECT_EQ(zero, count);
        EXPECT_EQ(static_cast<unsigned char>(buffer[0].Name[0]), 0xFF);

        getKinds(c.mode, &count, buffer.data());
        EXPECT_EQ(count, c.count) << "the fill does not change count";
        EXPECT_STREQ(buffer[0].Name, "NTT \x83\x69\x83\x93\x83\x6F\x81\x5B\x83\x66\x83\x42\x83\x58"
                                     "\x83\x76\x83\x8C\x83\x43\x83\x41\x83\x5F\x83\x76\x83\x5E" "20");
        EXPECT_EQ(buffer[0].TypeCode, 1);
        EXPECT_STREQ(buffer[count - 1].Name, c.last);
        // The reserved bytes of the last kind must be zero.
        EXPECT_EQ(buffer[count - 1].Reserved[0] | buffer[count - 1].Reserved[1], 0);
        EXPECT_EQ(static_cast<unsigned char>(buffer[count].Name[0]), 0xFF) << "wrote past the kinds";
    }
    getKinds(0, nullptr, nullptr); // refused quietly
}

TEST_F(Telport3Dll, UnsupportedTypeCodesReturn10AndOpenNothing)
{
    auto openEx = Fn<PFN_OpenCommLineEx>("OpenCommLineEx");
    auto closeEx = Fn<PFN_CloseCommLineEx>("CloseCommLineEx");
    auto historyEx = Fn<PFN_GetHistoryEx>("GetHistoryEx");
    // Each type listed, including negative and very large ones, is rejected with 10.
    for (int32_t type : {0, 11, 12, 44, 46, 48, 49, -5, 10000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(openEx(0, host_, 3, type, 1), 10);
        // The slot records the attempted type: an unsupported type keeps no list.
        int32_t count = 7;
        THistoryRecord records[7] = {};
        EXPECT_EQ(historyEx(0, &count, records), 10);
        // When the history call is refused, count stays as given.
        EXPECT_EQ(count, 7);
        // Closing a line that never opened still returns 1.
        EXPECT_EQ(closeEx(0), 1);
    }
}

TEST_F(Telport3Dll, PlainExportsAreLineZeroTwins)
{
    auto open = Fn<PFN_OpenCommLine>("OpenCommLine");
    auto openEx = Fn<PFN_OpenCommLineEx>("OpenCommLineEx");
    auto close = Fn<PFN_CloseCommLine>("CloseCommLine");
    auto history = Fn<PFN_GetHistory>("GetHistory");
    auto historyEx = Fn<PFN_GetHistoryEx>("GetHistoryEx");
    // Port 0 names COM0, which does not exist: 1 both ways, and the type is recorded
    // in slot 0 by both (FSK keeps no list: 10; ND does but no line is open: 1).
    EXPECT_EQ(open(host_, 0, 5), 1);
    int32_t count = 1;
    THistoryRecord record = {};
    EXPECT_EQ(historyEx(0, &count, &record), 10);
    EXPECT_EQ(openEx(0, host_, 0, 2, 1), 1);
    EXPECT_EQ(history(12345, &count, &record), 1);
    EXPECT_EQ(close(), 1);
    // Unsupported codes agree too.
    EXPECT_EQ(open(host_, 3, 44), openEx(0, host_, 3, 44, 1));
}

TEST_F(Telport3Dll, CallsOutsideTheTwoLineContractAreRefused)
{
    auto openEx = Fn<PFN_OpenCommLineEx>("OpenCommLineEx");
    auto closeEx = Fn<PFN_CloseCommLineEx>("CloseCommLineEx");
    auto historyEx = Fn<PFN_GetHistoryEx>("GetHistoryEx");
    // Only line indexes 0 and 1 exist. Every other index is refused by open, close and history
    // alike.
    for (int32_t index : {2, -1, 100, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(openEx(index, host_, 3, 2, 1), TP_OPEN_BAD_LINE);
        EXPECT_EQ(closeEx(index), 1);
        int32_t count = 1;
        THistoryRecord record = {};
        EXPECT_EQ(historyEx(index, &count, &record), 1);
    }
    EXPECT_EQ(closeEx(1), 1) << "closing a line never opened";
    // A null count is refused with 1.
    EXPECT_EQ(historyEx(0, nullptr, nullptr), 1);
    // No such port in this prefix (COM10 is reached as \\.\COM10), and numbers no
    // port has: the open fails as for a missing port.
    for (int32_t port : {10, 255, -3, 256})
        EXPECT_EQ(openEx(1, host_, port, 2, 1), 1) << port;
}

// USB types 32 to 42, even numbers only, return 31 while no driver is present in the system
// folder, whatever port is given.
TEST_F(Telport3Dll, UsbKindsNeedTheDriverInTheSystemFolder)
{
    auto openEx = Fn<PFN_OpenCommLineEx>("OpenCommLineEx");
    auto closeEx = Fn<PFN_CloseCommLineEx>("CloseCommLineEx");
    // Removing first means the 31 results below come from a missing driver, not from an earlier
    // run.
    ASSERT_TRUE(ItusbSim::Remove());
    ASSERT_EQ(GetFileAttributesA(SystemDriverPath().c_str()), INVALID_FILE_ATTRIBUTES);
    for (int32_t type : {32, 34, 36, 38, 40, 42}) {
        SCOPED_TRACE(type);
        for (int32_t port : {0, 3, 99, -7}) // the port is ignored
            EXPECT_EQ(openEx(1, host_, port, type, 0), 31) << "port " << port;
        EXPECT_EQ(closeEx(1), 1);
    }
    // With the driver (the simulator) in place the open starts the line's thread.
    ASSERT_TRUE(ItusbSim::Install()) << GetLastError();
    for (int32_t type : {32, 34, 36, 38, 40, 42}) {
        SCOPED_TRACE(type);
        for (int32_t port : {0, 99, -7}) {
            EXPECT_EQ(openEx(1, host_, port, type, 0), 0) << "port " << port;
            // A second open on a line that is already open reports busy rather than starting
            // another thread.
            EXPECT_EQ(openEx(1, host_, port, type, 0), TP_OPEN_LINE_BUSY) << "the line is open";
            EXPECT_EQ(closeEx(1), 1);
        }
    }
    // After every close the driver module is no longer loaded in the process.
    EXPECT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "every line let go of the driver";
    EXPECT_TRUE(ItusbSim::Remove());
    EXPECT_EQ(openEx(1, host_, 0, 36, 0), 31) << "gone again";
}

} // namespace
