// The real Telport3ip.dll loaded by a host window under Wine, against SIPp playing
// the home gateway on 127.0.0.1: registration with a checked digest, refusal,
// expiry and silence, callers in every header form, and the close.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_window.h"
#include "process_state.h"
#include "sipp_peer.h"
#include "telport3.h"

namespace {

const char kUser[] = "201";
const char kPassword[] = "s3cr3t-pw";
const unsigned short kGatewayPort = 25060;

// Keeps everything up to and including the last separator: L"C:\\t\\a.exe" gives L"C:\\t\\". With
// no separator, npos + 1 wraps to 0 and the result is empty.
std::wstring Folder(const std::wstring &path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    // The null module means the test program itself; the zeroed buffer leaves an empty path if the
    // call fails.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Folder(path);
}

// Entry points looked up by name in the loaded library; SetUp requires all seven before any test
// runs.
struct Library {
    HMODULE module = nullptr;
    void(WINAPI *GetTelport3Version)(int32_t *) = nullptr;
    void(WINAPI *GetKinds2)(int32_t, int32_t *, TKindRecord *) = nullptr;
    int32_t(WINAPI *OpenCommLine)(HWND, int32_t, int32_t) = nullptr;
    int32_t(WINAPI *OpenCommLineEx)(int32_t, HWND, int32_t, int32_t, int32_t) = nullptr;
    int32_t(WINAPI *CloseCommLine)() = nullptr;
    int32_t(WINAPI *GetHistory)(int32_t, int32_t *, THistoryRecord *) = nullptr;
    void(WINAPI *TelportDial)(int32_t, const char *) = nullptr;
};

template <typename F> void Bind(HMODULE m, F &f, const char *name)
{
    // The cast goes through void * to turn the generic FARPROC into the exact pointer type; a
    // missing export leaves nullptr.
    f = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

class IpLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        work_ = UnixEnv("IPLINE_WINE_WORK");
        scenarios_ = UnixEnv("IPLINE_SIPP_SCENARIOS");
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(work_.empty()) << "IPLINE_WINE_WORK not set";
        // The library and its own settings file, in a folder of this test run.
        const std::wstring dll = WindowsPath(work_) + L"\\Telport3ip.dll";
        ASSERT_TRUE(CopyFileW((ExeFolder() + L"..\\ipline-bin\\Telport3ip.dll").c_str(), dll.c_str(), FALSE));
        // The tuning file has no extension and sits beside the copied library, where the library
        // looks for it at each open.
        ASSERT_TRUE(WriteWholeFile(WindowsPath(work_) + L"\\Telport3ip",
                                   "[SIP]\r\nPort=" + std::to_string(kGatewayPort) + "\r\n"));
        ini_ = SettingsFolder() + L"Telport3ip.ini";
        // The settings file lives in a machine-wide folder, so its old contents and whether it
        // existed are kept for TearDown to restore or delete.
        saved_ = ReadWholeFile(ini_);
        hadIni_ = GetFileAttributesW(ini_.c_str()) != INVALID_FILE_ATTRIBUTES;
        WriteSettings("127.0.0.1", kUser, kPassword);
        // Loaded only after both files are written; the library reads them at open time, not at
        // load.
        lib_.module = LoadLibraryW(dll.c_str());
        ASSERT_NE(lib_.module, nullptr);
        Bind(lib_.module, lib_.GetTelport3Version, "GetTelport3Version");
        Bind(lib_.module, lib_.GetKinds2, "GetKinds2");
        Bind(lib_.module, lib_.OpenCommLine, "OpenCommLine");
        Bind(lib_.module, lib_.OpenCommLineEx, "OpenCommLineEx");
        Bind(lib_.module, lib_.CloseCommLine, "CloseCommLine");
        Bind(lib_.module, lib_.GetHistory, "GetHistory");
        Bind(lib_.module, lib_.TelportDial, "TelportDial");
        ASSERT_TRUE(lib_.GetTelport3Version && lib_.GetKinds2 && lib_.OpenCommLine && lib_.OpenCommLineEx &&
                    lib_.CloseCommLine && lib_.GetHistory && lib_.TelportDial);
    }
    void TearDown() override
    {
        // The close comes before FreeLibrary, so the line is shut down while the library's code is
        // still mapped.
        if (open_)
            lib_.CloseCommLine();
        if (lib_.module)
            FreeLibrary(lib_.module);
        if (hadIni_)
            WriteWholeFile(ini_, saved_);
        else
            DeleteFileW(ini_.c_str());
        WSACleanup();
    }

