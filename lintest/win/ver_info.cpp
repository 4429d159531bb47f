/*
 * Builds and runs the version information dialog as a plain window class. ShowVersionInfo
 * registers the class, sizes and centres the window, stores the support contact in a global that
 * the TVersionInfo constructor reads, and runs the window modally. On WM_CREATE the controls are
 * made and then filled: the tool's file version, both device libraries through short-lived
 * bindings, the system version and the memory status, with a one-second timer keeping the memory
 * figures current. Clicks on the address or icon start the system's rundll32.exe with a browser
 * command line; WM_DESTROY stops the timer and frees what FormCreate acquired.
 */
#include "ver_info.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#include "app.h"
#include "controls.h"
#include "form_window.h"
#include "help_contexts.h"
#include "message_box.h"
#include "modal_dialog.h"
#include "telport.h"
#include "texts.h"
#include "version_info.h"
#include "win_files.h"

#ifndef TP_SUPPORT_CONTACT
#define TP_SUPPORT_CONTACT L""
#endif
#ifndef LINTEST_COPYRIGHT
#define LINTEST_COPYRIGHT L"Copyright (C) Kovato"
#endif

namespace lintest {

const wchar_t kSupportContact[] = TP_SUPPORT_CONTACT;

std::wstring BrowserCommandLine(const std::wstring &url)
{
    // The address is appended as it is, without quoting.
    return L"rundll32.exe url.dll,FileProtocolHandler " + url;
}

namespace {

using namespace verinfo;

const wchar_t kClass[] = L"TVersionInfo";
// The contact of the dialog being made: ShowVersionInfo sets it just before creating
// the window (the dialog is modal, on the tool's one user-interface thread).
std::wstring gContactOfNewDialog;
// Client-area size in pixels; the layout of the separators and the OK button is computed from it.
constexpr int kClientWidth = 400, kClientHeight = 320;
constexpr UINT_PTR kMemoryTimer = 1;


using PFN_GlobalMemoryStatusEx = BOOL(WINAPI *)(LPMEMORYSTATUSEX);
using PFN_GetProductInfo = BOOL(WINAPI *)(DWORD, DWORD, DWORD, DWORD, PDWORD);

// Child control handles, set once in CreateControls and read by the Show methods.
struct TVersionInfoControls {
    HWND imgIcon, lblTitle, lblCopyright, lblURL;
    HWND lblTelportVersion, lblSupportAdapters, lblTelportIPVersion, lblIPSupportAdapters;
    HWND lblOSVersion, lblMemoryAvailable, pgbarMemoryAvailable, lblMemoryAvailablePer, btnOK;
};

// Per-window state of the dialog; FormWindowProc<TVersionInfo>, a friend, reaches the private
// Dispatch.
class TVersionInfo {
public:
    // LinkFont is a 12-pixel underlined Shift-JIS font, used for the address when it is a link;
    // Contact stays fixed for the window's life, taken from the global set just before creation.
    TVersionInfo(HWND wnd, TToolContext &ctx)
        : Handle(wnd), Ctx(ctx), Contact(SupportContactOf(gContactOfNewDialog)), Font(12), BoldFont(12, FW_BOLD),
          LinkFont(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFormFontFace))
    {
    }
    // Only LinkFont is deleted here, the one font held as a raw handle.
    ~TVersionInfo() { DeleteObject(LinkFont); }
    friend LRESULT CALLBACK lintest::FormWindowProc<TVersionInfo>(HWND, UINT, WPARAM, LPARAM);

private:
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void FormCreate();
    void FormDestroy();
    void btnOKClick() { EndModal(Handle, IDOK); }
    void lblURLClick()
    {
        // What opens is the label's current text, which ShowURL set from Contact.text.
        if (Contact.link)
            RunCommand(BrowserCommandLine(WindowText(C.lblURL)));
    }
    void imgIconClick()
    {
        if (!Contact.productPage.empty())
            RunCommand(BrowserCommandLine(Contact.productPage));
    }
    void tmrMemoryTimer() { ShowMemory(); }
    void ShowIcon();
    void ShowTitle();
    void ShowCopyright() { SetWindowTextW(C.lblCopyright, LINTEST_COPYRIGHT); }
    void ShowURL() { SetWindowTextW(C.lblURL, Contact.text.c_str()); }
    void ShowLibraries();
    void ShowOSVersion();
    void ShowMemory();
    void RunCommand(const std::wstring &commandLine);

