// The version dialog as the user sees it: labels read back from the real window, the
// memory line following the timer, F1 asking the owner for the guide's first page,
// Escape and Enter closing it; the IP-line library's count corrected by its version.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_suite.h"
#include "main_form.h"
#include "telport.h"
#include "ver_info.h"
#include "version_info.h"
#include "wine_helpers.h"

namespace {

using namespace lintest;
namespace vi = lintest::verinfo;

// The owner stands in for the main window: it records the help requests it gets.
std::vector<DWORD> gHelpContexts;
LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HELP) {
        const auto *info = reinterpret_cast<const HELPINFO *>(lParam);
        gHelpContexts.push_back(info ? info->dwContextId : 0);
        return TRUE;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

struct Seen {
    std::wstring title, copyright, url, version, count, ipVersion, ipCount, os, memory, memoryLater, percent;
    bool found = false;
    bool urlUnderlined = false;
};

// Reads the dialog from a thread of its own, then closes it with the given key.
struct DialogReader {
    DWORD threadId;
    WPARAM closeKey;
    bool pressF1;
    Seen seen;
    // When set: clicks the address and the icon, then waits until that many lines are
    // in the file before closing.
    std::wstring clickLog;
    // When set, and LINTEST_SHOT_DIR names a folder: the dialog's picture, <shot>.bmp.
    std::wstring shot;
    static DWORD WINAPI Run(LPVOID param)
    {
        auto *self = static_cast<DialogReader *>(param);
        HWND dialog = wt::WaitForWindow([self] { return wt::FindThreadWindow(self->threadId, L"TVersionInfo"); }, 15000);
        if (!dialog)
            return 0;
        Seen &s = self->seen;
        s.found = true;
        auto text = [dialog](int id) { return wt::TextOf(GetDlgItem(dialog, id)); };
        s.title = text(vi::idlblTitle);
        s.copyright = text(vi::idlblCopyright);
        s.url = text(vi::idlblURL);
        LOGFONTW urlFont = {};
        const auto font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, vi::idlblURL), WM_GETFONT, 0, 0));
        s.urlUnderlined = font && GetObjectW(font, sizeof urlFont, &urlFont) && urlFont.lfUnderline;
        s.version = text(vi::idlblTelportVersion);
        s.count = text(vi::idlblSupportAdapters);
        s.ipVersion = text(vi::idlblTelportIPVersion);
        s.ipCount = text(vi::idlblIPSupportAdapters);
        s.os = text(vi::idlblOSVersion);
        s.memory = text(vi::idlblMemoryAvailable);
        s.percent = text(vi::idlblMemoryAvailablePer);
        wchar_t shots[MAX_PATH] = {};
        if (!self->shot.empty() && GetEnvironmentVariableW(L"LINTEST_SHOT_DIR", shots, MAX_PATH)) {
            Sleep(400); // drawn
            RECT r;
            GetWindowRect(dialog, &r);
            wt::SaveScreenImage(r, std::wstring(shots) + L"\\" + self->shot + L".bmp");
        }
        // Take 256 MB of physical memory: the next tick shows less available.
        const SIZE_T size = 256u << 20;
        auto *block = static_cast<char *>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (block)
            for (SIZE_T i = 0; i < size; i += 4096)
                block[i] = 1;
        const DWORD start = GetTickCount();
        do {
            Sleep(100);
            s.memoryLater = text(vi::idlblMemoryAvailable);
        } while (s.memoryLater == s.memory && GetTickCount() - start < 4000);
        if (block)
            VirtualFree(block, 0, MEM_RELEASE);
        HWND ok = GetDlgItem(dialog, IDOK);
        if (!self->clickLog.empty()) {
            for (int id : {vi::idlblURL, vi::idimgIcon}) {
                PostMessageW(GetDlgItem(dialog, id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                PostMessageW(GetDlgItem(dialog, id), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                const std::wstring log = self->clickLog;
                const std::size_t lines = id == vi::idlblURL ? 1 : 2;
                const DWORD t0 = GetTickCount();
                while (GetTickCount() - t0 < 10000) {
                    const std::string bytes = wt::ReadBytes(log);
                    if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) >= lines)
                        break;
                    Sleep(100);
                }
            }
        }
        if (self->pressF1) {
            wt::PressKey(ok, VK_F1); // a real key press: the system's own help request
            Sleep(300);
        }
        PostMessageW(ok, WM_KEYDOWN, self->closeKey, 0);
        return 0;
    }
};