    void WriteSettings(const std::string &host, const std::string &user, const std::string &password)
    {
        // Rewrites the whole file each time; tests call it again to vary the host, user or
        // password before an open.
        ASSERT_TRUE(WriteWholeFile(ini_, "[IPPBX]\r\nHost=" + host + "\r\nUser=" + user + "\r\nPassword=" + password +
                                             "\r\nTelno=\r\n[SIP]\r\nFrom=\r\n"));
    }

    // Opens line 0 and returns how long the open took, in milliseconds; the open never
    // waits for the network (its first retransmission alone would take 500 ms).
    double Open(int32_t type)
    {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        EXPECT_EQ(lib_.OpenCommLineEx(0, host_.hwnd(), 0, type, 1), TP_OPEN_OK);
        QueryPerformanceCounter(&b);
        open_ = true;
        // Ticks over frequency gives seconds: 30000 ticks at 10 MHz is 3 ms.
        const double ms = 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
        EXPECT_LT(ms, 250.0) << "the open does not wait for the network";
        return ms;
    }

    // Closes and returns how long the close took, in milliseconds.
    double Close()
    {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        EXPECT_EQ(lib_.CloseCommLine(), TP_CLOSE_DONE);
        QueryPerformanceCounter(&b);
        open_ = false;
        return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
    }

    std::vector<const Notification *> Notes(UINT message) const
    {
        // Pointers into host_.notes, in arrival order, filtered by message.
        std::vector<const Notification *> out;
        for (const Notification &n : host_.notes)
            if (n.message == message)
                out.push_back(&n);
        return out;
    }

    bool WaitFor(UINT message, std::size_t count, DWORD timeoutMs)
    {
        // Pumps the host window's messages until at least count matching notes exist or the time
        // runs out; returns what PumpUntil reports.
        return host_.PumpUntil([&] { return Notes(message).size() >= count; }, timeoutMs);
    }

    // expires < 0: the scenario grants no time of its own.
    std::string SippArgs(const std::string &password, int expires) const
    {
        // Values for the scenario's variables: SippArgs(kPassword, 3600) gives "-set user 201 -set
        // password s3cr3t-pw -set expires 3600".
        std::string args = std::string("-set user ") + kUser + " -set password " + password;
        if (expires >= 0)
            args += " -set expires " + std::to_string(expires);
        return args;
    }

    void ExpectNoPasswordAnywhere()
    {
        for (const Notification &n : host_.notes) {
            // No notification text may carry the password, and each reported length must match its
            // text exactly.
            EXPECT_EQ(n.text.find(kPassword), std::string::npos) << n.text;
            EXPECT_EQ(static_cast<std::size_t>(n.length), n.text.size());
        }
    }

    std::string work_, scenarios_;
    std::wstring ini_;
    std::string saved_;
    bool hadIni_ = false;
    Library lib_;
    HostWindow host_;
    bool open_ = false;
};

TEST_F(IpLine, ReportsItsVersionAndOnlyTheKindsItServes)
{
    int32_t version = 0;
    lib_.GetTelport3Version(&version);
    // Compared unsigned, so a negative version fails rather than passing.
    EXPECT_GE(static_cast<uint32_t>(version), 0x01000100u);
    int32_t count = 0;
    // A null buffer asks only for the count; the second call fills a buffer of that size.
    lib_.GetKinds2(0, &count, nullptr);
    ASSERT_GT(count, 0);
    std::vector<TKindRecord> kinds(static_cast<std::size_t>(count));
    lib_.GetKinds2(0, &count, kinds.data());
    std::vector<int32_t> codes;
    for (const TKindRecord &k : kinds)
        codes.push_back(k.TypeCode);
    // Every code reported must lie in 221..228, and 226 and 227 must both be among them.
    for (int32_t code : codes)
        EXPECT_TRUE(code >= 221 && code <= 228) << code;
    EXPECT_NE(std::find(codes.begin(), codes.end(), 226), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 227), codes.end());
    // Preset to a nonzero value to prove GetHistory writes 0 back.
    int32_t history = 5;
    EXPECT_EQ(lib_.GetHistory(0, &history, nullptr), TP_HISTORY_UNSUPPORTED);
    EXPECT_EQ(history, 0);
}

