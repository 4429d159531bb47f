/*
 * Runs a copied Lintest.exe from a scratch folder and drives its windows from outside the process.
 * The settings helpers work on the shared settings folder. Tool copies the tool and both
 * libraries, writes the IP script, then Start launches the copy and records its main window. Every
 * control lookup starts from that main window: each query finds the control by id and sends it a
 * message with a timeout. Message boxes are found as the active dialog-class window of the tool's
 * threads, read, then answered by posting a button command.
 */
#include "gui_driver.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include "main_form.h"
#include "settings_folder_win.h"
#include "texts.h"

namespace gui {

std::wstring SettingsFolder()
{
    return lintest::ShellFolder(CSIDL_COMMON_APPDATA) + L"\\Kovato\\Lintest\\";
}

void ClearSettings()
{
    // A missing file makes DeleteFileW fail, which is ignored, so clearing a clean folder is
    // harmless.
    DeleteFileW((SettingsFolder() + L"Lintest.ini").c_str());
    DeleteFileW((SettingsFolder() + L"Telport3ip.ini").c_str());
}

void WriteSettingsFile(const std::wstring &name, const std::string &bytes)
{
    // Creates every missing level of the nested folder; an existing folder is left as it is.
    SHCreateDirectoryExW(nullptr, SettingsFolder().c_str(), nullptr);
    wt::WriteBytes(SettingsFolder() + name, bytes);
}

std::string ReadSettingsFile(const std::wstring &name) { return wt::ReadBytes(SettingsFolder() + name); }

bool Eventually(const std::function<bool()> &cond, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!cond()) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap, and cond
        // is tried before the clock, so a condition already true returns at once even with a zero
        // timeout.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

Tool::Tool(const std::string &ipScript)
{
    for (const wchar_t *f : {L"Lintest.exe", L"Telport3.dll", L"Telport3ip.dll"})
        folder_.Copy(wt::ExeFolder() + f, f);
    WriteIpScript(ipScript);
}

Tool::~Tool()
{
    // Only a started tool whose main window still exists is closed here; the close question, if it
    // comes within 10 seconds, is answered Yes.
    if (process_ && main_ && IsWindow(main_)) {
        // Ends the tool the user's way when a test left it running; killed otherwise.
        PostMessageW(main_, WM_CLOSE, 0, 0);
        if (HWND box = WaitBox(10000))
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        process_->WaitExit(15000);
    }
}

void Tool::WriteIpScript(const std::string &script) const { folder_.Write(L"Telport3ip", script); }

bool Tool::Start()
{
    process_.reset(new wt::ChildProcess(folder_.Path() + L"Lintest.exe", folder_.Path()));
    if (!process_->Started())
        return false;
    // Start succeeds only once a TMainForm window of that process appears within 60 seconds.
    main_ = wt::WaitForWindow([&] { return wt::FindProcessWindow(process_->Pid(), L"TMainForm"); }, 60000);
    return main_ != nullptr;
}

namespace {
struct IdSearch {
    int id;
    HWND found;
};
// Returning FALSE stops the enumeration at the first match. EnumChildWindows also walks
// grandchildren, so controls inside panels and tab sheets are found.
BOOL CALLBACK ById(HWND wnd, LPARAM param)
{
    auto *s = reinterpret_cast<IdSearch *>(param);
    if (GetDlgCtrlID(wnd) == s->id) {
        s->found = wnd;
        return FALSE;
    }
    return TRUE;
}

LRESULT Send(HWND wnd, UINT msg, WPARAM w, LPARAM l)
{
    DWORD_PTR result = 0;
    // When the call times out or fails, result stays 0, so callers read 0 rather than an error.
    SendMessageTimeoutW(wnd, msg, w, l, SMTO_ABORTIFHUNG, 10000, &result);
    return static_cast<LRESULT>(result);
}
} // namespace

HWND Tool::Control(int id) const
{
    IdSearch s{id, nullptr};
    EnumChildWindows(main_, ById, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool Tool::Visible(int id) const { return IsWindowVisible(Control(id)) != 0; }

bool Tool::Checked(int id) const { return Send(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

RECT Tool::PlaceInParent(int id) const
{
    HWND c = Control(id);
    RECT r = {};
    GetWindowRect(c, &r);
    // A null source window means screen coordinates; the two POINTs of the RECT are mapped into
    // the parent's client area.
    MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

int Tool::ComboCount(int id) const { return static_cast<int>(Send(Control(id), CB_GETCOUNT, 0, 0)); }
int Tool::ComboIndex(int id) const { return static_cast<int>(Send(Control(id), CB_GETCURSEL, 0, 0)); }

std::wstring Tool::ComboItem(int id, int index) const
{
    wchar_t text[512] = {};
    const LRESULT n = Send(Control(id), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The 512-character buffer takes at most 511 characters plus the terminator. CB_ERR (-1) and
    // empty items also give an empty string.
    if (n <= 0 || n >= 511)
        return std::wstring();
    Send(Control(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

LPARAM Tool::ComboValue(int id, int index) const
{
    return Send(Control(id), CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

int Tool::ComboFind(int id, const std::wstring &text) const
{
    // The first item with that text wins; the count is asked again on each pass.
    for (int i = 0; i < ComboCount(id); ++i)
        if (ComboItem(id, i) == text)
            return i;
    return -1;
}

int Tool::ComboFindValue(int id, LPARAM value) const
{
    for (int i = 0; i < ComboCount(id); ++i)
        if (ComboValue(id, i) == value)
            return i;
    return -1;
}

void Tool::ComboChoose(int id, int index) const
{
    HWND combo = Control(id);
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the notification a user's choice would send is
    // posted to the parent by hand.
    PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Posted, so the call returns before the button acts; callers poll for the outcome.
void Tool::Click(int id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }

unsigned Tool::PanelColour(int id) const
{
    return static_cast<unsigned>(Send(Control(id), WM_APP + 0x301, 0, 0)); // PNM_GETCOLOR
}

HWND Tool::WaitBox(DWORD timeoutMs) const
{
    const DWORD pid = Pid();
    return wt::WaitForWindow(
        [&]() -> HWND {
            // Of the tool's boxes (one may be up over another), the one that is the
            // active window of its thread: placed, filled and taking input.
            for (HWND box : wt::ProcessWindows(pid, L"#32770")) {
                GUITHREADINFO gui = {};
                gui.cbSize = sizeof gui;
                // Of several boxes, only the one its thread treats as active counts, so a box
                // hidden under a newer one is skipped.
                if (IsWindowVisible(box) && GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) &&
                    gui.hwndActive == box)
                    return box;
            }
            return nullptr;
        },
        timeoutMs);
}

bool Tool::Answer(const std::wstring &text, int button, std::wstring *seen, const char *shot)
{
    HWND box = WaitBox();
    if (!box)
        return false;
    const std::wstring got = wt::MessageBoxText(box);
    if (seen)
        *seen = got;
    if (shot) {
        Sleep(300);
        Shot(shot, box);
    }
    // The button is pressed even when the text differs, so a wrong box never blocks the test; only
    // the text decides the result.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // The result of the 20-second wait for the box to close is not checked here.
    Eventually([&] { return !IsWindow(box); }, 20000);
    return got == text;
}

bool Tool::AnswerWithMouse(const std::wstring &text, int button, std::wstring *seen, const char *shot)
{
    HWND box = WaitBox();
    if (!box)
        return false;
    const std::wstring got = wt::MessageBoxText(box);
    if (seen)
        *seen = got;
    if (shot) {
        Sleep(300); // the box drawn in full
        Shot(shot, box);
    }
    if (!wt::ClickWithMouse(GetDlgItem(box, button)))
        return false;
    // Unlike Answer, this also fails when the box is still open after 20 seconds.
    return Eventually([&] { return !IsWindow(box); }, 20000) && got == text;
}

bool Tool::LoadIntoTool(const std::wstring &module)
{
    if (!process_ || !folder_.Copy(wt::ExeFolder() + module, module))
        return false;
    const std::wstring path = folder_.Path() + module;
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                     PROCESS_VM_WRITE | PROCESS_VM_READ,
                                 FALSE, Pid());
    if (!process)
        return false;
    bool loaded = false;
    // The size includes the terminating null, so LoadLibraryW in the tool reads a complete path.
    const SIZE_T bytes = (path.size() + 1) * sizeof(wchar_t);
    void *remotePath = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // kernel32 lies at the same address in every process of the session.
    const auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    if (remotePath && loadLibrary && WriteProcessMemory(process, remotePath, path.c_str(), bytes, nullptr)) {
        if (HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadLibrary, remotePath, 0, nullptr)) {
            WaitForSingleObject(thread, 30000);
            CloseHandle(thread);
            // The thread's exit code holds only part of the module's address: the
            // tool's module list tells.
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, Pid());
            if (snapshot != INVALID_HANDLE_VALUE) {
                MODULEENTRY32W entry = {};
                entry.dwSize = sizeof entry;
                // Module names are compared without regard to case, and the search stops at the
                // first match.
                for (BOOL more = Module32FirstW(snapshot, &entry); more && !loaded; more = Module32NextW(snapshot, &entry))
                    loaded = _wcsicmp(entry.szModule, module.c_str()) == 0;
                CloseHandle(snapshot);
            }
        }
    }
    if (remotePath)
        VirtualFreeEx(process, remotePath, 0, MEM_RELEASE);
    CloseHandle(process);
    return loaded;
}

bool Tool::NoBoxFor(DWORD ms) const
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        // Any dialog-class window of the process found during the period ends the wait with false;
        // the check repeats every 50 milliseconds.
        if (wt::FindProcessWindow(Pid(), L"#32770"))
            return false;
        Sleep(50);
    }
    return true;
}

void Tool::Shot(const char *name, HWND box) const
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"LINTEST_SHOTS", folder, MAX_PATH))
        return;
    RECT r = {};
    GetWindowRect(main_, &r);
    if (box) {
        RECT b;
        GetWindowRect(box, &b);
        // The picture covers the main window and the box together, with an 8-pixel margin added on
        // each side.
        UnionRect(&r, &r, &b);
    }
    InflateRect(&r, 8, 8);
    std::string n(name);
    // Each byte of the name becomes one wide character as it stands.
    wt::SaveScreenImage(r, std::wstring(folder) + L"\\" + std::wstring(n.begin(), n.end()) + L".bmp");
}

bool Tool::NextWithOpticalDevice(LPARAM code)
{
    using namespace lintest;
    Click(idrbIPPBX);
    const int index = ComboFindValue(idcbxPBXAdapter, code);
    if (index < 0)
        return false;
    ComboChoose(idcbxPBXAdapter, index);
    // The detail button turning grey shows the chosen device needs no detail settings; if that
    // does not happen within 30 seconds, nothing is clicked.
    if (!Eventually([&] { return !Enabled(idbtnDetail); }))
        return false;
    Click(idbtnNext);
    return Answer(kConfirmSettingsText, IDYES);
}

} // namespace gui
