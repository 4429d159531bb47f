// The real setup program (the x86_64 twin of the shipped one) in a fresh Wine prefix:
// silent install, the installed files against dist/lintest/win64 byte for byte, the Start
// menu shortcuts read through the shell link interface, the uninstall entry, the
// installed tool starting from its folder, an upgrade from a lower version, the
// silent uninstall that leaves the settings alone, and the uninstaller's question on
// the settings answered with the mouse.
//
// setup_wine.sh runs this program with:
//   TP_SETUP      the setup to test               TP_DIST      the files it was made from
//   TP_OLD_SETUP  a lower version of it           TP_OLD_DIST  the files that one was made from
// (Windows paths, folders with a trailing backslash). Every test starts and ends with nothing installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "wine_helpers.h"

namespace {

const wchar_t kToolName[] = L"トリカモ 接続テストツール";
const wchar_t kGuide[] = L"操作ガイド.pdf";
const wchar_t kGuideLink[] = L"操作ガイド.lnk";
const wchar_t kNote[] = L"操作ガイドの使用について.txt";
const wchar_t kNoteLink[] = L"操作ガイドの使用について.lnk";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kovato.Lintest";
const wchar_t *const kToolFiles[] = {L"Lintest.exe", L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip"};

std::string Narrow(const std::wstring &w)
{
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::wstring Env(const wchar_t *name)
{
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return std::wstring(value, n < MAX_PATH * 2 ? n : 0);
}

// The support contact the setup under test was built with: TP_SUPPORT_CONTACT, "none"
// for a build without one (the test's registration sets it).
std::wstring BuildContact()
{
    const std::wstring contact = Env(L"TP_SUPPORT_CONTACT");
    EXPECT_FALSE(contact.empty()) << "TP_SUPPORT_CONTACT is not set";
    return contact == L"none" ? std::wstring() : contact;
}

std::wstring Folder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return std::wstring(path) + L"\\";
}

bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Names in a folder (files and folders), sorted; empty when it does not exist.
std::vector<std::wstring> List(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Runs a command line and waits for it; the exit code, or STILL_ACTIVE on time-out.
DWORD RunCommand(const std::wstring &commandLine, DWORD timeoutMs = 120000)
{
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = commandLine;
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

bool ProcessRuns(const wchar_t *exeName)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof pe;
    bool found = false;
    for (BOOL ok = Process32FirstW(snap, &pe); ok && !found; ok = Process32NextW(snap, &pe))
        found = _wcsicmp(pe.szExeFile, exeName) == 0;
    CloseHandle(snap);
    return found;
}

bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

struct RegValue {
    bool present = false;
    DWORD type = 0;
    std::wstring text;
    DWORD number = 0;
};

RegValue ReadValue(const wchar_t *name)
{
    RegValue v;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    BYTE data[4096] = {};
    DWORD size = sizeof data - 2;
    if (RegQueryValueExW(key, name, nullptr, &v.type, data, &size) == ERROR_SUCCESS) {
        v.present = true;
        if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
            v.text = reinterpret_cast<const wchar_t *>(data);
        else if (v.type == REG_DWORD)
            v.number = *reinterpret_cast<const DWORD *>(data);
    }
    RegCloseKey(key);
    return v;
}

bool EntryExists()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Uninstall entries whose display name is the tool's.
int EntriesNamedAsTheTool()
{
    HKEY root;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ,
                      &root) != ERROR_SUCCESS)
        return 0;
    int count = 0;
    wchar_t sub[256];
    for (DWORD i = 0;; ++i) {
        DWORD len = 256;
        if (RegEnumKeyExW(root, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        wchar_t name[512] = {};
        DWORD size = sizeof name - 2, type = 0;
        HKEY key;
        if (RegOpenKeyExW(root, sub, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            if (RegQueryValueExW(key, L"DisplayName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size) ==
                    ERROR_SUCCESS &&
                wcscmp(name, kToolName) == 0)
                ++count;
            RegCloseKey(key);
        }
    }
    RegCloseKey(root);
    return count;
}

std::wstring FileVersion(const std::wstring &path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (!size)
        return {};
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO *info = nullptr;
    UINT len = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &len) || !info)
        return {};
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

struct Link {
    bool loaded = false;
    std::wstring path, arguments, folder;
};

// A shortcut as the shell reads it: IShellLinkW over IPersistFile.
Link ReadLink(const std::wstring &file)
{
    Link link;
    IShellLinkW *shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&shell))))
        return link;
    IPersistFile *persist = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            wchar_t buf[MAX_PATH * 2] = {};
            link.loaded = SUCCEEDED(shell->GetPath(buf, MAX_PATH * 2, nullptr, SLGP_RAWPATH));
            link.path = buf;
            buf[0] = 0;
            shell->GetArguments(buf, MAX_PATH * 2);
            link.arguments = buf;
            buf[0] = 0;
            shell->GetWorkingDirectory(buf, MAX_PATH * 2);
            link.folder = buf;
        }
        persist->Release();
    }
    shell->Release();
    return link;
}