    HWND Handle;
    TToolContext &Ctx;
    const SupportContact Contact;
    TFont Font, BoldFont;
    HFONT LinkFont;
    TVersionInfoControls C = {};
    HICON Icon = nullptr;
    bool FIsNT = false;
    HMODULE FKernel32 = nullptr;
    PFN_GlobalMemoryStatusEx FGlobalMemoryStatusEx = nullptr;
};

LRESULT TVersionInfo::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // The controls must exist before FormCreate, whose Show methods write into them.
    case WM_CREATE:
        CreateControls();
        FormCreate();
        return 0;
    // STN_CLICKED arrives only because the address and icon statics carry SS_NOTIFY.
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            btnOKClick();
        else if (LOWORD(wParam) == idlblURL && HIWORD(wParam) == STN_CLICKED)
            lblURLClick();
        else if (LOWORD(wParam) == idimgIcon && HIWORD(wParam) == STN_CLICKED)
            imgIconClick();
        return 0;
    case WM_TIMER:
        if (wParam == kMemoryTimer)
            tmrMemoryTimer();
        return 0;
    case WM_CTLCOLORSTATIC:
        // Only the address, and only when it is a link, is drawn in blue on a transparent
        // background; the returned brush matches the class's button-face background.
        if (reinterpret_cast<HWND>(lParam) == C.lblURL && Contact.link) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 255));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_SETCURSOR:
        // The icon and the address show the hand cursor when they lead somewhere.
        if ((reinterpret_cast<HWND>(wParam) == C.imgIcon && !Contact.productPage.empty()) ||
            (reinterpret_cast<HWND>(wParam) == C.lblURL && Contact.link)) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            // Returning TRUE keeps the default handling from setting the cursor back.
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // Closing goes through EndModal with IDCANCEL instead of DefWindowProcW, which would
        // destroy the window.
        EndModal(Handle, IDCANCEL);
        return 0;
    case WM_DESTROY:
        FormDestroy();
        return 0;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

void TVersionInfo::CreateControls()
{
    const HFONT f = Font.Handle();
    // The 48 by 48 size at (16,16) matches the icon that ShowIcon loads.
    C.imgIcon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_NOTIFY | SS_REALSIZEIMAGE, 16,
                                16, 48, 48, Handle, reinterpret_cast<HMENU>(idimgIcon), nullptr, nullptr);
    C.lblTitle = CreateLabel(Handle, idlblTitle, L"", 80, 18, BoldFont.Handle(), 300, 16);
    C.lblCopyright = CreateLabel(Handle, idlblCopyright, L"", 80, 40, f, 300, 14);
    C.lblURL = CreateLabel(Handle, idlblURL, L"", 80, 60, Contact.link ? LinkFont : f, 300, 14, SS_NOTIFY);
    // The separator spans the client width less 12 pixels on each side: 400 - 24 = 376.
    CreateBevelLine(Handle, -1, 12, 88, kClientWidth - 24, 2);
    CreateLabel(Handle, -1, L"Telport3.dll Version", 24, 100, f, 150, 14);
    C.lblTelportVersion = CreateLabel(Handle, idlblTelportVersion, L"", 180, 100, f, 180, 14);
    CreateLabel(Handle, -1, L"Support Adapters", 24, 118, f, 150, 14);
    C.lblSupportAdapters = CreateLabel(Handle, idlblSupportAdapters, L"", 180, 118, f, 180, 14);
    CreateLabel(Handle, -1, L"Telport3ip.dll Version", 24, 142, f, 150, 14);
    C.lblTelportIPVersion = CreateLabel(Handle, idlblTelportIPVersion, L"", 180, 142, f, 180, 14);
    CreateLabel(Handle, -1, L"Support Adapters", 24, 160, f, 150, 14);
    C.lblIPSupportAdapters = CreateLabel(Handle, idlblIPSupportAdapters, L"", 180, 160, f, 180, 14);
    CreateBevelLine(Handle, -1, 12, 186, kClientWidth - 24, 2);
    C.lblOSVersion = CreateLabel(Handle, idlblOSVersion, L"", 24, 198, f, kClientWidth - 48, 14);
    C.lblMemoryAvailable = CreateLabel(Handle, idlblMemoryAvailable, L"", 24, 220, f, kClientWidth - 48, 14);
    C.pgbarMemoryAvailable = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 24, 242, 270, 16, Handle,
                                             reinterpret_cast<HMENU>(idpgbarMemoryAvailable), nullptr, nullptr);
    C.lblMemoryAvailablePer = CreateLabel(Handle, idlblMemoryAvailablePer, L"", 304, 243, f, 80, 14);
    // Centred horizontally at (400 - 76) / 2 = 162, and 40 pixels above the bottom at y 280.
    C.btnOK = CreateButton(Handle, IDOK, L"OK", (kClientWidth - 76) / 2, kClientHeight - 40, 76, 25, f,
                           BS_DEFPUSHBUTTON);
}

