/*
 * Runs the hidden application window: its procedure learns its TApplication from the creation
 * parameter, hands every activation on to the main window or its last active pop-up through a
 * posted message, and turns a close request into a close of the main window. CreateHandle must run
 * before anything uses Handle, and MainForm is read on each hand-off, so it can be set later.
 */
#include "app.h"

#include "task_modal.h"


namespace lintest {

const wchar_t kInstanceName[] = L"Kovato.Torikamo.Lintest.Instance";

namespace {

// True only on the Windows 9x platform below minor version 90 (95 is 4.0, 98 is 4.10, Me is 4.90);
// a failed GetVersionExW counts as not Win9x.
bool DetectWin9x()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    if (!GetVersionExW(&info))
        return false;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion < 90;
}

constexpr UINT WM_APP_RAISEMAIN = WM_APP + 1;
const wchar_t kAppClass[] = L"TApplication";

LRESULT CALLBACK AppWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(wnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
    // Messages that come before WM_NCCREATE find no pointer yet and get the default handling.
    auto *app = reinterpret_cast<TApplication *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!app)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    switch (msg) {
    case WM_ACTIVATE:
        // The raise is posted, not done here, so it runs after this activation has finished.
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(wnd, WM_APP_RAISEMAIN, 0, 0);
        break;
    case WM_APP_RAISEMAIN: {
        HWND main = app->MainForm;
        // Nothing to raise while the main window does not exist yet, is gone or is hidden.
        if (!main || !IsWindow(main) || !IsWindowVisible(main))
            return 0;
        if (IsIconic(main))
            ShowWindow(main, SW_RESTORE);
        // GetLastActivePopup gives main itself when it has no pop-up.
        HWND popup = GetLastActivePopup(main);
        SetForegroundWindow(popup && IsWindowVisible(popup) ? popup : main);
        return 0;
    }
    case WM_CLOSE:
        // Closing the application closes the main window, as a request.
        if (app->MainForm)
            PostMessageW(app->MainForm, WM_CLOSE, 0, 0);
        // Returning without DefWindowProcW keeps the application window from being destroyed here.
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

} // namespace

// Set during static initialisation, before the program's entry runs.
const bool IsWin9x = DetectWin9x();

bool TApplication::CreateHandle(HINSTANCE instance)
{
    Instance = instance;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.lpszClassName = kAppClass;
    RegisterClassExW(&wc);
    // Zero-sized at the centre of the screen: a box centred over the application
    // window then lands in the middle of the screen, not in its corner.
    Handle = CreateWindowExW(0, kAppClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                             nullptr, instance, this);
    return Handle != nullptr;
}

void TApplication::DestroyHandle()
{
    if (Handle)
        DestroyWindow(Handle);
    // Cleared, so a second call, or the destructor after an explicit call, does nothing.
    Handle = nullptr;
}

void TApplication::SetTitle(const std::wstring &title)
{
    if (Handle)
        SetWindowTextW(Handle, title.c_str());
}

int TApplication::ShowMessageBox(const std::wstring &text, const std::wstring &caption, UINT flags)
{
    TaskModalScope modal;
    // The scope lives until MessageBoxW returns, which gives the pressed button's ID, or 0 on
    // failure.
    return MessageBoxW(Handle, text.c_str(), caption.c_str(), flags);
}

} // namespace lintest