// Every text of a window's descendants (the setup's page is a child dialog), joined.
std::wstring DescendantTexts(HWND wnd)
{
    std::wstring all;
    EnumChildWindows(
        wnd,
        [](HWND child, LPARAM param) -> BOOL {
            if (IsWindowVisible(child))
                *reinterpret_cast<std::wstring *>(param) += wt::TextOf(child) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// Saves what the screen shows of a window as a 24-bit BMP (the test script turns it
// into PNG).
void SaveWindowImage(HWND wnd, const std::wstring &file)
{
    RECT r;
    GetWindowRect(wnd, &r);
    wt::SaveScreenImage(r, file);
}

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        setup_ = Env(L"TP_SETUP");
        oldSetup_ = Env(L"TP_OLD_SETUP");
        dist_ = Env(L"TP_DIST");
        oldDist_ = Env(L"TP_OLD_DIST");
        ASSERT_TRUE(Exists(setup_)) << Narrow(setup_);
        ASSERT_TRUE(Exists(dist_ + L"Lintest.exe")) << Narrow(dist_);
        installDir_ = Folder(CSIDL_PROGRAM_FILES) + L"Kovato\\Lintest\\";
        menuDir_ = Folder(CSIDL_COMMON_PROGRAMS) + kToolName + L"\\";
        settingsDir_ = Folder(CSIDL_COMMON_APPDATA) + L"Kovato\\Lintest\\";
        ASSERT_FALSE(EntryExists()) << "a test starts with nothing installed";
        ASSERT_FALSE(Exists(installDir_));
    }

    void TearDown() override
    {
        // Nothing installed for the next test, whatever happened here.
        if (Exists(installDir_ + L"uninstall.exe"))
            RunCommand(L"\"" + installDir_ + L"uninstall.exe\" /S _?=" + installDir_.substr(0, installDir_.size() - 1));
        wt::RemoveTree(installDir_);
        RemoveDirectoryW((Folder(CSIDL_PROGRAM_FILES) + L"Kovato").c_str());
        wt::RemoveTree(settingsDir_);
        RemoveDirectoryW((Folder(CSIDL_COMMON_APPDATA) + L"Kovato").c_str());
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                          KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteKeyW(key, L"Kovato.Lintest");
            RegCloseKey(key);
        }
        CoUninitialize();
    }

    // The files a setup made from DIST puts into the tool's folder.
    std::vector<std::wstring> ExpectedFiles(const std::wstring &dist) const
    {
        std::vector<std::wstring> names(std::begin(kToolFiles), std::end(kToolFiles));
        if (Exists(dist + kGuide))
            names.push_back(kGuide);
        names.push_back(kNote);
        names.push_back(L"uninstall.exe");
        return Sorted(names);
    }

    std::vector<std::wstring> ExpectedLinks(const std::wstring &dist) const
    {
        std::vector<std::wstring> names = {std::wstring(kToolName) + L".lnk", kNoteLink};
        if (Exists(dist + kGuide))
            names.push_back(kGuideLink);
        return Sorted(names);
    }

    bool IsSimulator(const std::wstring &dist) const
    {
        const std::string dll = wt::ReadBytes(dist + L"Telport3ip.dll");
        const std::string mark("S\0I\0M\0U\0L\0A\0T\0O\0R\0", 18);
        return dll.find(mark) != std::string::npos;
    }

    void Install(const std::wstring &setup)
    {
        ASSERT_EQ(RunCommand(L"\"" + setup + L"\" /S"), 0u) << Narrow(setup);
    }

    // Files, shortcuts and entry as a setup made from DIST leaves them; contact is the
    // support contact the setup was built with (empty: none).
    void ExpectInstalledFrom(const std::wstring &dist, const std::wstring &contact)
    {
        EXPECT_EQ(List(installDir_), ExpectedFiles(dist));
        for (const std::wstring &name : ExpectedFiles(dist)) {
            if (name == kNote || name == L"uninstall.exe")
                continue;
            SCOPED_TRACE(Narrow(name));
            const std::string shipped = wt::ReadBytes(dist + name);
            ASSERT_FALSE(shipped.empty());
            EXPECT_TRUE(wt::ReadBytes(installDir_ + name) == shipped) << "installed file differs from dist";
        }

        EXPECT_EQ(List(menuDir_), ExpectedLinks(dist));
        const Link tool = ReadLink(menuDir_ + kToolName + L".lnk");
        EXPECT_TRUE(tool.loaded);
        EXPECT_EQ(Narrow(tool.path), Narrow(installDir_ + L"Lintest.exe"));
        EXPECT_EQ(Narrow(tool.folder + L"\\"), Narrow(installDir_)) << "the tool starts in its folder";
        EXPECT_EQ(tool.arguments, L"");
        const Link note = ReadLink(menuDir_ + kNoteLink);
        EXPECT_TRUE(note.loaded);
        EXPECT_EQ(Narrow(note.path), Narrow(installDir_ + kNote));
        if (Exists(dist + kGuide)) {
            const Link guide = ReadLink(menuDir_ + kGuideLink);
            EXPECT_TRUE(guide.loaded);
            EXPECT_EQ(Narrow(guide.path), Narrow(installDir_ + kGuide));
        }

        EXPECT_EQ(EntriesNamedAsTheTool(), 1);
        const std::wstring dir = installDir_.substr(0, installDir_.size() - 1);
        EXPECT_EQ(ReadValue(L"DisplayName").text, kToolName);
        EXPECT_EQ(ReadValue(L"Publisher").text, L"Kovato");
        const std::wstring version = FileVersion(dist + L"Lintest.exe");
        ASSERT_FALSE(version.empty());
        EXPECT_EQ(Narrow(ReadValue(L"DisplayVersion").text), Narrow(version)) << "the tool's file version";
        EXPECT_EQ(Narrow(ReadValue(L"DisplayIcon").text), Narrow(installDir_ + L"Lintest.exe,0"));
        EXPECT_EQ(Narrow(ReadValue(L"InstallLocation").text), Narrow(dir));
        EXPECT_EQ(Narrow(ReadValue(L"UninstallString").text), Narrow(L"\"" + installDir_ + L"uninstall.exe\""));
        EXPECT_EQ(Narrow(ReadValue(L"QuietUninstallString").text),
                  Narrow(L"\"" + installDir_ + L"uninstall.exe\" /S"));
        EXPECT_EQ(ReadValue(L"NoModify").number, 1u);
        EXPECT_EQ(ReadValue(L"NoRepair").number, 1u);
        const RegValue size = ReadValue(L"EstimatedSize");
        EXPECT_EQ(size.type, DWORD(REG_DWORD));
        unsigned long long bytes = 0;
        for (const std::wstring &name : List(installDir_))
            bytes += wt::ReadBytes(installDir_ + name).size();
        EXPECT_GE(size.number, bytes / 1024) << "size in KB of the installed files";
        EXPECT_LE(size.number, bytes / 1024 + List(installDir_).size());
        // The support contact: the site as the entry's links, or the words that say
        // there is none.
        const RegValue about = ReadValue(L"URLInfoAbout"), help = ReadValue(L"HelpLink"),
                       contactLine = ReadValue(L"Contact");
        if (contact.empty()) {
            EXPECT_FALSE(about.present);
            EXPECT_FALSE(help.present);
            EXPECT_EQ(contactLine.text, L"サポート窓口は設定されていません");
        } else {
            EXPECT_EQ(about.text, contact);
            EXPECT_EQ(help.text, contact);
            EXPECT_FALSE(contactLine.present);
        }
        const RegValue comments = ReadValue(L"Comments");
        if (IsSimulator(dist))
            EXPECT_NE(comments.text.find(L"模擬ライブラリ（シミュレータ）"), std::wstring::npos);
        else
            EXPECT_FALSE(comments.present);

        const std::string note_text = wt::ReadBytes(installDir_ + kNote);
        EXPECT_EQ(note_text.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_NE(note_text.find(Narrow(L"Adobe Reader")), std::string::npos);
        EXPECT_EQ(note_text.find(Narrow(L"シミュレータ")) != std::string::npos, IsSimulator(dist))
            << "the note says so exactly when Telport3ip.dll is the simulator";
    }

    // The silent uninstall as an administrator runs it: the uninstaller copies itself
    // away, so the end is seen in its effects and in its copy ending.
    void UninstallSilently()
    {
        ASSERT_EQ(RunCommand(L"\"" + installDir_ + L"uninstall.exe\" /S"), 0u);
        EXPECT_TRUE(WaitUntil([&] { return !EntryExists() && !Exists(installDir_ + L"uninstall.exe"); }, 60000));
        EXPECT_TRUE(WaitUntil([] { return !ProcessRuns(L"Un.exe") && !ProcessRuns(L"Au_.exe"); }, 60000));
    }

    std::wstring setup_, oldSetup_, dist_, oldDist_, installDir_, menuDir_, settingsDir_;
};

// Closes the tool as a person does: the close request, then "はい" to its question
// "「トリカモ 接続テストツール」を終了しますか？". True when the question came.
bool CloseTool(DWORD pid, HWND main)
{
    PostMessageW(main, WM_CLOSE, 0, 0);
    HWND box = wt::WaitForWindow([&] { return wt::FindProcessWindow(pid, L"#32770"); }, 20000);
    if (!box)
        return false;
    SendMessageW(box, WM_COMMAND, IDYES, 0);
    return true;
}

TEST_F(SetupTest, SilentInstallPutsTheToolItsShortcutsAndItsEntryInPlaceAndTheToolStarts)
{
    Install(setup_);
    ExpectInstalledFrom(dist_, BuildContact());
    EXPECT_TRUE(List(Folder(CSIDL_PROGRAMS) + kToolName + L"\\").empty()) << "no shortcuts for this user only";

    // Started as the shortcut starts it, the tool finds its libraries in its folder
    // (else it shows a message and never its main window) and makes its settings folder.
    const Link tool = ReadLink(menuDir_ + kToolName + L".lnk");
    wt::ChildProcess lintest(tool.path, tool.folder);
    ASSERT_TRUE(lintest.Started());
    HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TMainForm"); }, 30000);
    ASSERT_NE(main, nullptr) << "the installed tool shows its main window";
    EXPECT_EQ(wt::FindProcessWindow(lintest.Pid(), L"#32770"), nullptr) << "and no message box";
    EXPECT_TRUE(Exists(settingsDir_)) << Narrow(settingsDir_);
    EXPECT_TRUE(CloseTool(lintest.Pid(), main)) << "the close question";
    EXPECT_EQ(lintest.WaitExit(20000), 0u);
}

TEST_F(SetupTest, SilentUninstallRemovesWhatTheSetupPutThereAndKeepsTheSettings)
{
    Install(setup_);
    // Settings written meanwhile: in the shared settings folder, and beside the tool
    // (where the tool keeps them when that folder cannot be made).
    ASSERT_TRUE(CreateDirectoryW((Folder(CSIDL_COMMON_APPDATA) + L"Kovato").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(settingsDir_.c_str(), nullptr));
    const std::string lintestIni = "[COMMON]\r\nUseType=1\r\nAdapter=221\r\nPort=COM3\r\n";
    const std::string ipIni = "[IPPBX]\r\nAddress=192.168.0.10\r\n";
    ASSERT_TRUE(wt::WriteBytes(settingsDir_ + L"Lintest.ini", lintestIni));
    ASSERT_TRUE(wt::WriteBytes(settingsDir_ + L"Telport3ip.ini", ipIni));
    ASSERT_TRUE(wt::WriteBytes(installDir_ + L"Lintest.ini", lintestIni));

    UninstallSilently();
    EXPECT_FALSE(EntryExists());
    EXPECT_FALSE(Exists(menuDir_)) << "the Start menu folder goes with its shortcuts";
    EXPECT_EQ(List(installDir_), std::vector<std::wstring>{L"Lintest.ini"}) << "only the settings stay";
    EXPECT_EQ(wt::ReadBytes(installDir_ + L"Lintest.ini"), lintestIni);
    EXPECT_EQ(List(settingsDir_), Sorted({L"Lintest.ini", L"Telport3ip.ini"}));
    EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Lintest.ini"), lintestIni);
    EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Telport3ip.ini"), ipIni);

    // Without settings beside the tool its folder and the maker's folder go too.
    DeleteFileW((installDir_ + L"Lintest.ini").c_str());
    RemoveDirectoryW(installDir_.c_str());
    RemoveDirectoryW((Folder(CSIDL_PROGRAM_FILES) + L"Kovato").c_str());
    Install(setup_);
    UninstallSilently();
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_FALSE(Exists(Folder(CSIDL_PROGRAM_FILES) + L"Kovato"));
    EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Lintest.ini"), lintestIni);
}

// The buttons along the bottom of a setup or uninstaller page: back, next (or the
// page's action), cancel.
std::vector<HWND> WizardButtons(HWND wizard)
{
    std::vector<HWND> buttons;
    for (int id : {3, IDOK, IDCANCEL})
        if (HWND b = GetDlgItem(wizard, id); b && IsWindowVisible(b))
            buttons.push_back(b);
    return buttons;
}

// Half-width katakana (U+FF61 to U+FF9F): what a Japanese label must not be written in.
bool HasHalfWidthKana(const std::wstring &text)
{
    for (wchar_t c : text)
        if (c >= 0xFF61 && c <= 0xFF9F)
            return true;
    return false;
}

// The uninstaller run as a person runs it: its confirmation page, then the question
// on the settings answered with a mouse click on `button` (IDYES removes them, IDNO
// keeps them), then "閉じる". The question's text, whether "いいえ" was its default
// button, and its picture (when `shot` is given) are kept.
struct SettingsQuestion {
    std::vector<std::wstring> buttons; // the wizard's buttons on its confirmation and last pages
    bool asked = false;
    std::wstring text;
    bool noIsDefault = false;
    DWORD exitCode = STILL_ACTIVE;
};

SettingsQuestion UninstallAnswering(const std::wstring &installDir, int button, const wchar_t *shot)
{
    SettingsQuestion q;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Run in place (_?=): the process seen here is the one that asks.
    std::wstring cmd = L"\"" + installDir + L"uninstall.exe\" _?=" + installDir.substr(0, installDir.size() - 1);
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return q;
    HWND wizard = wt::WaitForWindow([&] { return wt::FindProcessWindow(pi.dwProcessId, L"#32770"); }, 30000);
    const std::wstring shots = Env(L"TP_SHOT_DIR");
    const bool pictures = shot && !shots.empty();
    if (wizard) {
        Sleep(500); // the confirmation page drawn
        for (HWND b : WizardButtons(wizard))
            q.buttons.push_back(wt::TextOf(b));
        if (pictures)
            SaveWindowImage(wizard, shots + L"setup-uninstall-confirm.bmp");
        wt::ClickWithMouse(GetDlgItem(wizard, IDOK)); // "削除"
        HWND box = wt::WaitForWindow(
            [&]() -> HWND {
                for (HWND w : wt::ProcessWindows(pi.dwProcessId, L"#32770"))
                    if (w != wizard && IsWindowVisible(w) && GetDlgItem(w, IDYES) && GetDlgItem(w, IDNO))
                        return w;
                return nullptr;
            },
            30000);
        if (box) {
            q.asked = true;
            q.text = wt::MessageBoxText(box);
            // The default button: drawn as such, and the one with the focus (Enter presses it).
            const auto isDefault = [&](int id) {
                return (GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            };
            GUITHREADINFO gui = {};
            gui.cbSize = sizeof gui;
            const bool noFocused = GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) &&
                                   gui.hwndFocus == GetDlgItem(box, IDNO);
            q.noIsDefault = isDefault(IDNO) && !isDefault(IDYES) && noFocused;
            if (pictures) {
                Sleep(500);
                SaveWindowImage(box, shots + shot);
            }
            wt::ClickWithMouse(GetDlgItem(box, button));
            WaitUntil([&] { return !IsWindow(box); }, 20000);
        }
        // The files removed, "閉じる" ends the uninstaller.
        WaitUntil([&] { return !EntryExists() && IsWindowEnabled(GetDlgItem(wizard, IDOK)); }, 60000);
        Sleep(300);
        for (HWND b : WizardButtons(wizard))
            q.buttons.push_back(wt::TextOf(b));
        if (pictures)
            SaveWindowImage(wizard, shots + L"setup-uninstall-done.bmp");
        wt::ClickWithMouse(GetDlgItem(wizard, IDOK));
    }
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &q.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return q;
}

// The question says what the settings hold and where; "いいえ" (the default) keeps
// them, "はい" removes the settings folder and the maker's folder with it. Either way
// the tool's files go; an INI file beside the tool stays.
TEST_F(SetupTest, UninstallerAsksWhetherToRemoveTheSettingsAndKeepsThemByDefault)
{
    const std::string lintestIni = "[COMMON]\r\nUseType=1\r\nAdapter=221\r\nPort=COM12\r\n";
    const std::string ipIni = "[IPPBX]\r\nAddress=192.168.0.10\r\nPassword=secret\r\n";
    const struct {
        int button;
        const wchar_t *shot;
        bool removed;
    } answers[] = {{IDNO, L"setup-uninstall-settings.bmp", false}, {IDYES, nullptr, true}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.button == IDYES ? "はい" : "いいえ");
        Install(setup_);
        CreateDirectoryW((Folder(CSIDL_COMMON_APPDATA) + L"Kovato").c_str(), nullptr);
        CreateDirectoryW(settingsDir_.c_str(), nullptr);
        ASSERT_TRUE(wt::WriteBytes(settingsDir_ + L"Lintest.ini", lintestIni));
        ASSERT_TRUE(wt::WriteBytes(settingsDir_ + L"Telport3ip.ini", ipIni));
        ASSERT_TRUE(wt::WriteBytes(installDir_ + L"Lintest.ini", lintestIni));

        const SettingsQuestion q = UninstallAnswering(installDir_, a.button, a.shot);
        ASSERT_TRUE(q.asked) << "the uninstaller asks about the settings";
        EXPECT_EQ(q.exitCode, 0u);
        for (const wchar_t *part : {L"設定も削除しますか", L"Lintest.ini", L"Telport3ip.ini", L"パスワード",
                                    L"［いいえ］を選ぶと設定は残り", L"ポート"})
            EXPECT_NE(q.text.find(part), std::wstring::npos) << Narrow(part) << " in " << Narrow(q.text);
        EXPECT_NE(q.text.find(settingsDir_.substr(0, settingsDir_.size() - 1)), std::wstring::npos)
            << "the folder is named: " << Narrow(q.text);
        EXPECT_TRUE(q.noIsDefault) << "keeping the settings is the default";
        for (const std::wstring &b : q.buttons)
            EXPECT_FALSE(HasHalfWidthKana(b)) << "button \"" << Narrow(b) << "\"";
        EXPECT_NE(std::find(q.buttons.begin(), q.buttons.end(), L"削除(&U)"), q.buttons.end())
            << "the confirmation page's button";

        EXPECT_FALSE(EntryExists());
        EXPECT_FALSE(Exists(menuDir_));
        // Run in place, the uninstaller stays; the rest of the tool's files are gone.
        EXPECT_EQ(List(installDir_), Sorted({L"Lintest.ini", L"uninstall.exe"}));
        EXPECT_EQ(wt::ReadBytes(installDir_ + L"Lintest.ini"), lintestIni) << "beside the tool: never removed";
        if (a.removed) {
            EXPECT_FALSE(Exists(settingsDir_));
            EXPECT_FALSE(Exists(Folder(CSIDL_COMMON_APPDATA) + L"Kovato")) << "the maker's folder, now empty";
        } else {
            EXPECT_EQ(List(settingsDir_), Sorted({L"Lintest.ini", L"Telport3ip.ini"}));
            EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Lintest.ini"), lintestIni);
            EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Telport3ip.ini"), ipIni);
        }
        DeleteFileW((installDir_ + L"uninstall.exe").c_str());
        DeleteFileW((installDir_ + L"Lintest.ini").c_str());
        RemoveDirectoryW(installDir_.c_str());
        RemoveDirectoryW((Folder(CSIDL_PROGRAM_FILES) + L"Kovato").c_str());
    }
}

TEST_F(SetupTest, SecondInstallOfAHigherVersionReplacesTheFirstInPlace)
{
    ASSERT_TRUE(Exists(oldSetup_)) << Narrow(oldSetup_);
    Install(oldSetup_);
    ExpectInstalledFrom(oldDist_, L""); // built without a contact
    ASSERT_NE(FileVersion(oldDist_ + L"Lintest.exe"), FileVersion(dist_ + L"Lintest.exe"));
    ASSERT_NE(wt::ReadBytes(installDir_ + L"Telport3ip"), wt::ReadBytes(dist_ + L"Telport3ip"));
    ASSERT_TRUE(CreateDirectoryW((Folder(CSIDL_COMMON_APPDATA) + L"Kovato").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(settingsDir_.c_str(), nullptr));
    ASSERT_TRUE(wt::WriteBytes(settingsDir_ + L"Lintest.ini", "[COMMON]\r\nUseType=0\r\n"));

    Install(setup_);
    // The lower version's own files (a guide that the newer one does not ship, or no
    // guide where it ships one) are replaced by exactly the newer set.
    ExpectInstalledFrom(dist_, BuildContact());
    EXPECT_EQ(wt::ReadBytes(settingsDir_ + L"Lintest.ini"), "[COMMON]\r\nUseType=0\r\n");
    EXPECT_FALSE(ProcessRuns(L"Un.exe")) << "the old uninstaller was waited for";

    UninstallSilently();
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_FALSE(Exists(menuDir_));
}

TEST_F(SetupTest, RunningToolStopsSilentSetupAndUninstall)
{
    Install(setup_);
    wt::ChildProcess lintest(installDir_ + L"Lintest.exe", installDir_);
    ASSERT_TRUE(lintest.Started());
    HWND main = wt::WaitForWindow([&] { return wt::FindProcessWindow(lintest.Pid(), L"TMainForm"); }, 30000);
    ASSERT_NE(main, nullptr);

    const std::wstring dir = installDir_.substr(0, installDir_.size() - 1);
    EXPECT_NE(RunCommand(L"\"" + installDir_ + L"uninstall.exe\" /S _?=" + dir), 0u) << "the uninstaller refuses";
    EXPECT_EQ(List(installDir_), ExpectedFiles(dist_)) << "and leaves every file";
    EXPECT_TRUE(EntryExists());
    EXPECT_NE(RunCommand(L"\"" + setup_ + L"\" /S"), 0u) << "so does the setup";
    EXPECT_EQ(List(installDir_), ExpectedFiles(dist_));

    EXPECT_TRUE(CloseTool(lintest.Pid(), main)) << "the close question";
    EXPECT_EQ(lintest.WaitExit(20000), 0u);
    EXPECT_EQ(RunCommand(L"\"" + installDir_ + L"uninstall.exe\" /S _?=" + dir), 0u) << "once the tool has ended";
    EXPECT_FALSE(EntryExists());
}

TEST_F(SetupTest, PagesInJapaneseNameTheSimulatorAndInstallWhenClickedThrough)
{
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = L"\"" + setup_ + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const std::wstring caption = std::wstring(kToolName) + L" セットアップ";
    const std::wstring shots = Env(L"TP_SHOT_DIR");
    const bool simulator = IsSimulator(dist_);
    HWND wizard = wt::WaitForWindow(
        [&] {
            HWND w = wt::FindProcessWindow(pi.dwProcessId, L"#32770");
            return w && wt::TextOf(w) == caption ? w : nullptr;
        },
        30000);
    // Waits for a page showing TEXT, then keeps its picture.
    auto page = [&](const wchar_t *text, const wchar_t *shot) {
        const bool shown = wt::WaitForWindow(
                               [&] {
                                   return DescendantTexts(wizard).find(text) != std::wstring::npos ? wizard : nullptr;
                               },
                               30000) != nullptr;
        for (HWND b : WizardButtons(wizard))
            EXPECT_FALSE(HasHalfWidthKana(wt::TextOf(b))) << "button \"" << Narrow(wt::TextOf(b)) << "\"";
        if (shown && !shots.empty()) {
            Sleep(500); // let the page finish drawing
            SaveWindowImage(wizard, shots + shot);
        }
        return shown;
    };
    auto next = [&] { PostMessageW(wizard, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(wizard, IDOK))); };
    if (wizard) {
        EXPECT_TRUE(page(L"セットアップへようこそ", L"setup-welcome.bmp"));
        const std::wstring welcome = DescendantTexts(wizard);
        EXPECT_NE(welcome.find(L"バージョン " + Env(L"TP_VERSION")), std::wstring::npos);
        EXPECT_EQ(welcome.find(L"模擬ライブラリ（シミュレータ）") != std::wstring::npos, simulator) << Narrow(welcome);
        next();
        EXPECT_TRUE(page(L"インストール先", L"setup-folder.bmp"));
        EXPECT_NE(DescendantTexts(wizard).find(installDir_.substr(0, installDir_.size() - 1)), std::wstring::npos)
            << "the folder under Program Files is offered";
        next();
        EXPECT_TRUE(page(L"インストールしました", L"setup-finish.bmp"));
        const std::wstring finish = DescendantTexts(wizard);
        EXPECT_EQ(finish.find(L"模擬ライブラリ（シミュレータ）") != std::wstring::npos, simulator) << Narrow(finish);
        EXPECT_NE(finish.find(L"「操作ガイドの使用について」を表示する"), std::wstring::npos);
        next();
    }
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(pi.hProcess, 99);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_NE(wizard, nullptr) << "the setup shows its wizard";
    EXPECT_EQ(code, 0u);
    ExpectInstalledFrom(dist_, BuildContact());
}

} // namespace