void TVersionInfo::FormCreate()
{
    // ShowOSVersion sets FIsNT, so the kernel32 lookup below must come after it.
    FIsNT = false;
    ShowIcon();
    ShowTitle();
    ShowCopyright();
    ShowURL();
    ShowLibraries();
    ShowOSVersion();
    if (FIsNT) {
        // GlobalMemoryStatusEx is looked up by name, and only on the NT platform; without it,
        // ShowMemory falls back to GlobalMemoryStatus.
        FKernel32 = LoadSystemLibrary(L"Kernel32.dll");
        if (FKernel32)
            FGlobalMemoryStatusEx = EntryOf<PFN_GlobalMemoryStatusEx>(FKernel32, "GlobalMemoryStatusEx");
    }
    ShowMemory();
    SetTimer(Handle, kMemoryTimer, 1000, nullptr);
}

void TVersionInfo::FormDestroy()
{
    KillTimer(Handle, kMemoryTimer);
    // FKernel32 is loaded only when FIsNT, the same condition as in FormCreate.
    if (FIsNT && FKernel32)
        FreeLibrary(FKernel32);
    if (Icon)
        DestroyIcon(Icon);
}

void TVersionInfo::ShowIcon()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The icon is loaded at 48 by 48 to fit the static; the handle is kept in Icon so that
    // FormDestroy can destroy it.
    Icon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 48, 48, 0));
    if (Icon)
        SendMessageW(C.imgIcon, STM_SETICON, reinterpret_cast<WPARAM>(Icon), 0);
}

void TVersionInfo::ShowTitle()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    FileVersion version;
    bool found = false;
    DWORD handle = 0;
    // A zero size, as for a file without version data, leaves found false.
    if (DWORD size = GetFileVersionInfoSizeW(path, &handle)) {
        std::vector<BYTE> block(size);
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoW(path, 0, size, block.data()) &&
            VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            version.ms = fixed->dwFileVersionMS;
            version.ls = fixed->dwFileVersionLS;
            found = true;
        }
    }
    SetWindowTextW(C.lblTitle, VersionTitle(found ? &version : nullptr).c_str());
}

void TVersionInfo::ShowLibraries()
{
    HWND versionLabels[2] = {C.lblTelportVersion, C.lblTelportIPVersion};
    HWND countLabels[2] = {C.lblSupportAdapters, C.lblIPSupportAdapters};
    // Index 0 fills the first label pair and index 1 fills the IP pair.
    for (uint8_t index = 0; index < 2; ++index) {
        uint32_t version = 0;
        int count = 0;
        std::vector<int32_t> codes;
        bool bound = false;
        {
            TWaitCursor wait;
            std::wstring failure;
            // A binding of the dialog's own, released at the end of this step.
            std::unique_ptr<TTelportDLL> dll = TTelportDLL::Create(Handle, Ctx.ToolFolder, index, failure);
            if (dll) {
                bound = true;
                version = dll->GetVersion();
                if (dll->LoadKinds())
                    for (const TKindRecord &k : dll->Kinds)
                        codes.push_back(k.TypeCode);
                // count is the number of kinds, so 5 records give 5; it is 0 when LoadKinds finds
                // none.
                count = static_cast<int>(codes.size());
            } else {
                // A failed binding is reported, and its labels then show no version and a count of
                // 0.
                AppMessageBox(Ctx.App, failure, MB_OK | MB_ICONERROR);
            }
        }
        // Only the IP library's count is recomputed, from its version, its type codes and two tool
        // settings.
        if (bound && index == 1)
            count = CorrectedIpAdapterCount(version, codes, Ctx.Settings.UseBelleBox, Ctx.Settings.UseOGW);
        SetWindowTextW(versionLabels[index], LibraryVersionText(bound ? &version : nullptr).c_str());
        SetWindowTextW(countLabels[index], AdapterCountText(count).c_str());
    }
}

