#include "main_form.h"

#include "app.h"
#include "message_box.h"
#include "texts.h"
#include "win_files.h"

namespace lintest {

namespace {
const wchar_t kMainClass[] = L"TMainForm";
constexpr int kClientWidth = 479, kClientHeight = 471;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW; // own taskbar button; the application window has none
} // namespace

HWND TMainForm::Create(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainClass;
    RegisterClassExW(&wc);
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the screen when first shown; no owner window.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND wnd = CreateWindowExW(kExStyle, kMainClass, kToolCaption, kStyle, x, y, w, h, nullptr, nullptr, instance,
                               nullptr);
    if (wnd)
        PostMessageW(wnd, WM_STARTUP, 0, 0);
    return wnd;
}

LRESULT CALLBACK TMainForm::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMainForm *form = reinterpret_cast<TMainForm *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        form = new TMainForm(wnd);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    LRESULT result = 0;
    try {
        result = form->Dispatch(msg, wParam, lParam);
    } catch (...) {
        // No exception may cross the system's code; the window closes instead.
        PostMessageW(wnd, WM_CLOSE, 0, 0);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        delete form;
    }
    return result;
}

LRESULT TMainForm::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_STARTUP:
        WMStartup();
        return 0;
    case WM_CLOSE:
        DestroyWindow(Handle);
        return 0;
    case WM_DESTROY:
        FormDestroy();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Handle, msg, wParam, lParam);
}

bool TMainForm::CheckToolFiles()
{
    for (const wchar_t *name : {L"Telport3.dll", L"Telport3ip.dll", L"Telport3ip"}) {
        if (!FileExists(ToolFolder + name)) {
            CenteredMessageBox(Handle, MissingFileText(name), kToolCaption, MB_ICONERROR, 2, 0, 0);
            return false;
        }
    }
    return true;
}

void TMainForm::LoadSettings()
{
    Win32FileOps files;
    const IniFile ini = LoadIniFile(files, SettingsFolder + L"Lintest.ini");
    ReadSettings(ini, kMainWindowKeys, Settings);
}

void TMainForm::WMStartup()
{
    if (!CheckToolFiles()) {
        DestroyWindow(Handle); // ends the tool without the close question
        return;
    }
    {
        TWaitCursor wait;
        LoadSettings();
    }
    struct Binding {
        std::unique_ptr<TTelportDLL> &slot;
        uint8_t index;
        const wchar_t *failure;
    };
    const Binding bindings[] = {{Telport3DLL, 0, kAnalogKindsFailedText}, {Telport3ipDLL, 1, kOpticalKindsFailedText}};
    for (const Binding &b : bindings) {
        bool ok = false;
        try {
            TWaitCursor wait;
            b.slot.reset(new TTelportDLL(Handle, b.index));
            b.slot->SetExtendMode(false);
            ok = b.slot->LoadKinds();
        } catch (const ESilentAbort &) {
            // The binding has shown its own message.
        }
        if (!ok) {
            CenteredMessageBox(Handle, b.failure, kToolCaption, MB_ICONERROR, 2, 0, 0);
            DestroyWindow(Handle);
            return;
        }
    }
    ShowWindow(Handle, SW_SHOW);
    UpdateWindow(Handle);
    ShowWindow(Application.Handle, SW_HIDE);
}

void TMainForm::FormDestroy()
{
    if (Telport3DLL)
        Telport3DLL->CloseLine();
    if (Telport3ipDLL)
        Telport3ipDLL->CloseLine();
    Telport3DLL.reset();
    Telport3ipDLL.reset();
    if (Application.MainForm == Handle)
        Application.MainForm = nullptr;
}

} // namespace lintest