class VersionInfoTest : public wt::AppSuite {
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VersionInfoTestOwner";
        RegisterClassW(&wc);
        owner_ = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(owner_, nullptr);
        for (const wchar_t *file : {L"Telport3.dll", L"Telport3ip.dll"})
            ASSERT_TRUE(tool_.Copy(wt::ExeFolder() + file, file));
        gHelpContexts.clear();
    }
    void TearDown() override { DestroyWindow(owner_); }

    // Runs the dialog with the IP-line simulator reporting `ipVersion`.
    Seen Show(uint32_t ipVersion, WPARAM closeKey, bool pressF1, const std::wstring &clickLog = L"",
              const std::wstring &contact = kSupportContact, const std::wstring &shot = L"")
    {
        tool_.Write(L"Telport3ip", "[Simulator]\r\nVersion=" + std::to_string(ipVersion) + "\r\n");
        TToolContext ctx(*app_);
        ctx.ToolFolder = tool_.Path();
        ctx.Settings.UseBelleBox = false;
        ctx.Settings.UseOGW = false;
        DialogReader reader{GetCurrentThreadId(), closeKey, pressF1, {}, clickLog, shot};
        HANDLE thread = CreateThread(nullptr, 0, DialogReader::Run, &reader, 0, nullptr);
        const DWORD start = GetTickCount();
        ShowVersionInfo(ctx, owner_, contact);
        lastShowMs_ = GetTickCount() - start;
        WaitForSingleObject(thread, 20000);
        CloseHandle(thread);
        return reader.seen;
    }
    // A library's kinds count as it reports it through a binding (0 Telport3, 1 the
    // IP-line library).
    int RawCount(uint8_t library)
    {
        std::wstring failure;
        auto dll = TTelportDLL::Create(owner_, tool_.Path(), library, failure);
        return dll && dll->LoadKinds() ? static_cast<int>(dll->Kinds.size()) : -1;
    }

    HWND owner_ = nullptr;
    wt::ScratchFolder tool_;
    DWORD lastShowMs_ = 0;
};

TEST_F(VersionInfoTest, LabelsMemoryTimerHelpAndClose)
{
    const int analogCount = RawCount(0);
    ASSERT_GT(analogCount, 40);
    Seen s = Show(0x01000004, VK_ESCAPE, true, L"", kSupportContact, L"version-dialog");
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.title, L"トリカモ 接続テストツール  Version 2.0");
    EXPECT_EQ(s.copyright, L"Copyright (C) Kovato");
    EXPECT_EQ(s.url, SupportContactOf(kSupportContact).text) << "the build's support contact";
    EXPECT_EQ(s.version, L":  2.0.0.9");
    EXPECT_EQ(s.count, AdapterCountText(analogCount)); // not corrected
    EXPECT_EQ(s.ipVersion, L":  1.0.0.4");
    // Wine reports an NT workstation; the line carries the bracketed version.
    EXPECT_NE(s.os.find(L"  ["), std::wstring::npos) << s.os.size();
    EXPECT_EQ(s.os.back(), L']');
    EXPECT_EQ(s.memory.rfind(L"利用可能なメモリ:  ", 0), 0u);
    EXPECT_NE(s.memory.find(L" / "), std::wstring::npos);
    EXPECT_EQ(s.memory.substr(s.memory.size() - 5), L" (KB)");
    EXPECT_EQ(s.percent.front(), L'[');
    EXPECT_EQ(s.percent.substr(s.percent.size() - 3), L" %]");
    EXPECT_NE(s.memoryLater, s.memory) << "the timer refreshes the memory line";
    EXPECT_EQ(gHelpContexts, std::vector<DWORD>{999}) << "F1 asks the owner for the guide's first page";
    EXPECT_LT(lastShowMs_, 15000u) << "Escape closes the dialog";
}

TEST_F(VersionInfoTest, IpCountCorrectedByLibraryVersionAndEnterCloses)
{
    const int raw = RawCount(1);
    ASSERT_GT(raw, 5);
    struct Case {
        uint32_t version;
        const wchar_t *versionText;
        int expected;
    } cases[] = {{0x01000004, L":  1.0.0.4", raw - 5}, {0x01000003, L":  1.0.0.3", raw - 1},
                 {0x01000002, L":  1.0.0.2", raw}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Seen s = Show(c.version, VK_RETURN, false);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.ipVersion, c.versionText);
        EXPECT_EQ(s.ipCount, AdapterCountText(c.expected));
    }
    EXPECT_TRUE(gHelpContexts.empty());
}