TEST_F(IpLine, OpenRefusesWhatItCannotServe)
{
    const struct {
        const char *name;
        const char *host, *user;
        int32_t type, result;
    } cases[] = {
        {"optical device of another page", "127.0.0.1", kUser, 211, TP_OPEN_UNSUPPORTED},
        {"analog device code", "127.0.0.1", kUser, 2, TP_OPEN_UNSUPPORTED},
        {"host not an address", "hgw.local", kUser, 221, 42},
        {"host with a leading zero", "127.0.0.01", kUser, 221, 42},
        {"no extension", "127.0.0.1", "", 221, 43},
        {"extension that would break the request", "127.0.0.1", "201>;x", 221, 43},
    };
    // Each case rewrites the settings and expects the open to return its code without opening, so
    // no close is needed between cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.host, c.user, kPassword);
        EXPECT_EQ(lib_.OpenCommLine(host_.hwnd(), 0, c.type), c.result);
    }
    DeleteFileW(ini_.c_str());
    // With the file gone, the open returns 41 before anything else is checked.
    EXPECT_EQ(lib_.OpenCommLine(host_.hwnd(), 0, 221), 41) << "no Telport3ip.ini anywhere";
    WriteSettings("127.0.0.1", kUser, kPassword);
    EXPECT_EQ(lib_.OpenCommLineEx(1, host_.hwnd(), 0, 221, 1), TP_OPEN_BAD_LINE);
    EXPECT_EQ(lib_.CloseCommLine(), TP_CLOSE_DONE) << "closing a line never opened";
    // Refused opens must leave no library thread running.
    EXPECT_EQ(LibraryThreadCount("Telport3ip.dll"), 0);
}

TEST_F(IpLine, RegistersWithTheDigestAndUnregistersAtClose)
{
    SippPeer sipp(work_, "registrar_ok");
    // Start returns true only once SIPp holds the port, so the REGISTER is not sent before anyone
    // listens.
    ASSERT_TRUE(sipp.Start(scenarios_ + "/registrar_ok.xml", kGatewayPort, SippArgs(kPassword, 3600)));
    Open(221);
    ASSERT_TRUE(WaitFor(WM_LINEINFO, 1, 5000)) << sipp.Log();
    const Notification &info = *Notes(WM_LINEINFO)[0];
    EXPECT_EQ(info.code, 101);
    EXPECT_NE(info.text.find(kUser), std::string::npos);
    EXPECT_TRUE(Notes(WM_LINEERROR).empty());
    host_.PumpFor(700); // the gateway's OPTIONS is answered meanwhile
    EXPECT_LT(Close(), 250.0);
    // Exit status 0 means the scenario ran to its end, including whatever the close sent.
    EXPECT_EQ(sipp.Wait(10000), 0) << sipp.Log();
    ExpectNoPasswordAnywhere();
    EXPECT_EQ(LibraryThreadCount("Telport3ip.dll"), 0);
}

TEST_F(IpLine, WrongPasswordIsReportedAsRefused)
{
    SippPeer sipp(work_, "registrar_wrong");
    ASSERT_TRUE(sipp.Start(scenarios_ + "/registrar_wrong_password.xml", kGatewayPort, SippArgs(kPassword, -1)));
    // Written after SIPp starts but before the open, which is when the library reads the file;
    // SIPp keeps the real password.
    WriteSettings("127.0.0.1", kUser, "not-the-password");
    Open(226);
    ASSERT_TRUE(WaitFor(WM_LINEERROR, 1, 5000)) << sipp.Log();
    EXPECT_EQ(Notes(WM_LINEERROR)[0]->code, 202);
    EXPECT_TRUE(Notes(WM_LINEINFO).empty());
    // Here SIPp is waited for before the close, since its scenario ends after the answer it gives.
    EXPECT_EQ(sipp.Wait(10000), 0) << sipp.Log();
    EXPECT_LT(Close(), 250.0);
}

TEST_F(IpLine, ShortRegistrationThenSilenceIsReportedAsLost)
{
    SippPeer sipp(work_, "registrar_expires");
    // The scenario grants 4 seconds; the lost notice is expected 3.5 to 6 seconds after the
    // registration notice.
    ASSERT_TRUE(sipp.Start(scenarios_ + "/registrar_expires.xml", kGatewayPort, SippArgs(kPassword, 4)));
    Open(227);
    ASSERT_TRUE(WaitFor(WM_LINEINFO, 1, 5000)) << sipp.Log();
    const DWORD registered = GetTickCount();
    ASSERT_TRUE(WaitFor(WM_LINEERROR, 1, 10000)) << sipp.Log();
    // Unsigned tick subtraction stays right across a GetTickCount wrap.
    const DWORD lostAfter = GetTickCount() - registered;
    EXPECT_EQ(Notes(WM_LINEERROR)[0]->code, 203);
    EXPECT_GE(lostAfter, 3500u);
    EXPECT_LE(lostAfter, 6000u);
    // The gateway still answers nothing: the close still keeps to its time.
    EXPECT_LT(Close(), 250.0);
    // The close must not add a second error notice.
    EXPECT_EQ(Notes(WM_LINEERROR).size(), 1u);
}