void TVersionInfo::ShowOSVersion()
{
    OSVERSIONINFOEXW ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    // If GetVersionExW refuses the larger structure, it is asked again with the basic size, and
    // the extended fields are left zero.
    bool extended = GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&ex)) != 0;
    if (!extended) {
        ex = {};
        ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&ex));
    }
    OsVersion os;
    os.platform = static_cast<OsPlatform>(ex.dwPlatformId);
    os.major = ex.dwMajorVersion;
    os.minor = ex.dwMinorVersion;
    os.build = ex.dwBuildNumber;
    os.servicePack = ex.szCSDVersion;
    // Without extended data, the system counts as a workstation with no suite flags.
    os.workstation = !extended || ex.wProductType == VER_NT_WORKSTATION;
    os.suiteMask = extended ? ex.wSuiteMask : 0;
    if (os.platform == OsPlatform::NT)
        FIsNT = true;
    std::wstring edition;
    if (NeedsEditionName(os)) {
        if (HMODULE kernel = LoadSystemLibrary(L"kernel32.dll")) {
            DWORD type = 0;
            // GetProductInfo is looked up by name; with no such entry or a failed call, edition
            // stays empty.
            auto getProductInfo = EntryOf<PFN_GetProductInfo>(kernel, "GetProductInfo");
            if (getProductInfo &&
                getProductInfo(os.major, os.minor, ex.wServicePackMajor, ex.wServicePackMinor, &type))
                edition = EditionName(os.major, os.minor, type);
            FreeLibrary(kernel);
        }
    }
    SetWindowTextW(C.lblOSVersion, OsVersionText(os, edition).c_str());
}

void TVersionInfo::ShowMemory()
{
    uint64_t total = 0, available = 0;
    MEMORYSTATUSEX ex = {};
    ex.dwLength = sizeof ex; // 64
    if (FIsNT && FGlobalMemoryStatusEx && FGlobalMemoryStatusEx(&ex)) {
        total = ex.ullTotalPhys;
        available = ex.ullAvailPhys;
    } else {
        MEMORYSTATUS basic = {};
        basic.dwLength = sizeof basic;
        GlobalMemoryStatus(&basic);
        total = basic.dwTotalPhys;
        available = basic.dwAvailPhys;
    }
    // A comma is used unless the user's locale gives another thousands separator; only the first
    // character is passed on.
    wchar_t separator[4] = L",";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4);
    SetWindowTextW(C.lblMemoryAvailable, MemoryText(available, total, separator[0]).c_str());
    const MemoryBar bar = MemoryBarRange(available, total);
    // PBM_SETRANGE32 takes the minimum (0 here) in wParam and the maximum in lParam.
    SendMessageW(C.pgbarMemoryAvailable, PBM_SETRANGE32, 0, static_cast<LPARAM>(bar.max));
    SendMessageW(C.pgbarMemoryAvailable, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
    SetWindowTextW(C.lblMemoryAvailablePer, MemoryPercentText(available, total).c_str());
}

void TVersionInfo::RunCommand(const std::wstring &commandLine)
{
    // The system's own rundll32.exe by its full name: a file of that name in the
    // tool's folder or the current folder is never started instead.
    wchar_t system[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // If the system folder path does not fit, nothing is started.
    if (n == 0 || n >= MAX_PATH)
        return;
    std::wstring program = std::wstring(system) + L"\\rundll32.exe";
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION pi = {};
    // The child is not waited for, and both handles are closed at once.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

} // namespace

void ShowVersionInfo(TToolContext &ctx, HWND owner, const std::wstring &supportContact)
{
    // The owner's instance registers the class; with none, the executable's instance is used.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    if (!instance)
        instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc<TVersionInfo>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    // When an earlier call has already registered the class, this fails and the existing class is
    // used.
    RegisterClassExW(&wc);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, exStyle = WS_EX_DLGMODALFRAME;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    // Turns the 400 by 320 client area into the outer window size for these styles.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // For example, a 1024-pixel-wide screen and a 406-pixel window give x = (1024 - 406) / 2 =
    // 309.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the screen, owned by the main window.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // The TVersionInfo constructor reads this during CreateWindowExW, so it must be set just
    // before that call.
    gContactOfNewDialog = supportContact;
    HWND dialog = CreateWindowExW(exStyle, kClass, L"バージョン情報", style, x, y, w, h, owner, nullptr, instance, &ctx);
    // If creation fails, nothing is shown and no error is reported.
    if (!dialog)
        return;
    SetWindowContextHelpId(dialog, kHelpContextGuideStart);
    ShowModal(dialog);
}

} // namespace lintest