// The address and the icon go to the browser through the system's rundll32.exe: the
// stand-in takes its place in the test prefix's system folder for this test and
// records the command lines it is started with.
TEST_F(VersionInfoTest, AddressAndIconHandThePagesToTheSystemsRundll32)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring rundll32 = std::wstring(system) + L"\\rundll32.exe";
    const std::wstring log = std::wstring(system) + L"\\standin.log";
    wt::ScratchFolder backup;
    ASSERT_TRUE(backup.Copy(rundll32, L"rundll32.exe"));
    DeleteFileW(log.c_str());
    ASSERT_TRUE(CopyFileW((wt::ExeFolder() + L"rundll32-standin\\rundll32.exe").c_str(), rundll32.c_str(), FALSE));
    // Wine starts its own rundll32 unless the file in the system folder is preferred.
    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &overrides, nullptr),
              ERROR_SUCCESS);
    const wchar_t native[] = L"native";
    RegSetValueExW(overrides, L"rundll32.exe", 0, REG_SZ, reinterpret_cast<const BYTE *>(native), sizeof native);
    // A planted rundll32.exe beside the program must not be started instead.
    ASSERT_TRUE(CopyFileW((wt::ExeFolder() + L"rundll32-standin\\rundll32.exe").c_str(),
                          (tool_.Path() + L"rundll32.exe").c_str(), FALSE));

    Seen s = Show(0x01000004, VK_ESCAPE, false, log, L"https://support.kovato.co.jp/");
    const std::string recorded = wt::ReadBytes(log);

    RegDeleteValueW(overrides, L"rundll32.exe");
    RegCloseKey(overrides);
    CopyFileW((backup.Path() + L"rundll32.exe").c_str(), rundll32.c_str(), FALSE);
    DeleteFileW(log.c_str());

    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.url, L"https://support.kovato.co.jp/");
    EXPECT_TRUE(s.urlUnderlined) << "a link";
    const std::string site(s.url.begin(), s.url.end());
    EXPECT_EQ(recorded, "cmdline rundll32.exe url.dll,FileProtocolHandler " + site + "\n" +
                            "cmdline rundll32.exe url.dll,FileProtocolHandler " + site + "products/ferola19/\n");
    EXPECT_TRUE(wt::ReadBytes(tool_.Path() + L"standin.log").empty());
}

// A build without a support contact says so where the address stands, as plain text
// rather than a link.
TEST_F(VersionInfoTest, WithoutASupportContactTheAddressLineSaysNoneIsConfigured)
{
    Seen s = Show(0x01000004, VK_ESCAPE, false, L"", L"");
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.url, L"サポート窓口は設定されていません");
    EXPECT_FALSE(s.urlUnderlined) << "no link";
}

// The real tool under the system versions the test prefix reports for it: its
// manifest declares Windows 10, so the query tells the truth and the dialog names it.
TEST_F(VersionInfoTest, TheToolNamesTheSystemThePrefixReports)
{
    for (const wchar_t *file : {L"Lintest.exe", L"Telport3ip"})
        ASSERT_TRUE(tool_.Copy(wt::ExeFolder() + file, file));
    // Wine's 6.1 profile may report a server product type: either name of the 6.1 row.
    struct Case {
        const wchar_t *wineVersion;
        const wchar_t *start;     // the line begins with the name
        const wchar_t *serverStart;
        const wchar_t *numbers;   // and holds the bracketed version
    } cases[] = {{L"win10", L"Windows 10", L"Windows 10", L"  [10.00."},
                 {L"win7", L"Windows 7", L"Windows Server 2008 R2", L"  [6.01.7601 Service Pack 1]"}};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Lintest.exe", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start, c.start + wcslen(c.start)));
        RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(c.wineVersion),
                       static_cast<DWORD>((wcslen(c.wineVersion) + 1) * sizeof(wchar_t)));
        wt::ChildProcess lintest(tool_.Path() + L"Lintest.exe", tool_.Path());
        ASSERT_TRUE(lintest.Started());
        HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TMainForm"); }, 20000);
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(idmmiVersion, 0), 0);
        HWND dialog = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TVersionInfo"); }, 15000);
        ASSERT_NE(dialog, nullptr);
        const std::wstring os = wt::TextOf(GetDlgItem(dialog, vi::idlblOSVersion));
        const std::wstring title = wt::TextOf(GetDlgItem(dialog, vi::idlblTitle));
        PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(os.rfind(c.start, 0) == 0 || os.rfind(c.serverStart, 0) == 0) << std::string(os.begin(), os.end());
        EXPECT_NE(os.find(c.numbers), std::wstring::npos) << std::string(os.begin(), os.end());
        EXPECT_EQ(title, L"トリカモ 接続テストツール  Version 2.0");
        wt::WaitForWindow([&] { return IsWindow(dialog) ? nullptr : main; }, 5000);
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"#32770"); }, 10000);
        if (box)
            PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        EXPECT_EQ(lintest.WaitExit(10000), 0u);
    }
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Lintest.exe");
}

} // namespace