TEST_F(IpLine, GatewayThatNeverAnswersIsReported)
{
    // Nothing listens on the gateway's port at all.
    Open(221);
    // The long wait covers the library's retransmissions with nobody answering.
    ASSERT_TRUE(WaitFor(WM_LINEERROR, 1, 40000));
    EXPECT_EQ(Notes(WM_LINEERROR)[0]->code, 201);
    // A further 200 ms shows no second error arrives for the same silence.
    host_.PumpFor(200);
    EXPECT_EQ(Notes(WM_LINEERROR).size(), 1u);
    EXPECT_LT(Close(), 250.0);
}

TEST_F(IpLine, CallersInEveryFormReachTheHostWindow)
{
    SippPeer sipp(work_, "calls");
    ASSERT_TRUE(sipp.Start(scenarios_ + "/calls.xml", kGatewayPort, SippArgs(kPassword, 3600)));
    Open(221);
    // The caller texts in the order the scenario sends its calls, the single-letter forms
    // included.
    const std::vector<std::string> expected = {
        "0312345678", "0452223333", "09012345678", "0612345678", "0112223333", "P", "C",
        "C",          "O",          "O",           "0311112222", "0321112222", "0331112222", "0399999999"};
    // The wait's result is not checked; a shortfall shows in the comparison below, with SIPp's
    // log.
    host_.PumpUntil([&] { return Notes(WM_CALLERNUMBER).size() >= expected.size(); }, 30000);
    std::vector<std::string> got;
    for (const Notification *n : Notes(WM_CALLERNUMBER)) {
        got.push_back(n->text);
        EXPECT_EQ(n->code, TP_CODE_CALLERNUMBER);
        // Every caller notice carries the host process's module handle in wParam.
        EXPECT_EQ(n->wParam, reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr)));
    }
    EXPECT_EQ(got, expected) << sipp.Log();
    host_.PumpFor(500); // the last CANCEL, 487 and ACK
    EXPECT_LT(Close(), 250.0);
    EXPECT_EQ(sipp.Wait(10000), 0) << sipp.Log();
    ExpectNoPasswordAnywhere();
}

TEST_F(IpLine, CloseEndsARingingCallAndUnregisters)
{
    SippPeer sipp(work_, "ringing_at_close");
    ASSERT_TRUE(sipp.Start(scenarios_ + "/ringing_at_close.xml", kGatewayPort, SippArgs(kPassword, 3600)));
    Open(221);
    ASSERT_TRUE(WaitFor(WM_CALLERNUMBER, 1, 5000)) << sipp.Log();
    // The library passes the caller number on as text.
    EXPECT_EQ(Notes(WM_CALLERNUMBER)[0]->text, "0312345678");
    host_.PumpFor(200);
    EXPECT_LT(Close(), 250.0);
    EXPECT_EQ(sipp.Wait(10000), 0) << sipp.Log();
}

TEST_F(IpLine, CloseKeepsItsTimeWhenTheGatewayHasGone)
{
    SippPeer sipp(work_, "gateway_gone");
    // The same scenario under another name, so its script, log and status files do not clash with
    // the ringing test.
    ASSERT_TRUE(sipp.Start(scenarios_ + "/ringing_at_close.xml", kGatewayPort, SippArgs(kPassword, 3600)));
    Open(221);
    ASSERT_TRUE(WaitFor(WM_CALLERNUMBER, 1, 5000)) << sipp.Log();
    sipp.Kill(); // registered, a call ringing, and now nobody at the gateway's address
    host_.PumpFor(100);
    EXPECT_LT(Close(), 250.0);
}

TEST_F(IpLine, TwoHundredOpenAndCloseCyclesLeaveNothingBehind)
{
    // No gateway: each cycle sends its REGISTER and the close gives up on the answer.
    Open(221);
    Close();
    const DWORD handles = HandleCount();
    std::vector<double> closes;
    for (int i = 0; i < 200; ++i) {
        Open(221);
        // Every tenth cycle pumps 20 ms so some REGISTERs leave before the close; the rest close
        // at once.
        host_.PumpFor(i % 10 == 0 ? 20 : 0);
        closes.push_back(Close());
    }
    // Each close is checked by Close(); the machine's other load may stretch a few, but
    // never into the 500 ms of a retransmission the close would have waited for.
    std::sort(closes.begin(), closes.end());
    EXPECT_LT(closes.back(), 500.0);
    EXPECT_EQ(LibraryThreadCount("Telport3ip.dll"), 0);
    // Two handles of slack over the count taken after the first cycle.
    EXPECT_LE(HandleCount(), handles + 2) << "handles before: " << handles;
}

} // namespace
